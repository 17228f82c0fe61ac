// Each edit command against a recording stand-in of the narrow view it
// refreshes (NoteItemsView for the note commands, PatternItemsView for the
// track and pattern commands): which items it adds, removes or refreshes on
// redo and on undo, and the model it leaves. The master volume command
// reaches its fader only through a call that a deleted fader cannot leave
// dangling.
#include <QObject>
#include <QUndoCommand>
#include <QWidget>
#include <QtTest>

#include <memory>

#include "models/works/WorkServices.h"
#include "view/support/FixtureWork.h"
#include "view/support/PianoTestBase.h"
#include "view/support/TrackTestBase.h"
#include "view/undo/NoteItemsView.h"
#include "view/undo/PatternItemsView.h"
#include "view/undo/command/MasterVolumeChangedCommand.h"
#include "view/undo/command/NoteChangedCmd.h"
#include "view/undo/command/NoteConsonantCmd.h"
#include "view/undo/command/NoteGeometryCmd.h"
#include "view/undo/command/NoteLyricCmd.h"
#include "view/undo/command/NoteSpCmd.h"
#include "view/undo/command/PatternChangedCmd.h"
#include "view/undo/command/PatternGeometryCmd.h"
#include "view/undo/command/PatternMuteCmd.h"
#include "view/undo/command/PatternNameCmd.h"
#include "view/undo/command/PatternToneCmd.h"
#include "view/undo/command/TrackChangedCmd.h"
#include "view/undo/command/TrackVolumeCommand.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/AudioPattern.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/AudioTrack.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

// The piano roll as the note commands see it; every call is written down.
class RecordingNotes : public NoteItemsView {
public:
    // The open track and pattern that a test sets by hand before it makes a command. A command
    // asks for them through OpenTrack and OpenPattern, and ShowPattern compares against them.
    std::shared_ptr<SingTrack> track;
    std::shared_ptr<SingPattern> pattern;
    QStringList calls;

    std::shared_ptr<SingTrack> OpenTrack() const override { return track; }
    std::shared_ptr<SingPattern> OpenPattern() const override { return pattern; }
    void ShowPattern(std::shared_ptr<SingTrack> shown_track, std::shared_ptr<SingPattern> shown) override {
        // Both pointers are compared by identity, so a command that shows an equal but different
        // track or pattern records "show other" and fails against the expected list.
        calls << (shown_track == track && shown == pattern ? QStringLiteral("show") : QStringLiteral("show other"));
    }
    void AddNoteItem(std::shared_ptr<Note> note, bool select) override {
        // The lyric is read at the moment of the call, so an entry also tells which state the note
        // was in when the view heard of it. The suffix brings its own leading space: "add 呀
        // selected", or "add 呀" when unselected.
        calls << QStringLiteral("add %1%2").arg(note->GetLyric(), select ? QStringLiteral(" selected") : QString());
    }
    void RemoveNoteItem(const std::shared_ptr<Note>& note) override {
        calls << QStringLiteral("remove %1").arg(note->GetLyric());
    }
    void UpdateNoteItem(const std::shared_ptr<Note>& note) override {
        calls << QStringLiteral("update %1").arg(note->GetLyric());
    }
    void RepaintNotes() override { calls << QStringLiteral("repaint"); }
};

// The track view as the track and pattern commands see it.
class RecordingPatterns : public QObject, public PatternItemsView {
public:
    QStringList calls;

    void SyncTrackItems(const std::shared_ptr<Track>&, bool remove) override {
        // The track itself is not recorded here, only the direction. The head calls below add the
        // index.
        calls << (remove ? QStringLiteral("track items removed") : QStringLiteral("track items added"));
    }
    void TrackHeadAdded(int index, const std::shared_ptr<Track>&) override {
        calls << QStringLiteral("head added %1").arg(index);
    }
    void TrackHeadRemoved(int index, const std::shared_ptr<Track>&) override {
        calls << QStringLiteral("head removed %1").arg(index);
    }
    void TrackMoved(int before, int after) override { calls << QStringLiteral("moved %1 %2").arg(before).arg(after); }
    void SyncPatternItem(const std::shared_ptr<Track>&, const std::shared_ptr<Pattern>&, bool remove,
                         bool select) override {
        // Built in the same way as the note entries: select appends " selected", so an undone
        // addition reads "pattern item removed" with nothing after it.
        calls << QStringLiteral("pattern item %1%2")
                     .arg(remove ? QStringLiteral("removed") : QStringLiteral("added"),
                          select ? QStringLiteral(" selected") : QString());
    }
    void UpdatePatternItem(const std::shared_ptr<Pattern>&) override { calls << QStringLiteral("place"); }
    void RepaintPatterns() override { calls << QStringLiteral("repaint"); }
    void TrackSettingsChanged(const std::shared_ptr<Track>&) override { calls << QStringLiteral("settings"); }
};

