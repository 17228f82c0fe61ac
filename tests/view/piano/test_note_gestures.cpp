// Note gestures and edit actions of the piano roll over a fixture work: a
// shown, active piano view driven with QTest events on its viewport. Drags
// are classified by the press point and end in one undo step whose undo
// gives back the saved bytes (how every gesture ends, by release, Escape, a
// pass or a lost release: tests/view/gestures); the keyboard moves and the breath toggle obey
// the editing gate; the eraser, the clipboard's delete and selection
// operations; the note menu and its lyric dialog.
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextEdit>
#include <QUndoStack>
#include <QtTest>

#include <memory>

#include "models/ModelsTestSupport.h"
#include "models/audio/AudioControl.h"
#include "models/provider/ModelProvider.h"
#include "models/support/RenderingWorks.h"
#include "view/common/MenuEditObj.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/EditWordManager.h"
#include "view/piano/PianoScene.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/SingNoteItem.h"
#include "view/support/AppQuit.h"
#include "view/support/FixtureWork.h"
#include "view/support/PianoTestBase.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/RenderingPass.h"
#include "view/support/ToastReader.h"
#include "view/support/WidgetInput.h"
#include "view/undo/VNClipBoard.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"
#include "works/project/ProjectFileManager.h"

using namespace vynoa;

namespace {

constexpr int kNoteKind = MenuEditObj::kNoteKind;

std::shared_ptr<Note> MakeNote(int start, int key, const QString& lyric) {
    return test::MakeLaNote(start, 480, key, lyric);
}

// "start width key" of every note, in the order of their start.
QStringList Geometry(const SingPattern& pattern) {
    QStringList notes;
    for (const std::shared_ptr<Note>& note : pattern.GetNotes()) {
        notes << QStringLiteral("%1 %2 %3").arg(note->GetStart()).arg(note->GetWidth()).arg(note->GetKey());
    }
    return notes;
}

VNClipBoard* Clipboard() {
    return VNClipBoard::GetInstance();
}

}  // namespace

class TestNoteGestures : public test::PianoTestBase {
    Q_OBJECT

private:
    std::shared_ptr<SingPattern> pattern;
    // The grid step at the song start.
    int u = 0;

    SingNoteItem* Item(int index) const { return state->NoteItem(pattern->GetNote(index)); }
    QWidget* Viewport() const { return view->viewport(); }

    // The viewport point of pattern tick `tick` (plus `dx` pixels) in the
    // middle of key `key`'s row.
    QPoint At(double tick, double key, double dx = 0) const {
        const QPointF scene(state->GetXAxis()->TickToSceneX(static_cast<int>(tick)) + dx,
                            state->GetYAxis()->PitchToY(key + 0.5));
        return view->mapFromScene(scene);
    }
    // A point of note `index`'s item, in item coordinates.
    QPoint OnItem(int index, QPointF p) const { return view->mapFromScene(Item(index)->mapToScene(p)); }

    void Select(QList<int> indexes) {
        state->GetScene()->clearSelection();
        for (int index : indexes) {
            Item(index)->setSelected(true);
        }
    }

    // Checks that the last step undoes to `before` and redoes to what it
    // made.
    void CheckUndoExact(const QByteArray& before) {
        const QByteArray after = Bytes();
        stack->undo();
        QCOMPARE(Bytes(), before);
        stack->redo();
        QCOMPARE(Bytes(), after);
    }

protected:
    void tidyUp() override {
        ClosePianoRig();
        pattern.reset();
    }

private slots:
    void initTestCase() { QVERIFY(test::LoadPhoneTables()); }

    // Every case at two key heights (keys of 19 px, keys shrunk).
    void initTestCase_data() { AddKeyHeightRows(); }

