/*
 * Settles the current signature first, then builds the entries and checks the matching one, and
 * finally routes the choice to one of two signals.
 */
#include "view/common/MenuSetBeat.h"

#include <QAction>

#include "models/works/WorkServices.h"
#include "view/common/StyleConstants.h"
#include "works/bean/Beat.h"
#include "works/bean/Work.h"

namespace vynoa {

namespace {

// Both the label and the data of the custom entry; the handler tells it from a signature by this
// text.
const QString kCustom = QStringLiteral("自定义");

}  // namespace

const QStringList& MenuSetBeat::Items() {
    static const QStringList items{"3/4", "4/4", "5/4", "6/8", "7/8", "12/8"};
    return items;
}

MenuSetBeat::MenuSetBeat(QWidget* parent, const QString& current)
    : SettingMenu(parent, SettingMenuStyle(13, QStringLiteral("#FF3A3A"))), current_(current) {
    setFixedWidth(80);
    // The caller's text wins; the open work is asked only when there is none, and a missing work
    // or beat leaves it empty.
    if (current_.isEmpty()) {
        if (const std::shared_ptr<Work> work = WorkServices::OpenWork()) {
            if (const std::shared_ptr<Beat> beat = work->GetBeat(0)) {
                current_ = QStringLiteral("%1/%2").arg(beat->GetNumerator()).arg(beat->GetDenominator());
            }
        }
    }
    for (const QString& item : Items()) {
        AddChoice(item, item, item == current_);
    }
    // With no signature at all (no open work) nothing is checked.
    const bool custom = !current_.isEmpty() && !Items().contains(current_);
    AddChoice(kCustom, kCustom, custom);
    connect(this, &QMenu::triggered, this, [this](QAction* action) {
        const QString choice = action->data().toString();
        if (choice == kCustom) {
            emit StartCustom();
        } else {
            emit SelectBeat(choice);
        }
    });
}

}  // namespace vynoa
