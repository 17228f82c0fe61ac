// The edit-operation router: which operation reaches which focused view,
// behind the selection probes, the editing gate and the kind of the copied
// content; the content itself: copies, the content stack, and the copy of a
// whole work; pattern and track pastes against a recording stand-in of the
// track view (the content kind they need, the track limit).
#include <QSignalSpy>
#include <QUndoCommand>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

#include "models/audio/AudioControl.h"
#include "models/works/WorkServices.h"
#include "view/support/FixtureWork.h"
#include "view/support/RenderingPass.h"
#include "view/support/ViewTestCase.h"
#include "view/undo/PatternClipView.h"
#include "view/undo/VNClipBoard.h"
#include "works/bean/Work.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/AudioTrack.h"
#include "works/bean/track/SingTrack.h"
#include "works/project/ProjectFileManager.h"

using namespace vynoa;

namespace {

using Focus = VNClipBoard::FocusType;
using Operate = VNClipBoard::OperateType;

// A probe as a test sets it: -1 none (an empty function), 0 "nothing
// selected", 1 "something selected".
std::function<bool()> Probe(int answer) {
    // A negative answer gives an empty std::function, which is how the tests stand for a probe
    // that no view has installed.
    if (answer < 0) {
        return {};
    }
    // The answer is captured by value because the clipboard keeps the function after this call has
    // returned.
    return [answer] { return answer == 1; };
}

QByteArray Bytes(const std::shared_ptr<Work>& work) {
    // Both sides of a comparison are saved under the same name, so the name cannot make two works
    // differ.
    return ProjectFileManager().SerializeProject(work, QStringLiteral("work.vn"));
}

std::shared_ptr<SingPattern> FirstPattern(const std::shared_ptr<SingTrack>& track) {
    // The track must hold at least one pattern, since first() has no valid result on an empty
    // list. The cast gives null for a pattern of another type, and callers use the result
    // unchecked; the tracks built in initTestCase meet both conditions.
    return std::dynamic_pointer_cast<SingPattern>(track->GetPatterns().first());
}

// The track view as the clipboard sees it: answers set by the test, and
// what the clipboard asked for recorded. Pushed steps are kept unrun.
class RecordingClipView : public PatternClipView {
public:
    // Well above the three tracks of the work, so the limit does not stop a paste unless a test
    // lowers it.
    int limit = 30;
    // Empty by default, so no track row counts as selected and a pattern paste has to ask for a
    // new track.
    QList<int> selected_rows;
    // Each selection call replaces this list, while new_track_rows gathers one entry for each
    // track asked for.
    QList<int> reselected_rows;
    QList<std::shared_ptr<Pattern>> reselected_patterns;
    QList<int> new_track_rows;
    int grown_to = 0;
    // Owns the steps handed over by the clipboard. No undo stack receives them, so their redo does
    // not run and the work keeps its state; destroying the view deletes them along with their
    // children.
    std::vector<std::unique_ptr<QUndoCommand>> pushed;

    int TrackLimit() const override { return limit; }
    bool IsTrackRowSelected(int row) const override { return selected_rows.contains(row); }
    void SelectTrackRows(const QList<int>& rows) override { reselected_rows = rows; }
    std::shared_ptr<Track> NewTrackUnder(int kind, QUndoCommand*, int row) override {
        // The row is recorded and the parent step ignored: the new track is neither added to the
        // work nor counted as a child of the step.
        new_track_rows << row;
        if (kind == Track::kSing) {
            return std::make_shared<SingTrack>(QStringLiteral("#000000"), QString());
        }
        return std::make_shared<AudioTrack>();
    }
    // Each add is one child of the step.
    void AddPatternUnder(const std::shared_ptr<Track>&, const std::shared_ptr<Pattern>&,
                         QUndoCommand* parent) override {
        // A command built with a parent is owned by it and raises its childCount, so the tests can
        // count the additions without real commands. The parent must not be null, or nothing would
        // own the child.
        new QUndoCommand(parent);
    }
    void AddTrackUnder(const std::shared_ptr<Track>&, int, QUndoCommand* parent) override { new QUndoCommand(parent); }
    // Keeps the largest end asked for, whatever the order of the calls; 0 means that no growth
    // past zero was asked for.
    void GrowSongTo(int end) override { grown_to = std::max(grown_to, end); }
    // Nothing is reported as selected, and the tests expect SplitPatterns to return false against
    // this view.
    QList<PlacedPattern> SelectedPatterns() const override { return {}; }
    void ClearPatternSelection() override {}
    void SelectPatterns(const QList<std::shared_ptr<Pattern>>& patterns) override { reselected_patterns = patterns; }
    EditWindow BeginPatternEdit(const std::shared_ptr<Pattern>&) override { return {}; }
    void SetPatternEditPlayDur(const std::shared_ptr<Pattern>&, int) override {}
    void AddPatternEdits(bool, QUndoCommand*) override {}
    EditStep::Push ClipStepPush() override {
        // The returned function takes ownership of the command passed to it. It captures this view
        // by pointer, so it must not be called after the view is gone.
        return [this](QUndoCommand* command) { pushed.emplace_back(command); };
    }
};

}  // namespace

