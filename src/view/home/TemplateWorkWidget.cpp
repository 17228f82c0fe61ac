#include "view/home/TemplateWorkWidget.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>

#include "view/common/VnToast.h"
#include "view/home/ItemTemplateWorkListWidget.h"
#include "view/home/TemplateWorkWidgetPresenter.h"

namespace vynoa {

TemplateWorkWidget::TemplateWorkWidget(QWidget* parent, ModelProvider* hub) : QWidget(parent) {
    form_ = BuildWorkListForm(this);
    AddWorkListTitle(form_.title_layout, QStringLiteral("名称"), 110, 0);
    AddWorkListTitle(form_.title_layout, QStringLiteral("歌手"), 120, 81);
    AddWorkListTitle(form_.title_layout, QStringLiteral("时长"), 35, 80);
    AddWorkListTitle(form_.title_layout, QStringLiteral("知识点"), 60, 81);

    presenter_ = new TemplateWorkWidgetPresenter(this, hub);
    presenter_->InitSn();
}

TemplateWorkWidget::~TemplateWorkWidget() {
    delete presenter_;
}

void TemplateWorkWidget::InitView() {
    tips_label_ = new QLabel(form_.content);
    tips_label_->setObjectName(QStringLiteral("tips_label"));
    // Its picture is drawn when the list is first shown (the home page
    // opens on the other list).
    tips_label_->setMargin(30);
    tips_label_->setAlignment(Qt::AlignTop);
    tips_label_->hide();
    AddWorkList(form_, tips_label_);
    list_widget_ = form_.list;

    connect(list_widget_, &QListWidget::itemClicked, this, &TemplateWorkWidget::OnItemClicked);
    SetWorkListVisible(false);
}

void TemplateWorkWidget::showEvent(QShowEvent* event) {
    if (tips_label_ && tips_label_->pixmap().isNull()) {
        tips_label_->setPixmap(QIcon(QStringLiteral(":/img/home/%1").arg(QLatin1String("init_tip"))).pixmap(340, 20));
    }
    QWidget::showEvent(event);
}

void TemplateWorkWidget::InitConnect() {
    presenter_->InitData();
}

ItemTemplateWorkListWidget* TemplateWorkWidget::RowAt(int row) const {
    QListWidgetItem* item = list_widget_->item(row);
    return item ? qobject_cast<ItemTemplateWorkListWidget*>(list_widget_->itemWidget(item)) : nullptr;
}

void TemplateWorkWidget::ShowTemplateWorks(QList<std::shared_ptr<TemplateWorkInfo>> templates) {
    emit SlNotifyTemplateWorksCountChange(static_cast<int>(templates.size()));
    for (const auto& work : std::as_const(templates)) {
        if (!work) {
            continue;
        }
        auto* item = new QListWidgetItem();
        item->setSizeHint(QSize(550, 40));
        auto* row = new ItemTemplateWorkListWidget(work, this);
        list_widget_->insertItem(list_widget_->count(), item);
        list_widget_->setItemWidget(item, row);
    }
    SetWorkListVisible(!templates.isEmpty());
}

void TemplateWorkWidget::SearchWorks(const QString& text) {
    search_text_ = text;
    // The file's name, not the folder name the row shows.
    SetWorkListVisible(FilterWorkList(list_widget_, text, [this](int i) {
        const ItemTemplateWorkListWidget* row = RowAt(i);
        return row ? row->GetWorkPath() : QString();
    }));
}

void TemplateWorkWidget::OnItemClicked(QListWidgetItem* item) {
    auto* row = qobject_cast<ItemTemplateWorkListWidget*>(list_widget_->itemWidget(item));
    if (!row) {
        return;
    }
    if (!QFileInfo::exists(row->GetWorkPath())) {
        VnToast::GetInstance()->ShowToast(VnToast::kError, QStringLiteral("指定工程文件不存在!"));
        return;
    }
    emit SlJumpCreation(row->GetWorkPath());
}

void TemplateWorkWidget::SetWorkListVisible(bool has_rows) {
    ShowWorkList(form_, has_rows);
}

}  // namespace vynoa
