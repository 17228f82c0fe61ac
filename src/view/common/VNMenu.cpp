/*
 * Builds a popup menu whose look is picked by an integer kind, and supplies an event filter that
 * acts only on objects it is installed on.
 */
#include "view/common/VNMenu.h"

#include <QAction>
#include <QEvent>

#include "view/common/StyleConstants.h"

namespace vynoa {

VNMenu::VNMenu(QWidget* parent, int kind) : QMenu(parent) {
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    if (!parent) {
        // Such a menu must be created with new and not used after closing.
        setAttribute(Qt::WA_DeleteOnClose);
    }
    setStyleSheet(StyleFor(kind));
}

const QString& VNMenu::StyleFor(int kind) {
    switch (kind) {
        case kCheckable:
            return kMenuStyleCheckable;
        case kWide:
            return kMenuStyleWide;
        case kCompact:
            return kMenuStyleCompact;
        default:
            return kMenuStyleDefault;
    }
}

bool VNMenu::eventFilter(QObject* watched, QEvent* event) {
    // Shortcut events sent to anything but a QAction pass through.
    if (event->type() == QEvent::Shortcut && qobject_cast<QAction*>(watched)) {
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vynoa