// The clipboard is one instance for the whole process, and QtTest runs the slots on one object in
// the order they are declared. Focus, copied content, the content stack and edits to the work
// therefore carry over from one test to the next, so moving a slot can change what it starts from.
class TestClipBoard : public test::ViewTestCase {
    Q_OBJECT

    VNClipBoard* Clip() const { return VNClipBoard::GetInstance(); }

    // Three singing tracks of one pattern each; the first pattern holds two
    // notes and edited curves.
    std::shared_ptr<Work> work = test::MakeBlankWork();
    // Filled once in initTestCase. The list index is also the row the tests expect for the track,
    // 0 to 2, which makes 3 the first free row.
    QList<std::shared_ptr<SingTrack>> tracks;

    // Content of a kind (focus-type values; 0 nothing copied).
    void CopyContent(int kind) {
        // The sources are taken from the first track, so one track, one pattern or two notes are
        // copied. Any value outside 1 to 3 clears the content.
        switch (kind) {
            case 1:
                Clip()->CopyTracks({tracks.at(0)});
                break;
            case 2:
                Clip()->CopyPatterns({tracks.at(0)->GetPatterns().first()});
                break;
            case 3:
                Clip()->CopyNotes(FirstPattern(tracks.at(0))->GetNotes(), nullptr);
                break;
            default:
                Clip()->ClearContent();
                break;
        }
        // A failed QCOMPARE returns from this helper only; the failure is recorded, but the
        // calling test goes on.
        QCOMPARE(Clip()->content_type(), kind);
    }

protected:
    void tidyUp() override {
        // Empty functions put the probes back to the state of not being installed. Focus and
        // copied content are left as they are, so a test that depends on them sets them itself.
        Clip()->SetTrackSelectionFunc({});
        Clip()->SetPatternSelectionFunc({});
        Clip()->SetNoteSelectionFunc({});
    }

private slots:
    void initTestCase() {
        // Checks that nothing has been copied yet; this has to come before the first copy in the
        // process.
        QCOMPARE(Clip()->content_type(), 0);
        // The colours differ so that a copied track can be matched to its source by colour.
        for (const QString& color : {QStringLiteral("#EC8E59"), QStringLiteral("#4A90E2"), QStringLiteral("#7ED321")}) {
            tracks << test::AddSingTrack(*work, color, {{480, 1920}});
        }
        const std::shared_ptr<SingPattern> pattern = FirstPattern(tracks.at(0));
        // Added out of order on purpose: after SortNotes the note at 0 with key 60 has index 0 and
        // the note at 960 with key 62 has index 1. Later tests rely on these indexes.
        pattern->AddNote(std::make_shared<Note>(960, 480, 62));
        pattern->AddNote(std::make_shared<Note>(0, 480, 60));
        pattern->SortNotes();
        // Taken by reference, so the loop writes into the pattern's own curve and not into a copy.
        QList<float>& pitch = pattern->GetCurveList(kCurvePitch);
        for (int t = 0; t < pitch.size(); ++t) {
            // A repeating ramp: index 0 gives 60.0, index 99 gives 60.99 and index 100 is back at
            // 60.0. Values that vary make a lost or shifted curve visible in the saved bytes.
            pitch[t] = 60.0f + static_cast<float>(t % 100) / 100.0f;
        }
    }

