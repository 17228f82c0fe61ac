// The pattern menu's actions over a shown TrackArea and a work of one singing
// track with three patterns and an imported audio clip the engine plays: the
// menu's entries for the selection, mute, rename (the real text dialog,
// typed into) and transpose, each one undo step with an exact undo, their
// edge cases; and the editing gate: an action or a dropped file reached
// during a rendering pass applies once after it, and not at all when another
// work was opened meanwhile.
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QUndoStack>
#include <QtTest>

#include <memory>
#include <optional>

#include "audio/AudioContext.h"
#include "audio/RawAudioNode.h"
#include "models/audio/AudioControl.h"
#include "support/AudioFixtures.h"
#include "view/common/VnToast.h"
#include "view/support/FixtureWork.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/RenderingPass.h"
#include "view/support/ToastReader.h"
#include "view/support/TrackTestBase.h"
#include "view/support/WidgetInput.h"
#include "view/track/BasePatternItem.h"
#include "view/track/TrackScene.h"
#include "view/track/TrackState.h"
#include "view/track/TrackWidget.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/AudioPattern.h"
#include "works/bean/track/AudioTrack.h"

using namespace vynoa;

namespace {

const QSize kAreaSize(1200, 600);
constexpr int kSingRow = 0;
constexpr int kAudioRow = 1;
// Patterns by name in the tests' tables: s0, s1, s2 on the singing row (in
// time order), a the audio clip.
const QStringList kAllPatterns = {"s0", "s1", "s2", "a"};
const QStringList kClipboardEntries = {"剪切", "复制", "粘贴", "克隆", "删除", "分割"};

}  // namespace

class TestTrackPatternActions : public test::TrackTestBase {
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString tone;

    std::shared_ptr<Pattern> Named(const QString& name) const {
        if (name == QLatin1String("a")) {
            return PatternOf(kAudioRow, 0);
        }
        return PatternOf(kSingRow, name.mid(1).toInt());
    }

    std::shared_ptr<AudioPattern> Clip() const { return std::static_pointer_cast<AudioPattern>(Named("a")); }

    void Select(const QStringList& names) {
        scene->clearSelection();
        for (const QString& name : names) {
            state->GetPatternItem(Named(name))->setSelected(true);
        }
    }

