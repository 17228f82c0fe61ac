#include "view/singer/SingerListWidget.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QListWidget>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "models/singer/AISinger.h"
#include "models/singer/SingerCenter.h"
#include "ui_SingerListWidget.h"
#include "view/common/ButtonKeys.h"
#include "view/singer/ItemSingerListWidget.h"
#include "view/singer/SingerListItem.h"
#include "view/singer/SingerListWidgetPresenter.h"
#include "view/singer/SingerSearchWidget.h"

namespace vynoa {

namespace {

enum FilterKey { kGenderFilter = 0, kCollectedFilter = 1, kSearchFilter = 2 };

}  // namespace

const QString SingerListWidget::kEmptyCollectionText = QStringLiteral("暂未收藏任何歌手");
const QString SingerListWidget::kCollectedBoxName = QStringLiteral("只看收藏");

SingerListWidget::SingerListWidget(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::SingerListWidget>()) {
    ui_->setupUi(this);
    ui_->all_collected_cb_->setAccessibleName(kCollectedBoxName);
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
    // Return and Enter press the filters as Space does (in the editor Space
    // reaches a toggle only when Tab gave it the focus).
    const QList<QAbstractButton*> filters = {ui_->all_collected_cb_, ui_->all_singer_rb_, ui_->male_singer_rb_,
                                             ui_->female_singer_rb_};
    for (QAbstractButton* filter : filters) {
        ReturnClicks(filter);
    }
    connect(SingerCenter::GetInstance(), &SingerCenter::SnPreparedSingerAvatarSuccess, this,
            &SingerListWidget::SlPreparedSingerAvatarSuccess);

    QListWidget* list = ui_->singer_list_widget_;
    // Rows follow the entries in view.
    list->viewport()->installEventFilter(this);
    connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, &SingerListWidget::PlaceRows);
    connect(list, &QListWidget::itemChanged, this, &SingerListWidget::SlItemChanged);
}

void SingerListWidget::InitConnect() {
    filter_map_.insert(kGenderFilter, &SingerListWidget::FilterByGender);
    filter_map_.insert(kCollectedFilter, &SingerListWidget::FilterByCollected);
    filter_map_.insert(kSearchFilter, &SingerListWidget::FilterBySearchText);
    presenter_->InitData();
}

void SingerListWidget::ShowSingerList(const QList<std::shared_ptr<AISinger>>& singers) {
    QListWidget* list = ui_->singer_list_widget_;
    for (const std::shared_ptr<AISinger>& singer : singers) {
        list->addItem(new SingerListItem(singer));
    }
    rows_.resize(list->count(), nullptr);
    row_hidden_.resize(list->count(), false);
    PlaceRowsSoon();
}

void SingerListWidget::RefreshSingerFilter() {
    QListWidget* list = ui_->singer_list_widget_;
    const int count = list->count();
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
        const SingerListItem& item = *ItemAt(index);
        bool passes = true;
        for (auto filter = filter_map_.cbegin(); passes && filter != filter_map_.cend(); ++filter) {
            passes = (this->*filter.value())(item);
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
    PlaceRowsSoon();
}

bool SingerListWidget::FilterByGender(const SingerListItem& item) const {
    switch (gender_id_) {
        case kAllTab:
            return true;
        case kMaleTab:
            return item.Gender() == AISinger::kMale;
        case kFemaleTab:
            return item.Gender() == AISinger::kFemale;
        default:
            return false;
    }
}

bool SingerListWidget::FilterByCollected(const SingerListItem& item) const {
    return !ui_->all_collected_cb_->isChecked() || item.Singer()->IsCollected();
}

bool SingerListWidget::FilterBySearchText(const SingerListItem& item) const {
    return search_text_.isEmpty() || item.Name().contains(search_text_, Qt::CaseSensitive);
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
    const int count = ui_->singer_list_widget_->count();
    for (int index = 0; index < count; ++index) {
        if (ItemAt(index)->Id() == singer_id) {
            // A row not made yet reads the picture when it is.
            if (ItemSingerListWidget* row = rows_[index]) {
                row->UpdateAvatar();
            }
            return;
        }
    }
}

void SingerListWidget::SlItemChanged(QListWidgetItem* changed) {
    if (changed->type() != SingerListItem::kType) {
        return;
    }
    auto* item = static_cast<SingerListItem*>(changed);
    const bool checked = item->IsCheckedCollected();
    if (checked != item->Singer()->IsCollected()) {
        RowAt(ui_->singer_list_widget_->row(item))->StarBox()->setChecked(checked);
    }
}

bool SingerListWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->singer_list_widget_->viewport() &&
        (event->type() == QEvent::Show || event->type() == QEvent::Resize)) {
        PlaceRows();
    }
    return QWidget::eventFilter(watched, event);
}

SingerListItem* SingerListWidget::ItemAt(int index) const {
    // Every item of this list is a singer's.
    return static_cast<SingerListItem*>(ui_->singer_list_widget_->item(index));
}