    // First, while no view has installed a probe in this process.
    void probesNeverInstalledAnswerNothingSelected() {
        for (int focus = 0; focus <= 3; ++focus) {
            Clip()->set_focus_type(focus);
            QVERIFY(!Clip()->HasSelection());
            QVERIFY(!Clip()->CanPaste());
            QVERIFY(!Clip()->CanSplit());
        }
        QSignalSpy operate(Clip(), &VNClipBoard::ExcuteOperate);
        Clip()->set_focus_type(3);
        // The slots are called directly with the piano roll focused, to show that a missing probe
        // also stops the operation itself and not just the answers of the gates.
        Clip()->Cut();
        Clip()->Split();
        QCOMPARE(operate.count(), 0);
    }

    void slotsAndGates_data() {
        // The tracks, patterns and notes columns are arguments for Probe: 1 selected, 0 not
        // selected, -1 no probe. Giving the focused view's probe a different answer from the
        // others shows which probe is asked.
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<int>("focus");
        QTest::addColumn<int>("tracks");
        QTest::addColumn<int>("patterns");
        QTest::addColumn<int>("notes");
        QTest::addColumn<bool>("pass");
        QTest::addColumn<int>("emitted");  // the operation, -1 for none
        QTest::addColumn<int>("content");  // the kind copied, 0 nothing

        const int none = -1;
        const auto op = [](Operate o) { return int(o); };
        QTest::newRow("cut, track list, tracks selected") << QByteArray("Cut") << 1 << 1 << 0 << 0 << false
                                                           << op(Operate::Cut) << 0;
        // The other two probes answer yes, so the operation would slip through if the track list
        // asked the wrong one.
        QTest::newRow("cut, track list, nothing selected") << QByteArray("Cut") << 1 << 0 << 1 << 1 << false << none
                                                            << 0;
        QTest::newRow("cut during a pass") << QByteArray("Cut") << 1 << 1 << 1 << 1 << true << none << 0;
        QTest::newRow("copy, track view, patterns selected") << QByteArray("Copy") << 2 << 0 << 1 << 0 << false
                                                              << op(Operate::Copy) << 0;
        QTest::newRow("copy, track view asks the pattern probe") << QByteArray("Copy") << 2 << 1 << 0 << 1 << false
                                                                  << none << 0;
        QTest::newRow("clone, piano roll, notes selected") << QByteArray("Clone") << 3 << 0 << 0 << 1 << false
                                                            << op(Operate::Clone) << 0;
        QTest::newRow("clone, piano roll, probe not installed") << QByteArray("Clone") << 3 << 1 << 1 << -1 << false
                                                                 << none << 0;
        QTest::newRow("delete, piano roll") << QByteArray("Delete") << 3 << 0 << 0 << 1 << false
                                             << op(Operate::Delete) << 0;
        QTest::newRow("delete during a pass") << QByteArray("Delete") << 3 << 0 << 0 << 1 << true << none << 0;
        QTest::newRow("delete, no focus") << QByteArray("Delete") << 0 << 1 << 1 << 1 << false << none << 0;
        // Every probe answers yes and a view has focus, so the missing content is the only thing
        // left to stop the paste.
        QTest::newRow("paste, nothing copied") << QByteArray("Paste") << 3 << 1 << 1 << 1 << false << none << 0;
        QTest::newRow("paste, no focus") << QByteArray("Paste") << 0 << 1 << 1 << 1 << false << none << 0;
        QTest::newRow("split, track view") << QByteArray("Split") << 2 << 0 << 1 << 0 << false
                                            << op(Operate::Split) << 0;
        QTest::newRow("split, piano roll") << QByteArray("Split") << 3 << 0 << 0 << 1 << false
                                            << op(Operate::Split) << 0;
        // Even with something selected everywhere, focus 1 emits no split; only focus 2 and 3 have
        // split rows that emit.
        QTest::newRow("split, track list: tracks do not split") << QByteArray("Split") << 1 << 1 << 1 << 1 << false
                                                                 << none << 0;
        QTest::newRow("split, track view, probe not installed") << QByteArray("Split") << 2 << 1 << -1 << 1 << false
                                                                 << none << 0;
        QTest::newRow("split during a pass") << QByteArray("Split") << 3 << 0 << 0 << 1 << true << none << 0;
        QTest::newRow("select all, no focus") << QByteArray("SelectAll") << 0 << 1 << 1 << 1 << false << none << 0;
        // Emitted with no probe installed and a pass running: selecting all is held back neither
        // by the selection nor by the editing gate, only by a missing focus.
        QTest::newRow("select all during a pass") << QByteArray("SelectAll") << 1 << -1 << -1 << -1 << true
                                                   << op(Operate::SelectAll) << 0;
        QTest::newRow("deselect during a pass") << QByteArray("DeSelect") << 3 << 0 << 0 << 0 << true
                                                 << op(Operate::DeSelect) << 0;
        QTest::newRow("deselect, no focus") << QByteArray("DeSelect") << 0 << 1 << 1 << 1 << false << none << 0;
        // All probes answer no, yet the paste goes out: it depends on the content kind matching
        // the focus, here 3 and 3, and not on a selection.
        QTest::newRow("paste, notes copied, piano roll") << QByteArray("Paste") << 3 << 0 << 0 << 0 << false
                                                          << op(Operate::Paste) << 3;
        // Content kind 3 does not match focus 2, so nothing is emitted although every probe
        // answers yes.
        QTest::newRow("paste, notes copied, track view") << QByteArray("Paste") << 2 << 1 << 1 << 1 << false << none
                                                          << 3;
        QTest::newRow("paste, notes copied, no focus") << QByteArray("Paste") << 0 << 1 << 1 << 1 << false << none
                                                        << 3;
        QTest::newRow("paste, notes copied, during a pass") << QByteArray("Paste") << 3 << 1 << 1 << 1 << true
                                                             << none << 3;
        QTest::newRow("paste, patterns copied, track view") << QByteArray("Paste") << 2 << 0 << 0 << 0 << false
                                                             << op(Operate::Paste) << 2;
        QTest::newRow("paste, patterns copied, piano roll") << QByteArray("Paste") << 3 << 1 << 1 << 1 << false
                                                             << none << 2;
        QTest::newRow("paste, tracks copied, track list") << QByteArray("Paste") << 1 << 0 << 0 << 0 << false
                                                           << op(Operate::Paste) << 1;
        QTest::newRow("paste, tracks copied, track view") << QByteArray("Paste") << 2 << 1 << 1 << 1 << false
                                                           << none << 1;
    }
    void slotsAndGates() {
        QFETCH(QByteArray, slot);
        QFETCH(int, focus);
        QFETCH(int, tracks);
        QFETCH(int, patterns);
        QFETCH(int, notes);
        QFETCH(bool, pass);
        QFETCH(int, emitted);
        QFETCH(int, content);

        // Content, focus and probes are set up before the pass starts, so the pass can affect only
        // the slot under test.
        CopyContent(content);
        Clip()->set_focus_type(focus);
        Clip()->SetTrackSelectionFunc(Probe(tracks));
        Clip()->SetPatternSelectionFunc(Probe(patterns));
        Clip()->SetNoteSelectionFunc(Probe(notes));
        if (pass) {
            test::StartRenderingPass();
        }
        QSignalSpy operate(Clip(), &VNClipBoard::ExcuteOperate);
        // invokeMethod returns false for a name the meta-object does not know. Without this check
        // a misspelled slot would look like a correctly blocked one in the rows that expect no
        // signal.
        QVERIFY(QMetaObject::invokeMethod(Clip(), slot.constData()));
        if (emitted < 0) {
            QCOMPARE(operate.count(), 0);
            return;
        }
        QCOMPARE(operate.count(), 1);
        // The signal carries the focus first and the operation second; the receiving view needs
        // both to tell whether the operation is meant for it.
        QCOMPARE(operate.at(0).at(0).value<Focus>(), Focus(focus));
        QCOMPARE(operate.at(0).at(1).value<Operate>(), Operate(emitted));
    }

