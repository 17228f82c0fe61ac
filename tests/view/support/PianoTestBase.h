#pragma once
// The piano roll as its tests drive it: a fixture work opened through the
// works centre, a shown PianoWidget over its own PianoState, and an undo stack
// that takes the state's commands. Test classes derive from it and keep their
// own patterns and helpers.
//
//     void init() {
//         auto blank = test::MakeBlankWork();
//         test::AddSingTrack(*blank, "#EC8E59", {{0, 3840}});
//         OpenPianoRig(blank, {900, 600});
//         if (QTest::currentTestFailed()) return;
//         ...
//     }
//     void tidyUp() override { ClosePianoRig(); }

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QString>
#include <memory>

#include "view/support/FixtureWork.h"
#include "view/support/ViewTestCase.h"

class QUndoStack;

namespace vynoa {
class Note;
class PianoState;
class PianoWidget;
class SingTrack;
class Work;

namespace test {

// A note of `width` ticks with a lyric read "la".
std::shared_ptr<Note> MakeLaNote(int start, int width, int key, const QString& lyric);

class PianoTestBase : public ViewTestCase {
    Q_OBJECT
protected:
    std::unique_ptr<FixtureWork> fixture;
    std::shared_ptr<Work> work;
    std::shared_ptr<SingTrack> track;  // the work's first track
    PianoState* state = nullptr;
    PianoWidget* view = nullptr;
    QUndoStack* stack = nullptr;

    // Opens `blank` as the open work and shows the piano view at `size`.
    // Reports a failure through QTest; check QTest::currentTestFailed().
    void OpenPianoRig(const std::shared_ptr<Work>& blank, QSize size);
    // Deletes the stack, the view and the state, then lets the work go.
    void ClosePianoRig();

    // The open work as its project file holds it.
    QByteArray Bytes() const;

    // Global data rows of the key height (from a suite's
    // initTestCase_data): each case runs with keys of 19 px and with keys
    // shrunk as in a short roll, where the view scales the rows and what has
    // a pixel size must keep it.
    static void AddKeyHeightRows();
    // Shows the keys of the running row, the pitch at the view's centre
    // kept (from init, once the pattern is open).
    void ShowKeysOfTheRow();
};

}  // namespace test
}  // namespace vynoa
