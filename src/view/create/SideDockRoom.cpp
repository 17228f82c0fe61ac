#include "view/create/SideDockRoom.h"

#include "view/create/SideDock.h"

#include <QDockWidget>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>

#include <algorithm>
#include <utility>

namespace vynoa {

namespace {

// Which of the user's widths the window's state keeps.
int StateIndex(const QWidget* window) {
    return (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) ? 1 : 0;
}

}  // namespace

SideDockRoom::SideDockRoom(QMainWindow* window) : QObject(window), window_(window) {
    // The widths the docks had get their room back as the window grows.
    window->installEventFilter(this);
}

void SideDockRoom::Add(SideDock* dock) {
    // Shown in a shown window, the dock has the window's layout give the
    // window its new least size at once (a maximised one would grow past its
    // screen, and the window system let it out of its state): held until
    // the docks have given way (the fit runs as the dock opens).
    dock->around_open = [this, dock](const std::function<void()>& open) {
        Holding(open);
        // Laid out: the width it opened at is the user's, or the user's
        // widths come back.
        KeepOrGiveBack(dock);
    };
    QWidget* content = dock->widget();
    sides_.append({dock, content, content ? content->minimumWidth() : 0, 0});
    dock->installEventFilter(this);
    connect(dock, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        if (moving_) {
            return;
        }
        moved_since_ = true;
        // Docked again: once the dock is in its place (a drag has ended).
        // Floated: the window only has more room, used at the next fit.
        if (!floating) {
            QMetaObject::invokeMethod(this, &SideDockRoom::Changed, Qt::QueuedConnection);
            QPointer<QDockWidget> docked = qobject_cast<QDockWidget*>(sender());
            QMetaObject::invokeMethod(
                this, [this, docked] { KeepOrGiveBack(docked); }, Qt::QueuedConnection);
        }
    });
    connect(dock, &QDockWidget::dockLocationChanged, this, [this] {
        if (!moving_) {
            moved_since_ = true;
        }
    });
}

SideDockRoom::Side* SideDockRoom::Find(const QObject* dock) {
    for (Side& side : sides_) {
        if (side.dock == dock) {
            return &side;
        }
    }
    return nullptr;
}

bool SideDockRoom::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            // Once the window's layout has placed the docks for its size.
            if (!widths_before_.isEmpty()) {
                QMetaObject::invokeMethod(this, &SideDockRoom::GiveWidthsBack, Qt::QueuedConnection);
            }
            if (!give_back_queued_) {
                give_back_queued_ = true;
                QMetaObject::invokeMethod(this, &SideDockRoom::GiveUserWidthsBack, Qt::QueuedConnection);
            }
            break;
        case QEvent::MouseButtonPress:
            // On the window itself, not on a view or a dock: an edge
            // between docks.
            edge_pressed_ = true;
            break;
        case QEvent::MouseButtonRelease:
            // The edge has been moved with the mouse as it went (the window
            // ends the drag once this is seen).
            if (std::exchange(edge_pressed_, false)) {
                KeepUserWidths();
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
    if (!moving_ && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
        if (Side* side = Find(watched)) {
            if (event->type() == QEvent::ShowToParent) {
                side->opened = ++opened_count_;
            }
            Changed();
        }
    }
    return QObject::eventFilter(watched, event);
}

void SideDockRoom::Holding(const std::function<void()>& change) {
    if (holding_ || !window_->isVisible()) {
        change();
        return;
    }
    holding_ = true;
    // Made the window's own (explicit) least size, which the layout leaves
    // as it is; Qt marks it so only when it changes.
    const QSize held = window_->minimumSize();
    window_->setMinimumSize(0, 0);
    window_->setMinimumSize(held);
    change();
    // The layout's again.
    window_->setMinimumSize(0, 0);
    if (QLayout* layout = window_->layout()) {
        layout->invalidate();
        layout->activate();
    }
    holding_ = false;
}

void SideDockRoom::Changed() {
    if (on_docks_changed && window_->isVisible()) {
        on_docks_changed();
    }
}

QList<QDockWidget*> SideDockRoom::OpenDocked() const {
    QList<QDockWidget*> open;
    for (const Side& side : sides_) {
        if (side.dock && !side.dock->isHidden() && !side.dock->isFloating() &&
            window_->dockWidgetArea(side.dock) != Qt::NoDockWidgetArea) {
            open.append(side.dock);
        }
    }
    return open;
}

QList<QDockWidget*> SideDockRoom::StackOf(QDockWidget* dock) const {
    QList<QDockWidget*> stack{dock};
    for (QDockWidget* other : window_->tabifiedDockWidgets(dock)) {
        if (!other->isHidden()) {
            stack.append(other);
        }
    }
    return stack;
}

