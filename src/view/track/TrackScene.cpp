/*
 * Translates mouse, drag and selection events into calls on TrackState and paints the layers below
 * and above the pattern items. Axes, selected rows and the gesture host belong to the state; the
 * scene itself remembers just the current drag's kind, path, tick and row, which the drag handlers
 * write and drawForeground and dropEvent read. Item selection flows through UpdateSelectTracks
 * into the selected rows, and the state's signal then triggers the repaint. Mouse handlers pass an
 * event to QGraphicsScene first, because the checks after it rely on what the items did with it.
 */
#include "view/track/TrackScene.h"

#include <QAction>
#include <QFileInfo>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include <algorithm>

#include "common/Constants.h"
#include "models/audio/AudioBridge.h"
#include "models/audio/AudioControl.h"
#include "models/module/CreateModuleService.h"
#include "models/module/PianoModuleService.h"
#include "models/works/WorkServices.h"
#include "view/common/VNMenu.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/common/timeline/TrackScaleYAxis.h"
#include "view/track/BasePatternItem.h"
#include "view/track/ControlAreaOp.h"
#include "view/track/ControlAreaHeight.h"
#include "view/track/TrackState.h"
#include "view/track/TrackWidget.h"
#include "view/undo/GestureHost.h"
#include "view/undo/VNClipBoard.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/AudioTrack.h"
#include "works/bean/track/SingTrack.h"

namespace vynoa {

namespace {
// Three bars of 4/4 of room behind whatever lengthened the song.
constexpr int kExpandMarginTicks = 5760;
const QColor kBackgroundColor(0x1C, 0x1F, 0x22);
const QColor kSelectedRowColor(0x64, 0x68, 0x76);

// The audio suffixes of the shared import filter: "*.mp3 *.wav ..." without
// the "*.".
const QStringList& AudioSuffixes() {
    // Built on the first call and kept. A filter of "*.mp3 *.wav" gives the list "mp3", "wav".
    static const QStringList suffixes = [] {
        QStringList list;
        for (QString part : AUDIO_IMPORT_FILTER.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            list << part.remove(QStringLiteral("*.")).toLower();
        }
        return list;
    }();
    return suffixes;
}

// Expects a lower-case suffix without its dot, since the comparisons are case-sensitive.
int DropKindOfSuffix(const QString& suffix) {
    if (AudioSuffixes().contains(suffix)) {
        return TrackScene::kDropAudio;
    }
    if (suffix == QLatin1String("mid") || suffix == QLatin1String("midi")) {
        return TrackScene::kDropMidi;
    }
    if (suffix == QLatin1String("vynp") || suffix == QLatin1String("vynp3")) {
        return TrackScene::kDropProject;
    }
    return TrackScene::kDropNone;
}
}  // namespace

TrackScene::TrackScene(TrackState* state, QObject* parent) : VNGraphicsScene(state->GetXAxis(), parent), state(state) {
    state->SetScene(this);
    connect(this, &QGraphicsScene::selectionChanged, this, &TrackScene::UpdateSelectTracks);
    // The row highlight is part of the background, which the view may hold in its cache; update()
    // alone could show the old rows again, so the cache is dropped first.
    connect(state, &TrackState::SnSelectedTrackIndexChanged, this, [this] {
        if (TrackWidget* view = this->state->GetView()) {
            view->resetCachedContent();
        }
        update();
        emit VNClipBoard::GetInstance()->RefreshOperateCanUse();
    });
    connect(AudioBridge::GetInstance(), &AudioBridge::SnModifyPatternToExpand, this,
            &TrackScene::ExpandWorksDurationWhenNeed);
    // Row height decides the scene's height, so a change of the vertical scale has to resize the
    // scene rect.
    if (TrackScaleYAxis* y_axis = state->GetYAxis()) {
        connect(y_axis, &BaseScale::ScaleChanged, this, &VNGraphicsScene::SyncSceneRect);
    }
    // A song mark standing at the song's end shows its value past it.
    scene_right_margin = ControlOp::kRoomPastSongEnd;
    // Has to follow the margin, which the rect takes in.
    SyncSceneRect();
    lanes = new ControlAreaOp(state, this);
}

TrackScene::~TrackScene() {
    // A gesture writes into the items, which go with the scene.
    state->Gestures()->Abort();
    // The base destructor deletes the items and can change the selection while doing so. By then
    // the TrackScene part is gone, so the slot must already be disconnected.
    disconnect(this, &QGraphicsScene::selectionChanged, this, &TrackScene::UpdateSelectTracks);
}

double TrackScene::SceneHeight() {
    const TrackScaleYAxis* y_axis = state->GetYAxis();
    if (!y_axis) {
        return 0.0;
    }
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    const int tracks = work ? work->GetTrackCount() : 0;
    // The extra row is the empty one below the last track: 3 tracks of height 60 give tracks_top()
    // + 240.
    return y_axis->tracks_top() + static_cast<double>(y_axis->TrackHeight()) * (tracks + 1);
}

void TrackScene::ExpandWorksDurationWhenNeed(int end) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    // An end that falls exactly on the song's end still fits and changes nothing.
    if (!work || work->GetDuration() >= end) {
        return;
    }
    // The margin is added to `end`, not to the old length: a 9600-tick song asked to hold 10000
    // becomes 15760 ticks long. The margin also spares a resize for each small step past the end.
    work->SetDuration(end + kExpandMarginTicks);
    // The rect is synced after the new duration is stored, and the view is resized after that.
    SyncSceneRect();
    if (TrackWidget* view = state->GetView()) {
        view->ForceResize();
    }
    emit PianoModuleService::GetInstance()->ExpandWorksDurationWhenNeed();
}

