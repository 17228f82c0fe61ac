#include "view/track/TrackSingerList.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "common/Constants.h"
#include "models/works/WorkServices.h"
#include "view/common/AccessibleChildren.h"
#include "view/common/VNMenu.h"
#include "view/common/timeline/BaseScrollbar.h"
#include "view/common/timeline/TrackScaleYAxis.h"
#include "view/track/ControlArea.h"
#include "view/track/SingerHeadItem.h"
#include "view/track/SingerHeadLabel.h"
#include "view/track/TrackState.h"
#include "view/track/TrackWidget.h"
#include "view/undo/EditStep.h"
#include "view/undo/VNClipBoard.h"
#include "view/undo/command/TrackIndexCmd.h"
#include "works/bean/Work.h"
#include "works/bean/track/Track.h"

namespace vynoa {

namespace {

// A right release this near the list's top opens no menu.
constexpr int kMenuFreeTop = 30;
// The column's width: every row is as wide as a head.
constexpr int kRowWidth = 358;
// Heads are made for the rows this many rows beyond the view's edges too,
// so a row scrolled in shows its head at once.
constexpr int kNearRows = 1;

// A track's row: the track whose head it shows, made or not.
constexpr int kTrackRowType = QListWidgetItem::UserType + 1;

class TrackRow : public QListWidgetItem {
public:
    explicit TrackRow(std::shared_ptr<Track> track) : QListWidgetItem(nullptr, kTrackRowType), track(std::move(track)) {}
    const std::shared_ptr<Track> track;
};

const TrackRow* AsTrackRow(const QListWidgetItem* row) {
    return row && row->type() == kTrackRowType ? static_cast<const TrackRow*>(row) : nullptr;
}

}  // namespace

TrackSingerList::TrackSingerList(TrackState* state, QWidget* parent)
    : QListWidget(parent), state(state), y_axis(state->GetYAxis()) {
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setObjectName(QStringLiteral("track_singer_list"));
    // Screen readers see the heads, not the list's empty cells: every
    // track's, made when they ask for it.
    AccessibleChildren::ShowRowWidgets(this, [this](int row) -> QWidget* { return HeadAt(row - 1); });
    // The heads' look, read once for all of them.
    viewport()->setStyleSheet(SingerHeadItem::PartsStyleSheet());

    connect(state, &TrackState::SnSyncTracksToSingerList, this, &TrackSingerList::SyncTracks);
    if (y_axis) {
        connect(y_axis, &TrackScaleYAxis::TrackHeightChanged, this, &TrackSingerList::UpdateHeight);
    }
    connect(state, &TrackState::SnChangeTrackSingerIndex, this, &TrackSingerList::ChangedItemIndex);
    connect(state, &TrackState::AddSingerToList, this, &TrackSingerList::AddItem);
    connect(state, &TrackState::RemoveSingerToList, this, &TrackSingerList::RemoveItem);
    if (TrackWidget* view = state->GetView()) {
        connect(view->GetVerScrollBar(), &QAbstractSlider::valueChanged, this,
                [this](int value) { verticalScrollBar()->setValue(value); });
    }
    // Heads follow the rows in view.
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, this, &TrackSingerList::PlaceHeads);
    // A control of a row that takes the focus by keys (Tab onto a head below
    // the view, a lane's button above it) is shown whole; a press keeps the
    // rows where they are under the pointer.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && viewport()->isAncestorOf(now) && QApplication::mouseButtons() == Qt::NoButton) {
            ShowControl(now);
        }
    });
}

void TrackSingerList::ShowControl(QWidget* control) {
    TrackWidget* view = state->GetView();
    if (!view) {
        return;
    }
    // The list follows the view's bar pixel for pixel: a y of its content is
    // that y of the scene. Up and down only.
    const QRect place(control->mapTo(viewport(), QPoint(0, 0)), control->size());
    view->ShowSceneRect(QRectF(0.0, place.top() + verticalScrollBar()->value(), 0.0, place.height()));
}

TrackSingerList::~TrackSingerList() {
    // The tree makes no head of a list being taken down.
    AccessibleChildren::ShowRowWidgets(this);
}

SingerHeadItem* TrackSingerList::MadeHeadAt(int index) const {
    if (index < 0 || index + 1 >= count() - 1) {
        return nullptr;
    }
    return qobject_cast<SingerHeadItem*>(itemWidget(item(index + 1)));
}

