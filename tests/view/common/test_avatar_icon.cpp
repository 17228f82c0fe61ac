#include <QtTest>
#include <QPixmap>

#include "view/common/AvatarIcon.h"
#include "view/support/ViewTestCase.h"
#include "view/support/WidgetInput.h"

using namespace vynoa;

class TestAvatarIcon : public test::ViewTestCase {
    Q_OBJECT
private slots:
    void paintsAClippedOutlinedCircle_data() {
        QTest::addColumn<QColor>("border");
        QTest::newRow("default white") << QColor();
        QTest::newRow("login grey") << QColor(0x53, 0x56, 0x59);
    }
    void paintsAClippedOutlinedCircle() {
        QFETCH(QColor, border);
        const QColor blue(0, 0, 255);
        QWidget window;
        window.setStyleSheet(QStringLiteral("background-color: black;"));
        auto* avatar = new AvatarIcon(&window);
        avatar->setGeometry(0, 0, 32, 32);
        avatar->setText(QStringLiteral("never painted"));
        QPixmap picture(64, 64);
        picture.fill(blue);
        avatar->setPixmap(picture);
        if (border.isValid()) {
            avatar->SetBorderColor(border);
        }
        const QColor expected = border.isValid() ? border : QColor(Qt::white);
        QCOMPARE(avatar->BorderColor(), expected);
        QVERIFY(test::ShowAtSize(&window, QSize(32, 32)));

        // Pixels: the round clip and its outline are what this control is for.
        const QImage image = avatar->grab().toImage();
        // The picture fills the circle, scaled into it.
        QCOMPARE(image.pixelColor(16, 16), blue);
        QCOMPARE(image.pixelColor(8, 24), blue);
        // Outside the circle: only what lies beneath.
        QVERIFY(image.pixelColor(1, 1) != blue);
        QVERIFY(image.pixelColor(30, 30) != blue);
        // The outline runs along the inset circle (left edge at x = 1),
        // blended by antialiasing: red comes only from the outline.
        const QColor edge = image.pixelColor(1, 16);
        QVERIFY2(edge.red() > 20, qPrintable(edge.name()));
    }
};

QTEST_MAIN(TestAvatarIcon)
#include "test_avatar_icon.moc"
