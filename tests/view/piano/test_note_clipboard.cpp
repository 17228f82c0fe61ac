// The clipboard's notes in the piano roll over a fixture work whose pattern
// (song ticks 960 to 4800) has edited pitch, power and volume curves: copy
// and cut through the note menu and the router, paste and clone at the play
// cursor, split by the router and by the cut tool. Each paste, clone and
// split is one undo step whose undo gives back the saved bytes; a refused
// one shows its toast and changes nothing.
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QShortcut>
#include <QSignalSpy>
#include <QUndoStack>
#include <QtTest>

#include <climits>
#include <cmath>
#include <memory>

#include "models/ModelsTestSupport.h"
#include "audio/AudioApi.h"
#include "models/audio/AudioBridge.h"
#include "models/audio/AudioControl.h"
#include "models/provider/ModelProvider.h"
#include "models/support/RenderingWorks.h"
#include "view/common/MenuEditObj.h"
#include "view/create/EditorFileFlow.h"
#include "view/common/EditorKeys.h"
#include "view/create/EditorMenuBar.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/PianoScene.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/SingNoteItem.h"
#include "view/support/FixtureWork.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/PianoTestBase.h"
#include "view/support/RenderingPass.h"
#include "view/support/ToastReader.h"
#include "view/support/WidgetInput.h"
#include "view/undo/VNClipBoard.h"
#include "works/bean/Work.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"
#include "works/bean/note/Vibrato.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

constexpr int kNoteKind = MenuEditObj::kNoteKind;
constexpr int kPatternPos = 960;
constexpr int kPatternDur = 3840;
// A cursor row without an open pattern.
constexpr int kNoPattern = INT_MIN;

const QString kPasteRefused = QStringLiteral("粘贴失败，不能在此处进行操作");
const QString kSplitRefused = QStringLiteral("操作失败，无经过时间轴音符");

VNClipBoard* Clipboard() {
    return VNClipBoard::GetInstance();
}

const VNClipBoard::NoteContent* NoteContent() {
    return std::get_if<VNClipBoard::NoteContent>(&Clipboard()->content());
}

// Distinct, edited values on every tick: pitch, power and volume.
float CurveValue(int type, int tick) {
    switch (type) {
        case kCurvePitch:
            return 55.0f + static_cast<float>(tick % 97) / 10.0f;
        case kCurvePower:
            return static_cast<float>(tick % 50) / 100.0f;
        default:
            return 1.0f + static_cast<float>(tick % 7) / 10.0f;
    }
}

}  // namespace

class TestNoteClipboard : public test::PianoTestBase {
    Q_OBJECT

private:
    std::shared_ptr<SingPattern> pattern;
    // The fixture notes by index, kept across the pattern's re-sorting.
    QList<std::shared_ptr<Note>> notes;
    // The curves as opened (real_dur + 1 ticks each).
    QList<float> opened_curves[kCurveCount];

    SingNoteItem* Item(int index) const { return state->NoteItem(notes.at(index)); }
    QWidget* Viewport() const { return view->viewport(); }

    // The viewport point of pattern tick `tick` in the middle of key `key`'s
    // row.
    QPoint At(int tick, int key) const {
        const QPointF scene(state->GetXAxis()->TickToSceneX(state->TickInSong(tick)),
                            state->GetYAxis()->PitchToY(key + 0.5));
        return view->mapFromScene(scene);
    }

    void Select(const QList<int>& indexes) {
        state->GetScene()->clearSelection();
        for (int index : indexes) {
            Item(index)->setSelected(true);
        }
    }
    QList<std::shared_ptr<Note>> SelectedNotes() const {
        QList<std::shared_ptr<Note>> selected;
        for (const SingNoteItem* item : state->SelectedNoteItems()) {
            selected << item->GetNote();
        }
        return selected;
    }