    void gatesReadThePassFlagAtEachCall() {
        Clip()->set_focus_type(3);
        Clip()->SetNoteSelectionFunc(Probe(1));
        // Focus and probe stay the same to the end of the test. Only the pass flag changes, so an
        // answer remembered from an earlier call would fail one of the checks below.
        QVERIFY(Clip()->HasSelection());
        QVERIFY(Clip()->CanSplit());
        test::StartRenderingPass();
        QVERIFY(!Clip()->HasSelection());
        QVERIFY(!Clip()->CanSplit());
        test::EndRenderingPass();
        QVERIFY(Clip()->HasSelection());
        QVERIFY(Clip()->CanSplit());
    }

    void focusChangeThenRefresh() {
        QStringList order;
        QList<Focus> focuses;
        auto changed = connect(Clip(), &VNClipBoard::FocusChanged, this, [&](Focus focus) {
            order << QStringLiteral("focus");
            focuses << focus;
        });
        auto refresh = connect(Clip(), &VNClipBoard::RefreshOperateCanUse, this,
                               [&] { order << QStringLiteral("refresh"); });
        Clip()->set_focus_type(2);
        Clip()->set_focus_type(0);
        // The lambdas hold references to locals of this test, while the clipboard and the test
        // object live on. Left connected, the next focus change would write to destroyed
        // variables.
        disconnect(changed);
        disconnect(refresh);
        // Two focus changes give two pairs, and within each pair the views learn of the new focus
        // before they are told to refresh.
        QCOMPARE(order, (QStringList{"focus", "refresh", "focus", "refresh"}));
        QCOMPARE(focuses, (QList<Focus>{Focus::TrackView, Focus::None}));
        QCOMPARE(Clip()->focus_type(), Focus::None);
    }

