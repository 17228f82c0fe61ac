// The top toolbar's edits of the song's tempo, time signature and key, with
// real keys and clicks, on the real undo stack (the history view's
// presenter) and the real transport (no audio engine), over a work
// installed as the open work: 120 BPM, 4/4 and C major from the start, or a
// second mark of one kind where a row asks for it. Menus run modally; a
// zero-delay answerer picks their entries.
#include <QtTest>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QUndoStack>

#include <algorithm>
#include <memory>

#include "models/ModelsTestSupport.h"
#include "models/audio/AudioControl.h"
#include "models/provider/ModelProvider.h"
#include "models/works/WorkServices.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/VnToast.h"
#include "view/create/TopToolBar.h"
#include "view/support/AppQuit.h"
#include "view/support/ModalAnswerer.h"
#include "view/support/RenderingPass.h"
#include "view/support/ToastReader.h"
#include "view/support/TopBarWindow.h"
#include "view/support/ViewTestCase.h"
#include "view/undo/UndoWidget.h"
#include "view/undo/command/SongBeatEditCommand.h"
#include "view/undo/command/SongTempoEditCommand.h"
#include "view/undo/command/SongToneEditCommand.h"
#include "works/bean/Beat.h"
#include "works/bean/Tempo.h"
#include "works/bean/Tone.h"
#include "works/bean/Work.h"

using namespace vynoa;
using namespace vynoa::test;

namespace {

const QString kDenominatorToast = QStringLiteral("只支持1、2、4、8、16哦~");
const QString kNumeratorToast = QStringLiteral("数字调节范围为：1~32");
const QString kBpmToast = QStringLiteral("数字调节范围为：30~400，最多1位小数");
const QString kSignatureToast = QStringLiteral("拍号分子范围为1~32，分母只支持1、2、4、8、16");
const QString kSeveralTempos = QStringLiteral("当前有多个曲速，请在曲速轨道进行修改");
// The brightest grey of a field's figures: white ones, and dimmed ones.
constexpr int kWhiteFigures = 220;
constexpr int kDimmedFigures = 160;

// The brightest grey level (0..255) drawn in `widget`.
int Brightest(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    int brightest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            brightest = std::max(brightest, qGray(image.pixel(x, y)));
        }
    }
    return brightest;
}

// Every toast on screen and waiting, in order; none is left afterwards.
QStringList TakeToasts() {
    QStringList toasts;
    for (QString shown = ShownToast(); !shown.isEmpty(); shown = ShownToast()) {
        toasts << shown;
        CloseShownToast();
    }
    return toasts;
}

// A signature "x/y" as the field shows it: each part in two places, a single
// digit padded on the side away from the "/".
QString Shown(const QString& signature) {
    const QStringList parts = signature.split(QLatin1Char('/'));
    return parts.value(0).rightJustified(2, QLatin1Char(' ')) + QLatin1Char('/') +
           parts.value(1).leftJustified(2, QLatin1Char(' '));
}

// "numerator/denominator" of the work's first time signature.
QString FirstBeat(const Work& work) {
    const auto beat = work.GetBeat(0);
    return QStringLiteral("%1/%2").arg(beat->GetNumerator()).arg(beat->GetDenominator());
}

}  // namespace

class TestTopToolBarMarks : public test::ViewTestCase {
    Q_OBJECT

    std::unique_ptr<UndoWidget> history_;
    std::shared_ptr<Work> work_;
    std::unique_ptr<WorkServices::Scoped> open_work_;
    TopBarWindow rig_;

    QUndoStack* Stack() const { return history_->GetPresenter()->GetUndoStack(); }
    QLineEdit* Bpm() const { return rig_.Child<QLineEdit>("bpm_edit"); }
    QLineEdit* Signature() const { return rig_.Child<QLineEdit>("beat_edit"); }
    QLabel* Key() const { return rig_.Child<QLabel>("tone_edit"); }

