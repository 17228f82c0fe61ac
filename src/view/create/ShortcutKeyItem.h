#pragma once
// One row of the shortcut list: what the key does and its key text, both as
// shown.

#include <QString>

namespace vynoa {

struct ShortcutKeyItem {
    QString name;
    QString key;
};

}  // namespace vynoa
