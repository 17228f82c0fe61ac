/*
 * Checks a LoginButton against the login state held in the shared UserAccount singleton: its text,
 * fitted width, logout image, hover and click handling, and avatar. The usual path is to set the
 * account, build a Home, which shows the button in its container, then send events or change the
 * account and compare the labels, layout and sizes. A button that already exists follows an
 * account change only after RefreshLoginState, so the tests call it after changing the login under
 * a live button. Because the account outlives a single test, tidyUp puts it back to logged out.
 */
#include <QtTest>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QLayout>

#include "models/account/UserAccount.h"
#include "view/common/AvatarIcon.h"
#include "view/common/LoginButton.h"
#include "view/common/QuietOffscreen.h"
#include "view/support/FixtureWork.h"
#include "view/support/ViewTestCase.h"

using namespace vynoa;

namespace {

// Widest name label in pixels, dots included. With a longer name the logged-in container is
// expected to be 97 + 100 = 197 wide.
constexpr int kMaxNameWidth = 97;

// Leaves the head image URL alone, so a test that wants an avatar sets it separately.
void LogIn(const QString& phone) {
    UserAccount* account = UserAccount::GetInstance();
    account->SetAccessToken(QStringLiteral("access"));
    account->SetRefreshToken(QStringLiteral("refresh"));
    account->SetPhoneNum(phone);
}

// Clears the head image URL too, although LogIn does not set it; otherwise the avatar test's URL
// would stay in the singleton for later tests.
void LogOut() {
    UserAccount* account = UserAccount::GetInstance();
    account->SetAccessToken(QString());
    account->SetRefreshToken(QString());
    account->SetPhoneNum(QString());
    account->SetHeadImgUrl(QString());
}

// The home page's container with the button in it.
struct Home {
    // Shows the container at once, so the account must be set up before a Home is built. The
    // exposure result is stored because a QVERIFY in here would leave only the constructor, not
    // the test.
    Home() : button(new LoginButton(&container)) {
        container.show();
        exposed = QTest::qWaitForWindowExposed(&container, test::kViewWaitMs);
        name = button->findChild<QLabel*>(QStringLiteral("nameLabel"));
        logout = button->findChild<QLabel*>(QStringLiteral("logoutLabel"));
        avatar = button->findChild<AvatarIcon*>();
    }
    // Uses the bounding rectangle, not the horizontal advance. The label widths are compared for
    // equality with this value, so both must be measured the same way.
    int Width(const QString& text) const { return QFontMetrics(name->font()).boundingRect(text).width(); }
    // Counts layout entries rather than visibility: 0 means the image was taken out of the layout,
    // 1 is normal, and 2 would show that a refresh added it twice. Spacer items return a null
    // widget and do not match.
    int LogoutItems() const {
        int found = 0;
        for (int i = 0; i < button->layout()->count(); ++i) {
            found += button->layout()->itemAt(i)->widget() == logout ? 1 : 0;
        }
        return found;
    }
    // Delivers the event synchronously without moving the real pointer, so callers can check the
    // result on the next line.
    void Enter() {
        QEnterEvent enter(QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)), button->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(button, &enter);
    }
    void Leave() {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(button, &leave);
    }

    QWidget container;
    LoginButton* button;
    QLabel* name = nullptr;
    QLabel* logout = nullptr;
    AvatarIcon* avatar = nullptr;
    bool exposed = false;
};

// Counts the mouse presses that reach a widget's own handling.
class PressCounter : public QObject {
public:
    int presses = 0;

protected:
    // Returning false lets the event travel on to the watched widget, so counting does not change
    // the behaviour under test.
    bool eventFilter(QObject*, QEvent* event) override {
        presses += event->type() == QEvent::MouseButtonPress ? 1 : 0;
        return false;
    }
};

}  // namespace

class TestLoginButton : public test::ViewTestCase {
    Q_OBJECT
protected:
    void tidyUp() override { LogOut(); }

private slots:
    void initTestCase() { test::QuietOffscreenWarnings(); }

    void loggedOut() {
        Home home;
        QVERIFY(home.exposed && home.name && home.logout && home.avatar);
        QCOMPARE(home.name->text(), QStringLiteral("点击登录账户"));
        QCOMPARE(home.name->width(), home.Width(QStringLiteral("点击登录账户")));
        // The logged-out margin is 80, against 100 when logged in with the logout image in the
        // layout.
        QCOMPARE(home.container.size(), QSize(home.name->width() + 80, 50));
        QCOMPARE(home.LogoutItems(), 0);
        QCOMPARE(home.avatar->size(), QSize(32, 32));
        QCOMPARE(home.avatar->BorderColor(), QColor(83, 86, 89));
        // Hovering must not reveal the logout image while nobody is logged in.
        home.Enter();
        QVERIFY(!home.logout->isVisible());
    }

