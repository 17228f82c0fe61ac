/*
 * Builds the track view's test rig around the real undo hub and audio engine. OpenTrackRig comes
 * first, as it makes the fixture, the view and the undo stack; OpenTrackWork then puts a work into
 * it and waits for the scene to follow. The position helpers turn ticks and rows into viewport
 * points for simulated input, and CloseTrackRig takes everything down in an order that keeps
 * commands, view and work from outliving what they use.
 */
#include "view/support/TrackTestBase.h"

#include <QApplication>
#include <QDebug>
#include <QMimeData>
#include <QStringList>
#include <QTest>
#include <QUndoStack>
#include <QUrl>

#include "models/ModelsTestSupport.h"
#include "models/audio/AudioBridge.h"
#include "models/audio/AudioControl.h"
#include "models/audio/AudioImporter.h"
#include "models/diagnostics/SentryEvent.h"
#include "models/module/UndoModuleService.h"
#include "models/provider/ModelProvider.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/common/timeline/TrackScaleYAxis.h"
#include "view/support/WidgetInput.h"
#include "view/track/BasePatternItem.h"
#include "view/track/TrackArea.h"
#include "view/track/TrackScene.h"
#include "view/track/TrackState.h"
#include "view/track/TrackWidget.h"
#include "view/undo/VNClipBoard.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/AudioPattern.h"
#include "works/bean/track/AudioTrack.h"
#include "works/bean/track/PatternTrack.h"

