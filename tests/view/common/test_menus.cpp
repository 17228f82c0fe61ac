/*
 * Checks popup menus as a user meets them: their look and window flags, the entry checked on
 * opening, the signal a chosen entry sends, and their deletion once closed. The settings live in a
 * temporary directory bound once before the first test. The largest test sends five menu classes
 * through one body: it prepares a work and a stored setting, builds the menu, compares the checks,
 * clicks an entry and compares the recorded signals. The stored setting outlasts a data row, so
 * the order of the rows that use it matters.
 */
#include <QtTest>
#include <QAction>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPointer>
#include <QTemporaryDir>

#include <memory>

#include "models/ModelsTestSupport.h"
#include "models/provider/ModelProvider.h"
#include "models/settings/LocalProvider.h"
#include "models/works/WorkServices.h"
#include "view/common/MenuCommon.h"
#include "view/common/MenuSetAdsorb.h"
#include "view/common/MenuSetBeat.h"
#include "view/common/MenuSetReverb.h"
#include "view/common/MenuSetRoll.h"
#include "view/common/MenuSetTone.h"
#include "view/common/QuietOffscreen.h"
#include "view/common/StyleConstants.h"
#include "view/common/VNMenu.h"
#include "view/support/ViewTestCase.h"
#include "works/bean/Work.h"

using namespace vynoa;

namespace {

// Records every signal a menu declares (beyond QMenu's) as "Name(value)".
class SignalLog : public QObject {
public:
    // A meta object numbers inherited methods first, so starting at QMenu's own count skips QMenu
    // and its bases. The type test then drops slots and other invokable methods. The log has to be
    // made before the click, since a spy records only what is sent after it is attached.
    explicit SignalLog(QMenu* menu) {
        const QMetaObject* meta = menu->metaObject();
        for (int i = QMenu::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal) {
                spies_.push_back(std::make_unique<QSignalSpy>(menu, method));
                names_ << QString::fromLatin1(method.name());
            }
        }
    }

    // Only the first argument is written. A signal without arguments gives an invalid QVariant,
    // whose text is empty, hence "StartCustom()". Entries are grouped by signal in the order of
    // declaration, not by the time they were sent.
    QStringList Entries() const {
        QStringList entries;
        for (size_t i = 0; i < spies_.size(); ++i) {
            for (const QList<QVariant>& args : *spies_[i]) {
                entries << QStringLiteral("%1(%2)").arg(names_[int(i)], args.value(0).toString());
            }
        }
        return entries;
    }

private:
    // Filled in step with names_, so index i names the signal that spy i watches. The pointers
    // keep each spy at one address while the vector grows.
    std::vector<std::unique_ptr<QSignalSpy>> spies_;
    QStringList names_;
};

QStringList CheckedTexts(const QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (action->isChecked()) {
            texts << action->text();
        }
    }
    return texts;
}

