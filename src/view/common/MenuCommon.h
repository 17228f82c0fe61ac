#pragma once
// A single-choice drop-down list, used in place of a combo box by the export
// and editing dialogs: the caller hands it the texts and the current index,
// shows it with exec() and reads the chosen action (its data is its text)
// from QMenu::triggered. One showing: it deletes itself when it closes.

#include "view/common/SettingMenu.h"

class QActionGroup;

namespace vynoa {

class MenuCommon : public SettingMenu {
    Q_OBJECT
public:
    MenuCommon(int minimum_width, QWidget* parent = nullptr);

    // Replaces the entries: one per text, in order, exclusive; only the entry
    // at `current` is checked (an index out of range checks none).
    void SetItems(const QStringList& items, int current);

signals:
    // Kept for the callers that connect it; the menu itself never emits it.
    void SetTone(QString tone);

private:
    QActionGroup* group_ = nullptr;
};

}  // namespace vynoa
