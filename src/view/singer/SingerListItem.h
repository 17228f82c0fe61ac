#pragma once
// One singer's entry in the singer list dock's list: what the list holds
// for a singer before (and without) the row's widget, which the dock makes
// only when the entry comes into view. It keeps the singer, the row's size,
// the singer's name as the entry's accessible name and the favourite flag as
// its check state, so screen readers read every singer of the list, shown
// or not. The id, the name and the gender are read once: the catalogue never
// changes them. UI thread only.

#include <QListWidgetItem>
#include <QSize>
#include <QString>

#include <memory>

namespace vynoa {

class AISinger;

class SingerListItem : public QListWidgetItem {
public:
    static constexpr int kType = QListWidgetItem::UserType + 1;

    explicit SingerListItem(std::shared_ptr<AISinger> singer);
    ~SingerListItem() override;

    const std::shared_ptr<AISinger>& Singer() const { return singer_; }
    const QString& Id() const { return id_; }
    const QString& Name() const { return name_; }
    // AISinger::Gender.
    int Gender() const { return gender_; }

    // The check state as the singer's favourite flag is now.
    void ShowCollected();
    // Whether the check state says favourite.
    bool IsCheckedCollected() const;

private:
    std::shared_ptr<AISinger> singer_;
    QString id_;
    QString name_;
    int gender_;
};

}  // namespace vynoa