    // The read-outs re-read the work, as after a change made elsewhere.
    static void Refresh() { AudioControl::GetInstance()->NotifyStateChanged(); }

    // Opens the time-signature menu with a click and chooses "自定义": the
    // field is open for typing.
    void StartCustomEntry() {
        ModalAnswerer answer(ModalAnswerer::ChooseEntry(QStringLiteral("自定义")), kViewWaitMs, "QMenu");
        QTest::mouseClick(Signature(), Qt::LeftButton);
        QVERIFY(answer.Answered());
        QVERIFY(!Signature()->isReadOnly());
        Reactivate();
        QVERIFY(Signature()->hasFocus());
    }

    // The offscreen platform makes a shown menu the active window and
    // leaves none active when it closes; a desktop keeps the editor active.
    void Reactivate() {
        QApplication::setActiveWindow(rig_.Window());
        QVERIFY(QTest::qWaitForWindowActive(rig_.Window(), kViewWaitMs));
    }

    // Ends the field's entry by Return or by clicking the window's other
    // text field.
    void Commit(QLineEdit* field, bool by_return) {
        if (by_return) {
            QTest::keyClick(field, Qt::Key_Return);
        } else {
            QTest::mouseClick(rig_.TextField(), Qt::LeftButton);
        }
        QVERIFY(!field->hasFocus());
    }

    // Replaces the tempo field's text with `typed`, as a user does (keys
    // the field refuses stay out of it).
    void TypeTempo(const QString& typed) {
        QTest::mouseClick(Bpm(), Qt::LeftButton);
        QVERIFY(Bpm()->hasFocus());
        QTest::keyClick(Bpm(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Bpm(), Qt::Key_Backspace);
        QTest::keyClicks(Bpm(), typed);
    }

    void Undo() {
        EndRenderingPass();
        Stack()->undo();
    }

protected:
    void tidyUp() override {
        rig_.Close();
        history_.reset();
        open_work_.reset();
        work_.reset();
    }

private slots:
    void initTestCase() {
        QuietOffscreenWarnings();
        VnToast::GetInstance()->SetShowTime(60000);
    }

    void init() {
        work_ = std::make_shared<Work>();
        QVERIFY(work_->AddTempo(0, 120.0f));
        QVERIFY(work_->AddBeat(0, 4, 4));
        QVERIFY(work_->AddTone(0, QStringLiteral("C大调")));
        work_->SetDuration(19200);
        open_work_ = std::make_unique<WorkServices::Scoped>(WorkServices::WithOpenWork(work_));
        history_ = std::make_unique<UndoWidget>();
        history_->InitView();
        history_->InitConnect();
        QVERIFY(rig_.Build());
    }

    // ---- Tempo ----

    // What is typed is taken when the field is left: a tempo out of range
    // clamped and told, text that is no number refused and told (the tempo
    // stays), keys past the range's characters or its one decimal refused
    // and told.
    void tempoFieldCommits_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("by_return");
        QTest::addColumn<double>("bpm");       // the first tempo afterwards
        QTest::addColumn<QString>("history");  // empty: nothing pushed
        QTest::addColumn<QString>("shown");    // the field afterwards
        QTest::addColumn<QString>("toast");    // empty: none
        QTest::newRow("emptied: the tempo stays") << "" << true << 120.0 << "" << "120.0" << kBpmToast;
        QTest::newRow("letters: the tempo stays") << "ab" << false << 120.0 << "" << "120.0" << kBpmToast;
        QTest::newRow("above the range: the highest") << "500" << false << 400.0 << "编辑速度(400)" << "400.0"
                                                      << kBpmToast;
        QTest::newRow("1000: the highest, not 100") << "1000" << true << 400.0 << "编辑速度(400)" << "400.0"
                                                    << kBpmToast;
        QTest::newRow("a decimal") << "96.5" << true << 96.5 << "编辑速度(96.5)" << "96.5" << "";
        QTest::newRow("a second decimal refused") << "96.55" << true << 96.5 << "编辑速度(96.5)" << "96.5" << kBpmToast;
        QTest::newRow("below the range") << "12" << false << 30.0 << "编辑速度(30)" << "30.0" << kBpmToast;
        QTest::newRow("the same tempo") << "120" << true << 120.0 << "" << "120.0" << "";
        QTest::newRow("the same after clamping") << "120.0" << false << 120.0 << "" << "120.0" << "";
    }
    void tempoFieldCommits() {
        QFETCH(QString, typed);
        QFETCH(bool, by_return);
        QFETCH(double, bpm);
        QFETCH(QString, history);
        QFETCH(QString, shown);
        QFETCH(QString, toast);
        TypeTempo(typed);
        Commit(Bpm(), by_return);
        QCOMPARE(Stack()->count(), history.isEmpty() ? 0 : 1);
        if (!history.isEmpty()) {
            QCOMPARE(Stack()->text(0), history);
            QVERIFY(dynamic_cast<const SongTempoEditCommand*>(Stack()->command(0)->child(0)));
        }
        QCOMPARE(work_->GetTempoCount(), 1);
        QCOMPARE(work_->GetTempo(0)->GetBpm(), float(bpm));
        QCOMPARE(Bpm()->text(), shown);
        QCOMPARE(TakeToasts(), toast.isEmpty() ? QStringList() : QStringList{toast});
    }