SingerHeadItem* TrackSingerList::HeadAt(int index) {
    if (index < 0 || index + 1 >= count() - 1) {
        return nullptr;
    }
    if (SingerHeadItem* head = MadeHeadAt(index)) {
        return head;
    }
    return MakeHead(index + 1);
}

int TrackSingerList::MadeHeadCount() const {
    return static_cast<int>(Heads().size());
}

// ---- Rows ----

int TrackSingerList::RowHeight() const {
    return y_axis ? y_axis->TrackHeight() : static_cast<int>(TrackScaleYAxis::kUnitSize);
}

QListWidgetItem* TrackSingerList::NewTrackRow(const std::shared_ptr<Track>& track) const {
    auto* row = new TrackRow(track);
    row->setFlags(Qt::NoItemFlags);
    row->setSizeHint(QSize(kRowWidth, RowHeight()));
    return row;
}

SingerHeadItem* TrackSingerList::MakeHead(int row) {
    QListWidgetItem* row_item = item(row);
    const TrackRow* track_row = AsTrackRow(row_item);
    if (!track_row) {
        return nullptr;
    }
    SingerHeadItem* head = CreateSingerHeadItem(track_row->track, state, viewport());
    if (!head) {
        return nullptr;
    }
    head->setFixedHeight(row_item->sizeHint().height());
    setItemWidget(row_item, head);
    made_rows.push_back(row_item);
    return head;
}

void TrackSingerList::SyncTracks() {
    // The rows' widgets go with their rows, later: the old lane headers
    // finish their moves now and follow nothing any more.
    if (auto* old_lanes = qobject_cast<ControlArea*>(lane_header)) {
        old_lanes->Retire();
    }
    clear();
    made_rows.clear();
    lane_header = nullptr;
    ClearDropHint();

    // Row 0: the song lanes' headers, as high as the band above the track
    // rows (they set the tracks top as the band's setting says).
    auto* lanes = new ControlArea(state, viewport());
    lanes->setFixedSize(kRowWidth, y_axis ? static_cast<int>(y_axis->tracks_top()) : 0);
    lane_header = lanes;
    auto* lane_row = new QListWidgetItem;
    lane_row->setFlags(Qt::NoItemFlags);
    lane_row->setSizeHint(lanes->size());
    addItem(lane_row);
    // The tracks' rows, without their heads: while no row shows a widget
    // a row added costs the same alone as in a batch (the list lays its
    // rows out once, later).
    if (const std::shared_ptr<Work> work = WorkServices::OpenWork()) {
        for (const std::shared_ptr<Track>& track : work->GetTracks()) {
            if (HasSingerHead(*track)) {
                addItem(NewTrackRow(track));
            }
        }
    }
    // The blank row last, without a widget, lets the mouse through to the
    // list.
    auto* blank = new QListWidgetItem;
    blank->setFlags(Qt::NoItemFlags);
    blank->setSizeHint(QSize(kRowWidth, RowHeight()));
    addItem(blank);

    setItemWidget(lane_row, lanes);
    PlaceHeads();
}

void TrackSingerList::UpdateHeight() {
    if (count() == 0 || !lane_header || !y_axis) {
        return;
    }
    const int top = static_cast<int>(y_axis->tracks_top());
    lane_header->setFixedSize(kRowWidth, top);
    item(0)->setSizeHint(QSize(lane_header->width(), top));
    PlaceHeads();
}

void TrackSingerList::AddItem(int index, std::shared_ptr<Track> track) {
    if (!track || !HasSingerHead(*track)) {
        return;
    }
    insertItem(index + 1, NewTrackRow(track));
    PlaceHeads();
}

void TrackSingerList::RemoveItem(int index, std::shared_ptr<Track> /*track*/) {
    // Row 0 and the blank row are no track's.
    if (index < 0 || index + 1 >= count() - 1) {
        return;
    }
    QListWidgetItem* row_item = item(index + 1);
    made_rows.erase(std::remove(made_rows.begin(), made_rows.end(), row_item), made_rows.end());
    // Taking the row out hides its head and schedules it for deletion.
    delete takeItem(index + 1);
    PlaceHeads();
}

void TrackSingerList::ChangedItemIndex(int before, int after) {
    const int last_head_row = count() - 2;
    if (before < 0 || after < 0 || before + 1 > last_head_row || after + 1 > last_head_row) {
        return;
    }
    // Taking the row out hides its head and schedules it for deletion (it
    // may be the head whose menu or drag is still running); the row gets a
    // new head where it lands once that is near the view.
    QListWidgetItem* row_item = takeItem(before + 1);
    insertItem(after + 1, row_item);
    PlaceHeads();
}