    void onlyCopyRefreshesAfterItsOperation() {
        Clip()->set_focus_type(3);
        Clip()->SetNoteSelectionFunc(Probe(1));
        QStringList order;
        auto operate = connect(Clip(), &VNClipBoard::ExcuteOperate, this,
                               [&](Focus, Operate o) { order << QString::number(int(o)); });
        auto refresh = connect(Clip(), &VNClipBoard::RefreshOperateCanUse, this,
                               [&] { order << QStringLiteral("refresh"); });
        Clip()->Copy();
        Clip()->Cut();
        disconnect(operate);
        disconnect(refresh);
        // Copy has the value 1 and Cut the value 0. The refresh after "1" arrives once the
        // directly connected receivers of the copy have run; "0" is the last entry because Cut
        // sends no refresh of its own.
        QCOMPARE(order, (QStringList{"1", "refresh", "0"}));
    }

    // ---- Content ----

    // Each copy operation replaces the content with deep copies of its kind;
    // an empty list changes nothing.
    void copiesReplaceTheContent() {
        const std::shared_ptr<SingPattern> pattern = FirstPattern(tracks.at(0));
        Clip()->CopyNotes(pattern->GetNotes(), nullptr);
        QCOMPARE(Clip()->content_type(), 3);
        // The pointer leads into the clipboard's current content, so it must not be used after the
        // next copy replaces that content.
        const auto* notes = std::get_if<VNClipBoard::NoteContent>(&Clip()->content());
        QVERIFY(notes);
        QCOMPARE(notes->notes.size(), 2);
        // Comparing shared pointers compares addresses: a different address means the clipboard
        // holds its own note and not the pattern's.
        QVERIFY(notes->notes.at(0) != pattern->GetNote(0));
        QCOMPARE(notes->notes.at(1)->GetKey(), 62);
        QVERIFY(!notes->curves);  // no view, no pattern to take them from

        // Passed in reverse row order, so the colour check below also shows that the copies keep
        // the order of the list given.
        Clip()->CopyTracks({tracks.at(1), tracks.at(0)});
        QCOMPARE(Clip()->content_type(), 1);
        const auto* copied_tracks = std::get_if<QList<std::shared_ptr<Track>>>(&Clip()->content());
        QVERIFY(copied_tracks);
        QCOMPARE(copied_tracks->size(), 2);
        QVERIFY(copied_tracks->at(0) != tracks.at(1));
        QCOMPARE(copied_tracks->at(0)->GetColor(), tracks.at(1)->GetColor());

        // Run while tracks are held, so the kind staying 1 shows that an empty list neither clears
        // the content nor switches its kind.
        Clip()->CopyPatterns({});
        Clip()->CopyNotes({}, nullptr);
        QCOMPARE(Clip()->content_type(), 1);
    }

