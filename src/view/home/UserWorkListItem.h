#pragma once
// One entry of the recent works list: what the row shows, kept by the list
// itself, so a row widget (`ItemUserWorkListWidget`) need only exist once the
// row is on screen. Holds the work's record (shared with the works centre),
// the tick of the selection box and the path whose base name the row shows;
// ordered by the modification time in Qt::UserRole; carries what the row
// shows as its accessible text (Qt::AccessibleTextRole), which is what a
// screen reader reads for the row. UI thread only.

#include <QDateTime>
#include <QString>

#include <memory>

#include "view/home/SortListWidgetItem.h"

namespace vynoa {

class UserWorkInfo;

class UserWorkListItem : public SortListWidgetItem<QDateTime> {
public:
    explicit UserWorkListItem(std::shared_ptr<UserWorkInfo> work);

    const std::shared_ptr<UserWorkInfo>& Work() const { return work_; }
    int WorkId() const;
    QString WorkPath() const;

    bool IsChecked() const { return checked_; }
    void SetChecked(bool checked) { checked_ = checked; }

    // The path whose base name the row shows: the record's, unless a rename
    // named another one.
    QString NamePath() const;
    void SetNamePath(const QString& path);

    // Takes the record's modification time as the sort key again, and what
    // the record holds into the accessible text.
    void RefreshFromRecord();

private:
    void SetDataIfChanged(int role, const QVariant& value);

    std::shared_ptr<UserWorkInfo> work_;
    bool checked_ = false;
    QString name_path_;
};

}  // namespace vynoa
