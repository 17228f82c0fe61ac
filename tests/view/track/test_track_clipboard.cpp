// Cut, copy, paste, clone and split of patterns (the track view focused by a
// click) and of tracks (the header list's focus) over a shown TrackArea: the
// fixture work has singing rows 0, 1 and 3 and an audio row 2 (a clip whose
// file is missing). Every paste, clone and split is one undo step whose undo
// gives back the saved bytes (the song's length set equal: it only grows);
// a refused one shows its toast and changes nothing. Audio clips with a real
// file are checked in the engine on the null device.
#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <memory>

#include "audio/AudioContext.h"
#include "audio/RawAudioNode.h"
#include "models/audio/AudioControl.h"
#include "support/AudioFixtures.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/common/timeline/TimeScaleWidget.h"
#include "view/common/timeline/TrackScaleYAxis.h"
#include "view/create/EditorFileFlow.h"
#include "view/create/EditorMenuBar.h"
#include "view/support/FixtureWork.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/ToastReader.h"
#include "view/support/TrackTestBase.h"
#include "view/support/WidgetInput.h"
#include "view/track/BasePatternItem.h"
#include "view/track/TrackArea.h"
#include "view/track/TrackScene.h"
#include "view/track/TrackState.h"
#include "view/track/TrackWidget.h"
#include "view/undo/VNClipBoard.h"
#include "view/undo/command/PatternChangedCmd.h"
#include "works/bean/Work.h"
#include "works/bean/WorkLimits.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/AudioPattern.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/AudioTrack.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

const QSize kAreaSize(1200, 600);
constexpr int kSongTicks = 96000;
// Empty on every row of the fixture, and in view.
constexpr int kEmptyTick = 16000;

const QString kPatternRefused = QStringLiteral("无法完成操作，类型不兼容或其他问题");
const QString kTrackRefused = QStringLiteral("粘贴失败，超出最大轨道数量或类型不兼容");
const QString kSplitRefused = QStringLiteral("操作失败，无经过时间轴分片");

VNClipBoard* Clipboard() {
    return VNClipBoard::GetInstance();
}

// (row, real_pos) of a pattern.
using Place = QPair<int, int>;

}  // namespace

class TestTrackClipboard : public test::TrackTestBase {
    Q_OBJECT

private:
    QTemporaryDir dir;
    // The editor's menu bar (its "编辑" menu and its keys) over the track
    // view, in a window of its own; made by the tests that need it.
    std::unique_ptr<QMainWindow> editor;

