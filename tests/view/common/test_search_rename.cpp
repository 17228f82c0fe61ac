/*
 * Checks two small text inputs by sending them real key events: a search field that changes colour
 * with its text, and a line edit that renames an item in place. The search cases reach the inner
 * line edit by object name and compare its style sheet, its text and the number of change signals.
 * The rename cases go through a small host row whose editingFinished handler ends the edit and
 * stores its result. That needs an active window with keyboard focus, so these cases show and
 * activate the row before starting the edit.
 */
#include <QtTest>
#include <QLabel>
#include <QLineEdit>

#include "view/common/QuietOffscreen.h"
#include "view/common/RenameLineEdit.h"
#include "view/common/StyleConstants.h"
#include "view/common/VynoaSearch.h"
#include "view/support/FixtureWork.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"

using namespace vynoa;

namespace {

// Compared with endsWith, so the text colour must stay the last declaration of the line's style
// sheet.
const QString kGrey = QStringLiteral("color: #9C9EA0;");
const QString kWhite = QStringLiteral("color: white;");

// A works-list row as far as renaming goes: a name label with the edit laid
// over it, reporting the result of each rename the way the rows do.
class RenameRow : public QWidget {
public:
    RenameRow() : label(new QLabel(QStringLiteral("旧名"), this)), edit(new RenameLineEdit(this)) {
        label->setGeometry(0, 0, 200, 24);
        edit->setGeometry(0, 0, 200, 24);
        edit->hide();
        // The visibility check keeps FinishRename from running on an edit that is already hidden,
        // though a report is still stored for every signal. ResultText is read after finishing,
        // when the edit's own text has been cleared.
        QObject::connect(edit, &QLineEdit::editingFinished, this, [this] {
            edit->lower();
            if (edit->isVisible()) {
                edit->FinishRename();
            }
            reports << edit->ResultText();
        });
    }
    // Closing the row takes the focus from a running edit, which finishes
    // it: the report must not reach a row that is half destroyed.
    ~RenameRow() override { QObject::disconnect(edit, nullptr, this, nullptr); }

    // Raising undoes the lower() of an earlier finish. The row never writes a result back to the
    // label, so a second start would begin from the old name again.
    void Start() {
        edit->raise();
        edit->StartRename(label->text());
    }

    QLabel* label;
    RenameLineEdit* edit;
    QStringList reports;
};

}  // namespace

class TestSearchRename : public test::ViewTestCase {
    Q_OBJECT
private slots:
    void initTestCase() { test::QuietOffscreenWarnings(); }

    void searchStartsGreyAndEmpty() {
        VynoaSearch search;
        // Found by object name, so renaming the child breaks these tests.
        auto* line = search.findChild<QLineEdit*>(QStringLiteral("search_line_"));
        QVERIFY(line);
        QCOMPARE(line->placeholderText(), QStringLiteral("搜索"));
        QCOMPARE(line->focusPolicy(), Qt::ClickFocus);
        QVERIFY(line->styleSheet().endsWith(kGrey));
        QVERIFY(line->styleSheet().contains(QStringLiteral("background-color: #24282C;")));
        QVERIFY(search.text().isEmpty());
        auto* icon = search.findChild<QLabel*>(QStringLiteral("search_icon_"));
        QCOMPARE(icon->size(), QSize(18, 18));
        QVERIFY(!icon->pixmap().isNull());
        search.setPlaceholderText(QStringLiteral("搜索歌手"));
        QCOMPARE(line->placeholderText(), QStringLiteral("搜索歌手"));
    }