    // A pattern copied from the third track is tagged with its row, 2.
    void copyPatternsTagsTheTrackRow() {
        WorkServices::Scoped services(WorkServices::WithOpenWork(work));
        const std::shared_ptr<Pattern> third = tracks.at(2)->GetPatterns().first();
        const std::shared_ptr<Pattern> first = tracks.at(0)->GetPatterns().first();
        Clip()->CopyPatterns({third, first});
        QCOMPARE(Clip()->content_type(), 2);
        const auto* patterns = std::get_if<QList<std::shared_ptr<Pattern>>>(&Clip()->content());
        QVERIFY(patterns);
        QCOMPARE(patterns->size(), 2);
        QVERIFY(patterns->at(0) != third);
        // The tag follows the source track and not the place in the list: places 0 and 1 carry
        // tags 2 and 0.
        QCOMPARE(patterns->at(0)->GetTag(), 2);
        QCOMPARE(patterns->at(1)->GetTag(), 0);
        QCOMPARE(patterns->at(0)->GetRealPos(), third->GetRealPos());
    }

    // Nested push and pop pairs give back each content as it was saved:
    // the very copies, and their kind.
    void nestedPushAndPop() {
        // The size is measured, not assumed, so the checks hold whatever an earlier test left on
        // the stack.
        const int depth = Clip()->ContentStackSize();
        Clip()->CopyTracks({tracks.at(0)});
        // Copying the content copies the shared pointers, not the objects, so the comparisons
        // after the pops test for the very same copies.
        const VNClipBoard::Content tracks_content = Clip()->content();
        Clip()->PushContent();
        Clip()->CopyPatterns({tracks.at(1)->GetPatterns().first()});
        const VNClipBoard::Content patterns_content = Clip()->content();
        Clip()->PushContent();
        Clip()->CopyNotes(FirstPattern(tracks.at(0))->GetNotes(), nullptr);
        QCOMPARE(Clip()->ContentStackSize(), depth + 2);

        // The notes are current but were not pushed, so the first pop discards them and brings
        // back the patterns; the second brings back the tracks, last saved first.
        Clip()->PopContent();
        QCOMPARE(Clip()->content_type(), 2);
        // The variant index is one below the content kind: patterns are kind 2 at index 1, tracks
        // kind 1 at index 0. std::get throws on another alternative, which is why the kind is
        // compared first.
        QVERIFY(std::get<1>(Clip()->content()) == std::get<1>(patterns_content));
        Clip()->PopContent();
        QCOMPARE(Clip()->content_type(), 1);
        QVERIFY(std::get<0>(Clip()->content()) == std::get<0>(tracks_content));
        QCOMPARE(Clip()->ContentStackSize(), depth);
    }

