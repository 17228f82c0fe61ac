/*
 * Settles the current key from the caller or the open work, checks the entry with the same text
 * and emits the chosen text.
 */
#include "view/common/MenuSetTone.h"

#include <QAction>

#include "models/works/WorkServices.h"
#include "view/common/StyleConstants.h"
#include "works/bean/Tone.h"
#include "works/bean/Work.h"

namespace vynoa {

const QStringList& MenuSetTone::Items() {
    // ♭ is U+266D, ♯ U+266F; "大调" major, "小调" minor.
    static const QStringList items{
        "B大调", "B♭大调", "A大调", "A♭大调", "G大调", "F♯大调", "F大调", "E大调",
        "E♭大调", "D大调", "D♭大调", "C大调", "B小调", "B♭小调", "A小调", "A♭小调",
        "G小调", "F♯小调", "F小调", "E小调", "E♭小调", "D小调", "D♭小调", "C小调",
    };
    return items;
}

MenuSetTone::MenuSetTone(QWidget* parent, const QString& current)
    : SettingMenu(parent, SettingMenuStyle(13, QStringLiteral("#FF3A3A"))), current_(current) {
    setFixedWidth(96);
    if (current_.isEmpty()) {
        if (const std::shared_ptr<Work> work = WorkServices::OpenWork()) {
            if (const std::shared_ptr<Tone> tone = work->GetTone(0)) {
                // Used as it is, without conversion: only a key spelled exactly like an entry gets
                // checked.
                current_ = tone->GetKey();
            }
        }
    }
    for (const QString& item : Items()) {
        // "B♭大调" checks the second entry; the same key written with a plain letter b would check
        // none.
        AddChoice(item, item, item == current_);
    }
    connect(this, &QMenu::triggered, this, [this](QAction* action) { emit SetTone(action->data().toString()); });
}

}  // namespace vynoa
