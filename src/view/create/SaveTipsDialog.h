#pragma once
// The prompt shown before the editor leaves a work with unsaved edits (it
// closes, opens or creates another work). It only reports the user's choice
// through exec()'s result and changes nothing itself:
//
//   1 kSave      "确认": save the work, then carry on
//   0 kDontSave  "不保存": carry on without saving
//  -1 kCancel    "取消", the header's close button, Escape or a window
//                close: stay in the work
//
// Escape and a window close count as "取消", never as "不保存": a stray key
// must not throw edits away. The prompt opens with the focus on "确认", its
// default button: Return saves. The dialog deletes itself when exec() returns,
// so the caller keeps no pointer:
//
//     const int choice = (new SaveTipsDialog(window))->exec();

#include <QDialog>

#include <memory>

namespace Ui {
class SaveTipsDialog;
}

namespace vynoa {

class SaveTipsDialog : public QDialog {
    Q_OBJECT
public:
    enum Result { kCancel = -1, kDontSave = 0, kSave = 1 };

    explicit SaveTipsDialog(QWidget* parent = nullptr);
    ~SaveTipsDialog() override;

    // Escape and the window's close come here: the prompt is cancelled.
    void reject() override;

private:
    std::unique_ptr<::Ui::SaveTipsDialog> ui_;
};

}  // namespace vynoa