    // Rows 0, 1 and 3 sing (patterns at 0 and 3840, at 7680, at 1920, each
    // 1920 long); row 2 holds the audio clip at 9600, 4 s long.
    bool OpenWork(int extra_tracks = 0) {
        auto blank = test::MakeBlankWork(kSongTicks);
        test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{0, 1920}, {3840, 1920}});
        test::AddSingTrack(*blank, QStringLiteral("#5995EC"), {{7680, 1920}});
        test::AddSingTrack(*blank, QStringLiteral("#59EC8E"), {{1920, 1920}});
        for (int i = 0; i < extra_tracks; ++i) {
            test::AddSingTrack(*blank, QStringLiteral("#EC59C2"));
        }
        if (!OpenTrackWorkWithAudioClip(blank)) {
            return false;
        }
        state->ClearSelectedTrackIndexes();
        return true;
    }

    BasePatternItem* ItemOf(const std::shared_ptr<Pattern>& pattern) const { return state->GetPatternItem(pattern); }
    QWidget* Viewport() const { return view->viewport(); }

    // Clicks the patterns (Ctrl for all but the first): the track view
    // takes the focus and the clipboard's focus with it.
    void ClickPatterns(const QList<Place>& places) {
        bool first = true;
        for (const Place& place : places) {
            BasePatternItem* item = ItemOf(PatternOf(place.first, place.second));
            QVERIFY(item);
            QTest::mouseClick(Viewport(), Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier,
                              ItemCentre(item));
            first = false;
        }
        QTRY_COMPARE(Clipboard()->focus_type(), VNClipBoard::FocusType::TrackView);
    }

    // A click on the empty space of `row` (far right): that track alone is
    // selected, no pattern.
    void ClickRow(int row) {
        QVERIFY(Viewport()->rect().contains(ViewPos(kEmptyTick, row)));
        QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, ViewPos(kEmptyTick, row));
        QCOMPARE(state->SelectedTrackIndexes(), QList<int>({row}));
        QVERIFY(scene->selectedItems().isEmpty());
    }

    // The track view as the editor window holds it: its central widget,
    // under the editor's menu bar with the keys of its entries.
    void ShowInEditorWindow() {
        editor = std::make_unique<QMainWindow>();
        auto* flow = new EditorFileFlow(editor.get(), nullptr, {});
        flow->AddFileActions();
        new EditorMenuBar(editor.get(), flow,
                          {new QDockWidget(editor.get()), new QDockWidget(editor.get()), nullptr,
                           new QDockWidget(editor.get())},
                          {});
        editor->setCentralWidget(area);
        QVERIFY(test::ShowAtSize(editor.get(), kAreaSize));
        Reactivate();
    }

    // The editor window active again, the track view's keyboard focus back:
    // the offscreen platform hands the activation to a menu and not back (a
    // window manager gives it back to the window).
    void Reactivate() {
        editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor.get()));
        view->setFocus(Qt::ActiveWindowFocusReason);
        QTRY_VERIFY(view->hasFocus());
    }

    // The clipboard's `entry` ("复制", "粘贴", "删除") through `road`: the
    // editor's keys (typed where the focus is), its "编辑" menu, or the
    // context menu of a right click at `at` in the viewport (chosen where
    // the view runs its menus: on the offscreen platform a popup keeps the
    // window's activation, so the view would lose its focus before the
    // entry acts).
    void Operate(const QString& road, const QString& entry, QPoint at) {
        if (road == QLatin1String("context")) {
            QStringList shown;
            state->seams.run_menu = [&shown, entry](QMenu* menu, QPoint) -> QAction* {
                QAction* chosen = nullptr;
                for (QAction* action : menu->actions()) {
                    if (!action->isSeparator()) {
                        shown << action->text() + (action->isEnabled() ? QString() : QStringLiteral("(off)"));
                    }
                    chosen = action->text() == entry && action->isEnabled() ? action : chosen;
                }
                return chosen;
            };
            QTest::mouseClick(Viewport(), Qt::RightButton, Qt::NoModifier, at);
            state->seams.run_menu = {};
            QVERIFY2(shown.contains(entry), qPrintable(shown.join(QLatin1Char(' '))));
            return;
        }
        if (road == QLatin1String("keys")) {
            static const QHash<QString, QKeySequence> keys{
                {QStringLiteral("复制"), QKeySequence(QStringLiteral("Ctrl+C"))},
                {QStringLiteral("粘贴"), QKeySequence(QStringLiteral("Ctrl+V"))},
                {QStringLiteral("删除"), QKeySequence(Qt::Key_Delete)}};
            QVERIFY(QApplication::focusWidget());
            QTest::keySequence(QApplication::focusWidget(), keys.value(entry));
            return;
        }
        test::ModalAnswerer answer(test::ModalAnswerer::ChooseEntry(entry), test::kViewWaitMs, "QMenu");
        QMenuBar* bar = editor->menuBar();
        QAction* edit = nullptr;
        for (QAction* action : bar->actions()) {
            edit = action->text() == QStringLiteral("编辑") ? action : edit;
        }
        QVERIFY(edit);
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(edit).center());
        QVERIFY(answer.WaitAnswered());
        QVERIFY2(answer.Entries().contains(entry), qPrintable(answer.Entries().join(QLatin1Char(' '))));
        QVERIFY(!answer.DisabledEntries().contains(entry));
        Reactivate();
    }

    // A click on the track view's ruler above `tick`: the play cursor goes
    // there (unsnapped); the new cursor.
    int ClickRuler(int tick) {
        QWidget* ruler = view->GetTimeScaleWidget();
        const QPoint at(ViewPos(tick, 0).x(), TimeScaleWidget::kHeight - 8);
        QTest::mouseClick(ruler, Qt::LeftButton, Qt::NoModifier, at);
        return AudioControl::GetInstance()->play_pos_tick();
    }

    void SeekTo(int tick) {
        AudioControl::GetInstance()->SeekByTick(tick);
        QCOMPARE(AudioControl::GetInstance()->play_pos_tick(), tick);
    }

    // Every (row, real_pos) of the work's patterns.
    QList<Place> Places() const {
        QList<Place> places;
        for (int row = 0; row < work->GetTrackCount(); ++row) {
            const auto track = std::dynamic_pointer_cast<PatternTrack>(work->GetTrack(row));
            for (const auto& pattern : track->GetPatterns()) {
                places << Place(row, pattern->GetRealPos());
            }
        }
        std::sort(places.begin(), places.end());
        return places;
    }

    // The last step undoes to `before` (the song's length set back) and
    // redoes to what it made.
    void CheckRoundTrip(const QByteArray& before, int tracks_before) {
        const QByteArray after = Bytes();
        const int grown = work->GetDuration();
        stack->undo();
        QCOMPARE(work->GetTrackCount(), tracks_before);
        QCOMPARE(work->GetDuration(), grown);
        work->SetDuration(kSongTicks);
        QCOMPARE(Bytes(), before);
        work->SetDuration(grown);
        stack->redo();
        QCOMPARE(Bytes(), after);
        stack->undo();
        work->SetDuration(kSongTicks);
        QCOMPARE(Bytes(), before);
    }

    // A clip of a real 3 s stereo file at `start` on a new audio track at
    // the last row; its engine pattern once the engine holds it.
    std::shared_ptr<AudioPattern> AddRealClip(int start) {
        test::ToneSpec spec;
        spec.seconds = 3.0;
        spec.channels = 2;
        const QString path = dir.filePath(QStringLiteral("tone.wav"));
        if (!QFile::exists(path)) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly)) {
                return nullptr;
            }
            file.write(test::ToneWavBytes(spec));
        }
        if (!state->AddNewAudioTrack()) {
            return nullptr;
        }
        const auto track = work->GetTrack(work->GetTrackCount() - 1);
        auto clip = std::make_shared<AudioPattern>(path, QStringLiteral("tone"), start, 2880, 0, 2880);
        auto* add = new PatternChangedCmd(state, track, clip);
        add->setText(QStringLiteral("导入音频"));
        stack->push(add);
        stack->clear();
        return clip;
    }

    // The engine's pattern of `clip`, waited for.
    std::shared_ptr<audio::RawAudioPattern> Played(const std::shared_ptr<Pattern>& clip) {
        const auto track = work->GetTrackById(clip->GetPatternId().track_id);
        if (!track) {
            return nullptr;
        }
        auto* node = dynamic_cast<audio::RawAudioNode*>(
            audio::AudioContext::getInstance()->getTrackNodes(track->GetAudioTrackId()).front());
        if (!node) {
            return nullptr;
        }
        std::shared_ptr<audio::RawAudioPattern> played;
        const bool found = QTest::qWaitFor(
            [&] {
                played = node->findPattern(clip->GetPatternId().audio_pattern_id);
                return played != nullptr;
            },
            test::kViewWaitMs);
        return found ? played : nullptr;
    }

    static int Samples(double seconds, const audio::RawAudioPattern& played) {
        return qRound(seconds * played.sampleRate());
    }

