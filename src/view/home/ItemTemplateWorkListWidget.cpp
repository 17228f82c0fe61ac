/*
 * Builds one fixed-size row of four text labels from a template record and fills them once, in the
 * constructor. The list asks for the row's spoken text through the static AccessibleText, which
 * needs no widget, so a row can be announced before it is made. Both paths use the same formatting
 * helpers, which keeps the spoken text in step with the shown one.
 */
#include "view/home/ItemTemplateWorkListWidget.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>

#include "models/records/TemplateWorkInfo.h"
#include "view/home/WorkRowStyle.h"
#include "view/home/WorkTextFormat.h"

namespace vynoa {

namespace {

// A template is named after the folder that holds it, not its file.
QString TemplateName(const TemplateWorkInfo& work) {
    // Only the last folder counts: a file "/templates/Ballad/song.x" gives "Ballad".
    return QFileInfo(work.GetFile()).absoluteDir().dirName();
}

QString KeyPoints(const TemplateWorkInfo& work) {
    return work.GetKeyPoints().join(QStringLiteral("、"));
}

}  // namespace

ItemTemplateWorkListWidget::ItemTemplateWorkListWidget(std::shared_ptr<TemplateWorkInfo> work, QWidget* parent)
    : QWidget(parent), work_(std::move(work)) {
    setFixedSize(550, 20);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    // The spacers can grow, the labels cannot. Labels and spacers ask for 110+66+120+65+34+65+60 =
    // 520 of the row's 550 pixels, and the spacers take up the remaining 30. A changed width
    // therefore shifts the columns after it.
    auto add_label = [this, row](int width, int spacer_before) {
        if (spacer_before > 0) {
            row->addSpacerItem(new QSpacerItem(spacer_before, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        }
        auto* label = new QLabel(this);
        label->setFixedWidth(width);
        label->setStyleSheet(kWorkRowLabelStyle);
        row->addWidget(label);
        return label;
    };
    item_proj_name_lb_ = add_label(110, 0);
    item_proj_singers_lb_ = add_label(120, 66);
    item_proj_dur_lb_ = add_label(34, 65);
    item_proj_key_points_lb_ = add_label(60, 65);

    // The parameter was moved into work_ by the initializer list, so the texts have to be read
    // through work_.
    item_proj_name_lb_->setText(TemplateName(*work_));
    item_proj_dur_lb_->setText(FormatDuration(work_->GetDuration()));
    item_proj_singers_lb_->setText(FormatSingerNames(work_->GetSingers()));
    item_proj_key_points_lb_->setText(KeyPoints(*work_));
}

QString ItemTemplateWorkListWidget::AccessibleText(const TemplateWorkInfo& work) {
    return RowAccessibleText(TemplateName(work), {{kSingersTitle, FormatSingerNames(work.GetSingers())},
                                                  {kDurationTitle, FormatDuration(work.GetDuration())},
                                                  {kKeyPointsTitle, KeyPoints(work)}});
}

QString ItemTemplateWorkListWidget::GetWorkPath() const {
    return work_->GetFile();
}

QString ItemTemplateWorkListWidget::WorkNameText() const {
    return item_proj_name_lb_->text();
}

QString ItemTemplateWorkListWidget::SingersText() const {
    return item_proj_singers_lb_->text();
}

QString ItemTemplateWorkListWidget::DurationText() const {
    return item_proj_dur_lb_->text();
}

QString ItemTemplateWorkListWidget::KeyPointsText() const {
    return item_proj_key_points_lb_->text();
}

}  // namespace vynoa