bool SideDockRoom::GiveWay(int room_width, const std::function<int()>& least_width) {
    const QList<QDockWidget*> open = OpenDocked();
    if (stacked_.isEmpty() && !floored_) {
        // Nothing given way: where the window's layout, as it is now, fits
        // the room, nothing is measured afresh (a dock opened in a shown
        // window has had its layout and the window's laid out as it showed;
        // before the window is shown they know nothing yet).
        const int least_now = window_->isVisible() ? window_->minimumSizeHint().width() : least_width();
        if (least_now <= room_width) {
            return false;
        }
    } else if (room_width == fitted_room_ && open == fitted_open_) {
        // Given way for this room and these docks already.
        return false;
    }
    bool changed = false;
    // Put back and given way again without the window growing between.
    Holding([&] {
        changed = PutBack();
        while (least_width() > room_width && StackOne()) {
            changed = true;
        }
        if (least_width() > room_width) {
            SetFloor(true);
            changed = true;
        }
    });
    fitted_room_ = room_width;
    fitted_open_ = OpenDocked();
    return changed;
}

bool SideDockRoom::StackOne() {
    QList<QDockWidget*> open = OpenDocked();
    std::sort(open.begin(), open.end(),
              [this](QDockWidget* a, QDockWidget* b) { return Find(a)->opened > Find(b)->opened; });
    for (QDockWidget* dock : open) {
        // A dock the user stacked stays in its stack.
        if (StackOf(dock).size() != 1) {
            continue;
        }
        const Qt::DockWidgetArea area = window_->dockWidgetArea(dock);
        const auto onto = std::find_if(open.begin(), open.end(), [this, dock, area](QDockWidget* other) {
            return other != dock && window_->dockWidgetArea(other) == area;
        });
        if (onto == open.end()) {
            continue;
        }
        if (stacked_.isEmpty()) {
            // The layout as the user has it, to stand again once there is
            // room.
            layout_before_ = window_->saveState();
            stands_before_.clear();
            for (QDockWidget* any : window_->findChildren<QDockWidget*>()) {
                stands_before_.append({any, any->isFloating(), static_cast<int>(window_->dockWidgetArea(any))});
            }
            moved_since_ = false;
            widths_before_.clear();
            for (QDockWidget* any : open) {
                if (any->geometry().right() >= 0 && any->geometry().bottom() >= 0) {
                    widths_before_.append({any, any->width()});
                }
            }
            window_width_before_ = window_->width();
        }
        moving_ = true;
        window_->tabifyDockWidget(*onto, dock);
        // The dock the user opened last is the one in sight.
        dock->raise();
        moving_ = false;
        stacked_.append(dock);
        return true;
    }
    return false;
}

bool SideDockRoom::PutBack() {
    bool changed = false;
    if (floored_) {
        SetFloor(false);
        changed = true;
    }
    stacked_.removeAll(nullptr);
    if (stacked_.isEmpty()) {
        return changed;
    }
    // As the user had it where the user moved nothing since.
    bool as_before = !moved_since_ && !layout_before_.isEmpty();
    for (const Stand& stand : stands_before_) {
        if (stand.dock && (stand.dock->isFloating() != stand.floating ||
                           static_cast<int>(window_->dockWidgetArea(stand.dock)) != stand.area)) {
            as_before = false;
        }
    }
    moving_ = true;
    Holding([this, as_before] {
        if (as_before) {
            RestoreLayout();
            return;
        }
        // Out of its stack, at the end of its area.
        for (auto it = stacked_.rbegin(); it != stacked_.rend(); ++it) {
            QDockWidget* dock = *it;
            if (dock && !dock->isFloating() && StackOf(dock).size() > 1) {
                window_->addDockWidget(window_->dockWidgetArea(dock), dock, Qt::Horizontal);
            }
        }
    });
    moving_ = false;
    stacked_.clear();
    layout_before_.clear();
    stands_before_.clear();
    // Put back in a window narrower than it was then (moved to a larger
    // screen, not yet made larger), the docks get their widths once it is
    // as wide again.
    GiveWidthsBack();
    return true;
}

void SideDockRoom::GiveWidthsBack() {
    if (!stacked_.isEmpty()) {
        return;
    }
    QList<QDockWidget*> docks;
    QList<int> widths;
    for (const Width& was : widths_before_) {
        if (was.dock && !was.dock->isHidden() && !was.dock->isFloating() && StackOf(was.dock).size() == 1) {
            docks.append(was.dock);
            widths.append(was.width);
        }
    }
    moving_ = true;
    window_->resizeDocks(docks, widths, Qt::Horizontal);
    moving_ = false;
    if (window_->width() >= window_width_before_) {
        widths_before_.clear();
    }
}

