#pragma once
// One row of the template works list: the template's folder name, singers,
// duration and key points. UI thread only.

#include <QString>
#include <QWidget>

#include <memory>

class QLabel;

namespace vynoa {

class TemplateWorkInfo;

class ItemTemplateWorkListWidget : public QWidget {
    Q_OBJECT
public:
    ItemTemplateWorkListWidget(std::shared_ptr<TemplateWorkInfo> work, QWidget* parent = nullptr);

    QString GetWorkPath() const;

    // What the row of `work` reads as for screen readers: what it shows,
    // column by column.
    static QString AccessibleText(const TemplateWorkInfo& work);

    // For tests.
    QString WorkNameText() const;
    QString SingersText() const;
    QString DurationText() const;
    QString KeyPointsText() const;

private:
    QLabel* item_proj_name_lb_ = nullptr;
    QLabel* item_proj_singers_lb_ = nullptr;
    QLabel* item_proj_dur_lb_ = nullptr;
    QLabel* item_proj_key_points_lb_ = nullptr;
    std::shared_ptr<TemplateWorkInfo> work_;
};

}  // namespace vynoa
