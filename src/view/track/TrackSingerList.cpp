#include "view/track/TrackSingerList.h"

#include <QCursor>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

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
// The column's width: the rows that are no head are as wide as a head.
constexpr int kRowWidth = 358;

}  // namespace

TrackSingerList::TrackSingerList(TrackState* state, QWidget* parent)
    : QListWidget(parent), state(state), y_axis(state->GetYAxis()) {
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setObjectName(QStringLiteral("track_singer_list"));
    // Screen readers see the heads, not the list's empty cells.
    AccessibleChildren::ShowRowWidgets(this);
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
}

TrackSingerList::~TrackSingerList() = default;

SingerHeadItem* TrackSingerList::HeadAt(int index) const {
    if (index < 0 || index + 1 >= count() - 1) {
        return nullptr;
    }
    return qobject_cast<SingerHeadItem*>(itemWidget(item(index + 1)));
}

// ---- Rows ----

void TrackSingerList::PutRow(int row, QWidget* widget) {
    auto* row_item = new QListWidgetItem;
    row_item->setFlags(Qt::NoItemFlags);
    row_item->setSizeHint(widget->size());
    insertItem(row, row_item);
    setItemWidget(row_item, widget);
}

void TrackSingerList::SyncTracks() {
    // The rows' widgets go with their rows, later: the old lane headers
    // finish their moves now and follow nothing any more.
    if (auto* old_lanes = qobject_cast<ControlArea*>(lane_header)) {
        old_lanes->Retire();
    }
    clear();
    lane_header = nullptr;
    ClearDropHint();
    const int row_height = y_axis ? y_axis->TrackHeight() : static_cast<int>(TrackScaleYAxis::kUnitSize);

    // Row 0: the song lanes' headers, as high as the band above the track
    // rows (they set the tracks top as the band's setting says).
    auto* lanes = new ControlArea(state, viewport());
    lanes->setFixedSize(kRowWidth, y_axis ? static_cast<int>(y_axis->tracks_top()) : 0);
    lane_header = lanes;
    QList<QWidget*> rows{lanes};
    if (const std::shared_ptr<Work> work = WorkServices::OpenWork()) {
        for (const std::shared_ptr<Track>& track : work->GetTracks()) {
            SingerHeadItem* head = CreateSingerHeadItem(track, state, viewport());
            if (!head) {
                continue;
            }
            head->setFixedHeight(row_height);
            rows << head;
        }
    }

    // All rows in one insertion: the view lays its rows out once for all
    // of them (a row inserted beside rows that show widgets lays them all
    // out again, once per row). The blank row last, without a widget, lets
    // the mouse through to the list.
    const int first = count();
    model()->insertRows(first, static_cast<int>(rows.size()) + 1);
    for (int i = 0; i < rows.size(); ++i) {
        QListWidgetItem* row_item = item(first + i);
        row_item->setFlags(Qt::NoItemFlags);
        row_item->setSizeHint(rows.at(i)->size());
        setItemWidget(row_item, rows.at(i));
    }
    QListWidgetItem* blank = item(first + static_cast<int>(rows.size()));
    blank->setFlags(Qt::NoItemFlags);
    blank->setSizeHint(QSize(kRowWidth, row_height));
}

void TrackSingerList::UpdateHeight() {
    if (count() == 0 || !lane_header || !y_axis) {
        return;
    }
    const int top = static_cast<int>(y_axis->tracks_top());
    lane_header->setFixedSize(kRowWidth, top);
    item(0)->setSizeHint(QSize(lane_header->width(), top));
}

void TrackSingerList::AddItem(int index, std::shared_ptr<Track> track) {
    SingerHeadItem* head = CreateSingerHeadItem(std::move(track), state, viewport());
    if (!head) {
        return;
    }
    PutRow(index + 1, head);
}

void TrackSingerList::RemoveItem(int index, std::shared_ptr<Track> /*track*/) {
    // Row 0 and the blank row are no track's.
    if (index < 0 || index + 1 >= count() - 1) {
        return;
    }
    // Taking the row out hides its head and schedules it for deletion.
    delete takeItem(index + 1);
}

void TrackSingerList::ChangedItemIndex(int before, int after) {
    const int last_head_row = count() - 2;
    if (before < 0 || after < 0 || before + 1 > last_head_row || after + 1 > last_head_row) {
        return;
    }
    auto* old_head = qobject_cast<SingerHeadItem*>(itemWidget(item(before + 1)));
    if (!old_head) {
        return;
    }
    const std::shared_ptr<Track> track = old_head->GetTrack();
    // Taking the row out hides the old head and schedules it for deletion
    // (it may be the head whose menu or drag is still running).
    QListWidgetItem* row_item = takeItem(before + 1);
    insertItem(after + 1, row_item);
    if (SingerHeadItem* head = CreateSingerHeadItem(track, state, viewport())) {
        setItemWidget(row_item, head);
    }
}

QList<SingerHeadItem*> TrackSingerList::Heads() const {
    QList<SingerHeadItem*> heads;
    for (int row = 1; row < count() - 1; ++row) {
        if (auto* head = qobject_cast<SingerHeadItem*>(itemWidget(item(row)))) {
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
        RunTrackMenu(true);
    }
}

void TrackSingerList::RunTrackMenu(bool with_paste) {
    auto* clipboard = VNClipBoard::GetInstance();
    auto* menu = new VNMenu(nullptr, VNMenu::kDefault);
    menu->addAction(tr("新建人声轨"));
    menu->addAction(tr("新建音频轨"));
    if (with_paste) {
        QAction* paste = menu->addAction(tr("粘贴"));
        paste->setEnabled(clipboard->content_type() == static_cast<int>(VNClipBoard::FocusType::TrackList));
    }
    // Runs modally and deletes the menu.
    switch (state->RunMenu(menu, QCursor::pos())) {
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