    // The play cursor at pattern tick `tick`.
    void SeekTo(int tick) {
        AudioControl::GetInstance()->SeekByTick(kPatternPos + tick);
        QCOMPARE(state->TickInPattern(AudioControl::GetInstance()->play_pos_tick()), tick);
    }

    // The last step undoes to `before` and its redo is the first redo again.
    void CheckRoundTrip(const QByteArray& before) {
        const QByteArray after = Bytes();
        stack->undo();
        QCOMPARE(Bytes(), before);
        stack->redo();
        QCOMPARE(Bytes(), after);
        stack->undo();
        stack->redo();
        QCOMPARE(Bytes(), after);
    }

    // A note menu entry chosen on note `index` (a right click, which also
    // moves the play cursor there); the entries that were disabled.
    QStringList ChooseFromNoteMenu(int index, const QString& entry) {
        test::ModalAnswerer menu(test::ModalAnswerer::ChooseEntry(entry), test::kViewWaitMs, "QMenu");
        const std::shared_ptr<Note>& note = notes.at(index);
        QTest::mouseClick(Viewport(), Qt::RightButton, {}, At(note->GetStart() + note->GetWidth() / 2, note->GetKey()));
        if (!menu.WaitAnswered()) {
            return {QStringLiteral("no menu")};
        }
        return menu.DisabledEntries();
    }

protected:
    void tidyUp() override {
        ClosePianoRig();
        pattern.reset();
        notes.clear();
    }

private slots:
    void initTestCase() { QVERIFY(test::LoadPhoneTables()); }

