/*
 * Builds the piano roll around a fixture work before a test and takes it down afterwards. Opening
 * fills the members in the order they depend on each other: work, track, state, view, stack. A
 * failed check returns early and leaves the later ones null, which closing accepts, since deleting
 * null and resetting an empty pointer do nothing.
 */
#include "view/support/PianoTestBase.h"

#include <QTest>
#include <QUndoStack>

#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/track/SingTrack.h"
#include "works/project/ProjectFileManager.h"

namespace vynoa::test {

std::shared_ptr<Note> MakeLaNote(int start, int width, int key, const QString& lyric) {
    auto note = std::make_shared<Note>(start, width, key);
    note->SetLyric(lyric);
    note->SetPronouncing(QStringLiteral("la"));
    return note;
}

void PianoTestBase::OpenPianoRig(const std::shared_ptr<Work>& blank, QSize size) {
    fixture = std::make_unique<FixtureWork>();
    work = fixture->Open(blank);
    QVERIFY2(work, qPrintable(fixture->Error()));
    track = std::dynamic_pointer_cast<SingTrack>(work->GetTracks().first());
    QVERIFY(track);

    state = new PianoState();
    view = new PianoWidget(state);
    view->resize(size);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    stack = new QUndoStack();
    // The lambda reads the member when a command arrives; the stack then owns the command and runs
    // its redo.
    state->seams.push_command = [this](QUndoCommand* command) { stack->push(command); };
}

void PianoTestBase::ClosePianoRig() {
    delete stack;
    stack = nullptr;
    // The view goes before its state, as in the piano area.
    delete view;
    view = nullptr;
    delete state;
    state = nullptr;
    track.reset();
    work.reset();
    fixture.reset();
}

void PianoTestBase::AddKeyHeightRows() {
    QTest::addColumn<double>("keyFactor");
    QTest::newRow("keys of 19 px") << 1.0;
    // The factor scales the 19 px key: 19 x 0.6 = 11.4.
    QTest::newRow("keys of 11.4 px") << 0.6;
}

void PianoTestBase::ShowKeysOfTheRow() {
    QFETCH_GLOBAL(double, keyFactor);
    const double centre = view->viewport()->height() / 2.0;
    // Read before the factor changes, as the same height can show another pitch afterwards.
    const double pitch = view->GetYAxis()->YToPitch(view->ViewYToSceneY(centre));
    view->ChooseKeyFactor(keyFactor, false);
    view->AlignPitchToY(pitch, centre);
}

QByteArray PianoTestBase::Bytes() const {
    return ProjectFileManager().SerializeProject(work, QStringLiteral("work.vn"));
}

}  // namespace vynoa::test