bool TrackSingerList::viewportEvent(QEvent* event) {
    const bool handled = QListWidget::viewportEvent(event);
    if (event->type() == QEvent::Show || event->type() == QEvent::Resize) {
        PlaceHeads();
    }
    return handled;
}

void TrackSingerList::PlaceHeads() {
    if (!isVisible()) {
        return;
    }
    // Making a head may move the focus, and the list with it: a placing
    // asked for meanwhile runs once this one is done.
    if (placing) {
        place_again = true;
        return;
    }
    placing = true;
    do {
        place_again = false;
        const auto [first, last] = RowsNearView();
        for (int row = first; row <= last; ++row) {
            if (!itemWidget(item(row))) {
                MakeHead(row);
            }
        }
        DropFarHeads(first, last);
    } while (place_again);
    placing = false;
}

std::pair<int, int> TrackSingerList::RowsNearView() const {
    const int last_track_row = count() - 2;
    const QRect view = viewport()->rect();
    const int margin = kNearRows * RowHeight();
    const int top = view.top() - margin;
    const int bottom = view.bottom() + margin;
    // From the row at the top edge (the list has no spacing); from the
    // first track's when there is none there.
    const QModelIndex at = indexAt(QPoint(kRowWidth / 2, std::max(top, 0)));
    int row = at.isValid() ? std::max(at.row(), 1) : 1;
    int first = row;
    int last = row - 1;
    for (; row <= last_track_row; ++row) {
        const QRect rect = visualItemRect(item(row));
        if (rect.top() > bottom) {
            break;
        }
        if (rect.bottom() < top) {
            first = row + 1;
            continue;
        }
        last = row;
    }
    return {first, last};
}

void TrackSingerList::DropFarHeads(int first, int last) {
    made_rows.erase(std::remove_if(made_rows.begin(), made_rows.end(),
                                   [this](QListWidgetItem* row_item) { return !itemWidget(row_item); }),
                    made_rows.end());
    const size_t near = last >= first ? static_cast<size_t>(last - first + 1) : 0;
    const size_t bound = near + static_cast<size_t>(kMaxKeptHeads);
    if (made_rows.size() <= bound) {
        return;
    }
    // A head's own press, menu or dialog may be running: its head stays,
    // and the heads go at a later placing.
    if (QApplication::mouseButtons() != Qt::NoButton || QApplication::activePopupWidget() ||
        QApplication::activeModalWidget()) {
        return;
    }
    // The kept heads farthest from the view go first; a head holding the
    // keyboard focus stays.
    QWidget* focus = QApplication::focusWidget();
    const int centre = (first + last) / 2;
    std::vector<std::pair<int, QListWidgetItem*>> far;
    for (QListWidgetItem* row_item : made_rows) {
        const int at = row(row_item);
        QWidget* head = itemWidget(row_item);
        if ((at >= first && at <= last) || (focus && head->isAncestorOf(focus))) {
            continue;
        }
        far.emplace_back(std::abs(at - centre), row_item);
    }
    std::sort(far.begin(), far.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    const size_t excess = std::min(far.size(), made_rows.size() - bound);
    for (size_t i = 0; i < excess; ++i) {
        QListWidgetItem* row_item = far[i].second;
        itemWidget(row_item)->hide();
        // Schedules the head for deletion.
        removeItemWidget(row_item);
    }
    made_rows.erase(std::remove_if(made_rows.begin(), made_rows.end(),
                                   [this](QListWidgetItem* row_item) { return !itemWidget(row_item); }),
                    made_rows.end());
}

QList<SingerHeadItem*> TrackSingerList::Heads() const {
    QList<SingerHeadItem*> heads;
    for (QListWidgetItem* row_item : made_rows) {
        if (auto* head = qobject_cast<SingerHeadItem*>(itemWidget(row_item))) {
            heads << head;
        }
    }
    return heads;
}

// ---- Mouse, wheel and focus ----

void TrackSingerList::mousePressEvent(QMouseEvent* event) {
    QListWidget::mousePressEvent(event);
    if (state->SelectedTrackCount() > 0) {
        state->ClearSelectedTrackIndexes();
        emit state->SnSelectedTrackIndexChanged();
    }
}

void TrackSingerList::mouseReleaseEvent(QMouseEvent* event) {
    QListWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton && event->position().y() > kMenuFreeTop) {
        RunTrackMenu(true, event->globalPosition().toPoint());
    }
}

