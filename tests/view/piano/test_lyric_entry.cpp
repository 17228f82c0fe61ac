// Lyric entry over a fixture work with the real dictionary: how typed text
// is cut into words, and how the words become the lyrics and pronunciations
// of consecutive notes as one undo step whose undo gives back the saved
// bytes exactly.
#include <QAction>
#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QUndoStack>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

#include "models/audio/AudioControl.h"
#include "models/support/RenderingWorks.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/piano/EditWordManager.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/SingNoteItem.h"
#include "view/piano/TextEditItem.h"
#include "view/support/AppQuit.h"
#include "view/support/FixtureWork.h"
#include "view/support/PianoTestBase.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/RenderingPass.h"
#include "view/support/ToastReader.h"
#include "view/support/WidgetInput.h"
#include "view/undo/command/NoteChangedCmd.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"
#include "works/project/ProjectFileManager.h"

using namespace vynoa;

namespace {

std::shared_ptr<Note> MakeNote(int start, int width, const QString& lyric) {
    return test::MakeLaNote(start, width, 60, lyric);
}

// "lyric pronunciation width" of every note, in the order of their start.
QStringList Describe(const SingPattern& pattern) {
    QStringList notes;
    for (const std::shared_ptr<Note>& note : pattern.GetNotes()) {
        notes << QStringLiteral("%1 %2 %3").arg(note->GetLyric(), note->GetPronouncing()).arg(note->GetWidth());
    }
    return notes;
}

}  // namespace

class TestLyricEntry : public test::PianoTestBase {
    Q_OBJECT

private:
    std::shared_ptr<SingPattern> pattern;

    SingNoteItem* ItemAt(int index) const { return state->SortedNoteItems().at(index); }
    static EditWordManager* Words() { return EditWordManager::GetInstance(); }
    QLineEdit* Editor() const { return Words()->Editor(); }

    // A viewport point inside note `index`'s bar, right of its lyric and
    // clear of the neighbours that overlap it.
    QPoint OnNote(int index) const {
        SingNoteItem* item = ItemAt(index);
        const QRectF body = item->BodyRect();
        return view->mapFromScene(item->mapToScene(QPointF(body.left() + body.width() * 0.6, body.center().y())));
    }
    // A viewport point inside a text box (its shape: the bounds hold the box
    // at every key height).
    QPoint OnBox(TextEditItem* box) const {
        return view->mapFromScene(box->mapToScene(box->shape().boundingRect().center()));
    }

    // Double-clicks note `index` and checks that its lyric box took the
    // editor.
    bool StartOn(int index) {
        test::DoubleClick(view->viewport(), OnNote(index));
        return Words()->IsEditMode() && Words()->CurrentItem() == ItemAt(index)->LyricText() &&
               Editor()->graphicsProxyWidget() != nullptr;
    }

protected:
    void tidyUp() override {
        ClosePianoRig();
        pattern.reset();
    }

private slots:
    // The tables as start-up loads them.
    void initTestCase() { QVERIFY(test::LoadPhoneTables()); }

    // Every case at two key heights (keys of 19 px, keys shrunk).
    void initTestCase_data() { AddKeyHeightRows(); }

