// Lyric entry over a fixture work with the real dictionary: how typed text
// is cut into words, and how the words become the lyrics and pronunciations
// of consecutive notes as one undo step whose undo gives back the saved
// bytes exactly.
#include <QUndoStack>
#include <QtTest>

#include <memory>

#include "models/support/RenderingWorks.h"
#include "view/piano/EditWordManager.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/SingNoteItem.h"
#include "view/support/AppQuit.h"
#include "view/support/FixtureWork.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"
#include "works/project/ProjectFileManager.h"

using namespace vynoa;

namespace {

std::shared_ptr<Note> MakeNote(int start, int width, const QString& lyric) {
    auto note = std::make_shared<Note>(start, width, 60);
    note->SetLyric(lyric);
    note->SetPronouncing(QStringLiteral("la"));
    return note;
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

class TestLyricEntry : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::FixtureWork> fixture;
    std::shared_ptr<Work> work;
    std::shared_ptr<SingTrack> track;
    std::shared_ptr<SingPattern> pattern;
    PianoState* state = nullptr;
    PianoWidget* view = nullptr;
    QUndoStack* stack = nullptr;

    QByteArray Bytes() const { return ProjectFileManager().SerializeProject(work, QStringLiteral("work.vn")); }

private slots:
    // The tables as start-up loads them.
    void initTestCase() { QVERIFY(test::LoadPhoneTables()); }

    void init() {
        fixture = std::make_unique<test::FixtureWork>();
        auto blank = test::MakeBlankWork();
        auto made = test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{0, 3840}});
        auto fresh = std::dynamic_pointer_cast<SingPattern>(made->GetPatterns().first());
        // The first note reaches over the start of the second; a gap lies
        // between the third and the fourth.
        fresh->AddNote(MakeNote(0, 720, QStringLiteral("啦")));
        fresh->AddNote(MakeNote(480, 480, QStringLiteral("你")));
        fresh->AddNote(MakeNote(960, 240, QStringLiteral("好")));
        fresh->AddNote(MakeNote(1440, 480, QStringLiteral("业")));
        work = fixture->Open(blank);
        QVERIFY2(work, qPrintable(fixture->Error()));
        track = std::dynamic_pointer_cast<SingTrack>(work->GetTracks().first());
        QVERIFY(track);
        pattern = std::dynamic_pointer_cast<SingPattern>(track->GetPatterns().first());
        QVERIFY(pattern);

        state = new PianoState();
        view = new PianoWidget(state);
        view->resize(900, 600);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        stack = new QUndoStack();
        state->push_command = [this](QUndoCommand* command) { stack->push(command); };
        state->SwitchPattern(track, pattern);
        QCOMPARE(state->NoteItemCount(), 4);
    }

    void cleanup() {
        delete stack;
        stack = nullptr;
        delete view;
        view = nullptr;
        delete state;
        state = nullptr;
        pattern.reset();
        track.reset();
        work.reset();
        fixture.reset();
    }

    // The view made the process-wide tool palette; it goes with the loop.
    void cleanupTestCase() { test::QuitApplicationLoop(); }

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

    void applyWordsStepText() {
        EditWordManager::GetInstance()->ApplyWords(state, 0, EditWordManager::SplitWords(QStringLiteral("啊")));
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("音符歌词修改"));
    }
};

QTEST_MAIN(TestLyricEntry)
#include "test_lyric_entry.moc"