void TrackSingerList::RunTrackMenu(bool with_paste, QPoint at) {
    auto* clipboard = VNClipBoard::GetInstance();
    auto* menu = new VNMenu(nullptr, VNMenu::kDefault);
    menu->addAction(tr("新建人声轨"));
    menu->addAction(tr("新建音频轨"));
    if (with_paste) {
        QAction* paste = menu->addAction(tr("粘贴"));
        paste->setEnabled(clipboard->content_type() == static_cast<int>(VNClipBoard::FocusType::TrackList));
    }
    // Runs modally and deletes the menu.
    switch (state->RunMenu(menu, at)) {
        case 0:
            state->AddNewSingTrack(QString());
            break;
        case 1:
            state->AddNewAudioTrack();
            break;
        case 2:
            // The menu took the focus away: the clipboard hands the paste
            // to the view that has it.
            setFocus(Qt::PopupFocusReason);
            clipboard->set_focus_type(static_cast<int>(VNClipBoard::FocusType::TrackList));
            clipboard->Paste();
            break;
        default:
            break;
    }
}

void TrackSingerList::wheelEvent(QWheelEvent* event) {
    // The track view scrolls, and this list follows it.
    if (y_axis) {
        emit y_axis->OtherWidgetScrollChanged(event);
    }
}

void TrackSingerList::focusInEvent(QFocusEvent* event) {
    QListWidget::focusInEvent(event);
    VNClipBoard::GetInstance()->set_focus_type(static_cast<int>(VNClipBoard::FocusType::TrackList));
}

void TrackSingerList::focusOutEvent(QFocusEvent* event) {
    QListWidget::focusOutEvent(event);
    VNClipBoard::GetInstance()->ViewFocusOut(*event);
}

// ---- Reorder by drag ----

std::optional<int> TrackSingerList::DraggedIndex(const QMimeData* data) const {
    if (!data || !data->hasFormat(MIME_TYPE_TRACK_INDEX)) {
        return std::nullopt;
    }
    bool ok = false;
    const int index = data->data(MIME_TYPE_TRACK_INDEX).toInt(&ok, 10);
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    if (!ok || !work || index < 0 || index >= work->GetTrackCount()) {
        return std::nullopt;
    }
    return index;
}

void TrackSingerList::ClearDropHint() {
    drop_index = -1;
    for (SingerHeadItem* head : Heads()) {
        head->SetDropHint(SingerHeadLabel::kNoHint);
    }
}

void TrackSingerList::dragEnterEvent(QDragEnterEvent* event) {
    if (!DraggedIndex(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    ClearDropHint();
}

void TrackSingerList::dragMoveEvent(QDragMoveEvent* event) {
    if (!DraggedIndex(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QPointF pos = event->position();
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    bool found = false;
    for (SingerHeadItem* head : Heads()) {
        const QRect area = head->geometry();
        if (!found && area.contains(pos.toPoint())) {
            found = true;
            drop_index = work->IndexOfTrack(head->GetTrack());
            // Exactly on the centre counts as below.
            drop_above = pos.y() < QRectF(area).center().y();
            head->SetDropHint(drop_above ? SingerHeadLabel::kInsertAbove : SingerHeadLabel::kInsertBelow);
        } else {
            head->SetDropHint(SingerHeadLabel::kNoHint);
        }
    }
    if (!found) {
        ClearDropHint();
    }
}

void TrackSingerList::dragLeaveEvent(QDragLeaveEvent* event) {
    ClearDropHint();
    event->accept();
}

void TrackSingerList::dropEvent(QDropEvent* event) {
    const std::optional<int> dragged = DraggedIndex(event->mimeData());
    if (!dragged) {
        ClearDropHint();
        event->ignore();
        return;
    }
    const int from = *dragged;
    const int hovered = drop_index;
    if (hovered < 0) {
        event->ignore();
        return;
    }
    int target = from;
    if (hovered > from) {
        target = drop_above ? hovered - 1 : hovered;
    } else if (hovered < from) {
        target = drop_above ? hovered : hovered + 1;
    }
    ClearDropHint();
    if (target == from) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    EditStep step(QString(), state->StepPush());
    if (!step.Open()) {
        return;
    }
    auto* command = new TrackIndexCmd(state, step.Parent());
    command->SetFromIndex(from);
    command->SetToIndex(target);
    step.SetName(command->text());
    step.Commit();
    state->ClearSelectedTrackIndexes();
    state->AddSelectedTrackIndex(target);
    emit state->SnSelectedTrackIndexChanged();
}

}  // namespace vynoa
