#pragma once
// Reading what the last edit step pushed.

#include <QUndoCommand>
#include <QUndoStack>

namespace vynoa::test {

// The last step's one command when it holds exactly one of type T; null
// when the stack is empty, the step holds another number of commands or its
// command is of another type.
template <class T>
const T* OnlyCommandOfLastStep(const QUndoStack* stack) {
    if (stack->count() == 0) {
        return nullptr;
    }
    const QUndoCommand* step = stack->command(stack->count() - 1);
    return step->childCount() == 1 ? dynamic_cast<const T*>(step->child(0)) : nullptr;
}

}  // namespace vynoa::test