    // A real right click on the first of `names` (all selected) and the
    // entry `entry` chosen in the real menu (none: dismissed); the menu's
    // entries.
    QStringList ChooseFromPatternMenu(const QStringList& names, const QString& entry) {
        Select(names);
        test::ModalAnswerer menu(test::ModalAnswerer::ChooseEntry(entry), test::kViewWaitMs, "QMenu");
        QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier,
                          ItemCentre(state->GetPatternItem(Named(names.first()))));
        if (!menu.Answered()) {
            return {QStringLiteral("no menu")};
        }
        return menu.Entries();
    }

    audio::RawAudioNode* ClipNode() const {
        return dynamic_cast<audio::RawAudioNode*>(
            audio::AudioContext::getInstance()->getTrackNodes(work->GetTrack(kAudioRow)->GetAudioTrackId()).front());
    }

    // The rename dialog of the state, answered by typing `typed` in place
    // of its content and confirming; its title and start text are kept.
    struct RenameAnswer {
        QString title;
        QString start;
    };
    std::unique_ptr<test::ModalAnswerer> AnswerRename(const QString& typed, RenameAnswer* seen) {
        return std::make_unique<test::ModalAnswerer>(
            [typed, seen](QWidget* modal) {
                seen->title = modal->findChild<QLabel*>(QStringLiteral("op_title"))->text();
                auto* field = modal->findChild<QTextEdit*>(QStringLiteral("content_line_edit"));
                seen->start = field->toPlainText();
                QTest::keyClick(field, Qt::Key_Delete);
                test::TypeText(field, typed);
                QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("confirm_bt")), Qt::LeftButton);
            },
            test::kViewWaitMs, "vynoa::OpEditDialog");
    }

    // One step `text`, undone back to `before`, redone to what it made.
    void CheckOneStep(const QString& text, const QByteArray& before) {
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), text);
        const QByteArray after = Bytes();
        stack->undo();
        QCOMPARE(Bytes(), before);
        stack->redo();
        QCOMPARE(Bytes(), after);
    }

    std::shared_ptr<Work> MakeWork() const {
        auto blank = test::MakeBlankWork(96000);
        test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{0, 1920}, {3840, 1920}, {7680, 1920}});
        return blank;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        StartTrackCase();
        test::ToneSpec spec;
        spec.seconds = 3.0;
        tone = dir.filePath(QStringLiteral("人声.wav"));
        QString error;
        QVERIFY2(test::MakeToneFile(tone, spec, {}, &error), qPrintable(error));
    }

    void init() {
        OpenTrackRig(kAreaSize);
        if (QTest::currentTestFailed()) {
            return;
        }
        state->seams.post_event = [](const SentryEvent&) {};
        state->seams.ask_transpose = [](int) { return std::optional<int>(); };
        QVERIFY(OpenTrackWork(MakeWork()));
        state->HandleAudioImport(tone, {}, 0);
        QVERIFY(WaitForAudioImport());
        stack->clear();
        QCOMPARE(work->GetTrackCount(), 2);
        QVERIFY(Clip() && Clip()->GetLoadState());
        scene->clearSelection();
    }

    // The clipboard's six entries, then mute ("解除静音" as soon as one
    // selected pattern is muted), "升降调" for one audio pattern alone, and
    // "重命名".
    void theMenuFollowsTheSelection_data() {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("muted");
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("a singing pattern") << QStringList{"s1"} << QStringList{} << QStringList{"静音", "重命名"};
        QTest::newRow("the audio clip") << QStringList{"a"} << QStringList{}
                                        << QStringList{"静音", "升降调", "重命名"};
        QTest::newRow("the clip and a singing pattern")
            << QStringList{"a", "s0"} << QStringList{} << QStringList{"静音", "重命名"};
        QTest::newRow("one of two muted") << QStringList{"s0", "s2"} << QStringList{"s2"}
                                          << QStringList{"解除静音", "重命名"};
        QTest::newRow("an unselected one muted")
            << QStringList{"s0"} << QStringList{"s1"} << QStringList{"静音", "重命名"};
    }

    void theMenuFollowsTheSelection() {
        QFETCH(QStringList, selected);
        QFETCH(QStringList, muted);
        QFETCH(QStringList, actions);
        for (const QString& name : muted) {
            Named(name)->SetMute(true);
        }
        QCOMPARE(ChooseFromPatternMenu(selected, QString()), kClipboardEntries + actions);
        QCOMPARE(stack->count(), 0);
    }

    // Mute from the menu: all selected muted, or all unmuted when one of
    // them is; one step "分片静音操作"; the engine follows the clip.
    void muteFromTheMenu_data() {
        QTest::addColumn<QStringList>("muted");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("after");
        QTest::newRow("three unmuted") << QStringList{} << "静音" << true;
        QTest::newRow("one of three muted") << QStringList{"s1"} << "解除静音" << false;
        QTest::newRow("all three muted") << QStringList{"s0", "s1", "a"} << "解除静音" << false;
    }

    void muteFromTheMenu() {
        QFETCH(QStringList, muted);
        QFETCH(QString, entry);
        QFETCH(bool, after);
        for (const QString& name : muted) {
            Named(name)->SetMute(true);
        }
        const QByteArray before = Bytes();
        const QStringList selected = {"s0", "s1", "a"};

        QVERIFY(ChooseFromPatternMenu(selected, entry).contains(entry));

        for (const QString& name : selected) {
            QCOMPARE(Named(name)->IsMute(), after);
        }
        QCOMPARE(Named("s2")->IsMute(), false);
        QCOMPARE(ClipNode()->isPatternMuted(Clip()->GetPatternId().audio_pattern_id), after);
        CheckOneStep(QStringLiteral("分片静音操作"), before);
    }

    // Rename from the menu through the real dialog "修改名称": it starts
    // with the name of one selected pattern ("未命名" for none), empty for
    // more; the text is simplified and cut to 50 characters, and every
    // selected pattern takes it as one step "分片名称修改". Nothing (or blanks
    // alone) is refused with "输入为空".
    void renameFromTheMenu_data() {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("name");
        QTest::newRow("blanks simplified") << QStringList{"s1"} << "  主歌   副歌  " << "未命名" << "主歌 副歌";
        QTest::newRow("the clip's name") << QStringList{"a"} << "伴奏" << "人声" << "伴奏";
        QTest::newRow("60 characters keep 50")
            << QStringList{"s0", "a"} << QString("abcdefghij").repeated(6) << ""
            << QString("abcdefghij").repeated(5);
        QTest::newRow("empty") << QStringList{"s1"} << "" << "未命名" << "";
        QTest::newRow("blanks alone") << QStringList{"s1", "s2"} << "   " << "" << "";
    }

    void renameFromTheMenu() {
        QFETCH(QStringList, selected);
        QFETCH(QString, typed);
        QFETCH(QString, start);
        QFETCH(QString, name);
        const QByteArray before = Bytes();
        QStringList names_before;
        for (const QString& pattern : kAllPatterns) {
            names_before << Named(pattern)->GetName();
        }
        RenameAnswer seen;
        const auto dialog = AnswerRename(typed, &seen);

        QVERIFY(ChooseFromPatternMenu(selected, QStringLiteral("重命名")).contains(QStringLiteral("重命名")));

        QVERIFY(dialog->Answered());
        QCOMPARE(seen.title, QStringLiteral("修改名称"));
        QCOMPARE(seen.start, start);
        if (name.isEmpty()) {
            QCOMPARE(test::ShownToast(), QStringLiteral("输入为空"));
            QCOMPARE(test::ShownToastKind(), int(VnToast::kError));
            QCOMPARE(stack->count(), 0);
            QCOMPARE(Bytes(), before);
            return;
        }
        int index = 0;
        for (const QString& pattern : kAllPatterns) {
            QCOMPARE(Named(pattern)->GetName(), selected.contains(pattern) ? name : names_before.at(index));
            ++index;
        }
        CheckOneStep(QStringLiteral("分片名称修改"), before);
    }

    // Transpose from the menu: asked from the clip's tone truncated to whole
    // semitones; the same value or no answer changes nothing, another one is
    // one step "对音频分片进行升降调" from the exact old tone, which the
    // engine's clip plays.
    void transposeFromTheMenu_data() {
        QTest::addColumn<float>("initial");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("tone");
        QTest::addColumn<int>("asked");
        QTest::newRow("0 to 0") << 0.0f << false << 0 << 0;
        QTest::newRow("0 to 3") << 0.0f << false << 3 << 0;
        QTest::newRow("cancelled") << 0.0f << true << 0 << 0;
        QTest::newRow("-2.5 to -2") << -2.5f << false << -2 << -2;
        QTest::newRow("-2.5 to 1") << -2.5f << false << 1 << -2;
    }

    void transposeFromTheMenu() {
        QFETCH(float, initial);
        QFETCH(bool, cancel);
        QFETCH(int, tone);
        QFETCH(int, asked);
        const std::optional<int> answer = cancel ? std::nullopt : std::optional<int>(tone);
        Clip()->SetRisingFallingTone(initial);
        const QByteArray before = Bytes();
        QList<int> asks;
        state->seams.ask_transpose = [&asks, answer](int current) {
            asks << current;
            return answer;
        };

        QVERIFY(ChooseFromPatternMenu({"a"}, QStringLiteral("升降调")).contains(QStringLiteral("升降调")));

        QCOMPARE(asks, QList<int>{asked});
        if (!answer || *answer == asked) {
            QCOMPARE(stack->count(), 0);
            QCOMPARE(Clip()->GetRisingFallingTone(), initial);
            return;
        }
        QCOMPARE(Clip()->GetRisingFallingTone(), float(*answer));
        const auto played = ClipNode()->findPattern(Clip()->GetPatternId().audio_pattern_id);
        QVERIFY(played);
        QCOMPARE(played->getPitch(), float(*answer));
        CheckOneStep(QStringLiteral("对音频分片进行升降调"), before);
        stack->undo();
        QCOMPARE(Clip()->GetRisingFallingTone(), initial);
        QCOMPARE(played->getPitch(), initial);
    }

    // Reached while a rendering pass reads the model, a dropped file and
    // the actions change nothing; once the pass has finished they apply,
    // once. A work opened in between drops them.
    void stepsWaitForTheRenderingPass_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("reopen");
        QTest::addColumn<QString>("text");
        QTest::newRow("drop") << "drop" << false << "导入音频";
        QTest::newRow("rename") << "rename" << false << "分片名称修改";
        QTest::newRow("mute") << "mute" << false << "分片静音操作";
        QTest::newRow("transpose") << "transpose" << false << "对音频分片进行升降调";
        QTest::newRow("drop, then another work") << "drop" << true << "";
        QTest::newRow("rename, then another work") << "rename" << true << "";
    }

    void stepsWaitForTheRenderingPass() {
        QFETCH(QString, action);
        QFETCH(bool, reopen);
        QFETCH(QString, text);
        Select({action == QLatin1String("transpose") ? "a" : "s1"});
        QByteArray before = Bytes();
        RenameAnswer seen;
        std::unique_ptr<test::ModalAnswerer> dialog;
        test::StartRenderingPass();
        QVERIFY(!AudioControl::GetInstance()->IsPassFinished());

        if (action == QLatin1String("drop")) {
            QVERIFY(DropFile(tone, ViewPos(20030, 2)));
            // The file is read meanwhile; its step waits for the pass.
            QVERIFY(WaitForAudioImport());
        } else if (action == QLatin1String("rename")) {
            dialog = AnswerRename(QStringLiteral("副歌"), &seen);
            state->PatternRename();
            QVERIFY(dialog->Answered());
        } else if (action == QLatin1String("mute")) {
            state->MuteSelectedPattern();
        } else {
            state->seams.ask_transpose = [](int) { return std::optional<int>(4); };
            state->AudioPatternToneChanged();
        }
        QCOMPARE(stack->count(), 0);
        QCOMPARE(Bytes(), before);
        if (reopen) {
            QVERIFY(OpenTrackWork(MakeWork()));
            before = Bytes();
        }

        QSignalSpy finished(AudioControl::GetInstance(), &AudioControl::PassFinished);
        test::EndRenderingPass();
        QVERIFY(finished.count() == 1 || finished.wait(test::kViewWaitMs));
        // Another pass applies nothing more.
        test::StartRenderingPass();
        test::EndRenderingPass();
        QVERIFY(finished.count() == 2 || finished.wait(test::kViewWaitMs));

        if (reopen) {
            QCOMPARE(stack->count(), 0);
            QCOMPARE(Bytes(), before);
            return;
        }
        CheckOneStep(text, before);
    }
};

QTEST_MAIN(TestTrackPatternActions)
#include "test_track_pattern_actions.moc"