    void loggedIn_data() {
        QTest::addColumn<QString>("phone");
        QTest::newRow("short") << "13800138000";
        QTest::newRow("long") << "+86 138 0013 8000 / 139 0013 9000";
        // Twenty wide glyphs, so the cut falls after far fewer characters than in the Latin row.
        QTest::newRow("long CJK") << "一二三四五六七八九十一二三四五六七八九十";
    }
    void loggedIn() {
        QFETCH(QString, phone);
        LogIn(phone);
        Home home;
        QVERIFY(home.exposed);
        QCOMPARE(home.LogoutItems(), 1);
        const QFontMetrics metrics(home.name->font());
        const int full = home.Width(phone);
        const QString shown = home.name->text();
        if (full <= kMaxNameWidth) {
            QCOMPARE(shown, phone);
            QCOMPARE(home.name->width(), full);
            QCOMPARE(home.container.size(), QSize(full + 100, 50));
        } else {
            // The longest prefix that stays under the limit, then "...".
            QVERIFY2(shown.endsWith(QStringLiteral("...")), qPrintable(shown));
            const QString kept = shown.chopped(3);
            QVERIFY(phone.startsWith(kept));
            // If the dots measured 9 pixels, the limit would be 97 - 9 = 88: the kept prefix must
            // measure under 88.
            const int limit = kMaxNameWidth - home.Width(QStringLiteral("..."));
            QVERIFY(home.Width(kept) < limit);
            // One more character must reach the limit, which proves the prefix is the longest
            // possible. Adding one QChar is a whole character here because the rows hold no
            // surrogate pairs.
            QVERIFY(home.Width(phone.left(kept.size() + 1)) >= limit);
            // The label takes the full maximum even when the shortened text is a few pixels
            // narrower.
            QCOMPARE(home.name->width(), kMaxNameWidth);
            QCOMPARE(home.container.size(), QSize(kMaxNameWidth + 100, 50));
        }
        QCOMPARE(home.button->accessibleName(), phone);
        // The short row must be short and the long ones long in this font.
        QCOMPARE(full <= kMaxNameWidth, QTest::currentDataTag() == QByteArray("short"));
    }

    void refreshesKeepOneLogoutImage() {
        LogIn(QStringLiteral("13800138000"));
        Home home;
        // Two refreshes with an unchanged account must not add the image again.
        home.button->RefreshLoginState();
        home.button->RefreshLoginState();
        QCOMPARE(home.LogoutItems(), 1);
        // Logging out while the image shows takes it away.
        home.Enter();
        QVERIFY(home.logout->isVisible());
        LogOut();
        home.button->RefreshLoginState();
        QCOMPARE(home.LogoutItems(), 0);
        QVERIFY(!home.logout->isVisible());
        QCOMPARE(home.name->text(), QStringLiteral("点击登录账户"));
        QCOMPARE(home.container.width(), home.name->width() + 80);
        // Logging in again must bring the image back from 0 entries to 1, so removal has to leave
        // the label reusable.
        LogIn(QStringLiteral("13800138000"));
        home.button->RefreshLoginState();
        QCOMPARE(home.LogoutItems(), 1);
    }

    void hoverRevealsTheLogoutImage() {
        LogIn(QStringLiteral("13800138000"));
        Home home;
        // The window may have come up under the pointer of an earlier test.
        home.Leave();
        QVERIFY(!home.logout->isVisible());
        home.Enter();
        QVERIFY(home.logout->isVisible());
        // Enabled state is checked along with visibility, since the two must switch together on
        // enter and leave.
        QVERIFY(home.logout->isEnabled());
        // Its image is drawn when it is first shown, at the label's size.
        QCOMPARE(home.logout->pixmap().size(), QSize(30, 30));
        home.Leave();
        QVERIFY(!home.logout->isVisible());
        QVERIFY(!home.logout->isEnabled());
        home.Enter();
        QVERIFY(home.logout->isVisible());
        QVERIFY(home.logout->isEnabled());
    }