// Turns a table cell into the list form of the recorders, so "show, update 呀" becomes two entries.
// An empty cell has to become an empty list, because QString::split would give one empty entry and
// never match a view that was not called.
QStringList Split(const QString& calls) {
    return calls.isEmpty() ? QStringList() : calls.split(QStringLiteral(", "));
}

}  // namespace

class TestEditCommands : public test::TrackTestBase {
    Q_OBJECT

private:
    std::shared_ptr<Work> blank;
    // Makes blank the open work for as long as this object lives. The master volume command is
    // given no work of its own, so this is how its change lands in blank.
    std::unique_ptr<WorkServices::Scoped> services;
    std::shared_ptr<SingTrack> sing_track;
    std::shared_ptr<SingPattern> pattern;
    std::shared_ptr<Note> note;

    // The model as the commands below change it.
    QString Model() const {
        // The note printed is the fixture's own, so an added note shows only in the note count and
        // the duration. Volumes and the tone are left out, and the tests that need them read them
        // separately. As the values are filled in one after another, a lyric or name holding a
        // marker such as %9 would garble the text.
        return QStringLiteral("tracks %1, patterns %2, notes %3, dur %4, note %5 %6 %7 %8 %9 %10, %11 %12 %13")
            .arg(blank->GetTrackCount())
            .arg(sing_track->GetPatternCount())
            .arg(pattern->GetNoteCount())
            .arg(pattern->GetRealDur())
            .arg(note->GetStart())
            .arg(note->GetWidth())
            .arg(note->GetKey())
            .arg(note->GetLyric())
            .arg(note->GetUserConsonantLen())
            .arg(note->GetUserSpLen())
            .arg(pattern->GetRealPos())
            .arg(pattern->GetName())
            .arg(pattern->IsMute());
    }

protected:
    void tidyUp() override {
        // The services go first, while the work they were made with is still held here. The rest
        // follows from the note outwards to the work.
        services.reset();
        note.reset();
        pattern.reset();
        sing_track.reset();
        blank.reset();
    }

private slots:
    void initTestCase() { StartTrackCase(); }