// The first match wins. When no entry has the text the result is nullptr, which ClickEntry reports
// with the text it looked for.
QAction* ActionWithText(const QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

// Opens the menu and clicks the entry, as a user does.
void ClickEntry(QMenu* menu, const QString& text) {
    menu->popup(QPoint(10, 10));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QAction* action = ActionWithText(menu, text);
    QVERIFY2(action, qPrintable(text));
    // actionGeometry gives the entry's rectangle in the menu's own coordinates, the ones
    // mouseClick expects.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

}  // namespace

class TestMenus : public test::ViewTestCase {
    Q_OBJECT
private slots:
    void initTestCase() {
        test::QuietOffscreenWarnings();
        QVERIFY(dir_.isValid());
        // Bound before any menu is built, so reading and storing a setting stays inside the
        // temporary directory. settingMenus later opens the file in that same directory.
        ModelProvider::GetInstance()->Init({test::SettingsIn(dir_.path())});
    }

    // Qt Test forgets these patterns after each test function, so they are registered again before
    // every one. The pattern matches both "stylesheet" and "style sheet" in any case.
    void init() {
        // A style sheet that does not parse is only reported as a warning.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("style ?sheet"),
                                                QRegularExpression::CaseInsensitiveOption));
    }

    void menuKinds_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("style");
        QTest::newRow("0 default") << 0 << kMenuStyleDefault;
        QTest::newRow("1 checkable") << 1 << kMenuStyleCheckable;
        QTest::newRow("2 wide") << 2 << kMenuStyleWide;
        QTest::newRow("3 compact") << 3 << kMenuStyleCompact;
        // Kinds outside 0 to 3 are accepted on both sides of the range and take the style of kind
        // 0.
        QTest::newRow("7 looks like 0") << 7 << kMenuStyleDefault;
        QTest::newRow("-1 looks like 0") << -1 << kMenuStyleDefault;
    }
    void menuKinds() {
        QFETCH(int, kind);
        QFETCH(QString, style);
        QWidget parent;
        // Declared after its parent, so it is destroyed first and has left the parent's children
        // by the time the parent deletes them.
        VNMenu owned(&parent, kind);
        QCOMPARE(owned.styleSheet(), style);
        QVERIFY(owned.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(owned.windowFlags().testFlag(Qt::NoDropShadowWindowHint));
        QVERIFY(owned.testAttribute(Qt::WA_TranslucentBackground));
        // A menu with a parent must survive closing. This one is on the stack as well, where
        // deletion by Qt would be an error.
        QVERIFY(!owned.testAttribute(Qt::WA_DeleteOnClose));

        // Without a parent it is used once: closing deletes it.
        QPointer<VNMenu> single = new VNMenu(nullptr, kind);
        // An entry, a separator and a submenu, so the style meets each of these while init()'s
        // warning pattern is listening.
        single->addAction(QStringLiteral("复制"));
        single->addSeparator();
        single->addMenu(QStringLiteral("更多"))->addAction(QStringLiteral("粘贴"));
        single->popup(QPoint(0, 0));
        QVERIFY(QTest::qWaitForWindowExposed(single.data()));
        single->close();
        // Deletion on close is deferred to the event loop, so the check has to keep the loop
        // running until the pointer turns null.
        QTRY_VERIFY(single.isNull());
    }

    void menuSwallowsShortcutsOfActions() {
        QWidget window;
        auto* edit = new QLineEdit(&window);
        auto* filtered = new QAction(&window);
        filtered->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
        auto* plain = new QAction(&window);
        plain->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
        window.addAction(filtered);
        window.addAction(plain);
        VNMenu menu(&window, 0);
        // The menu filters the first action and the edit, but not the second action. Both key
        // presses go through the same filtered edit, so Ctrl+K being stopped while Ctrl+L gets
        // through shows that the shortcut is caught at the action.
        filtered->installEventFilter(&menu);
        edit->installEventFilter(&menu);
        QSignalSpy filteredSpy(filtered, &QAction::triggered);
        QSignalSpy plainSpy(plain, &QAction::triggered);

        window.show();
        QApplication::setActiveWindow(&window);
        // Shortcuts of a window fire only while it is active. Without this wait plainSpy could
        // stay at 0 for a reason that has nothing to do with the filter.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();

        QTest::keyClick(edit, Qt::Key_K, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(filteredSpy.count(), 0);
        QCOMPARE(plainSpy.count(), 1);
        // Other events pass the filter: typing still reaches the edit.
        QTest::keyClicks(edit, QStringLiteral("ab"));
        QCOMPARE(edit->text(), QStringLiteral("ab"));
    }

    void commonMenuChecksTheCurrentIndex_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<QStringList>("checked");
        QTest::newRow("first") << 0 << QStringList{"MP3"};
        QTest::newRow("last") << 2 << QStringList{"WAV"};
        // An index outside the list is legal and leaves every entry unchecked.
        QTest::newRow("past the end") << 5 << QStringList{};
        QTest::newRow("negative") << -1 << QStringList{};
    }
    void commonMenuChecksTheCurrentIndex() {
        QFETCH(int, current);
        QFETCH(QStringList, checked);
        QPointer<MenuCommon> menu = new MenuCommon(120);
        // A second call replaces the first list.
        menu->SetItems({QStringLiteral("旧")}, 0);
        menu->SetItems({QStringLiteral("MP3"), QStringLiteral("AAC"), QStringLiteral("WAV")}, current);
        QCOMPARE(menu->actions().size(), 3);
        QCOMPARE(menu->minimumWidth(), 120);
        QCOMPARE(CheckedTexts(menu), checked);
        for (QAction* action : menu->actions()) {
            // Only the checked entry is checkable at all, so with an index out of range no entry
            // is.
            QCOMPARE(action->isCheckable(), checked.contains(action->text()));
            QCOMPARE(action->data().toString(), action->text());
        }

        // Chosen with the keyboard: the reported action carries its text.
        QSignalSpy triggered(menu.data(), &QMenu::triggered);
        menu->popup(QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(menu.data()));
        // The first Down lands on MP3 and the second on AAC, whichever entry is checked, so the
        // same result holds for every row.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        QCOMPARE(triggered.count(), 1);
        // The action is read before the next line runs the event loop, because the menu is deleted
        // there and its entries may go with it.
        QCOMPARE(triggered.at(0).at(0).value<QAction*>()->data().toString(), QStringLiteral("AAC"));
        QTRY_VERIFY(menu.isNull());
    }

    // For each menu: the entry checked from the work or the setting, the
    // signal of a chosen entry, and deletion once it closes.
    void settingMenus_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("argument");  // the constructor's text or preset id
        QTest::addColumn<bool>("hasWork");
        QTest::addColumn<int>("cells");
        QTest::addColumn<QString>("beat");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("rollSetting");  // -1: never stored
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QString>("choose");
        QTest::addColumn<QString>("reported");

        // Typed as a QStringList because Qt Test checks the type of each value against that of its
        // column.
        const QStringList none;
        QTest::newRow("snap 1/16") << "adsorb" << "" << true << 16 << "4/4" << "C大调" << -1
                                   << QStringList{"1/16"} << "1/32" << "SelectAdsorb(1/32)";
        // A snap of 12 cells matches no entry, so nothing is checked, and choosing an entry still
        // works as usual.
        QTest::newRow("snap 12 is not listed") << "adsorb" << "" << true << 12 << "4/4" << "C大调" << -1 << none
                                               << "1/4" << "SelectAdsorb(1/4)";
        QTest::newRow("snap without a work") << "adsorb" << "" << false << 16 << "" << "" << -1 << none << "1/128"
                                             << "SelectAdsorb(1/128)";

        QTest::newRow("signature 6/8 of the work") << "beat" << "" << true << 8 << "6/8" << "C大调" << -1
                                                   << QStringList{"6/8"} << "3/4" << "SelectBeat(3/4)";
        // A signature that is not listed checks the custom entry instead of none. Choosing that
        // entry sends StartCustom and no SelectBeat, as the log must hold exactly one line.
        QTest::newRow("signature 9/8 is custom") << "beat" << "" << true << 8 << "9/8" << "C大调" << -1
                                                 << QStringList{"自定义"} << "自定义" << "StartCustom()";
        // The text given to the constructor outranks the open work: the work has 6/8, yet 4/4 is
        // checked.
        QTest::newRow("signature text wins") << "beat" << "4/4" << true << 8 << "6/8" << "C大调" << -1
                                             << QStringList{"4/4"} << "12/8" << "SelectBeat(12/8)";
        QTest::newRow("signature without a work") << "beat" << "" << false << 8 << "" << "" << -1 << none << "7/8"
                                                  << "SelectBeat(7/8)";

        // The preset number is an index into the names: 2 checks Plate1, and choosing Room2
        // reports its index 5.
        QTest::newRow("reverb 2 is Plate1") << "reverb" << "2" << true << 8 << "4/4" << "C大调" << -1
                                            << QStringList{"Plate1"} << "Room2" << "SelectReverbType(5)";
        QTest::newRow("reverb 9 is none") << "reverb" << "9" << true << 8 << "4/4" << "C大调" << -1 << none
                                          << "Hall1" << "SelectReverbType(0)";

        // Runs first of the naming rows: the setting is not stored yet.
        QTest::newRow("naming unset is note names") << "roll" << "" << false << 8 << "" << "" << -1
                                                    << QStringList{"显示音名"} << "显示唱名" << "SetRollType(1)";
        QTest::newRow("naming 1 is solfège") << "roll" << "" << false << 8 << "" << "" << 1
                                             << QStringList{"显示唱名"} << "显示音名" << "SetRollType(0)";
        // A stored number that belongs to neither entry checks nothing, unlike the unset setting,
        // which counts as note names.
        QTest::newRow("naming 5 checks neither") << "roll" << "" << false << 8 << "" << "" << 5 << none
                                                 << "显示唱名" << "SetRollType(1)";

        QTest::newRow("key of the work") << "tone" << "" << true << 8 << "4/4" << "C大调" << -1
                                         << QStringList{"C大调"} << "F♯小调" << "SetTone(F♯小调)";
        QTest::newRow("key text wins") << "tone" << "B♭大调" << true << 8 << "4/4" << "C大调" << -1
                                       << QStringList{"B♭大调"} << "E♭小调" << "SetTone(E♭小调)";
        // A text that is not listed does not fall back to the work's key: C大调 stays unchecked
        // although the work has it.
        QTest::newRow("key not listed") << "tone" << "H大调" << true << 8 << "4/4" << "C大调" << -1 << none
                                        << "A小调" << "SetTone(A小调)";
        QTest::newRow("key without a work") << "tone" << "" << false << 8 << "" << "" << -1 << none << "C大调"
                                            << "SetTone(C大调)";
    }
    void settingMenus() {
        QFETCH(QString, menu);
        QFETCH(QString, argument);
        QFETCH(bool, hasWork);
        QFETCH(int, cells);
        QFETCH(QString, beat);
        QFETCH(QString, key);
        QFETCH(int, rollSetting);
        QFETCH(QStringList, checked);
        QFETCH(QString, choose);
        QFETCH(QString, reported);

        std::shared_ptr<Work> work;
        if (hasWork) {
            work = std::make_shared<Work>();
            work->SetPianoCells(cells);
            // "6/8" becomes AddBeat(0, 6, 8).
            const QStringList parts = beat.split('/');
            QVERIFY(work->AddBeat(0, parts[0].toInt(), parts[1].toInt()));
            QVERIFY(work->AddTone(0, key));
        }
        // Set up before the menu is built, because the checks are compared right after
        // construction. A null work stands for no open work.
        WorkServices::Scoped services(WorkServices::WithOpenWork(work));
        // A negative value leaves the store alone rather than clearing it, so whatever an earlier
        // row stored is still there. That is why the unset row has to come before the other naming
        // rows.
        if (rollSetting >= 0) {
            ModelProvider::GetInstance()->SetValue(MenuSetRoll::kGroup, MenuSetRoll::kKey, rollSetting);
        }

        QWidget owner;
        QPointer<QMenu> shown;
        // Stays -1 unless the signal arrives, which sets it apart from the valid choices 0 and 1.
        int storedAtSignal = -1;
        if (menu == "adsorb") {
            shown = new MenuSetAdsorb(&owner);
        } else if (menu == "beat") {
            shown = new MenuSetBeat(&owner, argument);
        } else if (menu == "reverb") {
            shown = new MenuSetReverb(argument.toInt(), &owner);
        } else if (menu == "roll") {
            auto* roll = new MenuSetRoll(&owner);
            // The connection is direct, so the lambda runs while the signal is being sent and
            // reads the setting at that very moment. A menu that stored its choice only afterwards
            // would leave an older value here.
            connect(roll, &MenuSetRoll::SetRollType, this, [&storedAtSignal] {
                storedAtSignal = ModelProvider::GetInstance()->GetIntValue(MenuSetRoll::kGroup, MenuSetRoll::kKey, -1);
            });
            shown = roll;
        } else {
            shown = new MenuSetTone(&owner, argument);
        }

        QCOMPARE(CheckedTexts(shown), checked);
        for (QAction* action : shown->actions()) {
            QCOMPARE(action->isCheckable(), checked.contains(action->text()));
        }
        // These menus delete themselves on closing even though they are given an owner, unlike the
        // VNMenu with a parent in menuKinds.
        QVERIFY(shown->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(shown->windowFlags().testFlag(Qt::FramelessWindowHint));

        SignalLog log(shown);
        ClickEntry(shown, choose);
        // One line exactly: a second signal, or the same one sent twice, would fail here too.
        QCOMPARE(log.Entries(), QStringList{reported});
        QTRY_VERIFY(shown.isNull());

        if (menu == "roll") {
            // Stored before the piano roll hears of it, then written to the
            // disk by the settings' writer.
            const int chosen = reported.mid(reported.indexOf('(') + 1, 1).toInt();
            // The number is the single character after the bracket, so "SetRollType(1)" gives 1.
            // This reading fits one-digit choices only.
            QCOMPARE(storedAtSignal, chosen);
            // The file is written apart from the signal, so it may be read only once the pending
            // writes are done.
            QVERIFY(ModelProvider::GetInstance()->GetLocalProvider()->WaitForWrites(10000));
            QSettings file(dir_.filePath(QStringLiteral("setting.ini")), QSettings::IniFormat);
            QCOMPARE(file.value(QStringLiteral("preferences/preferences_roll_type")).toInt(), chosen);
        }
    }

    // Each menu is a temporary that is never shown and is gone at the end of its statement, so the
    // widths must already be right after construction.
    void settingMenuWidthsAndEntries() {
        QCOMPARE(MenuSetAdsorb().width(), 80);
        QCOMPARE(MenuSetBeat().actions().size(), 7);
        QCOMPARE(MenuSetReverb(0).width(), 86);
        QCOMPARE(MenuSetRoll().width(), 105);
        QCOMPARE(MenuSetTone().width(), 96);
        QCOMPARE(MenuSetTone::Items().size(), 24);
        QCOMPARE(kReverbPresetNames.at(3), QStringLiteral("Plate2"));
        // One list of preset names in the program.
        QCOMPARE(&kReverbPresetNames, &REVERB_PRESET_NAMES);
    }

private:
    // Lives as long as the test object, since the settings are kept in it across all tests. Qt
    // removes the directory when this is destroyed.
    QTemporaryDir dir_;
};

QTEST_MAIN(TestMenus)
#include "test_menus.moc"