    void pressesOnTheLogoutImage_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("logouts");
        QTest::addColumn<int>("reachButton");
        // The columns are the button pressed, the logout signals expected, and the presses
        // expected to reach the LoginButton itself.
        QTest::newRow("left: logout, consumed") << int(Qt::LeftButton) << 1 << 0;
        QTest::newRow("right: goes its usual way") << int(Qt::RightButton) << 0 << 1;
    }
    void pressesOnTheLogoutImage() {
        QFETCH(int, button);
        QFETCH(int, logouts);
        QFETCH(int, reachButton);
        LogIn(QStringLiteral("13800138000"));
        Home home;
        home.Enter();
        QVERIFY(home.logout->isVisible());
        QSignalSpy logout(home.button, &LoginButton::SnLogoutClickedByLoginBt);
        QSignalSpy clicked(home.button, &QPushButton::clicked);
        PressCounter atButton;
        home.button->installEventFilter(&atButton);

        // The centre of the 30 by 30 label. The click goes to the label, not the button, so
        // anything the button sees has been propagated.
        QTest::mouseClick(home.logout, Qt::MouseButton(button), Qt::NoModifier, QPoint(15, 15));
        QCOMPARE(logout.count(), logouts);
        // An image press the button did not take propagates to the button.
        QCOMPARE(atButton.presses, reachButton);
        // Holds for both rows: the left press is consumed before the button, and a QPushButton
        // does not emit clicked for the right one.
        QCOMPARE(clicked.count(), 0);
        home.button->removeEventFilter(&atButton);
    }

    // A refresh before the button is shown gives the name in full; showing
    // it fits the name and sizes the container, and every later refresh
    // fits at once, shown or hidden.
    void fittedOnceOnItsWayToTheScreen() {
        const QString phone = QStringLiteral("+86 138 0013 8000 / 139 0013 9000");
        // Home is not used because it shows its container in the constructor, and this test needs
        // a refresh before that.
        QWidget container;
        auto* button = new LoginButton(&container);
        LogIn(phone);
        button->RefreshLoginState();
        auto* name = button->findChild<QLabel*>(QStringLiteral("nameLabel"));
        // The name is still uncut here, though it is too long for the label.
        QCOMPARE(name->text(), phone);
        container.show();
        QVERIFY(QTest::qWaitForWindowExposed(&container, test::kViewWaitMs));
        QVERIFY(name->text().endsWith(QStringLiteral("...")));
        QCOMPARE(container.size(), QSize(kMaxNameWidth + 100, 50));
        // The refresh below runs while hidden, yet the width must already match the logged-out
        // text plus 80.
        container.hide();
        LogOut();
        button->RefreshLoginState();
        QCOMPARE(name->text(), QStringLiteral("点击登录账户"));
        QCOMPARE(container.width(), QFontMetrics(name->font()).boundingRect(name->text()).width() + 80);
    }

    // Refreshing must work with no container to resize, and without the button having been shown.
    void withoutAContainer() {
        LoginButton alone;
        QCOMPARE(alone.findChild<QLabel*>(QStringLiteral("nameLabel"))->text(), QStringLiteral("点击登录账户"));
        LogIn(QStringLiteral("13800138000"));
        alone.RefreshLoginState();
        QCOMPARE(alone.findChild<QLabel*>(QStringLiteral("nameLabel"))->text(), QStringLiteral("13800138000"));
    }

    void avatarFromTheAccount_data() {
        QTest::addColumn<QByteArray>("file");  // "" for none
        QTest::addColumn<bool>("downloaded");
        // "png" is a marker that makes the test save a real picture; other non-empty values are
        // written to the file as they stand.
        QTest::newRow("downloaded picture") << QByteArray("png") << true;
        QTest::newRow("no file") << QByteArray() << false;
        QTest::newRow("a file that is no image") << QByteArray("not an image") << false;
    }
    void avatarFromTheAccount() {
        QFETCH(QByteArray, file);
        QFETCH(bool, downloaded);
        const QString url = QStringLiteral("https://h.example/me.png");
        const QString path = UserAccount::AvatarFilePath(url);
        // Clears what an earlier row may have left, since a failed check returns before the
        // removal at the end. The "no file" row depends on this.
        QFile::remove(path);
        QImage red(40, 40, QImage::Format_ARGB32);
        red.fill(Qt::red);
        if (file == "png") {
            QVERIFY(red.save(path, "PNG"));
        } else if (!file.isEmpty()) {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file);
        }
        LogIn(QStringLiteral("13800138000"));
        // Set before the Home is built, because no refresh follows that would pick it up.
        UserAccount::GetInstance()->SetHeadImgUrl(url);

        Home home;
        // QImage equality covers format and size as well as pixels, so the images are brought to
        // one format first. Matching the 40 by 40 red picture also shows that the pixmap keeps its
        // source size, although the widget is 32 by 32.
        const QImage shown = home.avatar->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!shown.isNull());
        const QImage fallback =
            QPixmap(UserAccount::kDefaultHeadImage).toImage().convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!fallback.isNull());
        // Checked together with the next line, so that a row must show its expected picture and
        // also not the other one.
        QCOMPARE(shown == red, downloaded);
        QCOMPARE(shown == fallback, !downloaded);
        // Grabbing renders the widget, which runs its painting code as well as checking the stored
        // pixmap.
        QVERIFY(!home.avatar->grab().isNull());
        QFile::remove(path);
    }
};

// Supplies a main with the QApplication that widgets need. The moc output is included afterwards
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestLoginButton)
#include "test_login_button.moc"