    // Qt Test runs this before each data row, so every row starts from the same model and may use
    // fixed numbers: one pattern from 0 to 1920, holding one note from 480 to 960 at key 60.
    void init() {
        blank = test::MakeBlankWork();
        sing_track = test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{0, 1920}});
        // GetPatterns hands out the base type. If the first pattern were of another kind the cast
        // would give null, and AddNote below would dereference it.
        pattern = std::dynamic_pointer_cast<SingPattern>(sing_track->GetPatterns().first());
        note = test::MakeLaNote(480, 480, 60, QStringLiteral("啦"));
        pattern->AddNote(note);
        services = std::make_unique<WorkServices::Scoped>(WorkServices::WithOpenWork(blank));
    }

    void noteCommands_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("redo_calls");
        QTest::addColumn<QString>("undo_calls");
        // The new note sings 呀 and the fixture's note 啦, so the expected calls tell the two apart.
        QTest::newRow("add") << "add" << "show, add 呀 selected, repaint" << "show, remove 呀, repaint";
        QTest::newRow("remove") << "remove" << "show, remove 啦, repaint" << "show, add 啦 selected, repaint";
        QTest::newRow("geometry") << "geometry" << "show, update 啦, repaint" << "show, update 啦, repaint";
        // The lyric differs between redo and undo because the item must be refreshed after the
        // note is written. A refresh that came too early would record the old lyric and fail.
        QTest::newRow("lyric") << "lyric" << "show, update 呀" << "show, update 啦";
        QTest::newRow("consonant") << "consonant" << "show, update 啦" << "show, update 啦";
        QTest::newRow("breath") << "breath" << "show, update 啦" << "show, update 啦";
    }
    // Drives redo, undo and redo by hand without a stack. The recorder is declared before the
    // command, so the command is destroyed first and its view pointer stays valid throughout.
    void noteCommands() {
        QFETCH(QString, kind);
        QFETCH(QString, redo_calls);
        QFETCH(QString, undo_calls);
        RecordingNotes view;
        view.track = sing_track;
        view.pattern = pattern;
        std::unique_ptr<QUndoCommand> command;
        if (kind == "add") {
            command = std::make_unique<NoteChangedCmd>(&view, test::MakeLaNote(1800, 480, 64, QStringLiteral("呀")));
        } else if (kind == "remove") {
            // The concrete type is kept until SetRemove is called, since QUndoCommand has no such
            // method. Without that call the same class adds the note, as in the branch above.
            auto removal = std::make_unique<NoteChangedCmd>(&view, note);
            removal->SetRemove(true);
            command = std::move(removal);
        } else if (kind == "geometry") {
            auto move = std::make_unique<NoteGeometryCmd>(&view, note, nullptr);
            // Start, width and key must equal what init gave the note. Undo goes back to these
            // values, and any difference would fail the comparison with the earlier model.
            move->SetOldGeometry(480, 480, 60);
            // The moved note ends at 1800 + 240 = 2040, past the pattern's 1920, so undo has to
            // leave the pattern's length as it was too.
            move->SetNewGeometry(1800, 240, 62);
            command = std::move(move);
        } else if (kind == "lyric") {
            auto lyric = std::make_unique<NoteLyricCmd>(&view, note, nullptr);
            lyric->SetOldLyric(QStringLiteral("啦"), QStringLiteral("la"));
            lyric->SetNewLyric(QStringLiteral("呀"), QStringLiteral("ya"));
            command = std::move(lyric);
        } else if (kind == "consonant") {
            auto consonant = std::make_unique<NoteConsonantCmd>(&view, note, nullptr);
            // Must match the note's untouched value, or undo would not bring back the model
            // printed before redo. The breath branch depends on the same rule.
            consonant->SetOldValue(0);
            consonant->SetNewValue(90);
            command = std::move(consonant);
        } else {
            auto breath = std::make_unique<NoteSpCmd>(&view, note, nullptr);
            breath->SetOldValue(0);
            breath->SetNewValue(120);
            command = std::move(breath);
        }
        const QString before = Model();
        command->redo();
        QCOMPARE(view.calls, Split(redo_calls));
        const QString after = Model();
        // Keeps the undo check meaningful: a command that changed nothing would otherwise pass it.
        QVERIFY(after != before);
        if (kind == "add") {
            // The note starts at 1800 and is 480 wide, so the pattern must reach 2280 instead of
            // 1920. Undo has to shrink it again, since the duration is part of Model.
            QCOMPARE(pattern->GetRealDur(), 2280);  // grown to hold the note
        }
        view.calls.clear();
        command->undo();
        QCOMPARE(view.calls, Split(undo_calls));
        QCOMPARE(Model(), before);
        // A second redo must reach the same model as the first, so undo may not use up anything
        // the command needs. Only the model is compared this time.
        command->redo();
        QCOMPARE(Model(), after);
    }

    void trackAndPatternCommands_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("redo_calls");
        QTest::addColumn<QString>("undo_calls");
        QTest::newRow("add track") << "add track" << "track items added, head added 1"
                                   << "track items removed, head removed 1";
        // The undo puts the head back at index 0, where it was, and not at the end.
        QTest::newRow("remove track") << "remove track" << "track items removed, head removed 0"
                                      << "track items added, head added 0";
        QTest::newRow("add pattern") << "add pattern" << "pattern item added selected" << "pattern item removed";
        QTest::newRow("remove pattern") << "remove pattern" << "pattern item removed"
                                        << "pattern item added selected";
        QTest::newRow("geometry") << "geometry" << "place" << "place";
        QTest::newRow("name") << "name" << "repaint" << "repaint";
        QTest::newRow("mute") << "mute" << "repaint" << "repaint";
        QTest::newRow("volume") << "volume" << "settings" << "settings";
    }
    // Same course as the note commands, but with a single redo. The fixture keeps its own pointers
    // to the track and the pattern, so Model can still read them after a row has removed one from
    // the work.
    void trackAndPatternCommands() {
        QFETCH(QString, kind);
        QFETCH(QString, redo_calls);
        QFETCH(QString, undo_calls);
        RecordingPatterns view;
        std::unique_ptr<QUndoCommand> command;
        if (kind == "add track" || kind == "remove track") {
            // The sing track is converted to the base pointer by hand because both sides of the
            // conditional need a common type, and pointers to AudioTrack and SingTrack do not
            // convert to each other.
            auto changed = std::make_unique<TrackChangedCmd>(
                &view, kind == "add track" ? std::make_shared<AudioTrack>() : std::shared_ptr<Track>(sing_track));
            // The second argument is the index that the head calls report: 1 places the new track
            // after the only one there, 0 is that existing track.
            changed->SetRemove(kind == "remove track", kind == "add track" ? 1 : 0);
            command = std::move(changed);
        } else if (kind == "add pattern" || kind == "remove pattern") {
            auto changed = std::make_unique<PatternChangedCmd>(
                &view, sing_track, kind == "add pattern" ? std::make_shared<SingPattern>(3840, 960) : pattern);
            changed->SetRemove(kind == "remove pattern");
            command = std::move(changed);
        } else if (kind == "geometry") {
            auto moved = std::make_unique<PatternGeometryCmd>(&view, pattern);
            moved->SetOldGeometry(0, 1920, 0, 1920);
            // Only the first value changes, from 0 to 960, so the row is a plain move and the
            // other three stay put.
            moved->SetNewGeometry(960, 1920, 0, 1920);
            command = std::move(moved);
        } else if (kind == "name") {
            auto named = std::make_unique<PatternNameCmd>(&view, pattern);
            // Read from the pattern before redo, because undo must return exactly the name the
            // fixture gave it.
            named->SetOldName(pattern->GetName());
            named->SetNewName(QStringLiteral("副歌"));
            command = std::move(named);
        } else if (kind == "mute") {
            auto muted = std::make_unique<PatternMuteCmd>(&view, pattern);
            muted->SetOldMute(false);
            muted->SetNewMute(true);
            command = std::move(muted);
        } else {
            auto volume = std::make_unique<TrackVolumeCommand>(&view, sing_track);
            volume->SetOldVolume(sing_track->GetVolume());
            volume->SetNewVolume(-6.0f);
            command = std::move(volume);
        }
        // Model leaves the track's volume out, so it is appended here. Without it the volume row
        // would see no difference after redo.
        const QString before = Model() + QStringLiteral(" %1").arg(sing_track->GetVolume());
        command->redo();
        QCOMPARE(view.calls, Split(redo_calls));
        const QString after = Model() + QStringLiteral(" %1").arg(sing_track->GetVolume());
        QVERIFY(after != before);
        view.calls.clear();
        command->undo();
        QCOMPARE(view.calls, Split(undo_calls));
        QCOMPARE(Model() + QStringLiteral(" %1").arg(sing_track->GetVolume()), before);
    }

    // An audio pattern's transpose: the value, and one repaint each way.
    void toneCommand() {
        RecordingPatterns view;
        // The path need not lead to a file: the checks read only the tone value and the recorded
        // repaints.
        auto clip = std::make_shared<AudioPattern>(QStringLiteral("/nonexistent/clip.wav"), QStringLiteral("clip"), 0,
                                                   960, 0, 960);
        PatternToneCmd command(&view, clip);
        command.SetOldTone(0.0f);
        command.SetNewTone(-3.0f);
        command.redo();
        QCOMPARE(clip->GetRisingFallingTone(), -3.0f);
        command.undo();
        QCOMPARE(clip->GetRisingFallingTone(), 0.0f);
        // The calls are not cleared between redo and undo, so the two entries are one from each.
        QCOMPARE(view.calls, QStringList({QStringLiteral("repaint"), QStringLiteral("repaint")}));
    }

    // The fader is repainted while it lives; undo after it went writes the
    // volume and touches nothing else.
    void masterVolumeOutlivesItsFader() {
        // Held by a unique_ptr so that it can be destroyed in the middle of the test, between redo
        // and undo.
        auto fader = std::make_unique<QWidget>();
        MasterVolumeChangedCommand command(fader.get());
        command.SetOldVolume(0.0f);
        command.SetNewVolume(-3.0f);
        // The command's text carries the new volume, with -3.0f written as -3, and is complete
        // before the first redo.
        QCOMPARE(command.text(), QStringLiteral("设置整体响度：-3"));
        command.redo();
        QCOMPARE(blank->GetMaster().GetVolume(), -3.0f);
        // The command was given a plain pointer to this widget. Undo must still write the volume,
        // without reaching for the deleted fader.
        fader.reset();
        command.undo();
        QCOMPARE(blank->GetMaster().GetVolume(), 0.0f);

        int repaints = 0;
        // This constructor takes the repaint as a callable, so the calls can be counted without a
        // widget. The counter is captured by reference and declared first, so it outlives the
        // command.
        MasterVolumeChangedCommand counted([&repaints] { ++repaints; });
        counted.SetOldVolume(0.0f);
        counted.SetNewVolume(2.0f);
        counted.redo();
        counted.undo();
        // One repaint for redo and one for undo.
        QCOMPARE(repaints, 2);
    }
};

// The generated main creates the application object that the QWidget above needs. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestEditCommands)
#include "test_edit_commands.moc"