bool TrackScene::InLaneBand(double y) {
    // A y equal to the band's height already belongs to the rows.
    return y < ControlAreaHeight(false);
}

std::shared_ptr<Track> TrackScene::TrackAt(const QPointF& pos) const {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    const TrackScaleYAxis* y_axis = state->GetYAxis();
    // The x axis is not needed for the lookup itself, but callers may turn the same position into
    // a tick once they hold a track.
    if (!work || !y_axis || !state->GetXAxis()) {
        return nullptr;
    }
    return work->GetTrack(y_axis->YToIndex(pos.y()));
}

bool TrackScene::HasItemAt(const QPointF& pos) const {
    // Tests item shapes rather than bounding rectangles.
    return !items(pos, Qt::IntersectsItemShape, Qt::DescendingOrder).isEmpty();
}

// ---- Painting ----

void TrackScene::drawBackground(QPainter* painter, const QRectF& rect) {
    painter->save();
    painter->fillRect(rect, kBackgroundColor);
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    const TrackScaleYAxis* y_axis = state->GetYAxis();
    if (work && y_axis) {
        const QRectF scene = sceneRect();
        const int height = y_axis->TrackHeight();
        painter->setOpacity(0.2);
        for (int row : state->SelectedTrackIndexes()) {
            const QRectF band(scene.left(), y_axis->IndexToY(row), scene.width(), height);
            // Rows outside the exposed area are skipped.
            if (band.intersects(rect)) {
                painter->fillRect(band, kSelectedRowColor);
            }
        }
    }
    // Restored before the base class paints, so that the 0.2 opacity does not carry over to what
    // it draws on top.
    painter->restore();
    VNGraphicsScene::drawBackground(painter, rect);
}

void TrackScene::drawForeground(QPainter* painter, const QRectF& rect) {
    QGraphicsScene::drawForeground(painter, rect);
    // Painted before the drop marker, which therefore stays visible over the lanes.
    lanes->Paint(painter, rect);
    // A project file opens as a whole and has no target row, so it gets no marker.
    if (drop_kind != kDropAudio && drop_kind != kDropMidi) {
        return;
    }
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    const TrackScaleYAxis* y_axis = state->GetYAxis();
    const ScaledXAxis* x_axis = state->GetXAxis();
    if (!work || !y_axis || !x_axis) {
        return;
    }
    // The track count itself is a valid row, the empty one. With 3 tracks, row 7 becomes 3 and row
    // -1 becomes 0.
    const int row = std::clamp(drop_row, 0, work->GetTrackCount());
    const double x = x_axis->TickToSceneX(drop_tick);
    const double y = y_axis->IndexToY(row);
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->fillRect(QRectF(x, y, 2, y_axis->TrackHeight()), Qt::white);

    QString hint;
    const std::shared_ptr<Track> track = work->GetTrack(row);
    // These cases mirror the conditions in dropEvent; change both together, or the hint will
    // promise something the drop does not do.
    if (!track) {
        hint = drop_kind == kDropMidi ? tr("导入midi") : tr("导入音频");
    } else if (track->GetType() == Track::kSing) {
        hint = drop_kind == kDropMidi ? tr("导入midi") : tr("不兼容类型");
    } else {
        hint = drop_kind == kDropMidi ? tr("不兼容类型") : tr("导入音频");
    }
    QFont font;
    font.setPointSize(12);
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    painter->drawText(QPointF(static_cast<int>(x) + 10, static_cast<int>(y) + 15), hint);
    painter->restore();
}

