/*
 * Keeps the delivered templates and shows them in a form that is made late. Data comes from the
 * hub through the presenter into ShowTemplateWorks, which stores it in works_ and, once the form
 * exists, adds list items too. Before that, searches are recorded in hidden_ and has_rows_, and
 * MakeForm replays both. List row i and works_[i] must stand for the same template throughout,
 * because clicks, row widgets and the search all go by that index.
 */
#include "view/home/TemplateWorkWidget.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>

#include "models/records/TemplateWorkInfo.h"
#include "view/common/ImageUtils.h"
#include "view/common/VnToast.h"
#include "view/home/ItemTemplateWorkListWidget.h"
#include "view/home/TemplateWorkWidgetPresenter.h"
#include "view/home/WorkTextFormat.h"

namespace vynoa {

TemplateWorkWidget::TemplateWorkWidget(QWidget* parent, ModelProvider* hub) : QWidget(parent) {
    // The form's size, before the form itself is made.
    setFixedSize(kWorkListFormSize);
    presenter_ = new TemplateWorkWidgetPresenter(this, hub);
    // The presenter listens from here on, before InitConnect sends the request, so an answer that
    // comes back during the request itself is not lost.
    presenter_->InitSn();
}

TemplateWorkWidget::~TemplateWorkWidget() {
    // The presenter was made without a QObject parent, so it has to be deleted here. Its
    // connection to the hub ends with it, and no later delivery can reach a destroyed view.
    delete presenter_;
}

void TemplateWorkWidget::InitView() {}

// list_widget_ doubles as the mark that the form is made. It is set before the replay at the end
// because AppendRowItem adds to it.
void TemplateWorkWidget::MakeForm() {
    if (list_widget_) {
        return;
    }
    form_ = BuildWorkListForm(this);
    AddWorkListTitle(form_.title_layout, QString::fromUtf8(kNameTitle), 110, 0);
    AddWorkListTitle(form_.title_layout, QString::fromUtf8(kSingersTitle), 120, 81);
    AddWorkListTitle(form_.title_layout, QString::fromUtf8(kDurationTitle), 35, 80);
    AddWorkListTitle(form_.title_layout, QString::fromUtf8(kKeyPointsTitle), 60, 81);
    tips_label_ = new QLabel(form_.content);
    tips_label_->setObjectName(QStringLiteral("tips_label"));
    // Its picture is drawn when the list is first shown.
    tips_label_->setMargin(30);
    tips_label_->setAlignment(Qt::AlignTop);
    tips_label_->hide();
    AddWorkList(form_, tips_label_);
    list_widget_ = form_.list;
    list_widget_->setAccessibleName(QStringLiteral("模板工程"));
    connect(list_widget_, &QListWidget::itemClicked, this, &TemplateWorkWidget::OnItemClicked);
    OpenRowsByKeys(list_widget_, [this](QListWidgetItem* item) { OnItemClicked(item); });
    // Catches up on what came in before the form existed: first the rows with their hidden state,
    // then the choice between the list and the tips image.
    for (int i = 0; i < works_.size(); ++i) {
        AppendRowItem(*works_.at(i))->setHidden(hidden_.at(i));
    }
    SetWorkListVisible(has_rows_);
}

QListWidget* TemplateWorkWidget::ListWidget() const {
    // Making the form changes what the list shows, not what it holds: the
    // list stays logically unchanged for a const caller.
    const_cast<TemplateWorkWidget*>(this)->MakeForm();
    return list_widget_;
}

QLabel* TemplateWorkWidget::TipsLabel() const {
    const_cast<TemplateWorkWidget*>(this)->MakeForm();
    return tips_label_;
}

QWidget* TemplateWorkWidget::TitleBar() const {
    const_cast<TemplateWorkWidget*>(this)->MakeForm();
    return form_.title_bar;
}

void TemplateWorkWidget::setVisible(bool visible) {
    if (visible) {
        // Made before the base class shows the widget, so the form's parts are shown along with it
        // and showEvent finds the list to fill.
        MakeForm();
    }
    QWidget::setVisible(visible);
}

void TemplateWorkWidget::showEvent(QShowEvent* event) {
    // The null test makes this happen on the first show only. The picture is drawn for the pixel
    // ratio the widget has at that moment.
    if (tips_label_ && tips_label_->pixmap().isNull()) {
        tips_label_->setPixmap(ImageUtils::GetSvgPixmap(QStringLiteral(":/img/home/%1").arg(QLatin1String("init_tip")),
                                                        QSize(340, 20), devicePixelRatioF()));
    }
    MakeRows();
    QWidget::showEvent(event);
}

void TemplateWorkWidget::InitConnect() {
    presenter_->InitData();
}

// Going through ListWidget() makes the form if needed, so list_widget_ is set from here on. A row
// out of range has no item and gives null; a row whose widget exists returns that same widget.
ItemTemplateWorkListWidget* TemplateWorkWidget::RowAt(int row) const {
    QListWidgetItem* item = ListWidget()->item(row);
    if (!item) {
        return nullptr;
    }
    if (auto* made = qobject_cast<ItemTemplateWorkListWidget*>(list_widget_->itemWidget(item))) {
        return made;
    }
    // Making a row's widget changes what the list shows, not what it holds:
    // the list stays logically unchanged for a const caller.
    auto* self = const_cast<TemplateWorkWidget*>(this);
    auto* made = new ItemTemplateWorkListWidget(works_.at(row), self);
    // The list takes over the widget here and deletes it along with the item.
    list_widget_->setItemWidget(item, made);
    return made;
}

QListWidgetItem* TemplateWorkWidget::AppendRowItem(const TemplateWorkInfo& work) {
    auto* item = new QListWidgetItem();
    item->setSizeHint(kWorkListRowSize);
    // What a screen reader reads for the row (the row's widget is not on the
    // accessibility tree).
    item->setData(Qt::AccessibleTextRole, ItemTemplateWorkListWidget::AccessibleText(work));
    list_widget_->addItem(item);
    return item;
}

void TemplateWorkWidget::MakeRows() {
    if (!list_widget_) {
        return;
    }
    for (int i = 0; i < list_widget_->count(); ++i) {
        RowAt(i);
    }
}

void TemplateWorkWidget::ShowTemplateWorks(QList<std::shared_ptr<TemplateWorkInfo>> templates) {
    emit SlNotifyTemplateWorksCountChange(static_cast<int>(templates.size()));
    for (const auto& work : std::as_const(templates)) {
        // A null entry is left out of works_, hidden_ and the list alike, so their indexes still
        // agree.
        if (!work) {
            continue;
        }
        works_.append(work);
        hidden_.append(false);
        if (list_widget_) {
            AppendRowItem(*work);
        }
    }
    // While the list is off screen the widgets are left to showEvent, which makes those still
    // missing.
    if (isVisible()) {
        MakeRows();
    }
    SetWorkListVisible(!templates.isEmpty());
}

void TemplateWorkWidget::SearchWorks(const QString& text) {
    search_text_ = text;
    // The file's name, not the folder name the row shows.
    if (list_widget_) {
        SetWorkListVisible(FilterWorkList(list_widget_, text, [this](int i) { return works_.at(i)->GetFile(); }));
        return;
    }
    bool any_shown = false;
    // Only used until the form is made. After that the list items carry the hidden state
    // themselves and hidden_ is not read again. With no templates the loop leaves any_shown false,
    // which selects the tips image.
    for (int i = 0; i < works_.size(); ++i) {
        hidden_[i] = !IsFoundBySearch(works_.at(i)->GetFile(), text);
        any_shown = any_shown || !hidden_.at(i);
    }
    SetWorkListVisible(any_shown);
}

// Mouse clicks and the keyboard both end here. The file is looked up at the moment of the click,
// because it may have gone since the templates were delivered.
void TemplateWorkWidget::OnItemClicked(QListWidgetItem* item) {
    const int row = list_widget_->row(item);
    if (row < 0 || row >= works_.size()) {
        return;
    }
    const QString path = works_.at(row)->GetFile();
    if (!QFileInfo::exists(path)) {
        VnToast::GetInstance()->ShowToast(VnToast::kError, QStringLiteral("指定工程文件不存在!"));
        return;
    }
    emit SlJumpCreation(path);
}

// The decision is stored even without a form, so that MakeForm can apply it later.
void TemplateWorkWidget::SetWorkListVisible(bool has_rows) {
    has_rows_ = has_rows;
    if (list_widget_) {
        ShowWorkList(form_, has_rows);
    }
}

}  // namespace vynoa