QList<SideDockRoom::Width>& SideDockRoom::UserWidths() {
    // Given way, the docks stand as the room has them: the widths the user
    // gives them so are kept apart from those of the docks as the user
    // has them.
    const int given_way = (!stacked_.isEmpty() || floored_) ? 1 : 0;
    return user_widths_[StateIndex(window_)][given_way];
}

void SideDockRoom::KeepUserWidths() {
    if (!window_->isVisible()) {
        return;
    }
    for (QDockWidget* dock : OpenDocked()) {
        Keep(dock);
    }
}

void SideDockRoom::Keep(QDockWidget* dock) {
    QList<Width>& kept = UserWidths();
    const auto it = std::find_if(kept.begin(), kept.end(), [dock](const Width& was) { return was.dock == dock; });
    if (it != kept.end()) {
        it->width = dock->width();
    } else {
        kept.append({dock, dock->width()});
    }
}

const SideDockRoom::Width* SideDockRoom::KeptFor(const QDockWidget* dock) {
    for (const Width& kept : UserWidths()) {
        if (kept.dock == dock) {
            return &kept;
        }
    }
    return nullptr;
}

void SideDockRoom::KeepOrGiveBack(QDockWidget* dock) {
    // Shown again by the docks standing again here: not the user's.
    if (moving_ || !dock || !window_->isVisible() || !OpenDocked().contains(dock)) {
        return;
    }
    if (KeptFor(dock)) {
        GiveUserWidthsBack();
    } else {
        Keep(dock);
    }
}

void SideDockRoom::GiveUserWidthsBack() {
    give_back_queued_ = false;
    if (!window_->isVisible()) {
        return;
    }
    QList<QDockWidget*> seen;
    QList<QDockWidget*> docks;
    QList<int> widths;
    for (QDockWidget* dock : OpenDocked()) {
        if (seen.contains(dock)) {
            continue;
        }
        // A stack stands as wide as the widest of its docks was kept.
        const QList<QDockWidget*> stack = StackOf(dock);
        seen += stack;
        int width = -1;
        for (QDockWidget* in_stack : stack) {
            if (const Width* kept = KeptFor(in_stack)) {
                width = std::max(width, kept->width);
            }
        }
        if (width < 0) {
            // First seen so in this state of the window: as it stands.
            for (QDockWidget* in_stack : stack) {
                Keep(in_stack);
            }
        } else if (dock->width() != width) {
            docks.append(dock);
            widths.append(width);
        }
    }
    if (docks.isEmpty()) {
        return;
    }
    moving_ = true;
    window_->resizeDocks(docks, widths, Qt::Horizontal);
    moving_ = false;
}

void SideDockRoom::RestoreLayout() {
    // What the layout does not keep as it is now: which docks are shown (the
    // user opened or closed some since), where the floating ones stand and
    // the other docks' sizes (the piano roll's split).
    struct Now {
        QPointer<QDockWidget> dock;
        bool shown = false;
        QRect geometry;
    };
    QList<Now> now;
    QList<QDockWidget*> across;
    QList<int> widths;
    QList<QDockWidget*> down;
    QList<int> heights;
    for (QDockWidget* dock : window_->findChildren<QDockWidget*>()) {
        now.append({dock, !dock->isHidden(), dock->geometry()});
        if (Find(dock) || dock->isHidden() || dock->isFloating()) {
            continue;
        }
        const Qt::DockWidgetArea area = window_->dockWidgetArea(dock);
        if (area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea) {
            down.append(dock);
            heights.append(dock->height());
        } else if (area != Qt::NoDockWidgetArea) {
            across.append(dock);
            widths.append(dock->width());
        }
    }
    window_->restoreState(layout_before_);
    for (const Now& was : now) {
        if (!was.dock) {
            continue;
        }
        if (was.dock->isHidden() == was.shown) {
            was.dock->setVisible(was.shown);
        }
        if (was.dock->isFloating()) {
            was.dock->setGeometry(was.geometry);
        }
    }
    window_->resizeDocks(down, heights, Qt::Vertical);
    window_->resizeDocks(across, widths, Qt::Horizontal);
}

void SideDockRoom::SetFloor(bool floored) {
    floored_ = floored;
    for (Side& side : sides_) {
        if (!side.content) {
            continue;
        }
        // A content's own least width (its form's) comes down to what its
        // layout needs (its lists scroll inside), the floor at least.
        int least = side.own_least_width;
        if (floored) {
            const int laid_out = side.content->minimumSizeHint().width();
            least = std::min(least, std::max(kFloorWidth, laid_out));
        }
        if (side.content->minimumWidth() != least) {
            side.content->setMinimumWidth(least);
        }
    }
}

}  // namespace vynoa
