// The developer's AI shortcut dialog: lines typed into its box, "确认"
// clicked, the parsed values read back.
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <string>

#include "view/common/QuietOffscreen.h"
#include "view/developer/AiShortcutDialog.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"

using namespace vynoa;

namespace {

// Every value as text, in the members' order: singer, pitch, phone,
// energy, power, wave, meta0, meta1, engine.
QStringList Values(const AiShortcutDialog& dialog) {
    // The last three getters return std::string holding UTF-8 bytes, so they are decoded to
    // compare with the QString values. The order here fixes the column order of every list in
    // parse_data().
    return {dialog.GetSinger(),
            dialog.GetPitchId(),
            dialog.GetPhoneId(),
            dialog.GetEnergyId(),
            dialog.GetPowerId(),
            dialog.GetWaveId(),
            QString::fromStdString(dialog.GetMeta0()),
            QString::fromStdString(dialog.GetMeta1()),
            QString::fromStdString(dialog.GetEngine())};
}

}  // namespace

// Each test, and each row of parse(), works on a dialog of its own that init() builds and shows,
// so no parsed value carries over from one row to the next. Input goes through the widgets, found
// by object name, and the results are read through the getters after the dialog has closed.
class TestAiShortcutDialog : public test::ViewTestCase {
    Q_OBJECT
protected:
    // Closing only hides the dialog, so it is destroyed here, by its one owner.
    void tidyUp() override { dialog_.reset(); }

private slots:
    void initTestCase() { test::QuietOffscreenWarnings(); }

    void init() {
        dialog_ = std::make_unique<AiShortcutDialog>();
        dialog_->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
    }

    // One confirmation of the box's text; the values afterwards.
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("values");
        // Stands for a value that was not set; a null QString compares equal to an empty one.
        const QString e;
        QTest::newRow("empty") << "" << QStringList{e, e, e, e, e, e, e, e, e};
        // A line is a key, one separator character and the value, trimmed. "phoneid p-7" has a
        // blank as separator and leaves "p-7"; "singer=歌手A" has an equals sign.
        QTest::newRow("the three of the example")
            << "Engine: addr-1\nsinger=歌手A\nphoneid p-7" << QStringList{"歌手A", e, "p-7", e, e, e, e, e, "addr-1"};
        // Keys match in any case, and a hyphen separates as well: "ENERGYID-e" gives "e".
        QTest::newRow("any case") << "WAVEID: w-1\nPitchId:q\nENERGYID-e" << QStringList{e, "q", e, "e", e, "w-1", e, e, e};
        QTest::newRow("trimmed") << "powerid:   p-2   " << QStringList{e, e, e, e, "p-2", e, e, e, e};
        QTest::newRow("only the key") << "meta0" << QStringList{e, e, e, e, e, e, e, e, e};
        // The character after the key is dropped whatever it is. From "singerX: v" the X goes, and
        // ": v" remains as the value.
        QTest::newRow("a letter as separator") << "singerX: v" << QStringList{": v", e, e, e, e, e, e, e, e};
        // The key has to be the very start of the line: one leading blank, or the "x " before it,
        // and the line is ignored.
        QTest::newRow("blank first, or text before the key")
            << " engine: a\nx engine: addr-2" << QStringList{e, e, e, e, e, e, e, e, e};
        QTest::newRow("the later line wins") << "pitchid: 1\npitchid: 2" << QStringList{e, "2", e, e, e, e, e, e, e};
        QTest::newRow("UTF-8 entries") << "meta0: 地址一\nmeta1: 地址二\nengine: 引擎"
                                       << QStringList{e, e, e, e, e, e, "地址一", "地址二", "引擎"};
        // The break leaves an empty last line, which must neither set a value nor disturb "w".
        QTest::newRow("trailing line break") << "waveid: w\n" << QStringList{e, e, e, e, e, "w", e, e, e};
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(QStringList, values);
        // Attached before the click, since the dialog finishes during it.
        QSignalSpy finished(dialog_.get(), &QDialog::finished);
        auto* box = dialog_->findChild<QPlainTextEdit*>(QStringLiteral("info_input_"));
        // A text edit takes its mouse events on the viewport, not on the widget itself; the click
        // gives it the focus for typing.
        QTest::mouseClick(box->viewport(), Qt::LeftButton);
        test::TypeText(box, text);
        // Makes sure the typing arrived intact, line breaks included, so that a wrong value below
        // can only come from the parsing.
        QCOMPARE(box->toPlainText(), text);
        QTest::mouseClick(dialog_->findChild<QPushButton*>(QStringLiteral("ok_btn_")), Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(0).toInt(), int(QDialog::Accepted));
        QCOMPARE(Values(*dialog_), values);
        QCOMPARE(dialog_->GetInputText(), text);
    }

    // The three entries arrive as UTF-8 bytes; a second confirmation
    // changes only the keys it names; "取消" changes nothing.
    void secondConfirmKeepsOtherKeys() {
        auto* box = dialog_->findChild<QPlainTextEdit*>(QStringLiteral("info_input_"));
        auto* ok = dialog_->findChild<QPushButton*>(QStringLiteral("ok_btn_"));
        box->setPlainText(QStringLiteral("meta0: 歌\nsinger: s1\nwaveid: w1"));
        QTest::mouseClick(ok, Qt::LeftButton);
        // The three bytes are the UTF-8 form of 歌.
        QCOMPARE(dialog_->GetMeta0(), std::string("\xe6\xad\x8c"));
        // Confirming has hidden the dialog. The same object is shown again, with the values of the
        // first round still in it.
        dialog_->show();
        box->setPlainText(QStringLiteral("SINGER: s2"));
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(dialog_->GetSinger(), QStringLiteral("s2"));
        QCOMPARE(dialog_->GetWaveId(), QStringLiteral("w1"));
        QCOMPARE(dialog_->GetMeta0(), std::string("\xe6\xad\x8c"));
        QCOMPARE(dialog_->GetInputText(), QStringLiteral("SINGER: s2"));

        dialog_->show();
        // Created after the two confirmations, so its count of 1 is the cancellation alone.
        QSignalSpy finished(dialog_.get(), &QDialog::finished);
        box->setPlainText(QStringLiteral("singer: s3"));
        QTest::mouseClick(dialog_->findChild<QPushButton*>(QStringLiteral("cancel_btn_")), Qt::LeftButton);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(0).toInt(), int(QDialog::Rejected));
        // The box held "singer: s3" when the dialog was cancelled; s2 shows that the text was not
        // parsed.
        QCOMPARE(dialog_->GetSinger(), QStringLiteral("s2"));
        // Framed, and kept after closing.
        QVERIFY(!(dialog_->windowFlags() & Qt::FramelessWindowHint));
        // With this attribute the dialog would delete itself on closing, while the test still
        // reads it and dialog_ still owns it.
        QVERIFY(!dialog_->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(dialog_->size(), QSize(400, 300));
    }

private:
    std::unique_ptr<AiShortcutDialog> dialog_;
};

QTEST_MAIN(TestAiShortcutDialog)
#include "test_ai_shortcut_dialog.moc"