    void init() {
        auto blank = test::MakeBlankWork();
        auto made = test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{0, 3840}});
        auto fresh = std::dynamic_pointer_cast<SingPattern>(made->GetPatterns().first());
        // The first note reaches over the start of the second; a gap lies
        // between the third and the fourth.
        fresh->AddNote(MakeNote(0, 720, QStringLiteral("啦")));
        fresh->AddNote(MakeNote(480, 480, QStringLiteral("你")));
        fresh->AddNote(MakeNote(960, 240, QStringLiteral("好")));
        fresh->AddNote(MakeNote(1440, 480, QStringLiteral("业")));
        OpenPianoRig(blank, {900, 600});
        if (QTest::currentTestFailed()) {
            return;
        }
        pattern = std::dynamic_pointer_cast<SingPattern>(track->GetPatterns().first());
        QVERIFY(pattern);
        state->SwitchPattern(track, pattern);
        QCOMPARE(state->NoteItemCount(), 4);
        ShowKeysOfTheRow();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view));
    }

    // The view made the process-wide tool palette; it goes with the loop.

    void splitWords_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("han and dash") << "你好-世界" << QStringList{"你", "好", "-", "世", "界"};
        QTest::newRow("latin runs, lower case") << "Wo ai NI" << QStringList{"wo", "ai", "ni"};
        QTest::newRow("digits end a run") << "ai2ni10" << QStringList{"ai", "2", "ni", "1", "0"};
        QTest::newRow("punctuation ends a run") << "hello，世界!" << QStringList{"hello", "世", "界"};
        QTest::newRow("a word over a line feed") << "ha\nppy" << QStringList{"happy"};
        QTest::newRow("carriage return ends a run") << "ha\r\nppy" << QStringList{"ha", "ppy"};
        QTest::newRow("only blanks and punctuation") << " ，。!? \t" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
        // Full-width letters and digits, Han outside the singable block, a
        // character beyond the BMP and other scripts are dropped.
        QTest::newRow("outside the classes") << "ａ１〇龦𠀀ß好" << QStringList{"好"};
        QTest::newRow("range ends") << "一龥" << QStringList{"一", "龥"};
    }
    void splitWords() {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QCOMPARE(EditWordManager::SplitWords(text), words);
    }

    void applyWords_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("text");
        // Every note after the step; nothing pushed when it equals the
        // fixture.
        QTest::addColumn<QStringList>("notes");
        const QStringList fixture{"啦 la 720", "你 la 480", "好 la 240", "业 la 480"};
        const auto with = [&fixture](QList<QPair<int, QString>> changes) {
            QStringList notes = fixture;
            for (const auto& change : changes) {
                notes[change.first] = change.second;
            }
            return notes;
        };
        // 行 alone reads xing; after 银 it reads hang.
        QTest::newRow("context pass") << 0 << "银行" << with({{0, "银 yin 720"}, {1, "行 hang 480"}});
        // 业 is the fourth note's lyric already: that note is left alone and
        // does not lend its context, so 行 keeps its own reading.
        QTest::newRow("own lyric out of the context") << 2 << "行业" << with({{2, "行 xing 240"}});
        QTest::newRow("own lyrics change nothing") << 1 << "你好" << fixture;
        QTest::newRow("dash lengthens the previous note") << 3 << "-" << with({{2, "好 la 480"}, {3, "- - 480"}});
        QTest::newRow("dash shortens the previous note") << 1 << "-" << with({{0, "啦 la 480"}, {1, "- - 480"}});
        QTest::newRow("dash on the first note") << 0 << "-" << fixture;
        QTest::newRow("word and dash in one step") << 2 << "啊-" << with({{2, "啊 a 480"}, {3, "- - 480"}});
        QTest::newRow("digits") << 0 << "10" << with({{0, "1 yi 720"}, {1, "0 ling 480"}});
        QTest::newRow("latin runs") << 1 << "Hao ma" << with({{1, "hao hao 480"}, {2, "ma ma 240"}});
        QTest::newRow("more words than notes") << 2 << "一二三四" << with({{2, "一 yi 240"}, {3, "二 er 480"}});
        QTest::newRow("fewer words than notes") << 0 << "啊" << with({{0, "啊 a 720"}});
        QTest::newRow("no words") << 0 << "，。" << fixture;
        QTest::newRow("start past the last note") << 4 << "啊" << fixture;
    }
    void applyWords() {
        QFETCH(int, start);
        QFETCH(QString, text);
        QFETCH(QStringList, notes);
        const QStringList fixture = Describe(*pattern);
        const QByteArray before = Bytes();

        EditWordManager::GetInstance()->ApplyWords(state, start, EditWordManager::SplitWords(text));
        QCOMPARE(Describe(*pattern), notes);
        for (SingNoteItem* item : state->SortedNoteItems()) {
            QVERIFY(!item->IsEditing());
        }
        if (notes == fixture) {
            QCOMPARE(stack->count(), 0);
            QCOMPARE(Bytes(), before);
            return;
        }
        // One step, and its undo is exact.
        QCOMPARE(stack->count(), 1);
        const QByteArray after = Bytes();
        stack->undo();
        QCOMPARE(Describe(*pattern), fixture);
        QCOMPARE(Bytes(), before);
        stack->redo();
        QCOMPARE(Describe(*pattern), notes);
        QCOMPARE(Bytes(), after);
        // The items show what the notes hold.
        for (SingNoteItem* item : state->SortedNoteItems()) {
            QCOMPARE(item->Lyric(), item->GetNote()->GetLyric());
        }
    }

    // The editor is held by the lyric entry, never by the box it sits in:
    // whatever deletes the box (an undo removing the note, a pattern switch,
    // the scene's end) leaves the editor alive and usable.
    void editorSurvivesItsBox() {
        QPointer<QLineEdit> editor = new QLineEdit;
        TextEditItem* box = state->SortedNoteItems().at(0)->LyricText();
        box->SetEditor(editor);
        QVERIFY(box->Proxy());
        QCOMPARE(box->Proxy()->widget(), editor.data());
        QCOMPARE(box->Proxy()->parentItem(), box);
        box->SetEditor(nullptr);
        QVERIFY(!box->Proxy());
        QVERIFY(editor);
        QVERIFY(!editor->graphicsProxyWidget());

        box->SetEditor(editor);
        state->RemoveNoteItem(pattern->GetNote(0));
        QVERIFY(editor);
        SingNoteItem* first = state->SortedNoteItems().at(0);
        first->SetPronunciationVisible(true);  // the texts are made when first shown
        first->PronunciationText()->SetEditor(editor);
        state->SwitchPattern(nullptr, nullptr);
        QVERIFY(editor);
        state->SwitchPattern(track, pattern);
        state->SortedNoteItems().at(1)->LyricText()->SetEditor(editor);
        delete view;
        view = nullptr;
        QVERIFY(editor);
        // Still an editor after all that.
        editor->setText(QStringLiteral("你好"));
        QCOMPARE(editor->text(), QStringLiteral("你好"));
        delete editor;
    }

    // Double-click, type, Tab: the text fills the notes from the edited one
    // on as one step and the editor moves on showing the next lyric; Enter
    // on an unchanged text ends the edit mode without another step.
    void typeAndTab() {
        QVERIFY(StartOn(1));
        QCOMPARE(Editor()->text(), QStringLiteral("你"));
        QCOMPARE(Editor()->selectedText(), QStringLiteral("你"));
        QVERIFY(ItemAt(0)->PronunciationText()->isVisible());
        test::TypeText(Editor(), QStringLiteral("银行"));
        QTest::keyClick(Editor(), Qt::Key_Tab);
        QTRY_COMPARE_WITH_TIMEOUT(Words()->CurrentItem(), ItemAt(2)->LyricText(), test::kViewWaitMs);
        QCOMPARE(Describe(*pattern), (QStringList{"啦 la 720", "银 yin 480", "行 hang 240", "业 la 480"}));
        QCOMPARE(stack->count(), 1);
        QCOMPARE(Editor()->text(), QStringLiteral("行"));
        QTest::keyClick(Editor(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!Words()->IsEditMode(), test::kViewWaitMs);
        QCOMPARE(stack->count(), 1);
        QVERIFY(!Words()->CurrentItem());
        QVERIFY(!Editor()->graphicsProxyWidget());
        QVERIFY(!ItemAt(0)->PronunciationText()->isVisible());
        // Tab on the last note ends the edit mode with its text committed.
        QVERIFY(StartOn(3));
        test::TypeText(Editor(), QStringLiteral("啊"));
        QTest::keyClick(Editor(), Qt::Key_Tab);
        QTRY_VERIFY_WITH_TIMEOUT(!Words()->IsEditMode(), test::kViewWaitMs);
        QCOMPARE(pattern->GetNote(3)->GetLyric(), QStringLiteral("啊"));
        QCOMPARE(stack->count(), 2);
    }

    // The keys change height while the editor is open (a resize of the
    // roll, a zoom): the editor keeps its pixel size on the note's row and
    // still takes the text.
    void editorKeepsItsSizeOnItsRow() {
        QVERIFY(StartOn(1));
        for (const double factor : {0.45, 1.2}) {
            view->ChooseKeyFactor(factor, false);
            const QTransform shown = view->viewportTransform();
            const QRectF editor = shown.mapRect(Editor()->graphicsProxyWidget()->sceneBoundingRect());
            const QRectF body = shown.mapRect(ItemAt(1)->mapRectToScene(ItemAt(1)->BodyRect()));
            const QString where = QStringLiteral("keys of %1 px: editor at %2 + %3, note at %4 + %5")
                                      .arg(state->GetYAxis()->KeyHeight())
                                      .arg(editor.top())
                                      .arg(editor.height())
                                      .arg(body.top())
                                      .arg(body.height());
            QVERIFY2(std::abs(editor.height() - Editor()->height()) < 0.01 &&
                         std::abs(editor.width() - Editor()->width()) < 0.01 &&
                         std::abs(editor.center().y() - body.center().y()) < 0.01 &&
                         std::abs(editor.left() - body.left()) < 0.01,
                     qPrintable(where));
        }
        test::TypeText(Editor(), QStringLiteral("银"));
        QTest::keyClick(Editor(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!Words()->IsEditMode(), test::kViewWaitMs);
        QCOMPARE(pattern->GetNote(1)->GetLyric(), QStringLiteral("银"));
    }

    // The editor shows the whole text being typed: it grows with the text,
    // is never narrower than its note, and is back to its resting size once
    // the edit ends.
    void editorGrowsWithItsText() {
        const auto fits = [this](int index) {
            const QString text = Editor()->text();
            const int needed = Editor()->fontMetrics().horizontalAdvance(text);
            const double note = ItemAt(index)->BodyRect().width();
            const QRectF shown = Editor()->graphicsProxyWidget()->sceneBoundingRect();
            return Editor()->width() >= needed + 4 && Editor()->width() >= note &&
                   Editor()->width() >= TextEditItem::kEditorWidth && qAbs(shown.width() - Editor()->width()) < 1;
        };
        QVERIFY(StartOn(0));
        QVERIFY(fits(0));
        QCOMPARE(Editor()->width(), std::max<int>(TextEditItem::kEditorWidth, std::ceil(ItemAt(0)->BodyRect().width())));
        QTest::keyClick(Editor(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!Words()->IsEditMode(), test::kViewWaitMs);
        QCOMPARE(Editor()->width(), int(TextEditItem::kEditorWidth));

        QVERIFY(StartOn(2));
        const int resting = Editor()->width();
        test::TypeText(Editor(), QStringLiteral("一二三四五六七八九十"));
        QCOMPARE(Editor()->text(), QStringLiteral("一二三四五六七八九十"));
        QVERIFY(Editor()->width() > resting);
        QVERIFY(fits(2));
        // Cut back, it shrinks again, down to the note's width.
        Editor()->selectAll();
        test::TypeText(Editor(), QStringLiteral("好"));
        QVERIFY(fits(2));
        QCOMPARE(Editor()->width(), resting);
        QTest::keyClick(Editor(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!Words()->IsEditMode(), test::kViewWaitMs);
        QCOMPARE(Editor()->width(), int(TextEditItem::kEditorWidth));
    }

    void endings_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Enter") << "enter";
        QTest::newRow("focus lost") << "focus";
        QTest::newRow("press outside any box") << "press";
        QTest::newRow("press on the editor") << "editor";
        QTest::newRow("state cleared") << "clear";
    }
    void endings() {
        QFETCH(QString, how);
        QVERIFY(StartOn(0));
        std::unique_ptr<QLineEdit> other;
        test::TypeText(Editor(), QStringLiteral("啊"));
        if (how == "enter") {
            QTest::keyClick(Editor(), Qt::Key_Enter);
        } else if (how == "focus") {
            // Another window takes the keyboard.
            other = std::make_unique<QLineEdit>();
            other->show();
            other->activateWindow();
            other->setFocus();
        } else if (how == "press") {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(ItemAt(3)->mapToScene(0, 0)) + QPoint(0, 60));
        } else if (how == "editor") {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, OnBox(ItemAt(0)->LyricText()));
        } else {
            state->ClearState(true);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!Words()->IsEditMode(), test::kViewWaitMs);
        QCOMPARE(Describe(*pattern).first(), QStringLiteral("啊 a 720"));
        QCOMPARE(stack->count(), 1);
        QVERIFY(!Editor()->graphicsProxyWidget());
        // The press did nothing else: no new note.
        QCOMPARE(pattern->GetNoteCount(), 4);
    }

    // Escape closes the box and its note keeps what it had, with no step;
    // what Tab committed before stays. The key goes where the window system
    // sends it (the view holding the editor's proxy), past a window-wide
    // Escape shortcut such as the editor's deselection, which must not take
    // it; the click that follows commits nothing.
    void escapeDropsTheBox_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("steps");
        const QStringList untouched{"啦 la 720", "你 la 480", "好 la 240", "业 la 480"};
        QTest::newRow("lyric") << "lyric" << untouched << 0;
        QTest::newRow("pronunciation") << "pronunciation" << untouched << 0;
        QTest::newRow("after a Tab") << "tab" << QStringList{"啦 la 720", "银 yin 480", "好 la 240", "业 la 480"}
                                     << 1;
    }
    void escapeDropsTheBox() {
        QFETCH(QString, box);
        QFETCH(QStringList, after);
        QFETCH(int, steps);
        QAction deselect(QStringLiteral("取消选择"));
        deselect.setShortcut(QKeySequence(Qt::Key_Escape));
        deselect.setShortcutContext(Qt::WindowShortcut);
        view->addAction(&deselect);
        QSignalSpy deselected(&deselect, &QAction::triggered);
        QVERIFY(StartOn(1));
        TextEditItem* edited = ItemAt(1)->LyricText();
        if (box == "pronunciation") {
            edited = ItemAt(1)->PronunciationText();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, OnBox(edited));
        } else if (box == "tab") {
            test::TypeText(Editor(), QStringLiteral("银"));
            QTest::keyClick(Editor(), Qt::Key_Tab);
            edited = ItemAt(2)->LyricText();
        }
        QTRY_COMPARE_WITH_TIMEOUT(Words()->CurrentItem(), edited, test::kViewWaitMs);
        test::TypeText(Editor(), QStringLiteral("abc"));
        QCOMPARE(Editor()->text(), QStringLiteral("abc"));
        QVERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!Words()->IsEditMode(), test::kViewWaitMs);
        QVERIFY(!Words()->CurrentItem());
        QVERIFY(!Editor()->graphicsProxyWidget());
        QCOMPARE(deselected.count(), 0);
        QCOMPARE(Describe(*pattern), after);
        QCOMPARE(stack->count(), steps);
        // The next click lands on empty space and commits nothing.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->mapFromScene(ItemAt(3)->mapToScene(0, 0)) + QPoint(0, 60));
        QCOMPARE(Describe(*pattern), after);
        QCOMPARE(stack->count(), steps);
        // The box opens again with the note's own lyric.
        QVERIFY(StartOn(1));
        QCOMPARE(Editor()->text(), after.at(1).section(QLatin1Char(' '), 0, 0));
        view->removeAction(&deselect);
    }

    void gates_data() {
        QTest::addColumn<QString>("gate");
        QTest::newRow("playing") << "play";
        QTest::newRow("pitch mode") << "pitch";
        QTest::newRow("pass running") << "pass";
    }
    void gates() {
        QFETCH(QString, gate);
        if (gate == "play") {
            AudioControl::GetInstance()->SetPlayState(true);
        } else if (gate == "pitch") {
            state->SetPitchMode(true);
        } else {
            test::StartRenderingPass();
        }
        test::DoubleClick(view->viewport(), OnNote(1));
        const bool started = Words()->IsEditMode();
        AudioControl::GetInstance()->SetPlayState(false);
        state->SetPitchMode(false);
        test::EndRenderingPass();
        QVERIFY(!started);
        QVERIFY(!Words()->CurrentItem());
        QVERIFY(StartOn(1));
    }

    // The pronunciation box takes at most 6 ASCII letters and stores them
    // in lower case; the change waits through Tab and is committed when the
    // edit mode ends, even with an empty editor then.
    void pronunciationBox() {
        QVERIFY(StartOn(0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, OnBox(ItemAt(1)->PronunciationText()));
        QCOMPARE(Words()->CurrentItem(), ItemAt(1)->PronunciationText());
        QCOMPARE(Editor()->text(), QStringLiteral("la"));
        test::TypeText(Editor(), QStringLiteral("Ni1 HAOMA"));
        QCOMPARE(Editor()->text(), QStringLiteral("NiHAOM"));
        QTest::keyClick(Editor(), Qt::Key_Tab);
        QTRY_COMPARE_WITH_TIMEOUT(Words()->CurrentItem(), ItemAt(2)->PronunciationText(), test::kViewWaitMs);
        QCOMPARE(stack->count(), 0);
        QCOMPARE(ItemAt(1)->Pronunciation(), QStringLiteral("nihaom"));
        QTest::keyClick(Editor(), Qt::Key_Backspace);
        QCOMPARE(Editor()->text(), QString());
        const QByteArray before = Bytes();
        QTest::keyClick(Editor(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!Words()->IsEditMode(), test::kViewWaitMs);
        QCOMPARE(Describe(*pattern), (QStringList{"啦 la 720", "你 nihaom 480", "好 la 240", "业 la 480"}));
        QCOMPARE(stack->count(), 1);
        stack->undo();
        QCOMPARE(Describe(*pattern).at(1), QStringLiteral("你 la 480"));
        stack->redo();
        QCOMPARE(Describe(*pattern).at(1), QStringLiteral("你 nihaom 480"));
        Q_UNUSED(before);
    }

    // A lyric longer than a pronunciation may be is committed whole when a
    // click on a pronunciation box leaves it.
    void longLyricLeftForAPronunciationBox() {
        QVERIFY(StartOn(0));
        test::TypeText(Editor(), QStringLiteral("Wonderful"));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, OnBox(ItemAt(2)->PronunciationText()));
        QCOMPARE(Words()->CurrentItem(), ItemAt(2)->PronunciationText());
        QCOMPARE(pattern->GetNote(0)->GetLyric(), QStringLiteral("wonderful"));
    }

    // The editor never dies with its box: the edited note removed by an
    // undo, or the pattern switched, while editing.
    void editedBoxGoes_data() {
        QTest::addColumn<bool>("undo");
        QTest::newRow("undo removes the edited note") << true;
        QTest::newRow("pattern switched") << false;
    }
    void editedBoxGoes() {
        QFETCH(bool, undo);
        // A note added as an undo step, then edited.
        auto added = std::make_shared<Note>(2400, 480, 60);
        added->SetLyric(QStringLiteral("啦"));
        added->SetPronouncing(QStringLiteral("la"));
        stack->push(new NoteChangedCmd(state, added));
        QCOMPARE(state->NoteItemCount(), 5);
        QVERIFY(StartOn(4));
        test::TypeText(Editor(), QStringLiteral("啊"));
        const QPointer<QLineEdit> editor = Editor();
        if (undo) {
            stack->undo();
            QCOMPARE(state->NoteItemCount(), 4);
        } else {
            state->SwitchPattern(nullptr, nullptr);
            state->SwitchPattern(track, pattern);
        }
        QVERIFY(editor);
        QVERIFY(!Words()->IsEditMode());
        QVERIFY(!Words()->CurrentItem());
        QTest::qWait(0);
        // Nothing was committed on the way, and the editor works again.
        QCOMPARE(stack->count(), 1);
        QVERIFY(StartOn(1));
        test::TypeText(Editor(), QStringLiteral("啊"));
        QTest::keyClick(Editor(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!Words()->IsEditMode(), test::kViewWaitMs);
        QCOMPARE(state->SortedNoteItems().at(1)->GetNote()->GetLyric(), QStringLiteral("啊"));
    }

    // Typed text is never lost to a rendering pass: the transport ends the
    // edit mode, with its commit, before it asks for a pass.
    void passEndsTheEditMode_data() {
        QTest::addColumn<bool>("playback");
        QTest::newRow("parameter pass") << false;
        QTest::newRow("playback started") << true;
    }
    void passEndsTheEditMode() {
        QFETCH(bool, playback);
        QVERIFY(StartOn(1));
        test::TypeText(Editor(), QStringLiteral("银行"));
        if (playback) {
            AudioControl::GetInstance()->StartPlayback();
        } else {
            test::StartRenderingPass();
        }
        const bool edit_mode = Words()->IsEditMode();
        const QStringList notes = Describe(*pattern);
        const int steps = stack->count();
        AudioControl::GetInstance()->SetPlayState(false);
        test::EndRenderingPass();
        QVERIFY(!edit_mode);
        QCOMPARE(notes, (QStringList{"啦 la 720", "银 yin 480", "行 hang 240", "业 la 480"}));
        QCOMPARE(steps, 1);
        QVERIFY(!Words()->HasHeldCommit());
    }

    // A commit reached while a pass reads the model waits in the edit
    // copies and is pushed as one step when the pass ends.
    void commitDuringAPassIsHeld() {
        const QByteArray before = Bytes();
        const QStringList fixture_notes = Describe(*pattern);
        test::StartRenderingPass();
        // The edit mode entered anyway (the double-click is gated).
        Words()->SetEditMode(true);
        Words()->StartEdit(ItemAt(1)->LyricText());
        test::TypeText(Editor(), QStringLiteral("银行"));
        QTest::keyClick(Editor(), Qt::Key_Tab);
        QTRY_COMPARE_WITH_TIMEOUT(Words()->CurrentItem(), ItemAt(2)->LyricText(), test::kViewWaitMs);
        // The pronunciation of the first note too (the scene takes no press
        // during a pass), then the end of the mode.
        Words()->StartEdit(ItemAt(0)->PronunciationText());
        test::TypeText(Editor(), QStringLiteral("ah"));
        QTest::keyClick(Editor(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!Words()->IsEditMode(), test::kViewWaitMs);
        // Nothing reached the model; the items show what waits.
        QVERIFY(Words()->HasHeldCommit());
        QCOMPARE(stack->count(), 0);
        QCOMPARE(Bytes(), before);
        QVERIFY(ItemAt(1)->IsEditing());
        QCOMPARE(ItemAt(1)->Lyric(), QStringLiteral("银"));
        QCOMPARE(ItemAt(0)->Pronunciation(), QStringLiteral("ah"));

        test::EndRenderingPass();
        QVERIFY(!Words()->HasHeldCommit());
        const QStringList expected{"啦 ah 720", "银 yin 480", "行 hang 240", "业 la 480"};
        QCOMPARE(Describe(*pattern), expected);
        QCOMPARE(stack->count(), 1);
        for (SingNoteItem* item : state->SortedNoteItems()) {
            QVERIFY(!item->IsEditing());
        }
        const QByteArray after = Bytes();
        stack->undo();
        QCOMPARE(Describe(*pattern), fixture_notes);
        QCOMPARE(Bytes(), before);
        stack->redo();
        QCOMPARE(Bytes(), after);
    }

    // The lyric dialog shows the lyrics from a note on and gives the
    // confirmed text to those notes as one step.
    void lyricDialog_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("typed");  // "=" confirms unchanged
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<QString>("toast");
        const QStringList fixture{"啦 la 720", "你 la 480", "好 la 240", "业 la 480"};
        QTest::newRow("all lyrics") << 0 << "银行" << "啦你好业"
                                    << QStringList{"银 yin 720", "行 hang 480", "好 la 240", "业 la 480"} << "";
        QTest::newRow("from a note on") << 2 << "啊-" << "好业"
                                        << QStringList{"啦 la 720", "你 la 480", "啊 a 480", "- - 480"} << "";
        QTest::newRow("unchanged") << 1 << "=" << "你好业" << fixture << "";
        QTest::newRow("empty") << 0 << "" << "啦你好业" << fixture << "输入为空";
        QTest::newRow("no words") << 0 << "，。" << "啦你好业" << fixture << "";
    }
    void lyricDialog() {
        QFETCH(int, from);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QStringList, notes);
        QFETCH(QString, toast);
        test::ClearToasts();
        const QStringList fixture_notes = Describe(*pattern);
        QString seen;
        QString selected;
        test::ModalAnswerer answer(
            [&](QWidget* dialog) {
                auto* field = dialog->findChild<QTextEdit*>();
                seen = field->toPlainText();
                selected = field->textCursor().selectedText();
                if (typed.isEmpty()) {
                    QTest::keyClick(field, Qt::Key_Delete);
                } else if (typed != "=") {
                    test::TypeText(field, typed);
                }
                QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("confirm_bt")), Qt::LeftButton);
            },
            test::kViewWaitMs, "QDialog");
        state->OpenLyricDialog(QStringLiteral("编辑全部歌词"), from);
        QVERIFY(answer.Answered());
        QCOMPARE(seen, shown);
        QCOMPARE(selected, shown);
        QCOMPARE(Describe(*pattern), notes);
        QCOMPARE(stack->count(), notes == fixture_notes ? 0 : 1);
        QCOMPARE(test::ShownToast(), toast);
        test::ClearToasts();
    }

    void applyWordsStepText() {
        EditWordManager::GetInstance()->ApplyWords(state, 0, EditWordManager::SplitWords(QStringLiteral("啊")));
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("音符歌词修改"));
    }
};

QTEST_MAIN(TestLyricEntry)
#include "test_lyric_entry.moc"
