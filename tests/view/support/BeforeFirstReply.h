#pragma once
// Holds a reply of a job at its delivery: runs `step` once, inside the
// delivery of the first queued call to `target` (the works centre's reply to
// a job, or the next step of its open), before that call runs. What happens
// while an operation has not answered yet, however long the test makes it:
//
//     test::BeforeFirstReply held(UserWorkCenter::GetInstance(), [&] {
//         // the save runs: the window is covered, ...
//     });
//     Action("action_save_works")->trigger();
//     ... held.Ran()

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>

namespace vynoa::test {

class BeforeFirstReply : public QObject {
public:
    BeforeFirstReply(QObject* target, std::function<void()> step) : target_(target), step_(std::move(step)) {
        target_->installEventFilter(this);
    }
    ~BeforeFirstReply() override {
        if (target_) {
            target_->removeEventFilter(this);
        }
    }
    bool Ran() const { return ran_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!ran_ && watched == target_ && event->type() == QEvent::MetaCall) {
            ran_ = true;
            step_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QObject> target_;
    std::function<void()> step_;
    bool ran_ = false;
};

}  // namespace vynoa::test