// ---- Mouse ----

void TrackScene::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    GestureHost* gestures = state->Gestures();
    // Checked before anything else, so the items do not see the press either.
    if (!gestures->CanBegin()) {
        return;
    }
    // A gesture whose release never came ends here: this press starts clean.
    gestures->Abort();
    QGraphicsScene::mousePressEvent(event);
    const QPointF pos = event->scenePos();
    if (InLaneBand(pos.y())) {
        lanes->MousePress(event);
        return;
    }
    // With items selected, the rows come from UpdateSelectTracks and must not be replaced by the
    // row under the pointer.
    if (!selectedItems().isEmpty()) {
        return;
    }
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    const TrackScaleYAxis* y_axis = state->GetYAxis();
    // Cleared before the row test, so a press below the last track ends with no row selected.
    state->ClearSelectedTrackIndexes();
    if (work && y_axis) {
        const int row = y_axis->YToIndex(pos.y());
        if (row >= 0 && row < work->GetTrackCount()) {
            state->AddSelectedTrackIndex(row);
        }
    }
    // Sent even when no row was hit, as the old highlight still has to go.
    emit state->SnSelectedTrackIndexChanged();
}

void TrackScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    QGraphicsScene::mouseMoveEvent(event);
    // Moves are passed on wherever the pointer is, so a lane drag can continue outside the band.
    lanes->MouseMove(event);
}

void TrackScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    auto* control = AudioControl::GetInstance();
    if (!state->Gestures()->CanBegin()) {
        return;
    }
    QGraphicsScene::mouseReleaseEvent(event);
    // Comes before the band check, so a lane gesture also ends when the button is released over
    // the rows.
    lanes->MouseRelease(event);
    const QPointF pos = event->scenePos();
    if (InLaneBand(pos.y())) {
        return;
    }
    // An accepted event was already handled by an item or a lane. The menu also needs stopped
    // playback, a free spot and no selected items.
    if (event->button() == Qt::RightButton && !event->isAccepted() && !control->is_play() && !HasItemAt(pos) &&
        selectedItems().isEmpty()) {
        ShowEmptyRowMenu(event);
    }
}

void TrackScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
    // A double click makes a pattern: an edit, so not while a rendering pass
    // reads the model (while the gesture host takes no gesture).
    if (!state->Gestures()->CanBegin()) {
        return;
    }
    QGraphicsScene::mouseDoubleClickEvent(event);
    const QPointF pos = event->scenePos();
    if (InLaneBand(pos.y())) {
        // The lanes get the double click before the button check, so that check applies to the
        // rows alone.
        lanes->MouseDoubleClick(event);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (HasItemAt(pos) || !selectedItems().isEmpty() || AudioControl::GetInstance()->is_play()) {
        return;
    }
    const std::shared_ptr<Track> track = TrackAt(pos);
    if (!track) {
        return;  // below the last track
    }
    // No axis check is needed here: TrackAt returns null without an x axis.
    const int tick = state->GetXAxis()->SceneXToSnappedTick(pos.x());
    if (track->GetType() == Track::kSing) {
        state->CreateNewSingPattern(std::static_pointer_cast<SingTrack>(track), tick);
    } else if (track->GetType() == Track::kAudio) {
        state->ImportAudioForFileSelectDialog(std::static_pointer_cast<AudioTrack>(track), tick);
    }
}

