#pragma once
// The styled context menu: frameless, translucent, dark. Callers fill it with
// their own actions and show it with exec() at the pointer.

#include <QMenu>

namespace vynoa {

class VNMenu : public QMenu {
    Q_OBJECT
public:
    // The looks, by the `kind` given to the constructor; any other value
    // gives the default look.
    enum Kind {
        kDefault = 0,    // piano roll, track view and their items
        kCheckable = 1,  // track header column
        kWide = 2,       // the home page's works list
        kCompact = 3,    // parameter toolbars
    };

    // Without a parent the menu deletes itself when it closes; with one it
    // lives as long as the parent.
    explicit VNMenu(QWidget* parent = nullptr, int kind = kDefault);

    // The style sheet of a kind.
    static const QString& StyleFor(int kind);

    // Installed on a widget or action, swallows the shortcut events of
    // actions, so that a key typed while the menu is open does not trigger
    // an action of the window below it.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace vynoa