    void oneHistoryEntryPerTempoChange() {
        TypeTempo(QStringLiteral("100"));
        Commit(Bpm(), true);
        // Leaving the field again commits nothing more.
        QTest::mouseClick(rig_.TextField(), Qt::LeftButton);
        TypeTempo(QStringLiteral("90"));
        Commit(Bpm(), false);
        QCOMPARE(Stack()->count(), 2);
        QCOMPARE(Stack()->text(0), QStringLiteral("编辑速度(100)"));
        QCOMPARE(Stack()->text(1), QStringLiteral("编辑速度(90)"));
        // The start times follow the tempo: bar 2 at 90 BPM.
        QCOMPARE(work_->TickToTime(1920), 4 * 60.0 / 90);
        Undo();
        QCOMPARE(work_->GetTempo(0)->GetBpm(), 100.0f);
        QCOMPARE(Bpm()->text(), QStringLiteral("100.0"));
        QCOMPARE(work_->TickToTime(1920), 4 * 60.0 / 100);
    }

    // The field stays open while playing (one tempo mark); a change stops
    // playback, whose timing it moves.
    void tempoChangeWhilePlayingPauses() {
        auto* play = rig_.Child<QPushButton>("play_or_pause_btn_");
        QTest::mouseClick(play, Qt::LeftButton);
        QVERIFY(AudioControl::GetInstance()->is_play());
        // Playback's pass has read the model.
        EndRenderingPass();
        QVERIFY(Bpm()->isEnabled());
        TypeTempo(QStringLiteral("140"));
        Commit(Bpm(), true);
        QCOMPARE(Stack()->count(), 1);
        QVERIFY(!AudioControl::GetInstance()->is_play());
        QVERIFY(!play->isChecked());
    }

    // While a rendering pass reads the model the typed tempo is dropped and
    // the field shows the work's tempo again; once the pass is over it is
    // taken.
    void tempoDuringARenderingPass() {
        StartRenderingPass();
        TypeTempo(QStringLiteral("100"));
        Commit(Bpm(), true);
        QCOMPARE(Stack()->count(), 0);
        QCOMPARE(work_->GetTempo(0)->GetBpm(), 120.0f);
        QCOMPARE(Bpm()->text(), QStringLiteral("120.0"));
        EndRenderingPass();
        TypeTempo(QStringLiteral("100"));
        Commit(Bpm(), true);
        QCOMPARE(Stack()->count(), 1);
        QCOMPARE(work_->GetTempo(0)->GetBpm(), 100.0f);
    }