void TrackScene::ShowEmptyRowMenu(QGraphicsSceneMouseEvent* event) {
    if (!state->GetXAxis() || !WorkServices::OpenWork()) {
        return;
    }
    const QPointF pos = event->scenePos();
    const std::shared_ptr<Track> track = TrackAt(pos);
    // Takes the exact tick, whereas a double click snaps to the grid.
    const int tick = state->GetXAxis()->SceneXToTick(pos.x());
    // Below the last track both flags are false, which is how the code further down recognises the
    // empty row.
    const bool sing = track && track->GetType() == Track::kSing;
    const bool audio = track && track->GetType() == Track::kAudio;

    auto* menu = new VNMenu();
    QAction* new_pattern = sing ? menu->addAction(tr("新建分片")) : nullptr;
    // A singing row offers new pattern and MIDI, an audio row offers audio, and the empty row
    // offers both imports.
    QAction* import_midi = sing || !track ? menu->addAction(tr("导入MIDI")) : nullptr;
    QAction* import_audio = audio || !track ? menu->addAction(tr("导入音频")) : nullptr;
    menu->addSeparator();
    QAction* paste = menu->addAction(tr("粘贴"));
    paste->setEnabled(VNClipBoard::GetInstance()->content_type() == static_cast<int>(VNClipBoard::FocusType::TrackView));

    const QList<QAction*> actions = menu->actions();
    // The entries differ by row, so positions are looked up: paste is 3 in a singing row (after 0,
    // 1 and the separator at 2) but 2 in an audio row. A left-out entry is a null pointer, gives
    // -1 and can't equal a choice that passed the check below.
    const int new_pattern_index = static_cast<int>(actions.indexOf(new_pattern));
    const int import_midi_index = static_cast<int>(actions.indexOf(import_midi));
    const int import_audio_index = static_cast<int>(actions.indexOf(import_audio));
    const int paste_index = static_cast<int>(actions.indexOf(paste));
    const int chosen = state->RunMenu(menu, event->screenPos());
    if (chosen < 0) {
        return;
    }
    if (chosen == new_pattern_index) {
        // The cast holds because this entry exists only when the track is a singing one.
        state->CreateNewSingPattern(std::static_pointer_cast<SingTrack>(track), tick);
    } else if (chosen == import_midi_index) {
        // Into this singing track and the rows below, or below the last
        // track into new ones.
        state->ImportMidiForFileSelectDialog(sing ? std::static_pointer_cast<SingTrack>(track) : nullptr, tick);
    } else if (chosen == import_audio_index) {
        // Into this audio track, or below the last track into a new one.
        state->ImportAudioForFileSelectDialog(audio ? std::static_pointer_cast<AudioTrack>(track) : nullptr, tick);
    } else if (chosen == paste_index) {
        VNClipBoard::GetInstance()->Paste();
    }
}

// ---- Selection ----

void TrackScene::UpdateSelectTracks() {
    // The rows are rebuilt from scratch on every selection change, from the items that are
    // selected now.
    state->ClearSelectedTrackIndexes();
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    for (BasePatternItem* item : state->GetPatternItems()) {
        if (!item->isSelected()) {
            item->setZValue(0);
            continue;
        }
        // Raises selected items above the others where they overlap; the branch above lowers them
        // again once deselected.
        item->setZValue(1);
        const int row = work ? work->IndexOfTrack(item->GetTrack()) : -1;
        // Several selected patterns can share a track, so a row is added once. Without an open
        // work the row is -1 and is skipped.
        if (row >= 0 && !state->IsSelectedTrackIndex(row)) {
            state->AddSelectedTrackIndex(row);
        }
    }
    emit state->SnSelectedTrackIndexChanged();
    SelectPatternToPiano();
}

void TrackScene::SelectPatternToPiano() {
    // With following switched off the piano roll keeps the pattern it has.
    if (!state->GetPianoFollow()) {
        return;
    }
    const QList<BasePatternItem*> selected = state->GetSelectedPatternItems();
    auto* piano = PianoModuleService::GetInstance();
    // The first selected item decides alone. If it is not on a singing track, the piano roll is
    // sent null even when a later item is.
    if (!selected.isEmpty() && selected.first()->GetTrack()->GetType() == Track::kSing) {
        BasePatternItem* item = selected.first();
        emit piano->SwitchPattern(std::static_pointer_cast<SingTrack>(item->GetTrack()),
                                  std::static_pointer_cast<SingPattern>(item->GetPattern()));
        return;
    }
    emit piano->SwitchPattern(nullptr, nullptr);
}