protected:
    void tidyUp() override {
        // The area first: it may be the editor window's child.
        CloseTrackRig();
        editor.reset();
        AudioControl::GetInstance()->SeekByTick(0);
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        StartTrackCase();
    }

    void init() {
        OpenTrackRig(kAreaSize);
        if (QTest::currentTestFailed()) {
            return;
        }
        area->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(area));
        QVERIFY(OpenWork());
    }

    // ---- Patterns ----

    void pastesAndClones_data() {
        QTest::addColumn<QList<Place>>("copied");
        // The track clicked before the paste (-1: none, a deselect instead).
        QTest::addColumn<int>("target_row");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<bool>("clone");
        // What the step adds; empty: refused.
        QTest::addColumn<QList<Place>>("added");
        QTest::addColumn<int>("new_tracks");

        // Rows 0 and 1 (audible starts 3840 and 7680) keep their distance:
        // the earliest lands on the cursor.
        QTest::newRow("paste onto the selected track")
            << QList<Place>{{0, 1}, {1, 0}} << 0 << 12000 << false << QList<Place>{{0, 12000}, {1, 15840}} << 0;
        QTest::newRow("paste onto a new track at the next row")
            << QList<Place>{{0, 1}, {1, 0}} << 3 << 12000 << false << QList<Place>{{3, 12000}, {4, 15840}} << 1;
        QTest::newRow("every pattern past the rows gets a track of its own")
            << QList<Place>{{0, 0}, {0, 1}} << -1 << 20000 << false << QList<Place>{{4, 20000}, {5, 23840}} << 2;
        QTest::newRow("singing onto an audio track is refused")
            << QList<Place>{{0, 0}} << kClipRow << 12000 << false << QList<Place>{} << 0;
        QTest::newRow("singing below onto the audio row is refused")
            << QList<Place>{{0, 0}, {1, 0}} << 1 << 12000 << false << QList<Place>{} << 0;
        QTest::newRow("the song grows to hold the paste")
            << QList<Place>{{1, 0}} << 1 << kSongTicks - 960 << false << QList<Place>{{1, kSongTicks - 960}} << 0;
        // Audible window [7680, 9600) cloned to [9600, 11520).
        QTest::newRow("clone of a singing pattern")
            << QList<Place>{{1, 0}} << -1 << 0 << true << QList<Place>{{1, 9600}} << 0;
        QTest::newRow("clone of two rows")
            << QList<Place>{{0, 1}, {3, 0}} << -1 << 0 << true << QList<Place>{{0, 5760}, {3, 3840}} << 0;
    }

    void pastesAndClones() {
        QFETCH(QList<Place>, copied);
        QFETCH(int, target_row);
        QFETCH(int, cursor);
        QFETCH(bool, clone);
        QFETCH(QList<Place>, added);
        QFETCH(int, new_tracks);
        const QByteArray before = Bytes();
        const QList<Place> places_before = Places();
        const int tracks_before = work->GetTrackCount();

        ClickPatterns(copied);
        if (clone) {
            Clipboard()->Clone();
        } else {
            Clipboard()->Copy();
            QCOMPARE(Clipboard()->content_type(), 2);
            if (target_row >= 0) {
                ClickRow(target_row);
            } else {
                Clipboard()->DeSelect();
                QCOMPARE(state->SelectedTrackCount(), 0);
            }
            SeekTo(cursor);
            Clipboard()->Paste();
        }

        if (added.isEmpty()) {
            QCOMPARE(test::ShownToast(), kPatternRefused);
            QCOMPARE(stack->count(), 0);
            QCOMPARE(Bytes(), before);
            return;
        }
        QVERIFY(test::ShownToast().isEmpty());
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), clone ? QStringLiteral("克隆分片") : QStringLiteral("粘贴分片"));
        QCOMPARE(work->GetTrackCount(), tracks_before + new_tracks);
        QList<Place> expected = places_before + added;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(Places(), expected);
        for (const Place& place : added) {
            // Items of the copies, not of the sources; the copies alone are
            // selected.
            const auto track = std::dynamic_pointer_cast<PatternTrack>(work->GetTrack(place.first));
            for (const auto& pattern : track->GetPatterns()) {
                if (pattern->GetRealPos() == place.second) {
                    QVERIFY(ItemOf(pattern));
                    QVERIFY(ItemOf(pattern)->isSelected());
                }
            }
        }
        QCOMPARE(scene->selectedItems().size(), added.size());
        for (int row = tracks_before; row < work->GetTrackCount(); ++row) {
            // New tracks: the default singer, only the pasted pattern.
            const auto track = std::dynamic_pointer_cast<SingTrack>(work->GetTrack(row));
            QVERIFY(track);
            QCOMPARE(track->GetPatternCount(), 1);
            QVERIFY(track->GetAudioTrackId() >= 0);
        }
        const int end = added.last().second + 1920;
        QVERIFY(work->GetDuration() >= end);
        CheckRoundTrip(before, tracks_before);
        QCOMPARE(Places(), places_before);
    }

    // What was pasted is the selection, and only it, whichever road pasted
    // it, so that the delete that follows takes the copy and the source
    // stays. As the user goes: a click on a pattern with notes, copy, a
    // click on the ruler further right, paste, delete; through the editor's
    // keys, its "编辑" menu, the pattern's menu (a right click on the
    // selected pattern keeps the selection) or the empty row's menu.
    void aPastedPatternIsTheSelection_data() {
        QTest::addColumn<QString>("road");
        // The road of the paste; copy and delete go the same way (by the
        // pattern's menu for the empty row's).
        QTest::addColumn<QString>("paste_road");
        QTest::newRow("keys") << "keys" << "keys";
        QTest::newRow("edit menu") << "edit menu" << "edit menu";
        QTest::newRow("pattern menu") << "context" << "context";
        QTest::newRow("empty row menu") << "context" << "empty row";
    }
    void aPastedPatternIsTheSelection() {
        QFETCH(QString, road);
        QFETCH(QString, paste_road);
        ShowInEditorWindow();
        if (QTest::currentTestFailed()) {
            return;
        }
        const auto track = std::dynamic_pointer_cast<SingTrack>(work->GetTrack(1));
        const auto source = std::static_pointer_cast<SingPattern>(track->GetPattern(0));
        source->AddNote(std::make_shared<Note>(480, 960, 60));
        ClickPatterns({{1, 0}});
        Operate(road, QStringLiteral("复制"), ItemCentre(ItemOf(source)));
        QCOMPARE(Clipboard()->content_type(), 2);
        QCOMPARE(scene->selectedItems(), QList<QGraphicsItem*>({ItemOf(source)}));
        const int cursor = ClickRuler(12000);
        QVERIFY2(std::abs(cursor - 12000) < 100, qPrintable(QString::number(cursor)));
        if (paste_road == QLatin1String("empty row")) {
            Operate(road, QStringLiteral("粘贴"), ViewPos(kEmptyTick, 1));
        } else {
            Operate(paste_road, QStringLiteral("粘贴"), ItemCentre(ItemOf(source)));
        }
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("粘贴分片"));
        QCOMPARE(track->GetPatternCount(), 2);
        const auto copy = std::static_pointer_cast<SingPattern>(track->GetPattern(1));
        // At the play cursor: where the ruler put it, or where the right
        // click that opened a menu put it.
        const int pasted_at = AudioControl::GetInstance()->play_pos_tick();
        if (road != QLatin1String("context")) {
            QCOMPARE(pasted_at, cursor);
        }
        QCOMPARE(copy->GetRealPos(), pasted_at);
        QCOMPARE(copy->GetNoteCount(), 1);
        QCOMPARE(scene->selectedItems(), QList<QGraphicsItem*>({ItemOf(copy)}));
        QCOMPARE(state->SelectedTrackIndexes(), QList<int>({1}));
        QVERIFY(Clipboard()->HasSelection());

        Operate(road, QStringLiteral("删除"), ItemCentre(ItemOf(copy)));
        QCOMPARE(stack->count(), 2);
        QCOMPARE(stack->text(1), QStringLiteral("删除分片"));
        QCOMPARE(track->GetPatternCount(), 1);
        QCOMPARE(track->GetPattern(0), source);
        QCOMPARE(source->GetNoteCount(), 1);
        QVERIFY(ItemOf(source));
        QVERIFY(!ItemOf(copy));
    }

    // A paste or a clone that would carry the work's singing patterns past
    // the curve ticks a project file holds is taken back with a toast: no
    // step, the work as before.
    void aPastePastTheCurveTicksIsRefused_data() {
        QTest::addColumn<bool>("clone");
        QTest::newRow("paste") << false;
        QTest::newRow("clone") << true;
    }
    void aPastePastTheCurveTicksIsRefused() {
        QFETCH(bool, clone);
        qint64 used = 0;
        for (const auto& pattern : work->GetAllSingPatterns()) {
            used += pattern->GetRealDur() + 1;
        }
        // One curve tick short of the limit, far right of the song.
        const auto filler = std::make_shared<SingPattern>(4 * kSongTicks, int(WorkLimits::kMaxCurveTicks - used - 2));
        std::dynamic_pointer_cast<SingTrack>(work->GetTrack(3))->AddPattern(filler);
        const QByteArray before = Bytes();
        ClickPatterns({{1, 0}});
        if (clone) {
            Clipboard()->Clone();
        } else {
            Clipboard()->Copy();
            ClickRow(1);
            SeekTo(12000);
            Clipboard()->Paste();
        }
        QCOMPARE(test::ShownToast(), QStringLiteral("无法完成此操作：歌声分片的总长度超出工程可容纳的上限"));
        QCOMPARE(stack->count(), 0);
        QCOMPARE(Bytes(), before);
    }

    // Cut copies (each copy tagged with its source row) and deletes as one
    // step; a later clone leaves that content as it was.
    void cutSetsTheTagsAndACloneKeepsTheContent() {
        const QByteArray before = Bytes();
        ClickPatterns({{1, 0}, {3, 0}});
        Clipboard()->Cut();
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("删除分片"));
        const auto* content = std::get_if<QList<std::shared_ptr<Pattern>>>(&Clipboard()->content());
        QVERIFY(content && content->size() == 2);
        const QList<std::shared_ptr<Pattern>> cut = *content;
        QList<Place> tags;
        for (const auto& copy : *content) {
            tags << Place(copy->GetTag(), copy->GetRealPos());
        }
        std::sort(tags.begin(), tags.end());
        QCOMPARE(tags, QList<Place>({{1, 7680}, {3, 1920}}));
        stack->undo();
        QCOMPARE(Bytes(), before);

        ClickPatterns({{0, 0}});
        Clipboard()->Clone();
        QCOMPARE(stack->text(stack->index() - 1), QStringLiteral("克隆分片"));
        QCOMPARE(Clipboard()->content_type(), 2);
        const auto* kept = std::get_if<QList<std::shared_ptr<Pattern>>>(&Clipboard()->content());
        QVERIFY(kept);
        QCOMPARE(*kept, cut);
    }

    // After a tempo change (60 BPM from 4800) a pasted clip keeps its
    // seconds and the engine plays it from the cursor.
    void anAudioPasteKeepsItsSecondsAndSoundsFromTheCursor() {
        const auto clip = AddRealClip(0);
        QVERIFY(clip);
        QVERIFY(Played(clip));
        const int row = work->GetTrackCount() - 1;
        ClickPatterns({{row, 0}});
        Clipboard()->Copy();
        QVERIFY(work->AddTempo(4800, 60.0f));
        const QByteArray before = Bytes();
        ClickRow(row);
        SeekTo(9600);
        Clipboard()->Paste();
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("粘贴分片"));

        const auto track = std::dynamic_pointer_cast<AudioTrack>(work->GetTrack(row));
        QCOMPARE(track->GetPatternCount(), 2);
        const auto pasted = std::static_pointer_cast<AudioPattern>(track->GetPattern(1));
        QVERIFY(pasted != clip);
        // 15 s into the song; 3 s at 60 BPM are 1440 ticks.
        QCOMPARE(pasted->GetRealPos() + pasted->GetPlayPos(), 9600);
        QCOMPARE(pasted->GetPlayDur(), 1440);
        QCOMPARE(pasted->GetRealDur(), 1440);
        QCOMPARE(pasted->GetStartTime(), 15.0);
        QCOMPARE(pasted->GetPlayDurTime(), 3.0);
        const auto played = Played(pasted);
        QVERIFY(played);
        QVERIFY(qAbs(played->playStart() - Samples(15.0, *played)) <= 1);
        QVERIFY(qAbs(played->playEnd() - Samples(18.0, *played)) <= 1);
        stack->undo();
        QCOMPARE(Bytes(), before);
    }

    // ---- Split ----

    void splits_data() {
        QTest::addColumn<int>("cursor");
        QTest::addColumn<bool>("done");
        // The pattern's audible window is [7680, 9600).
        QTest::newRow("inside") << 8640 << true;
        QTest::newRow("just inside the margin") << 8161 << true;
        QTest::newRow("a quarter after the start") << 8160 << false;
        QTest::newRow("a quarter before the end") << 9120 << false;
        QTest::newRow("outside") << 12000 << false;
    }

    void splits() {
        QFETCH(int, cursor);
        QFETCH(bool, done);
        const auto pattern = std::static_pointer_cast<SingPattern>(PatternOf(1, 0));
        pattern->AddNote(std::make_shared<Note>(480, 960, 60));
        const QByteArray before = Bytes();
        ClickPatterns({{1, 0}});
        SeekTo(cursor);
        Clipboard()->Split();
        if (!done) {
            QCOMPARE(test::ShownToast(), kSplitRefused);
            QCOMPARE(stack->count(), 0);
            QCOMPARE(Bytes(), before);
            QVERIFY(ItemOf(pattern)->isSelected());
            QVERIFY(!ItemOf(pattern)->IsTempEditing());
            return;
        }
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("分割分片"));
        const auto track = std::dynamic_pointer_cast<SingTrack>(work->GetTrack(1));
        QCOMPARE(track->GetPatternCount(), 2);
        const auto second = std::static_pointer_cast<SingPattern>(track->GetPattern(1));
        // Both keep the whole content; only the audible windows differ.
        const QList<int> first_geometry{pattern->GetRealPos(), pattern->GetRealDur(), pattern->GetPlayPos(),
                                        pattern->GetPlayDur()};
        const QList<int> second_geometry{second->GetRealPos(), second->GetRealDur(), second->GetPlayPos(),
                                         second->GetPlayDur()};
        QCOMPARE(first_geometry, QList<int>({7680, 1920, 0, cursor - 7680}));
        QCOMPARE(second_geometry, QList<int>({7680, 1920, cursor - 7680, 9600 - cursor}));
        QCOMPARE(second->GetNoteCount(), 1);
        QCOMPARE(second->GetNote(0)->GetStart(), 480);
        QVERIFY(!ItemOf(pattern)->IsTempEditing());
        QVERIFY(ItemOf(second)->isSelected());
        CheckRoundTrip(before, work->GetTrackCount());
    }

    // Both parts of a split clip sound in the engine, meeting at the cursor.
    void bothPartsOfASplitClipSound() {
        const auto clip = AddRealClip(0);
        QVERIFY(clip);
        QVERIFY(Played(clip));
        const int row = work->GetTrackCount() - 1;
        ClickPatterns({{row, 0}});
        SeekTo(1440);
        Clipboard()->Split();
        QCOMPARE(stack->count(), 1);
        const auto track = std::dynamic_pointer_cast<AudioTrack>(work->GetTrack(row));
        QCOMPARE(track->GetPatternCount(), 2);
        const auto first = Played(clip);
        const auto second = Played(track->GetPattern(1));
        QVERIFY(first && second);
        QVERIFY(qAbs(first->playStart()) <= 1);
        QVERIFY(qAbs(first->playEnd() - Samples(1.5, *first)) <= 1);
        QVERIFY(qAbs(second->playStart() - Samples(1.5, *second)) <= 1);
        QVERIFY(qAbs(second->playEnd() - Samples(3.0, *second)) <= 1);
        stack->undo();
        QCOMPARE(track->GetPatternCount(), 1);
        QVERIFY(qAbs(first->playEnd() - Samples(3.0, *first)) <= 1);
    }

    // ---- Tracks ----

    void trackPastes_data() {
        QTest::addColumn<int>("tracks");
        QTest::addColumn<bool>("done");
        QTest::newRow("into 28 tracks") << 28 << true;
        QTest::newRow("into 29 tracks") << 29 << false;
    }

    // Two tracks copied with the header list's focus and pasted at the end;
    // exactly the pasted tracks are selected afterwards.
    void trackPastes() {
        QFETCH(int, tracks);
        QFETCH(bool, done);
        QVERIFY(OpenWork(tracks - 4));
        QCOMPARE(work->GetTrackCount(), tracks);
        ClickRow(0);
        state->AddSelectedTrackIndex(3);
        Clipboard()->set_focus_type(1);
        Clipboard()->Copy();
        QCOMPARE(Clipboard()->content_type(), 1);
        const QByteArray before = Bytes();
        QSignalSpy selection(state, &TrackState::SnSelectedTrackIndexChanged);
        Clipboard()->Paste();
        if (!done) {
            QCOMPARE(test::ShownToast(), kTrackRefused);
            QCOMPARE(stack->count(), 0);
            QCOMPARE(Bytes(), before);
            QCOMPARE(state->SelectedTrackIndexes(), QList<int>({0, 3}));
            return;
        }
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("粘贴轨道"));
        QCOMPARE(work->GetTrackCount(), tracks + 2);
        QCOMPARE(state->SelectedTrackIndexes(), QList<int>({tracks, tracks + 1}));
        QCOMPARE(selection.count(), 1);
        const auto first = std::dynamic_pointer_cast<SingTrack>(work->GetTrack(tracks));
        const auto second = std::dynamic_pointer_cast<SingTrack>(work->GetTrack(tracks + 1));
        QVERIFY(first && second);
        QCOMPARE(first->GetPatternCount(), 2);
        QCOMPARE(second->GetPatternCount(), 1);
        QCOMPARE(first->GetName(), work->GetTrack(0)->GetName());
        CheckRoundTrip(before, tracks);
        QCOMPARE(state->SelectedTrackCount(), 0);
    }

    // A clone appends a copy of the track with its patterns and an engine
    // track of its own; the copied content stays as it was.
    void aTrackCloneAppendsACopy() {
        ClickPatterns({{0, 0}});
        Clipboard()->Copy();
        const auto* copied = std::get_if<QList<std::shared_ptr<Pattern>>>(&Clipboard()->content());
        QVERIFY(copied);
        const std::shared_ptr<Pattern> copied_first = copied->first();
        const QByteArray before = Bytes();
        ClickRow(1);
        Clipboard()->set_focus_type(1);
        Clipboard()->Clone();
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("粘贴轨道"));
        QCOMPARE(work->GetTrackCount(), 5);
        const auto source = std::dynamic_pointer_cast<SingTrack>(work->GetTrack(1));
        const auto clone = std::dynamic_pointer_cast<SingTrack>(work->GetTrack(4));
        QVERIFY(clone && clone != source);
        QCOMPARE(clone->GetPatternCount(), 1);
        QCOMPARE(clone->GetPattern(0)->GetRealPos(), 7680);
        QVERIFY(ItemOf(clone->GetPattern(0)));
        QVERIFY(clone->GetAudioTrackId() >= 0);
        QVERIFY(clone->GetAudioTrackId() != source->GetAudioTrackId());
        QCOMPARE(state->SelectedTrackIndexes(), QList<int>({4}));
        QCOMPARE(Clipboard()->content_type(), 2);
        const auto* kept = std::get_if<QList<std::shared_ptr<Pattern>>>(&Clipboard()->content());
        QVERIFY(kept && kept->first() == copied_first);
        CheckRoundTrip(before, 4);
    }

    // ---- What the copies share ----

    // A pattern whose head was cut, pasted at a cursor before its audible
    // offset, starts before the song; saved and reopened it is the same.
    void aHeadCutPasteBeforeTheSongReopens() {
        // Singing only: the fixture clip's missing file is not saved.
        auto blank = test::MakeBlankWork(kSongTicks);
        test::AddSingTrack(*blank, QStringLiteral("#5995EC"), {{7680, 1920}});
        QVERIFY(OpenTrackWork(blank));
        const auto pattern = PatternOf(0, 0);
        pattern->SetPlayPos(960);
        pattern->SetPlayDur(960);
        ItemOf(pattern)->RefreshGeometry();
        ClickPatterns({{0, 0}});
        Clipboard()->Copy();
        ClickRow(0);
        SeekTo(480);
        Clipboard()->Paste();
        QCOMPARE(stack->count(), 1);
        const auto pasted = std::dynamic_pointer_cast<SingTrack>(work->GetTrack(0))->GetPattern(1);
        QCOMPARE(pasted->GetRealPos(), -480);
        QCOMPARE(pasted->GetPlayPos(), 960);
        const QByteArray saved = Bytes();
        const std::shared_ptr<Work> reopened = fixture->Open(work);
        QVERIFY2(reopened, qPrintable(fixture->Error()));
        QCOMPARE(test::PositionOrderedBytes(reopened), saved);
        work = reopened;
    }

    void copiesShareThePeaksAndTheCurves() {
        const auto clip = std::static_pointer_cast<AudioPattern>(PatternOf(kClipRow, 0));
        clip->SetWavePeaks({{0.5f, -0.5f}, {0.25f, -0.25f}});
        clip->SetWavePeaksReady(true);
        const auto sing = std::static_pointer_cast<SingPattern>(PatternOf(1, 0));
        ClickPatterns({{kClipRow, 0}});
        Clipboard()->Clone();
        ClickPatterns({{1, 0}});
        Clipboard()->Clone();
        QCOMPARE(stack->count(), 2);

        const auto pasted_clip =
            std::static_pointer_cast<AudioPattern>(std::dynamic_pointer_cast<AudioTrack>(work->GetTrack(kClipRow))
                                                       ->GetPattern(1));
        QCOMPARE(pasted_clip->GetSharedWavePeaks().get(), clip->GetSharedWavePeaks().get());
        QVERIFY(pasted_clip->HasWavePeaks());

        const auto pasted_sing = std::static_pointer_cast<SingPattern>(
            std::dynamic_pointer_cast<SingTrack>(work->GetTrack(1))->GetPattern(1));
        for (int type = 0; type < kCurveCount; ++type) {
            QVERIFY(pasted_sing->GetCurve(type).isSharedWith(sing->GetCurve(type)));
        }
        pasted_sing->SetCurveValues(0, 10, {61.0f});
        QVERIFY(!pasted_sing->GetCurve(0).isSharedWith(sing->GetCurve(0)));
        QVERIFY(pasted_sing->GetCurve(1).isSharedWith(sing->GetCurve(1)));
        QVERIFY(sing->GetCurve(0).at(10) != 61.0f);
    }

    // ---- Menus ----

    void bothPasteEntriesFollowTheContent_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("nothing") << 0;
        QTest::newRow("tracks") << 1;
        QTest::newRow("patterns") << 2;
    }

    void bothPasteEntriesFollowTheContent() {
        QFETCH(int, kind);
        if (kind == 1) {
            Clipboard()->CopyTracks({work->GetTrack(0)});
        } else if (kind == 2) {
            Clipboard()->CopyPatterns({PatternOf(0, 0)});
        }
        QCOMPARE(Clipboard()->content_type(), kind);
        QList<bool> enabled;
        state->seams.run_menu = [&enabled](QMenu* menu, QPoint) -> QAction* {
            for (QAction* action : menu->actions()) {
                if (action->text() == QStringLiteral("粘贴")) {
                    enabled << action->isEnabled();
                }
            }
            return nullptr;
        };
        QTest::mouseClick(Viewport(), Qt::RightButton, Qt::NoModifier, ItemCentre(ItemOf(PatternOf(0, 0))));
        QTest::mouseClick(Viewport(), Qt::RightButton, Qt::NoModifier, ViewPos(kEmptyTick, 1));
        QCOMPARE(enabled, QList<bool>({kind == 2, kind == 2}));
    }
};

QTEST_MAIN(TestTrackClipboard)
#include "test_track_clipboard.moc"