    // With several tempo marks the field shows the tempo in force, read-only
    // and dimmed. A click gives it the focus (a left one also says why it
    // cannot be edited), so what is typed next goes to it; it ignores it,
    // and leaving it commits nothing, whichever tempo it shows.
    void severalTemposMakeTheFieldReadOnly_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("play_tick");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("toast");
        QTest::newRow("left click") << int(Qt::LeftButton) << 0 << "120.0" << kSeveralTempos;
        QTest::newRow("right click") << int(Qt::RightButton) << 0 << "120.0" << "";
        QTest::newRow("left click, the second tempo in force") << int(Qt::LeftButton) << 9700 << "90.0"
                                                               << kSeveralTempos;
    }
    void severalTemposMakeTheFieldReadOnly() {
        QFETCH(int, button);
        QFETCH(int, play_tick);
        QFETCH(QString, shown);
        QFETCH(QString, toast);
        QVERIFY(!Bpm()->isReadOnly());
        QVERIFY(Bpm()->toolTip().isEmpty());
        // The look is the behaviour here: white figures while the field
        // takes a tempo, dimmed ones while it only shows one.
        QVERIFY(Brightest(Bpm()) > kWhiteFigures);
        QVERIFY(work_->AddTempo(9600, 90.0f));
        AudioControl::GetInstance()->SeekByTick(play_tick);
        Refresh();
        QVERIFY(Bpm()->isReadOnly());
        QVERIFY(Bpm()->isEnabled());
        QCOMPARE(Bpm()->text(), shown);
        QCOMPARE(Bpm()->toolTip(), kSeveralTempos);
        QCOMPARE(Bpm()->focusPolicy(), Qt::ClickFocus);
        QVERIFY(Brightest(Bpm()) < kDimmedFigures);

        QTest::mouseClick(Bpm(), Qt::MouseButton(button));
        QCOMPARE(ShownToast(), toast);
        QVERIFY(Bpm()->hasFocus());
        QTest::keyClicks(Bpm(), QStringLiteral("45"));
        QTest::keyClick(Bpm(), Qt::Key_Backspace);
        QCOMPARE(Bpm()->text(), shown);
        Commit(Bpm(), false);
        QCOMPARE(Stack()->count(), 0);
        QCOMPARE(work_->GetTempoCount(), 2);
        QCOMPARE(work_->GetTempo(0)->GetBpm(), 120.0f);
        QCOMPARE(Bpm()->text(), shown);
    }

    // ---- Time signature ----

    // Typed after "自定义": the numerator clamped to 1..32, a denominator
    // outside 1, 2, 4, 8, 16 replaced by 4, a part that is no number kept
    // as it was; what changed told at once, in one toast naming every part
    // changed. A key that is no digit is refused and told. Once taken the
    // field shows the signature in force, never what was left of the
    // typing; nothing taken pushes nothing.
    void customSignature_data() {
        QTest::addColumn<QString>("typed");  // "\b": Backspace, emptying the field
        QTest::addColumn<bool>("by_return");
        QTest::addColumn<QString>("signature");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<QString>("history");  // empty: nothing pushed
        const QStringList none;
        QTest::newRow("3/8") << "3/8" << true << "3/8" << none << "编辑拍号(3/8)";
        QTest::newRow("12/16 on leaving") << "12/16" << false << "12/16" << none << "编辑拍号(12/16)";
        QTest::newRow("0/3: numerator 1, denominator 4")
            << "0/3" << true << "1/4" << QStringList{kSignatureToast} << "编辑拍号(1/4)";
        QTest::newRow("99/3: numerator 32, denominator 4")
            << "99/3" << true << "32/4" << QStringList{kSignatureToast} << "编辑拍号(32/4)";
        QTest::newRow("40/8: numerator 32") << "40/8" << false << "32/8" << QStringList{kNumeratorToast}
                                            << "编辑拍号(32/8)";
        QTest::newRow("7/5: denominator 4") << "7/5" << true << "7/4" << QStringList{kDenominatorToast}
                                            << "编辑拍号(7/4)";
        QTest::newRow("nothing typed: the signature stays")
            << "/" << true << "4/4" << QStringList{kSignatureToast} << "";
        QTest::newRow("emptied, Return: the signature stays")
            << "\b" << true << "4/4" << QStringList{kSignatureToast} << "";
        QTest::newRow("emptied, left: the signature stays")
            << "\b" << false << "4/4" << QStringList{kSignatureToast} << "";
        QTest::newRow("a letter refused") << "x3/8" << true << "3/8" << QStringList{kSignatureToast}
                                          << "编辑拍号(3/8)";
        QTest::newRow("the present signature") << "4/4" << true << "4/4" << none << "";
        QTest::newRow("a bad denominator giving the present one")
            << "4/7" << false << "4/4" << QStringList{kDenominatorToast} << "";
    }
    void customSignature() {
        QFETCH(QString, typed);
        QFETCH(bool, by_return);
        QFETCH(QString, signature);
        QFETCH(QStringList, toasts);
        QFETCH(QString, history);
        QVERIFY(Signature()->isReadOnly());
        StartCustomEntry();
        // The shown signature is replaced by what is typed.
        if (typed == QLatin1String("\b")) {
            QTest::keyClick(Signature(), Qt::Key_Backspace);
            QCOMPARE(Signature()->displayText(), QStringLiteral("  /  "));
        } else {
            QTest::keyClicks(Signature(), typed);
        }
        Commit(Signature(), by_return);
        QVERIFY(Signature()->isReadOnly());
        QCOMPARE(FirstBeat(*work_), signature);
        QCOMPARE(work_->GetBeatCount(), 1);
        QCOMPARE(Signature()->displayText(), Shown(signature));
        QCOMPARE(TakeToasts(), toasts);
        QCOMPARE(Stack()->count(), history.isEmpty() ? 0 : 1);
        if (!history.isEmpty()) {
            QCOMPARE(Stack()->text(0), history);
            QVERIFY(dynamic_cast<const SongBeatEditCommand*>(Stack()->command(0)->child(0)));
            Undo();
            QCOMPARE(FirstBeat(*work_), QStringLiteral("4/4"));
            QCOMPARE(Signature()->displayText(), QStringLiteral(" 4/4 "));
        }
    }

    // A choice from the time-signature or key menu: one command, none for
    // the present value or when the menu is closed.
    void menuChoice_data() {
        QTest::addColumn<bool>("signature");  // else the key
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("history");  // empty: nothing pushed
        QTest::newRow("3/4") << true << "3/4" << "编辑拍号(3/4)";
        QTest::newRow("12/8") << true << "12/8" << "编辑拍号(12/8)";
        QTest::newRow("the present 4/4") << true << "4/4" << "";
        QTest::newRow("signature menu closed") << true << "" << "";
        QTest::newRow("G major") << false << "G大调" << "编辑调号(G大调)";
        QTest::newRow("F sharp minor") << false << "F♯小调" << "编辑调号(F♯小调)";
        QTest::newRow("the present C major") << false << "C大调" << "";
        QTest::newRow("key menu closed") << false << "" << "";
    }
    void menuChoice() {
        QFETCH(bool, signature);
        QFETCH(QString, choice);
        QFETCH(QString, history);
        const QString present = signature ? QStringLiteral("4/4") : QStringLiteral("C大调");
        // The work's first mark and what its field shows, blanks aside.
        const auto first = [&] { return signature ? FirstBeat(*work_) : work_->GetTone(0)->GetKey(); };
        const auto shown = [&] {
            return signature ? Signature()->displayText().remove(QLatin1Char(' ')) : Key()->text();
        };
        ModalAnswerer answer(ModalAnswerer::ChooseEntry(choice), kViewWaitMs, "QMenu");
        QTest::mouseClick(signature ? static_cast<QWidget*>(Signature()) : Key(), Qt::LeftButton);
        QVERIFY(answer.Answered());
        if (signature) {
            QCOMPARE(answer.Entries(), (QStringList{"3/4", "4/4", "5/4", "6/8", "7/8", "12/8", "自定义"}));
        } else {
            QCOMPARE(answer.Entries().size(), 24);
        }
        QVERIFY(Signature()->isReadOnly());
        QCOMPARE(Stack()->count(), history.isEmpty() ? 0 : 1);
        const QString expected = history.isEmpty() ? present : choice;
        QCOMPARE(first(), expected);
        QCOMPARE(shown(), expected);
        if (history.isEmpty()) {
            return;
        }
        QCOMPARE(Stack()->text(0), history);
        if (signature) {
            QVERIFY(dynamic_cast<const SongBeatEditCommand*>(Stack()->command(0)->child(0)));
        } else {
            QVERIFY(dynamic_cast<const SongToneEditCommand*>(Stack()->command(0)->child(0)));
        }
        Undo();
        QCOMPARE(first(), present);
        QCOMPARE(shown(), present);
    }

    // During custom entry a click into the field opens the menu again; the
    // menu borrowing the focus commits nothing.
    void clickDuringCustomEntryOpensTheMenuAgain() {
        StartCustomEntry();
        QTest::keyClicks(Signature(), QStringLiteral("5/4"));
        int pushed_while_open = -1;
        bool open_while_open = false;
        ModalAnswerer answer(
            [&](QWidget* menu) {
                pushed_while_open = Stack()->count();
                open_while_open = !Signature()->isReadOnly();
                menu->close();
            },
            kViewWaitMs, "QMenu");
        QTest::mouseClick(Signature(), Qt::LeftButton);
        QVERIFY(answer.Answered());
        QCOMPARE(pushed_while_open, 0);
        QVERIFY(open_while_open);
        // Leaving the field commits what was typed, once. (The offscreen
        // platform may already have: it deactivates the window as the menu
        // closes.)
        Reactivate();
        QTest::mouseClick(rig_.TextField(), Qt::LeftButton);
        QVERIFY(Signature()->isReadOnly());
        QCOMPARE(FirstBeat(*work_), QStringLiteral("5/4"));
        QCOMPARE(Stack()->count(), 1);
    }

    // ---- Several marks: the lanes edit them, the menus stay shut ----

    void severalMarksRefuseTheMenus_data() {
        QTest::addColumn<bool>("signature");  // else the key
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("toast");
        QTest::newRow("time signatures") << true << int(Qt::LeftButton) << "当前有多个拍号，请在拍号轨道进行修改";
        QTest::newRow("keys") << false << int(Qt::LeftButton) << "当前有多个调号，请在调号轨道进行修改";
        QTest::newRow("time signatures, right click") << true << int(Qt::RightButton) << "";
        QTest::newRow("keys, right click") << false << int(Qt::RightButton) << "";
    }
    void severalMarksRefuseTheMenus() {
        QFETCH(bool, signature);
        QFETCH(int, button);
        QFETCH(QString, toast);
        QVERIFY(signature ? work_->AddBeat(2, 3, 4) : work_->AddTone(2, QStringLiteral("G大调")));
        Refresh();
        // Closes any menu that opens: none should.
        ModalAnswerer answer(ModalAnswerer::ChooseEntry(QString()), 1000, "QMenu");
        QTest::mouseClick(signature ? static_cast<QWidget*>(Signature()) : Key(), Qt::MouseButton(button));
        QVERIFY(!answer.Answered());
        QCOMPARE(ShownToast(), toast);
        QCOMPARE(Stack()->count(), 0);
    }
};

QTEST_MAIN(TestTopToolBarMarks)
#include "test_top_tool_bar_marks.moc"
