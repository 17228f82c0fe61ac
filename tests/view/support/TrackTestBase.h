#pragma once
// The track view as its tests drive it: a shown TrackArea (its state, view
// and scene) over a fixture work opened through the works centre, and an
// undo stack that takes what the view pushes through the undo hub. Test
// classes derive from it and keep their own works and helpers.
//
//     void initTestCase() { StartTrackCase(); }
//     void init() {
//         OpenTrackRig({1200, 600});
//         if (QTest::currentTestFailed()) return;
//         auto blank = test::MakeBlankWork(96000);
//         test::AddSingTrack(*blank, "#EC8E59", {{0, 1920}});
//         QVERIFY(OpenTrackWork(blank));
//     }
//
// After each test function the rig is closed (CloseTrackRig) and at the end
// the engine released (EndTrackCase); a test that tidies more overrides
// tidyUp or tidyUpAtEnd and calls these itself.

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

#include "view/support/FixtureWork.h"
#include "view/support/ViewTestCase.h"

class QUndoStack;

namespace vynoa {
class AudioTrack;
class BasePatternItem;
class Pattern;
class TrackArea;
class TrackScene;
class TrackState;
class TrackWidget;
class Work;

namespace test {

// Inserts at `row` of `work` an audio track whose clip (a missing file) lies
// at `start` for `ticks`, timed by the work's tempos; returns the track.
std::shared_ptr<AudioTrack> InsertAudioTrack(Work& work, int row, int start, int ticks);

class TrackTestBase : public ViewTestCase {
    Q_OBJECT
public:
    TrackTestBase();
    ~TrackTestBase() override;

protected:
    void tidyUp() override { CloseTrackRig(); }
    void tidyUpAtEnd() override { EndTrackCase(); }

    std::unique_ptr<FixtureWork> fixture;
    std::shared_ptr<Work> work;
    TrackArea* area = nullptr;
    TrackState* state = nullptr;
    TrackWidget* view = nullptr;
    TrackScene* scene = nullptr;
    std::unique_ptr<QUndoStack> stack;

    // Once per test binary, first: quiet offscreen popups and the audio
    // engine on the null device (the bridge writes real engine ids).
    static void StartTrackCase();
    // Once per test binary, last: the engine released (the base then
    // releases the hub's providers and ends the application's loop).
    static void EndTrackCase();

    // Shows a TrackArea at `size` and an undo stack taking the hub's pushes.
    // Reports a failure through QTest; check QTest::currentTestFailed().
    void OpenTrackRig(QSize size);
    // Opens `blank` as the open work and waits until the scene holds one
    // item per pattern; false (with a warning) when it does not.
    bool OpenTrackWork(const std::shared_ptr<Work>& blank);
    // The audio clip several tests share: row kClipRow holds one clip at
    // kClipStart, 4 s long at 120 BPM, whose file does not exist.
    static constexpr int kClipRow = 2;
    static constexpr int kClipStart = 9600;
    static constexpr int kClipTicks = 3840;
    // Opens `blank` (at least two tracks) and inserts that clip's track at
    // kClipRow of the open work (a saved work would not keep a missing
    // file), shown in the scene, nothing selected.
    bool OpenTrackWorkWithAudioClip(const std::shared_ptr<Work>& blank);
    // Disconnects the stack, deletes it (its commands hold the state), the
    // area, then lets the work go; clears the clipboard focus.
    void CloseTrackRig();
    // Waits until no audio import runs (the step of a ready one has run by
    // then, unless it waits for a rendering pass); false after kViewWaitMs.
    static bool WaitForAudioImport();

    // The open work as its project file holds it, patterns in position
    // order (test::PositionOrderedBytes).
    QByteArray Bytes() const;
    // The pattern at `index` of the track at `row`.
    std::shared_ptr<Pattern> PatternOf(int row, int index) const;
    // Viewport position of a tick in a row, `below_top` pixels below the
    // row's top (the body's middle by default).
    QPoint ViewPos(int tick, int row, double below_top = 40.0) const;
    // Viewport position of the middle of an item's body.
    QPoint ItemCentre(BasePatternItem* item) const;
    // From now on the state's usage events go to `events`, each as
    // "name:is_successful:which_failed_reason" (e.g. "import_audio:true:").
    void RecordUsageEvents(QStringList* events);
    // Drags a file over the viewport at `at` and drops it there, as the
    // window system delivers it, then runs what the drop queued (the
    // imports run once the drop has returned). False when the view refused
    // the drag.
    bool DropFile(const QString& path, QPoint at);

private:
    QList<QMetaObject::Connection> connections;
};

}  // namespace test
}  // namespace vynoa