// ---- Dropped files ----

void TrackScene::FollowDrag(const QPointF& pos) {
    // Without an axis the earlier tick or row stays. The row is stored as computed, possibly
    // outside the tracks; drawForeground and dropEvent each clamp it.
    if (const ScaledXAxis* x_axis = state->GetXAxis()) {
        drop_tick = x_axis->SceneXToSnappedTick(pos.x());
    }
    if (const TrackScaleYAxis* y_axis = state->GetYAxis()) {
        drop_row = y_axis->YToIndex(pos.y());
    }
}

void TrackScene::dragEnterEvent(QGraphicsSceneDragDropEvent* event) {
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasUrls()) {
        // A singer dragged from the singer list: the track heads take it.
        return;
    }
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty()) {
        event->ignore();
        return;
    }
    // Only the first file is imported or opened, so only its kind counts.
    const QUrl& first = urls.first();
    drop_path = first.toLocalFile();
    // Lower-cased because the suffix tests are case-sensitive: "Song.MID" counts as MIDI.
    drop_kind = DropKindOfSuffix(QFileInfo(first.fileName()).suffix().toLower());
    // The kind is stored even when it is unsupported, which makes the following move events refuse
    // the drag too.
    if (drop_kind == kDropNone) {
        event->ignore();
        return;
    }
    FollowDrag(event->scenePos());
    event->acceptProposedAction();
    update();
}

void TrackScene::dragMoveEvent(QGraphicsSceneDragDropEvent* event) {
    if (drop_kind == kDropNone) {
        event->ignore();
        return;
    }
    FollowDrag(event->scenePos());
    update();
    event->acceptProposedAction();
}

void TrackScene::dragLeaveEvent(QGraphicsSceneDragDropEvent* event) {
    Q_UNUSED(event);
    // Clearing the kind is enough to remove the marker at the next paint; path, tick and row are
    // left as they were.
    drop_kind = kDropNone;
    update();
}

void TrackScene::dropEvent(QGraphicsSceneDragDropEvent* event) {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    // Same clamp as in drawForeground, so the file lands in the row where the marker stood. Row 0
    // is used when no work is open.
    drop_row = std::clamp(drop_row, 0, work ? work->GetTrackCount() : 0);
    const std::shared_ptr<Track> track = work ? work->GetTrack(drop_row) : nullptr;
    if (drop_kind == kDropProject) {
        // Opening a project ignores the row, so the track found above plays no part.
        emit CreateModuleService::GetInstance()->SnOpenDropWorks(drop_path);
        event->acceptProposedAction();
    } else if ((drop_kind == kDropMidi && (!track || track->GetType() == Track::kSing)) ||
               (drop_kind == kDropAudio && (!track || track->GetType() == Track::kAudio))) {
        // The import runs once the drop has returned, so the program the
        // file came from is not held in its drag while the file is read or
        // the MIDI import asks for the tracks in a modal dialog. The file
        // dialog's track limit does not apply to a drop.
        TrackState* importer = state;
        QMetaObject::invokeMethod(
            importer, [importer, kind = drop_kind, path = drop_path, track, tick = drop_tick] {
                // Kind, path, track and tick were copied into the functor, because drop_kind is
                // reset below before this runs.
                if (kind == kDropMidi) {
                    importer->HandleMidiImport(path, std::static_pointer_cast<SingTrack>(track), tick);
                } else {
                    importer->HandleAudioImport(path, std::static_pointer_cast<AudioTrack>(track), tick);
                }
            },
            Qt::QueuedConnection);
        // Accepted at once, before the import has run, so its outcome does not reach the drag
        // source.
        event->acceptProposedAction();
    }
    // A file that does not fit its row is left alone: the hint said so.
    drop_kind = kDropNone;
    update();
}

}  // namespace vynoa
