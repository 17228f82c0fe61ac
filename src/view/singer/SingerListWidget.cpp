#include "view/singer/SingerListWidget.h"

#include <QButtonGroup>
#include <QListWidget>

#include <vector>

#include "models/singer/AISinger.h"
#include "models/singer/SingerCenter.h"
#include "ui_SingerListWidget.h"
#include "view/singer/ItemSingerListWidget.h"
#include "view/singer/SingerListWidgetPresenter.h"
#include "view/singer/SingerSearchWidget.h"

namespace vynoa {

namespace {

enum FilterKey { kGenderFilter = 0, kCollectedFilter = 1, kSearchFilter = 2 };

}  // namespace

const QString SingerListWidget::kEmptyCollectionText = QStringLiteral("暂未收藏任何歌手");

SingerListWidget::SingerListWidget(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::SingerListWidget>()) {
    ui_->setupUi(this);
    presenter_ = new SingerListWidgetPresenter(this, this);
    presenter_->InitSn();
}

SingerListWidget::~SingerListWidget() = default;

void SingerListWidget::InitView() {
    ui_->empty_collection_lb_->hide();
    gender_group_ = new QButtonGroup(this);
    gender_group_->setExclusive(true);
    gender_group_->addButton(ui_->all_singer_rb_, kAllTab);
    gender_group_->addButton(ui_->male_singer_rb_, kMaleTab);
    gender_group_->addButton(ui_->female_singer_rb_, kFemaleTab);
    gender_id_ = kAllTab;
    connect(gender_group_, &QButtonGroup::buttonToggled, this, &SingerListWidget::SlGenderGroupToggled);
    connect(ui_->search_singer_widget_, &SingerSearchWidget::ChangeText, this, &SingerListWidget::SlTextChanged);
    connect(ui_->all_collected_cb_, &QCheckBox::stateChanged, this, &SingerListWidget::SlAllCollectedChanged);
    connect(SingerCenter::GetInstance(), &SingerCenter::SnPreparedSingerAvatarSuccess, this,
            &SingerListWidget::SlPreparedSingerAvatarSuccess);
}

void SingerListWidget::InitConnect() {
    filter_map_.insert(kGenderFilter, &SingerListWidget::FilterByGender);
    filter_map_.insert(kCollectedFilter, &SingerListWidget::FilterByCollected);
    filter_map_.insert(kSearchFilter, &SingerListWidget::FilterBySearchText);
    presenter_->InitData();
}

void SingerListWidget::ShowSingerList(const QList<std::shared_ptr<AISinger>>& singers) {
    for (const std::shared_ptr<AISinger>& singer : singers) {
        auto* item = new QListWidgetItem();
        auto* row = new ItemSingerListWidget(singer, this);
        row->InitItem();
        item->setSizeHint(row->size());
        ui_->singer_list_widget_->addItem(item);
        ui_->singer_list_widget_->setItemWidget(item, row);
        rows_.append(row);
        connect(row, &ItemSingerListWidget::SnSingerItemCollectStateChange, this,
                &SingerListWidget::SlSingerItemCollectStateChange);
    }
}

void SingerListWidget::RefreshSingerFilter() {
    QListWidget* list = ui_->singer_list_widget_;
    const int count = list->count();
    // Rows added since the last run are shown, as the list adds them.
    row_hidden_.resize(count, false);
    // Every row's answer first, then only the rows whose answer changed are
    // touched, the ones to show before the ones to hide. The list keeps its
    // hidden rows in a flat list that it searches on every change, so an
    // unchanged row would cost a search for nothing, showing first shrinks
    // that list before the hides grow it, and asking the singers between the
    // changes would push it out of the cache.
    std::vector<int> to_show;
    std::vector<int> to_hide;
    bool none_shown = true;
    for (int index = 0; index < count; ++index) {
        ItemSingerListWidget* row = rows_.value(index);
        bool passes = row != nullptr;
        for (auto filter = filter_map_.cbegin(); passes && filter != filter_map_.cend(); ++filter) {
            passes = (this->*filter.value())(list->item(index), row);
        }
        if (passes) {
            none_shown = false;
        }
        if (passes == row_hidden_[index]) {
            (passes ? to_show : to_hide).push_back(index);
        }
    }
    for (const int index : to_show) {
        list->setRowHidden(index, false);
        row_hidden_[index] = false;
    }
    for (const int index : to_hide) {
        list->setRowHidden(index, true);
        row_hidden_[index] = true;
    }
    if (ui_->all_collected_cb_->isChecked()) {
        ui_->empty_collection_lb_->setVisible(none_shown);
    } else if (!ui_->empty_collection_lb_->isHidden()) {
        // Not isVisible: the label must also go while the dock is hidden.
        ui_->empty_collection_lb_->hide();
    }
}

bool SingerListWidget::FilterByGender(QListWidgetItem* item, ItemSingerListWidget* row) const {
    Q_UNUSED(item);
    switch (gender_id_) {
        case kAllTab:
            return true;
        case kMaleTab:
            return row->GetSinger()->GetGender() == AISinger::kMale;
        case kFemaleTab:
            return row->GetSinger()->GetGender() == AISinger::kFemale;
        default:
            return false;
    }
}

bool SingerListWidget::FilterByCollected(QListWidgetItem* item, ItemSingerListWidget* row) const {
    Q_UNUSED(item);
    return !ui_->all_collected_cb_->isChecked() || row->GetSinger()->IsCollected();
}

bool SingerListWidget::FilterBySearchText(QListWidgetItem* item, ItemSingerListWidget* row) const {
    Q_UNUSED(item);
    return search_text_.isEmpty() || row->GetSinger()->GetName().contains(search_text_, Qt::CaseSensitive);
}

void SingerListWidget::SlGenderGroupToggled(QAbstractButton* btn, bool checked) {
    if (!checked) {
        return;
    }
    const int id = gender_group_->id(btn);
    if (id != gender_id_) {
        gender_id_ = id;
        RefreshSingerFilter();
    }
}

void SingerListWidget::SlAllCollectedChanged(int state) {
    Q_UNUSED(state);
    RefreshSingerFilter();
}

void SingerListWidget::SlTextChanged() {
    search_text_ = ui_->search_singer_widget_->GetSearchText();
    RefreshSingerFilter();
}

void SingerListWidget::SlSingerItemCollectStateChange(QString singer_id) {
    presenter_->UpdateCollectState(singer_id);
}

void SingerListWidget::SlPreparedSingerAvatarSuccess(QString singer_id) {
    QListWidget* list = ui_->singer_list_widget_;
    for (int index = 0; index < list->count(); ++index) {
        ItemSingerListWidget* row = RowAt(index);
        if (row && row->GetSinger()->GetId() == singer_id) {
            row->UpdateAvatar();
            return;
        }
    }
}

QListWidget* SingerListWidget::ListWidget() const {
    return ui_->singer_list_widget_;
}

ItemSingerListWidget* SingerListWidget::RowAt(int index) const {
    return rows_.value(index);
}

QCheckBox* SingerListWidget::CollectedBox() const {
    return ui_->all_collected_cb_;
}

SingerSearchWidget* SingerListWidget::SearchWidget() const {
    return ui_->search_singer_widget_;
}

QLabel* SingerListWidget::EmptyCollectionLabel() const {
    return ui_->empty_collection_lb_;
}

}  // namespace vynoa