    // Patterns paste only from pattern content and tracks only from track
    // content; the other kinds push nothing and change nothing. With no
    // track selected the pattern goes to a new track below the last; the
    // pasted tracks, or patterns, are selected once their step is pushed.
    void pastesNeedContentOfTheirKind_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("nothing") << 0;
        QTest::newRow("tracks") << 1;
        QTest::newRow("patterns") << 2;
        QTest::newRow("notes") << 3;
    }

    void pastesNeedContentOfTheirKind() {
        QFETCH(int, kind);
        WorkServices::Scoped services(WorkServices::WithOpenWork(work));
        CopyContent(kind);
        const QByteArray before = Bytes(work);
        RecordingClipView view;
        // Both pastes and the split are tried on every kind, so at most one of them may push a
        // step.
        QCOMPARE(Clip()->PastePatterns(&view, false), kind == 2);
        QCOMPARE(Clip()->PasteTracks(&view), kind == 1);
        QVERIFY(!Clip()->SplitPatterns(&view));
        // Holds for successful pastes too: the work may change only when a step runs, and the view
        // keeps its steps unrun.
        QCOMPARE(Bytes(work), before);
        QCOMPARE(static_cast<int>(view.pushed.size()), kind == 1 || kind == 2 ? 1 : 0);
        // The work has rows 0 to 2, so the track made for the pattern is asked for at row 3.
        // Pasting a track does not ask for a new one this way.
        QCOMPARE(view.new_track_rows, kind == 2 ? QList<int>{3} : QList<int>{});
        QCOMPARE(view.reselected_rows, kind == 1 ? QList<int>{3} : QList<int>{});
        QCOMPARE(view.reselected_patterns.size(), kind == 2 ? 1 : 0);
        if (kind == 2) {
            // A copy, not the pattern copied.
            const auto* copied = std::get_if<QList<std::shared_ptr<Pattern>>>(&Clip()->content());
            QVERIFY(copied && !copied->contains(view.reselected_patterns.first()));
        }
        // front() is not allowed on an empty vector, and the kinds 0 and 3 push nothing.
        if (!view.pushed.empty()) {
            QCOMPARE(view.pushed.front()->text(), kind == 1 ? QStringLiteral("粘贴轨道") : QStringLiteral("粘贴分片"));
        }
        // Only the pattern paste asks the song to grow, here to 1920; after a track paste the
        // value is still 0.
        QCOMPARE(view.grown_to, kind == 2 ? 1920 : 0);
    }

    // A track paste may fill the work up to the view's limit, not beyond.
    void aTrackPasteStopsAtTheLimit_data() {
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("done");
        // Three tracks plus two copied make 5, which a limit of 5 allows and a limit of 4 does
        // not.
        QTest::newRow("up to the limit") << 5 << true;
        QTest::newRow("past the limit") << 4 << false;
    }

    void aTrackPasteStopsAtTheLimit() {
        QFETCH(int, limit);
        QFETCH(bool, done);
        WorkServices::Scoped services(WorkServices::WithOpenWork(work));
        Clip()->CopyTracks({tracks.at(0), tracks.at(1)});
        RecordingClipView view;
        view.limit = limit;
        QCOMPARE(Clip()->PasteTracks(&view), done);
        // Under a limit of 4 one of the two tracks would still fit, but the paste is refused as a
        // whole and no step is pushed.
        QCOMPARE(static_cast<int>(view.pushed.size()), done ? 1 : 0);
        QCOMPARE(view.reselected_rows, done ? QList<int>({3, 4}) : QList<int>{});
        if (done) {
            // Both tracks are children of a single step, so one undo takes back the whole paste.
            QCOMPARE(view.pushed.front()->childCount(), 2);
        }
    }

    // The copy of a work saves to the source's bytes; editing the source
    // afterwards leaves it as it was.
    void cloneWork() {
        const QByteArray before = Bytes(work);
        const std::shared_ptr<Work> clone = VNClipBoard::CloneWork(work);
        QVERIFY(clone && clone != work);
        QCOMPARE(Bytes(clone), before);
        const std::shared_ptr<SingPattern> pattern = FirstPattern(tracks.at(0));
        // The edits touch a note, a curve, a track and the tempo list, so a part still shared
        // between the two works would show up in the clone's bytes. They stay in the shared work
        // for the tests that follow.
        pattern->GetNote(0)->SetLyric(QStringLiteral("改"));
        pattern->EditCurve(kCurvePitch, [](QList<float>& curve) { curve[10] = 70.0f; });
        tracks.at(1)->SetName(QStringLiteral("renamed"));
        work->AddTempo(960, 90.0f);
        // Makes sure the edits do reach the saved bytes; otherwise the unchanged clone would prove
        // nothing.
        QVERIFY(Bytes(work) != before);
        QCOMPARE(Bytes(clone), before);
        QVERIFY(!VNClipBoard::CloneWork(nullptr));
    }

    // A pop with nothing saved changes nothing.
    void popOnAnEmptyStack() {
        // Depends on nestedPushAndPop having popped as often as it pushed, since the stack
        // outlives each test.
        QCOMPARE(Clip()->ContentStackSize(), 0);
        Clip()->CopyTracks({tracks.at(2)});
        const VNClipBoard::Content kept = Clip()->content();
        Clip()->PopContent();
        QCOMPARE(Clip()->ContentStackSize(), 0);
        QCOMPARE(Clip()->content_type(), 1);
        // Equal shared pointers show that the pop left the very same copies in place and did not
        // rebuild them.
        QVERIFY(std::get<0>(Clip()->content()) == std::get<0>(kept));
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the moc output has to be included after it for
// the meta-object code to compile and link.
QTEST_MAIN(TestClipBoard)
#include "test_clip_board.moc"