ItemSingerListWidget* SingerListWidget::MakeRow(int index) const {
    SingerListItem* item = ItemAt(index);
    auto* self = const_cast<SingerListWidget*>(this);
    auto* row = new ItemSingerListWidget(item->Singer(), ui_->singer_list_widget_->viewport());
    row->hide();
    row->InitItem();
    connect(row, &ItemSingerListWidget::SnSingerItemCollectStateChange, self, [self, item](QString singer_id) {
        item->ShowCollected();
        self->SlSingerItemCollectStateChange(singer_id);
    });
    rows_[index] = row;
    made_.push_back(index);
    PlaceRow(index);
    return row;
}

void SingerListWidget::PlaceRow(int index) const {
    QListWidget* list = ui_->singer_list_widget_;
    ItemSingerListWidget* row = rows_[index];
    QRect rect;
    if (list->isVisible() && !row_hidden_[index]) {
        rect = list->visualItemRect(list->item(index));
    }
    if (rect.isValid() && rect.intersects(list->viewport()->rect())) {
        row->setGeometry(rect);
        row->show();
        return;
    }
    if (row->isHidden()) {
        return;
    }
    // A row leaving the view gives up the focus (its star may hold it)
    // before it hides: passed on, the focus would reach the list, which
    // scrolls to its current entry.
    if (QWidget* focus = QApplication::focusWidget(); focus && row->isAncestorOf(focus)) {
        focus->clearFocus();
    }
    row->hide();
}

void SingerListWidget::PlaceRows() {
    QListWidget* list = ui_->singer_list_widget_;
    if (!list->isVisible()) {
        return;
    }
    // Showing and hiding rows may move the focus, and the list with it:
    // a placing asked for meanwhile runs once this one is done.
    if (placing_) {
        place_again_ = true;
        return;
    }
    placing_ = true;
    do {
        place_again_ = false;
        for (const int index : std::vector<int>(made_)) {
            if (rows_[index]) {
                PlaceRow(index);
            }
        }
        const std::vector<int> in_view = IndexesInView();
        for (const int index : in_view) {
            if (!rows_[index]) {
                MakeRow(index);
            }
        }
        DropFarRows(in_view);
    } while (place_again_);
    placing_ = false;
}

void SingerListWidget::PlaceRowsSoon() {
    if (std::exchange(rows_due_, true)) {
        return;
    }
    // Queued at normal priority: it runs before the list's next paint, which
    // waits behind it at low priority.
    QMetaObject::invokeMethod(
        this,
        [this] {
            rows_due_ = false;
            PlaceRows();
        },
        Qt::QueuedConnection);
}

void SingerListWidget::DropFarRows(const std::vector<int>& in_view) {
    const size_t bound = in_view.size() + static_cast<size_t>(kMaxKeptRows);
    if (made_.size() <= bound) {
        return;
    }
    // The kept rows farthest from the view go first; a row whose drag runs
    // stays.
    const int centre = in_view.empty() ? 0 : in_view[in_view.size() / 2];
    std::vector<int> kept;
    for (const int index : made_) {
        if (!std::binary_search(in_view.begin(), in_view.end(), index) && !rows_[index]->IsDragging()) {
            kept.push_back(index);
        }
    }
    std::sort(kept.begin(), kept.end(),
              [centre](int a, int b) { return std::abs(a - centre) > std::abs(b - centre); });
    const size_t excess = std::min(kept.size(), made_.size() - bound);
    for (size_t i = 0; i < excess; ++i) {
        ItemSingerListWidget* row = std::exchange(rows_[kept[i]], nullptr);
        row->hide();
        row->deleteLater();
    }
    made_.erase(std::remove_if(made_.begin(), made_.end(), [this](int index) { return rows_[index] == nullptr; }),
                made_.end());
}

std::vector<int> SingerListWidget::IndexesInView() const {
    QListWidget* list = ui_->singer_list_widget_;
    const QRect view = list->viewport()->rect();
    // The entry at the top edge, or the one below the spacing there; from
    // the first entry when there is neither.
    int first = 0;
    for (const int below : {0, list->spacing()}) {
        const QModelIndex at = list->indexAt(QPoint(view.center().x(), view.top() + below));
        if (at.isValid()) {
            first = at.row();
            break;
        }
    }
    std::vector<int> indexes;
    const int count = list->count();
    for (int index = first; index < count; ++index) {
        if (row_hidden_[index]) {
            continue;
        }
        const QRect rect = list->visualItemRect(list->item(index));
        if (rect.top() > view.bottom()) {
            break;
        }
        if (rect.intersects(view)) {
            indexes.push_back(index);
        }
    }
    return indexes;
}

QListWidget* SingerListWidget::ListWidget() const {
    return ui_->singer_list_widget_;
}

ItemSingerListWidget* SingerListWidget::RowAt(int index) const {
    if (index < 0 || index >= static_cast<int>(rows_.size())) {
        return nullptr;
    }
    return rows_[index] ? rows_[index] : MakeRow(index);
}

ItemSingerListWidget* SingerListWidget::MadeRowAt(int index) const {
    return index >= 0 && index < static_cast<int>(rows_.size()) ? rows_[index] : nullptr;
}

int SingerListWidget::MadeRowCount() const {
    return static_cast<int>(made_.size());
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