    void init() {
        AudioControl::GetInstance()->Seek(0.0);
        auto blank = test::MakeBlankWork();
        auto made = test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{kPatternPos, kPatternDur}});
        auto fresh = std::dynamic_pointer_cast<SingPattern>(made->GetPatterns().first());
        auto first = test::MakeLaNote(0, 480, 60, QStringLiteral("啦"));
        first->SetUserConsonantLen(120);
        fresh->AddNote(first);
        fresh->AddNote(test::MakeLaNote(480, 480, 62, QStringLiteral("你")));
        auto breath = test::MakeLaNote(960, 480, 64, QStringLiteral("好"));
        breath->SetUserSpLen(144);
        fresh->AddNote(breath);
        // Long, with a consonant and a breath (and vibrato, given after
        // opening: the project file does not keep it); a short note starts
        // inside it; the last note lies past the pattern's real duration.
        auto long_note = test::MakeLaNote(1920, 960, 65, QStringLiteral("业"));
        long_note->SetUserConsonantLen(90);
        long_note->SetUserSpLen(200);
        fresh->AddNote(long_note);
        fresh->AddNote(test::MakeLaNote(2160, 240, 67, QStringLiteral("短")));
        fresh->AddNote(test::MakeLaNote(3900, 240, 69, QStringLiteral("远")));
        for (int type = 0; type < kCurveCount; ++type) {
            QList<float>& curve = fresh->GetCurveList(type);
            for (int t = 0; t < curve.size(); ++t) {
                curve[t] = CurveValue(type, t);
            }
        }
        OpenPianoRig(blank, {1000, 600});
        if (QTest::currentTestFailed()) {
            return;
        }
        pattern = std::dynamic_pointer_cast<SingPattern>(track->GetPatterns().first());
        QVERIFY(pattern);
        QCOMPARE(pattern->GetNoteCount(), 6);
        notes = pattern->GetNotes();
        notes.at(3)->GetVibrato()->SetStartPercent(0.2f);
        notes.at(3)->GetVibrato()->SetEndPercent(0.9f);
        QVERIFY(notes.at(3)->HasVibrato());
        for (int type = 0; type < kCurveCount; ++type) {
            opened_curves[type] = pattern->GetCurve(type);
            QCOMPARE(opened_curves[type].size(), kPatternDur + 1);
            QCOMPARE(opened_curves[type].at(1000), CurveValue(type, 1000));
        }
        state->SwitchPattern(track, pattern);
        // 0.1 pixels per tick, the pattern's start 40 pixels in.
        view->SetScaleX(2.0);
        view->ScrollTickToViewX(kPatternPos, 40);
        view->AlignPitchToY(64, 300);
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view));
        view->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(view->hasFocus(), test::kViewWaitMs);
        QCOMPARE(Clipboard()->focus_type(), VNClipBoard::FocusType::Piano);
    }


    // The note menu's copy stores sorted deep copies and the curves from the
    // first start to the latest end among the notes (a long earlier note
    // keeps its curves; notes past the real duration bring none); paste is
    // offered in the piano roll only.
    void copy_data() {
        QTest::addColumn<QList<int>>("selection");  // in the order selected
        QTest::addColumn<int>("curve_start");
        QTest::addColumn<int>("curve_length");  // -1: no curve stretch
        QTest::newRow("two notes") << QList<int>{2, 0} << 0 << 1440;
        QTest::newRow("a long earlier note") << QList<int>{4, 3} << 1920 << 960;
        QTest::newRow("past the real duration") << QList<int>{5} << 0 << -1;
    }
    void copy() {
        QFETCH(QList<int>, selection);
        QFETCH(int, curve_start);
        QFETCH(int, curve_length);
        // Patterns copied before: the piano roll offers no paste yet.
        Clipboard()->CopyPatterns({pattern});
        Select(selection);
        QSignalSpy refresh(Clipboard(), &VNClipBoard::RefreshOperateCanUse);
        QCOMPARE(ChooseFromNoteMenu(selection.first(), QStringLiteral("复制")), QStringList{"粘贴"});
        QTRY_COMPARE_WITH_TIMEOUT(Clipboard()->content_type(), 3, test::kViewWaitMs);
        QVERIFY(refresh.count() > 0);
        QCOMPARE(stack->count(), 0);

        const VNClipBoard::NoteContent* content = NoteContent();
        QVERIFY(content);
        QList<int> sorted = selection;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(content->notes.size(), sorted.size());
        for (int i = 0; i < sorted.size(); ++i) {
            const std::shared_ptr<Note>& copy = content->notes.at(i);
            const std::shared_ptr<Note>& source = notes.at(sorted.at(i));
            QVERIFY(copy != source);
            QCOMPARE(copy->GetStart(), source->GetStart());
            QCOMPARE(copy->GetWidth(), source->GetWidth());
            QCOMPARE(copy->GetKey(), source->GetKey());
            QCOMPARE(copy->GetLyric(), source->GetLyric());
            QCOMPARE(copy->GetUserConsonantLen(), source->GetUserConsonantLen());
            QCOMPARE(copy->GetUserSpLen(), source->GetUserSpLen());
            QCOMPARE(copy->HasVibrato(), source->HasVibrato());
        }
        if (curve_length < 0) {
            QVERIFY(!content->curves);
        } else {
            QVERIFY(content->curves);
            QCOMPARE(content->curves->Size(), curve_length);
            for (int type = 0; type < kCurveCount; ++type) {
                QCOMPARE(content->curves->GetCurve(type), opened_curves[type].mid(curve_start, curve_length));
            }
        }
        QVERIFY(Clipboard()->CanPaste());
        Clipboard()->set_focus_type(static_cast<int>(VNClipBoard::FocusType::TrackView));
        QVERIFY(!Clipboard()->CanPaste());
        Clipboard()->set_focus_type(static_cast<int>(VNClipBoard::FocusType::Piano));
        // The note menu offers paste now.
        QCOMPARE(ChooseFromNoteMenu(selection.first(), QString()), QStringList{});
    }

    // Editing the source note and its curves after the copy leaves what a
    // later paste inserts as it was copied.
    void copyIsIndependentOfItsSource() {
        Select({1});
        Clipboard()->Copy();
        QCOMPARE(Clipboard()->content_type(), 3);
        notes.at(1)->SetLyric(QStringLiteral("改"));
        notes.at(1)->SetKey(70);
        notes.at(1)->SetWidth(240);
        pattern->EditCurve(kCurvePitch, [](QList<float>& curve) {
            for (int t = 480; t < 960; ++t) {
                curve[t] = 80.0f;
            }
        });
        SeekTo(2000);
        Clipboard()->Paste();
        QCOMPARE(stack->count(), 1);
        const QList<std::shared_ptr<Note>> pasted = SelectedNotes();
        QCOMPARE(pasted.size(), 1);
        QCOMPARE(pasted.first()->GetStart(), 2000);
        QCOMPARE(pasted.first()->GetWidth(), 480);
        QCOMPARE(pasted.first()->GetKey(), 62);
        QCOMPARE(pasted.first()->GetLyric(), QStringLiteral("你"));
        QCOMPARE(pattern->GetCurve(kCurvePitch).mid(2000, 480),
                 opened_curves[kCurvePitch].mid(480, 480));
        // Every paste makes new copies.
        Clipboard()->Paste();
        QCOMPARE(stack->count(), 2);
        QCOMPARE(SelectedNotes().size(), 1);
        QVERIFY(SelectedNotes().first() != pasted.first());
        QVERIFY(NoteContent()->notes.first() != pasted.first());
    }

    // Paste puts the first note on the cursor, clone the group right after
    // the latest end of the copied notes; both are refused (toast, nothing
    // pushed, selection kept) with the cursor before the pattern, past its
    // real duration or without an open pattern. A group ending past the
    // real duration lengthens the pattern, and undo gives it back exactly.
    void pasteAndClone_data() {
        QTest::addColumn<bool>("clone");
        QTest::addColumn<QList<int>>("selection");
        QTest::addColumn<int>("cursor");  // pattern tick, or kNoPattern
        QTest::addColumn<QList<int>>("starts");  // of the new notes; empty: refused
        QTest::addColumn<int>("real_dur");  // the pattern's afterwards
        const QList<int> three{0, 1, 2};
        const QList<int> none;
        QTest::newRow("paste three notes") << false << three << 2000 << QList<int>{2000, 2480, 2960} << kPatternDur;
        QTest::newRow("clone three notes") << true << three << 2000 << QList<int>{1440, 1920, 2400} << kPatternDur;
        QTest::newRow("paste at the pattern start") << false << QList<int>{1} << 0 << QList<int>{0} << kPatternDur;
        QTest::newRow("paste, a long earlier note") << false << QList<int>{3, 4} << 100 << QList<int>{100, 340}
                                                    << kPatternDur;
        QTest::newRow("clone, a long earlier note") << true << QList<int>{3, 4} << 0 << QList<int>{2880, 3120}
                                                    << kPatternDur;
        QTest::newRow("paste without a curve stretch") << false << QList<int>{5} << 2000 << QList<int>{2000}
                                                       << kPatternDur;
        QTest::newRow("paste ending past the real duration") << false << three << kPatternDur
                                                             << QList<int>{3840, 4320, 4800} << 5280;
        QTest::newRow("clone ending past the real duration") << true << QList<int>{2, 3} << 500
                                                             << QList<int>{2880, 3840} << 4800;
        QTest::newRow("paste, cursor before the pattern") << false << three << -480 << none << kPatternDur;
        QTest::newRow("paste, cursor past the real duration") << false << three << 3900 << none << kPatternDur;
        QTest::newRow("paste, no pattern open") << false << three << kNoPattern << none << kPatternDur;
        QTest::newRow("clone, cursor before the pattern") << true << three << -480 << none << kPatternDur;
        QTest::newRow("clone, cursor past the real duration") << true << three << 3900 << none << kPatternDur;
    }
    void pasteAndClone() {
        QFETCH(bool, clone);
        QFETCH(QList<int>, selection);
        QFETCH(int, cursor);
        QFETCH(QList<int>, starts);
        QFETCH(int, real_dur);
        const QByteArray before = Bytes();
        Select(selection);
        if (!clone) {
            Clipboard()->Copy();
            QCOMPARE(Clipboard()->content_type(), 3);
        }
        const QList<std::shared_ptr<Note>> selected_before = SelectedNotes();
        SeekTo(cursor == kNoPattern ? 2000 : cursor);
        if (cursor == kNoPattern) {
            state->SwitchPattern(nullptr, nullptr);
        }
        const QList<std::shared_ptr<Note>> old_notes = pattern->GetNotes();
        if (clone) {
            Clipboard()->Clone();
        } else {
            Clipboard()->Paste();
        }
        if (starts.isEmpty()) {
            QCOMPARE(test::ShownToast(), kPasteRefused);
            QCOMPARE(stack->count(), 0);
            QCOMPARE(Bytes(), before);
            if (cursor != kNoPattern) {
                QVERIFY(SelectedNotes() == selected_before);
            }
            return;
        }
        QCOMPARE(test::ShownToast(), QString());
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), clone ? QStringLiteral("克隆音符") : QStringLiteral("粘贴音符"));
        QCOMPARE(pattern->GetRealDur(), real_dur);
        // Exactly the new notes are selected, copies of the sources.
        const QList<std::shared_ptr<Note>> added = SelectedNotes();
        QCOMPARE(added.size(), starts.size());
        QCOMPARE(pattern->GetNoteCount(), old_notes.size() + starts.size());
        QList<int> sorted = selection;
        std::sort(sorted.begin(), sorted.end());  // the fixture notes are in start order
        for (int i = 0; i < added.size(); ++i) {
            QVERIFY(!old_notes.contains(added.at(i)));
            QCOMPARE(added.at(i)->GetStart(), starts.at(i));
            const std::shared_ptr<Note>& source = notes.at(sorted.at(i));
            QCOMPARE(added.at(i)->GetLyric(), source->GetLyric());
            QCOMPARE(added.at(i)->GetWidth(), source->GetWidth());
            QCOMPARE(added.at(i)->GetKey(), source->GetKey());
        }
        // The copied curves under the new notes; the rest as it was.
        const int first = notes.at(sorted.first())->GetStart();
        int end = first;
        for (int index : selection) {
            end = std::max(end, notes.at(index)->EndTick());
        }
        const int length = first >= kPatternDur ? 0 : std::min(end, kPatternDur) - first;
        const int to = starts.first();
        for (int type = 0; type < kCurveCount; ++type) {
            const QList<float> curve = pattern->GetCurve(type);
            QCOMPARE(curve.size(), real_dur + 1);
            QList<float> expected = opened_curves[type];
            expected.resize(real_dur + 1, CurveContainer::kNotEdited);
            for (int t = 0; t < length && to + t <= real_dur; ++t) {
                expected[to + t] = opened_curves[type].at(first + t);
            }
            QCOMPARE(curve, expected);
        }
        CheckRoundTrip(before);
        QCOMPARE(pattern->GetRealDur(), real_dur);
    }

    // A paste that lengthens the pattern grows the engine's volume envelope
    // before the pasted curve is written: the envelope is as long as the
    // pattern, its end holds the pasted volume (no write past its end), and
    // undo and redo give the lengths back.
    void pasteLengthensTheVolumeEnvelope() {
        auto* bridge = AudioBridge::GetInstance();
        QVERIFY(bridge->InitAudioEngine());
        const auto engine = qScopeGuard([&] {
            bridge->RemoveTrack(track);
            bridge->ReleaseAudioEngine();
        });
        bridge->AddTrack(track, false);
        const PatternID key = pattern->GetPatternId();
        QVERIFY(key.audio_track_id >= 0 && key.audio_pattern_id >= 0);
        const auto envelope = [&] { return audio::GetVolumeCurve(key.audio_track_id, key.audio_pattern_id); };
        // Entries of 10 ms over the pattern's real range.
        const auto entries = [&] {
            const int p = pattern->GetRealPos();
            return static_cast<size_t>(
                std::lround((work->TickToTime(p + pattern->GetRealDur()) - work->TickToTime(p)) * 100.0));
        };
        QCOMPARE(envelope().size(), entries());

        Select({0, 1, 2});
        Clipboard()->Copy();
        SeekTo(kPatternDur);
        Clipboard()->Paste();
        QCOMPARE(stack->count(), 1);
        QCOMPARE(pattern->GetRealDur(), kPatternDur + 1440);
        // The pasted stretch from the old end on, sampled as the engine is
        // sent it: one value every 10 ms from the stretch's start.
        const auto pasted_tail = [&](const std::vector<float>& gains) {
            const int p = pattern->GetRealPos();
            const double start = work->TickToTime(p + kPatternDur);
            const int from = static_cast<int>((start - work->TickToTime(p)) * 100);
            const QList<float> curve = pattern->GetCurve(kCurveVolume);
            for (size_t i = size_t(from); i < gains.size(); ++i) {
                const int tick = work->TimeToTick(start + double(i - size_t(from)) * 0.01) - p;
                const float expected = tick < curve.size() && curve[tick] >= 0.0f ? curve[tick] : 1.0f;
                if (gains[i] != expected) {
                    qWarning() << "entry" << i << "holds" << gains[i] << "not" << expected;
                    return false;
                }
            }
            return gains.back() != 1.0f;
        };
        const std::vector<float> grown = envelope();
        QCOMPARE(grown.size(), entries());
        QVERIFY(pasted_tail(grown));

        stack->undo();
        QCOMPARE(pattern->GetRealDur(), kPatternDur);
        QCOMPARE(envelope().size(), entries());
        stack->redo();
        QCOMPARE(envelope(), grown);
    }

    // A clone keeps the content the user copied before: the next paste
    // inserts that.
    void cloneKeepsTheEarlierContent() {
        Select({1});
        Clipboard()->Copy();
        const int saved = Clipboard()->ContentStackSize();
        Select({3, 4});
        SeekTo(100);  // a clone too needs the cursor in the pattern
        Clipboard()->Clone();
        QCOMPARE(stack->count(), 1);
        QCOMPARE(Clipboard()->ContentStackSize(), saved);
        QCOMPARE(NoteContent()->notes.size(), 1);
        SeekTo(100);
        Clipboard()->Paste();
        QCOMPARE(stack->count(), 2);
        const QList<std::shared_ptr<Note>> pasted = SelectedNotes();
        QCOMPARE(pasted.size(), 1);
        QCOMPARE(pasted.first()->GetLyric(), QStringLiteral("你"));
        QCOMPARE(pasted.first()->GetStart(), 100);
    }

    // The note menu's cut makes one copy and one step "删除音符".
    void cut() {
        const QByteArray before = Bytes();
        Select({0, 1, 2});
        ChooseFromNoteMenu(1, QStringLiteral("剪切"));
        QTRY_COMPARE_WITH_TIMEOUT(stack->count(), 1, test::kViewWaitMs);
        QCOMPARE(stack->text(0), QStringLiteral("删除音符"));
        QCOMPARE(stack->command(0)->childCount(), 3);
        QCOMPARE(pattern->GetNoteCount(), 3);
        QCOMPARE(Clipboard()->content_type(), 3);
        QCOMPARE(NoteContent()->notes.size(), 3);
        QCOMPARE(NoteContent()->notes.at(1)->GetLyric(), QStringLiteral("你"));
        // The selection went with the notes and comes back with them.
        QVERIFY(!Clipboard()->HasSelection());
        stack->undo();
        QCOMPARE(Bytes(), before);
        QCOMPARE(SelectedNotes().size(), 3);
        QVERIFY(Clipboard()->HasSelection());
        Clipboard()->DeSelect();
        QVERIFY(!Clipboard()->HasSelection());
    }

    // Split cuts the first selected note that the cursor lies strictly
    // inside: it ends there and a continuation "-" with its key, consonant,
    // breath and vibrato takes the rest. On an edge, or outside every
    // selected note, the toast and nothing else.
    void split_data() {
        QTest::addColumn<QList<int>>("selection");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("split");  // the index of the note cut; -1 refused
        QTest::newRow("inside") << QList<int>{3} << 2400 << 3;
        QTest::newRow("one of two selected") << QList<int>{0, 3} << 2640 << 3;
        QTest::newRow("at the note start") << QList<int>{3} << 1920 << -1;
        QTest::newRow("at the note end") << QList<int>{3} << 2880 << -1;
        QTest::newRow("outside the selected notes") << QList<int>{0, 1} << 2400 << -1;
    }
    void split() {
        QFETCH(QList<int>, selection);
        QFETCH(int, cursor);
        QFETCH(int, split);
        const QByteArray before = Bytes();
        Select(selection);
        SeekTo(cursor);
        Clipboard()->Split();
        if (split < 0) {
            QCOMPARE(test::ShownToast(), kSplitRefused);
            QCOMPARE(stack->count(), 0);
            QCOMPARE(Bytes(), before);
            QCOMPARE(SelectedNotes().size(), selection.size());
            return;
        }
        const std::shared_ptr<Note> cut = notes.at(split);
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("分割音符"));
        QCOMPARE(stack->command(0)->childCount(), 2);
        QCOMPARE(cut->EndTick(), cursor);
        QCOMPARE(pattern->GetNoteCount(), 7);
        // The second part is the one selected.
        const QList<std::shared_ptr<Note>> selected = SelectedNotes();
        QCOMPARE(selected.size(), 1);
        const std::shared_ptr<Note>& second = selected.first();
        QCOMPARE(second->GetStart(), cursor);
        QCOMPARE(second->GetWidth(), 2880 - cursor);
        QCOMPARE(second->GetLyric(), QStringLiteral("-"));
        QCOMPARE(second->GetPronouncing(), QStringLiteral("-"));
        QCOMPARE(second->GetKey(), cut->GetKey());
        QCOMPARE(second->GetUserConsonantLen(), cut->GetUserConsonantLen());
        QCOMPARE(second->GetUserSpLen(), cut->GetUserSpLen());
        QVERIFY(second->HasVibrato());
        QCOMPARE(second->GetVibrato()->GetEndPercent(), cut->GetVibrato()->GetEndPercent());
        CheckRoundTrip(before);
    }

    // The cut tool's press seeks to the pressed point and splits the
    // pressed note there.
    void cutToolSplitsThePressedNote() {
        const QByteArray before = Bytes();
        MenuEditObj::GetInstance()->SetTool(kNoteKind, kToolCut);
        QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(2400, 65));
        const int cursor = state->TickInPattern(AudioControl::GetInstance()->play_pos_tick());
        // A pixel is 10 ticks.
        QVERIFY2(std::abs(cursor - 2400) <= 10, qPrintable(QString::number(cursor)));
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("分割音符"));
        QCOMPARE(notes.at(3)->EndTick(), cursor);
        QCOMPARE(pattern->GetNoteCount(), 7);
        QCOMPARE(SelectedNotes().size(), 1);
        QCOMPARE(SelectedNotes().first()->GetStart(), cursor);
        QCOMPARE(SelectedNotes().first()->EndTick(), 2880);
        CheckRoundTrip(before);
    }

    // The note menu's and the edit menu's "粘贴" are enabled with note
    // content only.
    void pasteEntriesFollowTheContent_data() {
        QTest::addColumn<int>("content");  // the kind copied last
        QTest::newRow("patterns") << 2;
        QTest::newRow("tracks") << 1;
        QTest::newRow("notes") << 3;
    }
    void pasteEntriesFollowTheContent() {
        QFETCH(int, content);
        QMainWindow window;
        auto* singer = new QDockWidget(&window);
        auto* history = new QDockWidget(&window);
        auto* piano = new QDockWidget(&window);
        EditorFileFlow flow(&window, nullptr, {});
        flow.AddFileActions();
        EditorMenuBar bar(&window, &flow, {singer, history, nullptr, piano}, {});
        QAction* edit_paste = bar.CommandAction(EditorCommand::kPaste);
        QVERIFY(edit_paste);

        Select({1});
        if (content == 2) {
            Clipboard()->CopyPatterns({pattern});
        } else if (content == 1) {
            Clipboard()->CopyTracks({track});
        } else {
            Clipboard()->Copy();
        }
        QCOMPARE(Clipboard()->content_type(), content);
        Clipboard()->set_focus_type(static_cast<int>(VNClipBoard::FocusType::Piano));
        QCOMPARE(edit_paste->isEnabled(), content == 3);
        QCOMPARE(ChooseFromNoteMenu(1, QString()), content == 3 ? QStringList{} : QStringList{"粘贴"});
        // The edit menu's entry pastes at the cursor into the focused piano
        // roll.
        Clipboard()->set_focus_type(static_cast<int>(VNClipBoard::FocusType::Piano));
        SeekTo(3000);
        edit_paste->trigger();
        QCOMPARE(stack->count(), content == 3 ? 1 : 0);
    }

    // The pen's note, drawn and committed, is what is selected; a deselect
    // leaves nothing selected (the pen's own item went with its selection).
    void selectionAfterThePen() {
        MenuEditObj::GetInstance()->SetTool(kNoteKind, kToolPen);
        test::Drag(Viewport(), At(3000, 72), At(3300, 72));
        QCOMPARE(stack->count(), 1);
        QCOMPARE(SelectedNotes().size(), 1);
        QCOMPARE(SelectedNotes().first()->GetKey(), 72);
        QVERIFY(Clipboard()->HasSelection());
        Clipboard()->DeSelect();
        QVERIFY(!Clipboard()->HasSelection());
        QVERIFY(!state->Shortcuts().at(1)->isEnabled());
    }

    // The content survives a change of work: notes copied in one work are
    // pasted into the pattern of the next.
    void pasteIntoAnotherWork() {
        Select({0, 1});
        Clipboard()->Copy();
        auto blank = test::MakeBlankWork();
        auto made = test::AddSingTrack(*blank, QStringLiteral("#4A90E2"), {{0, 1920}});
        work = fixture->Open(blank);
        QVERIFY2(work, qPrintable(fixture->Error()));
        track = std::dynamic_pointer_cast<SingTrack>(work->GetTracks().first());
        pattern = std::dynamic_pointer_cast<SingPattern>(track->GetPatterns().first());
        state->SwitchPattern(track, pattern);
        const QByteArray before = Bytes();
        AudioControl::GetInstance()->SeekByTick(480);
        QCOMPARE(AudioControl::GetInstance()->play_pos_tick(), 480);
        Clipboard()->Paste();
        QCOMPARE(stack->count(), 1);
        QCOMPARE(pattern->GetNoteCount(), 2);
        QCOMPARE(pattern->GetNote(0)->GetStart(), 480);
        QCOMPARE(pattern->GetNote(1)->GetLyric(), QStringLiteral("你"));
        QCOMPARE(pattern->GetCurve(kCurveVolume).mid(480, 960),
                 opened_curves[kCurveVolume].mid(0, 960));
        CheckRoundTrip(before);
    }
};

QTEST_MAIN(TestNoteClipboard)
#include "test_note_clipboard.moc"