    void init() {
        AudioControl::GetInstance()->Seek(0.0);
        auto blank = test::MakeBlankWork();
        auto made = test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{0, 3840}});
        auto fresh = std::dynamic_pointer_cast<SingPattern>(made->GetPatterns().first());
        fresh->AddNote(MakeNote(0, 60, QStringLiteral("啦")));
        auto consonant = MakeNote(480, 62, QStringLiteral("你"));
        consonant->SetUserConsonantLen(120);
        fresh->AddNote(consonant);
        fresh->AddNote(MakeNote(1450, 64, QStringLiteral("好")));  // off the grid
        auto breath = MakeNote(2400, 60, QStringLiteral("业"));
        breath->SetUserSpLen(144);
        fresh->AddNote(breath);
        OpenPianoRig(blank, {1000, 600});
        if (QTest::currentTestFailed()) {
            return;
        }
        pattern = std::dynamic_pointer_cast<SingPattern>(track->GetPatterns().first());
        QVERIFY(pattern);
        state->SwitchPattern(track, pattern);
        QCOMPARE(state->NoteItemCount(), 4);
        // 0.2 pixels per tick, the pattern's start 80 pixels in.
        view->SetScaleX(4.0);
        view->ScrollTickToViewX(0, 80);
        ShowKeysOfTheRow();
        view->AlignPitchToY(62, 300);
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view));
        view->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(view->hasFocus(), test::kViewWaitMs);
        u = state->GetXAxis()->SnapUnitAt(0);
        QVERIFY(u >= 60 && u <= 480);
    }

    // The press point classifies the drag of note 1 (start 480, 480 ticks,
    // key 62): its body moves it, within 4 pixels of an end resizes it, and
    // a move below half the start-drag distance does nothing.
    void dragByPressPoint_data() {
        // The press (tick, key, pixels right of it) and the release (grid
        // steps right of the press tick, key, pixels) with the mouse steps;
        // note 1 afterwards as start and width in grid steps past 480 and its
        // key. The body press moves on the note, the ends press 2 pixels
        // inside them.
        QTest::addColumn<int>("pressTick");
        QTest::addColumn<int>("pressDx");
        QTest::addColumn<double>("moveSteps");
        QTest::addColumn<int>("toKey");
        QTest::addColumn<int>("toDx");
        QTest::addColumn<int>("mouseSteps");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("startSteps");
        QTest::addColumn<int>("widthSteps");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("children");  // of the one step: only a body move carries the curves
        // A little over one grid step, so that snapping lands on it.
        QTest::newRow("body") << 700 << 0 << 1.4 << 63 << 0 << 4 << true << 1 << 0 << 63 << 3;
        QTest::newRow("head") << 480 << 2 << -0.6 << 62 << 0 << 4 << true << -1 << 1 << 62 << 1;
        QTest::newRow("tail") << 960 << -2 << 1.4 << 62 << 0 << 4 << true << 0 << 1 << 62 << 1;
        QTest::newRow("below half the drag distance") << 700 << 0 << 0.0 << 62 << 2 << 2 << false << 0 << 0 << 62 << 0;
    }
    void dragByPressPoint() {
        QFETCH(int, pressTick);
        QFETCH(int, pressDx);
        QFETCH(double, moveSteps);
        QFETCH(int, toKey);
        QFETCH(int, toDx);
        QFETCH(int, mouseSteps);
        QFETCH(bool, changed);
        QFETCH(int, startSteps);
        QFETCH(int, widthSteps);
        QFETCH(int, key);
        QFETCH(int, children);
        const QByteArray before = Bytes();
        const QStringList fixture_notes = Geometry(*pattern);
        test::Drag(Viewport(), At(pressTick, 62, pressDx), At(pressTick + moveSteps * u, toKey, toDx), mouseSteps);
        QStringList expected = fixture_notes;
        expected[1] = QStringLiteral("%1 %2 %3").arg(480 + startSteps * u).arg(480 + widthSteps * u).arg(key);
        QCOMPARE(Geometry(*pattern), expected);
        for (SingNoteItem* item : state->SortedNoteItems()) {
            QVERIFY(!item->IsEditing());
            QCOMPARE(item->DragMode(), int(SingNoteItem::Idle));
        }
        if (!changed) {
            QCOMPARE(stack->count(), 0);
            QCOMPARE(Bytes(), before);
            return;
        }
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("音符位置、长度改变"));
        // The geometry command, for a body move with the two curve stretches.
        QCOMPARE(stack->command(0)->childCount(), children);
        CheckUndoExact(before);
    }

    // A group moves by the smallest snapped delta, never before the pattern
    // start; the key delta shrinks until every note stays in 0..127.
    void groupMoves_data() {
        QTest::addColumn<int>("dticks");
        QTest::addColumn<int>("drows");
        QTest::addColumn<int>("high_key");  // note 0's key before the drag
        QTest::addColumn<int>("moved_ticks");
        QTest::addColumn<int>("moved_keys");
        QTest::newRow("right and up") << 1 << 1 << 60 << 1 << 1;
        QTest::newRow("left past the pattern start") << -1 << 0 << 60 << 0 << 0;
        QTest::newRow("up past key 127") << 0 << 3 << 126 << 0 << 1;
    }
    void groupMoves() {
        QFETCH(int, dticks);
        QFETCH(int, drows);
        QFETCH(int, high_key);
        QFETCH(int, moved_ticks);
        QFETCH(int, moved_keys);
        pattern->GetNote(0)->SetKey(high_key);
        state->UpdateAllNoteItems();
        const QByteArray before = Bytes();
        Select({0, 1});
        // Note 1 is dragged.
        test::Drag(Viewport(), At(700, 62), At(700 + dticks * 1.4 * u, 62 + drows));
        const int moved = moved_ticks * u;
        QCOMPARE(pattern->GetNote(0)->GetStart(), moved);
        QCOMPARE(pattern->GetNote(1)->GetStart(), 480 + moved);
        QCOMPARE(pattern->GetNote(0)->GetKey(), high_key + moved_keys);
        QCOMPARE(pattern->GetNote(1)->GetKey(), 62 + moved_keys);
        QCOMPARE(Item(0)->isSelected() && Item(1)->isSelected(), true);
        if (moved == 0 && moved_keys == 0) {
            QCOMPARE(stack->count(), 0);
            return;
        }
        QCOMPARE(stack->count(), 1);
        CheckUndoExact(before);
    }

    // Edge drags leave at least 15 ticks and only the dragged note selected.
    void edgeDragLimits_data() {
        QTest::addColumn<bool>("head");
        QTest::newRow("end edge onto the start") << false;
        QTest::newRow("start edge onto the end") << true;
    }
    void edgeDragLimits() {
        QFETCH(bool, head);
        Select({0, 1});
        // Past the other end, in small steps: each refused move keeps the
        // last accepted edit.
        if (head) {
            test::Drag(Viewport(), At(480, 62, 2), At(960, 62, 20), 12);
        } else {
            test::Drag(Viewport(), At(960, 62, -2), At(480, 62, -20), 12);
        }
        const std::shared_ptr<Note>& note = pattern->GetNote(1);
        QVERIFY2(note->GetWidth() >= 15, qPrintable(QString::number(note->GetWidth())));
        QVERIFY(note->GetWidth() < 480);
        QCOMPARE(note->EndTick() == 960, head);
        QCOMPARE(note->GetStart() == 480, !head);
        QVERIFY(Item(1)->isSelected());
        QVERIFY(!Item(0)->isSelected());
        QCOMPARE(stack->count(), 1);
    }

    // The consonant handle in phoneme mode and the breath handle of the
    // focus note set their lengths, up to 1.0 s and 0.8 s from the song
    // start (960 and 768 ticks at 120 BPM); right of the note start, 1.
    void handleDrags_data() {
        QTest::addColumn<bool>("breath");
        QTest::addColumn<int>("to_tick");  // pattern tick the pointer ends at
        QTest::addColumn<int>("length");
        QTest::newRow("consonant") << false << 300 << 180;
        QTest::newRow("consonant at its cap") << false << -1000 << 960;
        QTest::newRow("consonant right of the start") << false << 600 << 1;
        QTest::newRow("breath") << true << 2100 << 300;
        QTest::newRow("breath at its cap") << true << 1000 << 768;
        QTest::newRow("breath right of the start") << true << 2500 << 1;
    }
    void handleDrags() {
        QFETCH(bool, breath);
        QFETCH(int, to_tick);
        QFETCH(int, length);
        const QByteArray before = Bytes();
        const int index = breath ? 3 : 1;
        SingNoteItem* item = Item(index);
        QPointF handle;
        if (breath) {
            // A click on the breath mark makes the note the breath focus.
            QTest::mouseClick(Viewport(), Qt::LeftButton, {}, OnItem(index, item->BreathMarkRect().center()));
            QCOMPARE(state->GetBreathFocusNote(), item->GetNote());
            handle = item->BreathHandleRect().center();
        } else {
            state->SetPhonemeMode(true);
            handle = item->ConsonantHandleRect().center();
        }
        QVERIFY(!handle.isNull());
        const QPoint from = OnItem(index, handle);
        const QPoint to(At(to_tick, 62).x(), from.y());
        test::Drag(Viewport(), from, to, 6);
        const std::shared_ptr<Note>& note = pattern->GetNote(index);
        const int got = breath ? note->GetSpLen() : note->GetConsonantLen();
        // A pixel is 5 ticks.
        QVERIFY2(std::abs(got - length) <= 5, qPrintable(QString::number(got)));
        QCOMPARE(note->GetStart(), index == 1 ? 480 : 2400);
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), breath ? QStringLiteral("修改呼吸") : QStringLiteral("修改辅音长度"));
        CheckUndoExact(before);
    }

    // A left click moves the play position to the note's start while
    // stopped, not while playing; a right release selects the note alone
    // and opens its menu.
    void releases() {
        QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(1700, 64));
        QCOMPARE(AudioControl::GetInstance()->seek_pos(), work->TickToTime(1450));
        AudioControl::GetInstance()->Seek(0.0);
        AudioControl::GetInstance()->SetPlayState(true);
        QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(1700, 64));
        QCOMPARE(AudioControl::GetInstance()->seek_pos(), 0.0);
        AudioControl::GetInstance()->SetPlayState(false);

        Select({0, 2});
        test::ModalAnswerer menu(test::ModalAnswerer::ChooseEntry(QString()), test::kViewWaitMs, "QMenu");
        QTest::mouseClick(Viewport(), Qt::RightButton, {}, At(700, 62));
        QVERIFY(menu.WaitAnswered());
        QVERIFY(Item(1)->isSelected());
        QVERIFY(!Item(0)->isSelected() && !Item(2)->isSelected());
        QCOMPARE(stack->count(), 0);
    }

    // Each shortcut pushes one step of one grid unit or key; Left, which
    // snaps, never moves a note before the pattern start.
    void shortcuts_data() {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::newRow("Up") << QKeySequence(Qt::Key_Up) << 1450 << 65;
        QTest::newRow("Shift+Up") << QKeySequence(Qt::SHIFT | Qt::Key_Up) << 1450 << 76;
        QTest::newRow("Down") << QKeySequence(Qt::Key_Down) << 1450 << 63;
        QTest::newRow("Shift+Down") << QKeySequence(Qt::SHIFT | Qt::Key_Down) << 1450 << 52;
        QTest::newRow("Left") << QKeySequence(Qt::Key_Left) << -1 << 64;
        QTest::newRow("Right") << QKeySequence(Qt::Key_Right) << -2 << 64;
    }
    void shortcuts() {
        QFETCH(QKeySequence, keys);
        QFETCH(int, start);
        QFETCH(int, key);
        if (start == -1) {
            start = 1450 - u;
        } else if (start == -2) {
            start = 1450 + u;
        }
        const QByteArray before = Bytes();
        Select({2});
        QTest::keySequence(view, keys);
        QCOMPARE(pattern->GetNote(2)->GetStart(), start);
        QCOMPARE(pattern->GetNote(2)->GetKey(), key);
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("音符位置、长度改变"));
        CheckUndoExact(before);
    }

    // Without a selection the moves are disabled; during a pass and while
    // typing a lyric the keys move nothing; Up at key 127 pushes nothing.
    void shortcutGates() {
        const QList<QShortcut*>& keys = state->Shortcuts();
        QCOMPARE(keys.size(), 7);
        for (int i = 1; i < keys.size(); ++i) {
            QVERIFY(!keys.at(i)->isEnabled());
        }
        QVERIFY(keys.at(0)->isEnabled());
        Select({2});
        for (QShortcut* shortcut : keys) {
            QVERIFY(shortcut->isEnabled());
        }
        const QByteArray before = Bytes();
        test::StartRenderingPass();
        for (auto k : {Qt::Key_Up, Qt::Key_Left, Qt::Key_V}) {
            QTest::keyClick(view, k);
        }
        QTest::keySequence(view, QKeySequence(Qt::SHIFT | Qt::Key_Down));
        test::EndRenderingPass();
        QCOMPARE(stack->count(), 0);
        QCOMPARE(Bytes(), before);

        pattern->GetNote(2)->SetKey(127);
        state->UpdateAllNoteItems();
        QTest::keyClick(view, Qt::Key_Up);
        QCOMPARE(stack->count(), 0);
        QCOMPARE(pattern->GetNote(2)->GetKey(), 127);
        pattern->GetNote(2)->SetKey(64);
        state->UpdateAllNoteItems();
        Select({0});
        QTest::keyClick(view, Qt::Key_Left);
        QCOMPARE(stack->count(), 0);
        QCOMPARE(pattern->GetNote(0)->GetStart(), 0);
        Select({2});

        // The lyric editor keeps its keys.
        test::DoubleClick(Viewport(), At(1700, 64));
        QVERIFY(EditWordManager::GetInstance()->IsEditMode());
        for (QShortcut* shortcut : keys) {
            QVERIFY(!shortcut->isEnabled());
        }
        QLineEdit* editor = EditWordManager::GetInstance()->Editor();
        QTest::keyClick(editor, Qt::Key_Up);
        QTest::keyClick(editor, Qt::Key_V);
        QCOMPARE(pattern->GetNote(2)->GetKey(), 64);
        EditWordManager::GetInstance()->SetEditMode(false);
        QCOMPARE(pattern->GetNote(2)->GetLyric(), QStringLiteral("v"));
        // No breath of the user's (the work's parameter pass may have computed one).
        QCOMPARE(pattern->GetNote(2)->GetUserSpLen(), 0);
        QVERIFY(keys.at(1)->isEnabled());
    }

    // V inserts a breath where there is room: at most 0.3 s, at least 0.15 s
    // after the previous note's start plus 0.15 s (960 ticks a second).
    void toggleBreath_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("start");  // moved there before (-1: kept)
        QTest::addColumn<int>("length");  // 0: refused
        QTest::newRow("0.5 s after the previous note") << 1 << -1 << 288;
        QTest::newRow("0.4 s after it") << 1 << 384 << 240;
        QTest::newRow("0.25 s after it") << 1 << 240 << 0;
        QTest::newRow("first note 0.2 s into the pattern") << 0 << 192 << 192;
        QTest::newRow("first note at the pattern start") << 0 << -1 << 0;
        QTest::newRow("a breath is removed") << 3 << -1 << -1;
    }
    void toggleBreath() {
        QFETCH(int, index);
        QFETCH(int, start);
        QFETCH(int, length);
        if (start >= 0) {
            pattern->GetNote(index)->SetStart(start);
            state->UpdateAllNoteItems();
        }
        const QByteArray before = Bytes();
        const int user_before = pattern->GetNote(index)->GetUserSpLen();
        Select({index});
        QTest::keyClick(view, Qt::Key_V);
        const std::shared_ptr<Note>& note = pattern->GetNote(index);
        if (length == 0) {
            QCOMPARE(stack->count(), 0);
            QCOMPARE(test::ShownToast(), QStringLiteral("无法在此处插入呼吸"));
            QCOMPARE(Bytes(), before);
            return;
        }
        QCOMPARE(note->GetSpLen(), length);
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("修改呼吸"));
        stack->undo();
        QCOMPARE(note->GetUserSpLen(), user_before);
        QCOMPARE(Bytes(), before);
        stack->redo();
        QCOMPARE(note->GetSpLen(), length);
        // With two notes selected V does nothing.
        Select({1, 2});
        QTest::keyClick(view, Qt::Key_V);
        QCOMPARE(stack->count(), 1);
    }

    // The eraser on a note of a multi-selection, and the clipboard's delete,
    // push one step "删除音符" with one child per note; undo gives them back
    // selected.
    void deleteNotes_data() {
        QTest::addColumn<bool>("eraser");
        QTest::newRow("eraser") << true;
        QTest::newRow("clipboard delete") << false;
    }
    void deleteNotes() {
        QFETCH(bool, eraser);
        const QByteArray before = Bytes();
        Select({1, 2});
        if (eraser) {
            MenuEditObj::GetInstance()->SetTool(kNoteKind, kToolEraser);
            QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(700, 62));
        } else {
            QCOMPARE(Clipboard()->focus_type(), VNClipBoard::FocusType::Piano);
            Clipboard()->Delete();
        }
        QTRY_COMPARE_WITH_TIMEOUT(stack->count(), 1, test::kViewWaitMs);
        QCOMPARE(stack->text(0), QStringLiteral("删除音符"));
        QCOMPARE(stack->command(0)->childCount(), 2);
        QCOMPARE(pattern->GetNoteCount(), 2);
        QCOMPARE(state->NoteItemCount(), 2);
        stack->undo();
        QCOMPARE(Bytes(), before);
        QCOMPARE(state->SelectedNoteItems().size(), 2);
        QVERIFY(Item(1)->isSelected() && Item(2)->isSelected());
    }

    // SelectAll and DeSelect through the clipboard; the probe reports no
    // selection in pitch mode.
    void selectionOperations() {
        Clipboard()->SelectAll();
        QCOMPARE(state->SelectedNoteItems().size(), 4);
        QVERIFY(Clipboard()->HasSelection());
        state->SetPitchMode(true);
        Select({0, 1});
        QVERIFY(!Clipboard()->HasSelection());
        state->SetPitchMode(false);
        Select({0, 1});
        QVERIFY(Clipboard()->HasSelection());
        Clipboard()->DeSelect();
        QCOMPARE(state->SelectedNoteItems().size(), 0);
        QVERIFY(!Clipboard()->HasSelection());
    }

    // The breath entry follows the note and shows with one note selected.
    void menuBreathEntry_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("entry");
        QTest::newRow("without a breath") << 1 << "添加呼吸";
        QTest::newRow("with a breath") << 3 << "删除呼吸";
    }
    void menuBreathEntry() {
        QFETCH(int, index);
        QFETCH(QString, entry);
        test::ModalAnswerer menu(test::ModalAnswerer::ChooseEntry(entry), test::kViewWaitMs, "QMenu");
        QTest::mouseClick(Viewport(), Qt::RightButton, {}, OnItem(index, Item(index)->BodyRect().center()));
        QVERIFY(menu.WaitAnswered());
        QCOMPARE(menu.Entries(), (QStringList{"剪切", "复制", "粘贴", "克隆", "删除", "分割", entry, "编辑全部歌词",
                                              "由此编辑歌词", "升八度", "降八度"}));
        QCOMPARE(menu.DisabledEntries(), QStringList{"粘贴"});
        QTRY_COMPARE_WITH_TIMEOUT(stack->count(), 1, test::kViewWaitMs);
        QCOMPARE(stack->text(0), QStringLiteral("修改呼吸"));
        QCOMPARE(pattern->GetNote(index)->GetSpLen() > 0, index == 1);
    }

    // The lyric entries open the dialog with the joined lyrics and apply the
    // confirmed text from the right note; an empty text shows "输入为空".
    void menuLyricDialog_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("lyrics");
        QTest::addColumn<QString>("toast");
        QTest::newRow("all lyrics") << "编辑全部歌词" << "一二" << "啦你好业" << "一二好业" << "";
        QTest::newRow("from this note") << "由此编辑歌词" << "一二" << "好业" << "啦你一二" << "";
        QTest::newRow("empty") << "由此编辑歌词" << "" << "好业" << "啦你好业" << "输入为空";
    }
    void menuLyricDialog() {
        QFETCH(QString, entry);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, lyrics);
        QFETCH(QString, toast);
        QString seen;
        test::ModalAnswerer menu(test::ModalAnswerer::ChooseEntry(entry), test::kViewWaitMs, "QMenu");
        test::ModalAnswerer dialog(
            [&](QWidget* box) {
                auto* field = box->findChild<QTextEdit*>();
                seen = field->toPlainText();
                if (typed.isEmpty()) {
                    QTest::keyClick(field, Qt::Key_Delete);
                } else {
                    test::TypeText(field, typed);
                }
                QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("confirm_bt")), Qt::LeftButton);
            },
            test::kViewWaitMs, "QDialog");
        QTest::mouseClick(Viewport(), Qt::RightButton, {}, At(1700, 64));
        QVERIFY(menu.WaitAnswered());
        QVERIFY(dialog.WaitAnswered());
        QCOMPARE(seen, shown);
        QCOMPARE(pattern->GetLyrics(0), lyrics);
        QCOMPARE(stack->count(), toast.isEmpty() ? 1 : 0);
        QCOMPARE(test::ShownToast(), toast);
    }

    // The octave entries move the selection by twelve keys, not during a
    // pass.
    void menuOctaves() {
        test::ModalAnswerer up(test::ModalAnswerer::ChooseEntry(QStringLiteral("升八度")), test::kViewWaitMs, "QMenu");
        QTest::mouseClick(Viewport(), Qt::RightButton, {}, At(1700, 64));
        QVERIFY(up.WaitAnswered());
        QTRY_COMPARE_WITH_TIMEOUT(stack->count(), 1, test::kViewWaitMs);
        QCOMPARE(pattern->GetNote(2)->GetKey(), 76);
        // The menu opened before a pass started, chosen during it.
        test::ModalAnswerer down(
            [](QWidget* popup) {
                test::StartRenderingPass();
                test::ModalAnswerer::ChooseEntry(QStringLiteral("降八度"))(popup);
            },
            test::kViewWaitMs, "QMenu");
        QTest::mouseClick(Viewport(), Qt::RightButton, {}, At(1700, 76));
        QVERIFY(down.WaitAnswered());
        QTest::qWait(0);
        test::EndRenderingPass();
        QCOMPARE(stack->count(), 1);
        QCOMPARE(pattern->GetNote(2)->GetKey(), 76);
    }
};

QTEST_MAIN(TestNoteGestures)
#include "test_note_gestures.moc"
