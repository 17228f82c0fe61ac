#pragma once
// Asks what becomes of a note that lies on a Frame boundary: "保持现状" (id
// 0), "缩短" (1) or "拆分" (2), radio buttons of the form's one exclusive
// group `rb_group`, none checked at first (checked id -1). "确认" accepts
// (result 1) whatever is checked, nothing included; "取消", the close button
// and Escape reject (0). It keeps no state of its own and offers no
// accessor: an opener reads the group from the form. A frameless small
// dialog that deletes itself on close; nothing in the program opens it yet.

#include <QDialog>

#include <memory>

namespace Ui {
class CoverFrameNoteDialog;
}

namespace vynoa {

class CoverFrameNoteDialog : public QDialog {
    Q_OBJECT
public:
    // The choices' ids in rb_group; -1 while none is checked.
    enum Choice { kKeepNote = 0, kShortenNote = 1, kSplitNote = 2 };

    explicit CoverFrameNoteDialog(QWidget* parent = nullptr);
    ~CoverFrameNoteDialog() override;

private slots:
    void onPost();
    void onCancel();

private:
    std::unique_ptr<::Ui::CoverFrameNoteDialog> ui_;
};

}  // namespace vynoa