namespace vynoa::test {

std::shared_ptr<AudioTrack> InsertAudioTrack(Work& work, int row, int start, int ticks) {
    auto track = std::make_shared<AudioTrack>();
    auto pattern = std::make_shared<AudioPattern>(QStringLiteral("/nonexistent/clip.wav"), QStringLiteral("clip"),
                                                  start, ticks, 0, ticks);
    pattern->SetStartTime(work.TickToTime(start));
    pattern->SetPlayPosTime(0.0);
    // The length is the difference of two converted positions, so tempo changes inside the clip
    // count. At a steady 120 BPM a clip at 9600 for 3840 ticks runs from 10 s to 14 s, which gives
    // 4 s.
    pattern->SetPlayDurTime(work.TickToTime(start + ticks) - work.TickToTime(start));
    pattern->SetRealDurTime(pattern->GetPlayDurTime());
    track->AddPattern(pattern);
    work.InsertTrack(row, track);
    return track;
}

TrackTestBase::TrackTestBase() = default;
TrackTestBase::~TrackTestBase() = default;

void TrackTestBase::StartTrackCase() {
    QuietOffscreenWarnings();
    QVERIFY(AudioBridge::GetInstance()->InitAudioEngine());
}

void TrackTestBase::EndTrackCase() {
    AudioBridge::GetInstance()->ReleaseAudioEngine();
}

void TrackTestBase::OpenTrackRig(QSize size) {
    stack = std::make_unique<QUndoStack>();
    // The push hands the command to the stack, which owns it and runs its redo at once. The
    // connection is kept so that CloseTrackRig can cut it before the stack it uses is gone.
    connections << connect(UndoModuleService::GetInstance(), &UndoModuleService::PushCommand, this,
                           [this](QUndoCommand* command) { stack->push(command); });
    UndoModuleService::GetInstance()->SetStackOwner(stack.get());
    fixture = std::make_unique<FixtureWork>();
    // The area has no parent, so CloseTrackRig deletes it. The state, view and scene below are
    // borrowed from it and are not deleted on their own.
    area = new TrackArea();
    area->InitView();
    area->InitConnect();
    state = area->GetState();
    view = area->GetTrackWidget();
    scene = view->GetTrackScene();
    QVERIFY(ShowAtSize(area, size));
}

bool TrackTestBase::OpenTrackWork(const std::shared_ptr<Work>& blank) {
    qsizetype expected = 0;
    // Patterns are counted before the work is opened, and tracks of other types add nothing. Two
    // pattern tracks with 2 and 1 patterns make the wait below look for 3 items.
    for (const std::shared_ptr<Track>& track : blank->GetTracks()) {
        if (const auto patterns = std::dynamic_pointer_cast<PatternTrack>(track)) {
            expected += patterns->GetPatternCount();
        }
    }
    work = fixture->Open(blank);
    if (!work) {
        qWarning() << fixture->Error();
        return false;
    }
    // The presenter rebuilds the scene on the centre's queued signal.
    if (!QTest::qWaitFor([&] { return state->GetPatternItems().size() == expected; }, kViewWaitMs)) {
        qWarning() << "the scene holds" << state->GetPatternItems().size() << "items, not" << expected;
        return false;
    }
    return true;
}

bool TrackTestBase::OpenTrackWorkWithAudioClip(const std::shared_ptr<Work>& blank) {
    if (!OpenTrackWork(blank)) {
        return false;
    }
    InsertAudioTrack(*work, kClipRow, kClipStart, kClipTicks);
    // The track was inserted straight into the model, with no command pushed, so the scene is
    // synced here by hand.
    state->SyncAllTrackToScene(false);
    scene->clearSelection();
    return true;
}

// Also runs after a rig that failed halfway or was not opened: the list may be empty, and deleting
// or resetting null does nothing.
void TrackTestBase::CloseTrackRig() {
    for (const auto& connection : std::as_const(connections)) {
        disconnect(connection);
    }
    connections.clear();
    // Commands hold the state; they go first.
    stack.reset();
    delete area;
    // An audio import the view started ends with it; the next test starts
    // with the importer free.
    if (AudioImporter* importer = ProcessSingleton<AudioImporter>::Existing()) {
        importer->seams = {};
        if (!importer->CancelAndWait(kViewWaitMs)) {
            QTest::qFail("an audio import did not end", __FILE__, __LINE__);
        }
    }
    area = nullptr;
    state = nullptr;
    view = nullptr;
    scene = nullptr;
    work.reset();
    fixture.reset();
}

bool TrackTestBase::WaitForAudioImport() {
    // The step of a ready import runs as the import ends.
    return QTest::qWaitFor([] { return !AudioImporter::GetInstance()->IsRunning(); }, kViewWaitMs);
}

QByteArray TrackTestBase::Bytes() const {
    return PositionOrderedBytes(work);
}

std::shared_ptr<Pattern> TrackTestBase::PatternOf(int row, int index) const {
    // The row must hold a PatternTrack, as the cast's result is used directly.
    return std::dynamic_pointer_cast<PatternTrack>(work->GetTrack(row))->GetPattern(index);
}

QPoint TrackTestBase::ViewPos(int tick, int row, double below_top) const {
    // The axes give scene coordinates; mapping them through the view takes in its present scroll,
    // so a point must be asked for again after the view has moved.
    return view->mapFromScene(
        QPointF(state->GetXAxis()->TickToSceneX(tick), state->GetYAxis()->IndexToY(row) + below_top));
}

QPoint TrackTestBase::ItemCentre(BasePatternItem* item) const {
    return view->mapFromScene(item->mapToScene(item->BodyRect().center()));
}

void TrackTestBase::RecordUsageEvents(QStringList* events) {
    // The list is captured by pointer and must live as long as the state may post. An event
    // without either extra reads as failed with no reason: one named "x" is recorded as
    // "x:false:".
    state->seams.post_event = [events](const SentryEvent& event) {
        const QVariantMap& extras = event.GetExtras();
        *events << QStringLiteral("%1:%2:%3")
                       .arg(QString::fromStdString(event.GetName()),
                            extras.value(QStringLiteral("is_successful")).toBool() ? "true" : "false",
                            extras.value(QStringLiteral("which_failed_reason")).toString());
    };
}

bool TrackTestBase::DropFile(const QString& path, QPoint at) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    // A refused enter ends the drag here, so the view sees neither a move nor a drop.
    if (!enter.isAccepted()) {
        return false;
    }
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    // Only queued calls to the state are run; other posted events stay in the queue.
    QCoreApplication::sendPostedEvents(state, QEvent::MetaCall);
    return true;
}

}  // namespace vynoa::test
