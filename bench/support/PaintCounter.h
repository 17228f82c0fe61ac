#pragma once
// Counts the paints of one widget, for the widget benchmarks that time
// something until it is painted.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace vynoa::bench {

class PaintCounter : public QObject {
public:
    // The turns of the event loop WaitBeyond runs at most: every paint asked
    // for is delivered within a few.
    static constexpr int kMostTurns = 100;

    explicit PaintCounter(QWidget* widget) : widget_(widget) { widget_->installEventFilter(this); }
    ~PaintCounter() override { widget_->removeEventFilter(this); }
    int Count() const { return count_; }

    // Runs the event loop until the widget has painted once more than
    // `before`.
    void WaitBeyond(int before) const {
        for (int turn = 0; turn < kMostTurns && count_ <= before; ++turn) {
            QCoreApplication::processEvents();
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::Paint) {
            ++count_;
        }
        return false;
    }

private:
    QWidget* widget_;
    int count_ = 0;
};

}  // namespace vynoa::bench
