#pragma once
// One row of the recent works list: check box, name, singers, duration and
// relative modification time, with the in-place rename edit over the name.
// The record is shared with the works centre, so GetWorkPath follows a path
// the centre changed; the texts are built once (only a rename changes the
// name). UI thread only.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;

namespace vynoa {

class RenameLineEdit;
class UserWorkInfo;

class ItemUserWorkListWidget : public QWidget {
    Q_OBJECT
public:
    ItemUserWorkListWidget(std::shared_ptr<UserWorkInfo> work, QWidget* parent = nullptr);

    int GetWorkId() const;
    QString GetWorkPath() const;
    const std::shared_ptr<UserWorkInfo>& GetWork() const { return work_; }

    bool IsChecked() const;
    // Emits no SnOnItemChecked.
    void SetChecked(bool checked);

    // Opens the rename edit over the name, all selected, with the focus.
    void StartRename();
    // The name label shows the base name of `path`.
    void SetWorkName(const QString& path);
    // The singers, duration and modification time shown again from the
    // record (a save changed them).
    void ShowRecord();
    void SetDuration(int seconds);
    void SetSingers(const QStringList& singers);
    void SetModifyTimeText(const QString& text);

    // For tests and the list's look-ups.
    QString WorkNameText() const;
    QString SingersText() const;
    QString DurationText() const;
    QString ModifyTimeText() const;
    QCheckBox* CheckBox() const { return item_proj_cb_; }

    // What the row of `work` reads as for screen readers, named after the
    // base name of `name_path`: what the row shows, column by column.
    static QString AccessibleText(const UserWorkInfo& work, const QString& name_path);
    RenameLineEdit* RenameEdit() const { return rename_edit_; }

signals:
    // The user clicked the row's check box.
    void SnOnItemChecked();
    // The rename edit finished; after Escape `result_text` is the old name.
    void SnOnRenameEditFinished(int id, QString result_text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void SlOnEditingFinished();
    void SlOnCheckStateChanged(bool checked);

private:
    QCheckBox* item_proj_cb_ = nullptr;
    QLabel* item_proj_name_lb_ = nullptr;
    QLabel* item_proj_singers_lb_ = nullptr;
    QLabel* item_proj_dur_lb_ = nullptr;
    QLabel* item_proj_lst_mdf_time_lb_ = nullptr;
    std::shared_ptr<UserWorkInfo> work_;
    RenameLineEdit* rename_edit_ = nullptr;
    // From StartRename until the edit's outcome was reported once.
    bool editing_ = false;
};

}  // namespace vynoa
