#pragma once
// One field of one object, old value and new value: redo runs the base's
// redo (children, and whatever the base does around them) and then writes
// the new value, undo the same with the old one. A command class names its
// own setters and writes the value in Apply (through the model's setter, so
// the pattern is marked for rendering).

#include <utility>

namespace vynoa {

template <typename Base, typename Value>
class FieldCmd : public Base {
public:
    using Base::Base;

    void redo() override {
        Base::redo();
        Apply(new_value);
    }
    void undo() override {
        Base::undo();
        Apply(old_value);
    }

protected:
    void SetOld(Value value) { old_value = std::move(value); }
    void SetNew(Value value) { new_value = std::move(value); }
    virtual void Apply(const Value& value) = 0;

private:
    Value old_value{};
    Value new_value{};
};

}  // namespace vynoa