    // Keys typed into the line: the style after each and ChangeText once per
    // change.
    void searchFollowsTheText_data() {
        QTest::addColumn<QString>("typed");  // '\b' is Backspace
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("changes");
        QTest::addColumn<QString>("colour");
        QTest::newRow("one character") << "a" << "a" << 1 << kWhite;
        // The letter is one change and its removal another: two signals, and the line is grey
        // again.
        QTest::newRow("typed and deleted") << "a\b" << "" << 2 << kGrey;
        QTest::newRow("three characters") << "abc" << "abc" << 3 << kWhite;
        QTest::newRow("backspace on empty changes nothing") << "\b" << "" << 0 << kGrey;
    }
    void searchFollowsTheText() {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(int, changes);
        QFETCH(QString, colour);
        VynoaSearch search;
        auto* line = search.findChild<QLineEdit*>(QStringLiteral("search_line_"));
        QSignalSpy spy(&search, &VynoaSearch::ChangeText);
        for (const QChar c : typed) {
            if (c == '\b') {
                QTest::keyClick(line, Qt::Key_Backspace);
            } else {
                QTest::keyClicks(line, QString(c));
            }
        }
        // Text, count and colour are compared once, after the last key.
        QCOMPARE(search.text(), text);
        QCOMPARE(spy.count(), changes);
        QVERIFY2(line->styleSheet().endsWith(colour), qPrintable(line->styleSheet()));
    }

    void renameKeepsOrCancels_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("result");
        QTest::newRow("Enter keeps the new name") << "Verse 2" << int(Qt::Key_Return) << "Verse 2";
        QTest::newRow("Enter on the keypad") << "Verse 2" << int(Qt::Key_Enter) << "Verse 2";
        QTest::newRow("Escape keeps the old name") << "Verse 2" << int(Qt::Key_Escape) << "旧名";
        // With nothing typed the selected name stays in the edit, so Enter returns it as it was.
        QTest::newRow("Enter unchanged") << "" << int(Qt::Key_Return) << "旧名";
    }
    void renameKeepsOrCancels() {
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QString, result);

        RenameRow row;
        QVERIFY(test::ShowAtSize(&row, QSize(200, 24)));
        // A widget has focus only in the active window, so the hasFocus wait further down depends
        // on this.
        row.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&row, test::kViewWaitMs));
        RenameLineEdit* edit = row.edit;
        QCOMPARE(edit->styleSheet(), kRenameEditStyle);
        QCOMPARE(edit->contextMenuPolicy(), Qt::NoContextMenu);

        row.Start();
        QVERIFY(edit->isVisible());
        QCOMPARE(edit->text(), QStringLiteral("旧名"));
        QCOMPARE(edit->selectedText(), QStringLiteral("旧名"));
        QCOMPARE(edit->ResultText(), QStringLiteral("旧名"));
        QTRY_VERIFY_WITH_TIMEOUT(edit->hasFocus(), test::kViewWaitMs);

        // Typing replaces the selected name (QTest types Latin-1 only).
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key(key));

        QVERIFY(!edit->isVisible());
        QVERIFY(edit->text().isEmpty());
        QCOMPARE(edit->ResultText(), result);
        // Whatever the row reported (Escape may report nothing), it is the result.
        for (const QString& report : row.reports) {
            QCOMPARE(report, result);
        }
        // Enter must report exactly once; a second editingFinished for the same rename would fail
        // here.
        if (key != Qt::Key_Escape) {
            QCOMPARE(row.reports.size(), 1);
        }
    }

    void renameByLeavingTheField() {
        RenameRow row;
        // Declared after its parent row, so it is destroyed first and leaves the row's children;
        // the other way round, the row would delete a stack object.
        QLineEdit other(&row);
        other.setGeometry(0, 30, 100, 20);
        QVERIFY(test::ShowAtSize(&row, QSize(200, 60)));
        row.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&row, test::kViewWaitMs));
        row.Start();
        QTRY_VERIFY_WITH_TIMEOUT(row.edit->hasFocus(), test::kViewWaitMs);
        QTest::keyClicks(row.edit, QStringLiteral("Chorus"));
        // Moving the focus makes the edit emit editingFinished within this call, so the report can
        // be compared without waiting.
        other.setFocus(Qt::MouseFocusReason);
        QCOMPARE(row.reports, QStringList{QStringLiteral("Chorus")});
        QVERIFY(!row.edit->isVisible());
    }
};

QTEST_MAIN(TestSearchRename)
#include "test_search_rename.moc"
