// The SVG pictures of the home page drawn by ImageUtils::GetSvgPixmap look
// exactly as QIcon drew them from the same resources (the pixels are the
// look here): the same size, fitted with the document's proportions, and
// the same device pixel ratio; what is not an SVG picture gives a null
// pixmap.
#include <QtTest>
#include <QIcon>
#include <QPixmap>

#include "view/common/ImageUtils.h"
#include "view/support/ViewTestCase.h"

using namespace vynoa;

class TestImageUtils : public test::ViewTestCase {
    Q_OBJECT
private slots:
    void svgDrawnAsTheIconDrewIt_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("ratio");
        // The labels' sizes of the home window, the login button and the
        // search box; the tips image is wider than its document.
        QTest::newRow("logo") << ":/img/home/vynoa_logo" << QSize(40, 40) << 1.0;
        QTest::newRow("logo v") << ":/img/home/logo_v" << QSize(15, 32) << 1.0;
        QTest::newRow("logo n") << ":/img/home/logo_n" << QSize(68, 32) << 1.0;
        QTest::newRow("logout") << ":/img/home/login_out" << QSize(30, 30) << 1.0;
        QTest::newRow("tips") << ":/img/home/init_tip" << QSize(340, 20) << 1.0;
        QTest::newRow("search") << ":/img/singer/search_icon" << QSize(18, 18) << 1.0;
        QTest::newRow("logo, high density") << ":/img/home/vynoa_logo" << QSize(40, 40) << 2.0;
        QTest::newRow("logo n, fractional density") << ":/img/home/logo_n" << QSize(68, 32) << 1.5;
    }
    void svgDrawnAsTheIconDrewIt() {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QFETCH(qreal, ratio);
        const QPixmap drawn = ImageUtils::GetSvgPixmap(path, size, ratio);
        const QPixmap icon = QIcon(path).pixmap(size, ratio);
        QVERIFY(!icon.isNull());
        QCOMPARE(drawn.size(), icon.size());
        QCOMPARE(drawn.devicePixelRatio(), icon.devicePixelRatio());
        QCOMPARE(drawn.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 icon.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }

    void notAnSvgPicture_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        QTest::newRow("a PNG resource") << ":/img/home/start_creation_default" << QSize(40, 40);
        QTest::newRow("no such file") << ":/img/home/no_such_picture" << QSize(40, 40);
        QTest::newRow("empty size") << ":/img/home/vynoa_logo" << QSize(0, 40);
    }
    void notAnSvgPicture() {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QVERIFY(ImageUtils::GetSvgPixmap(path, size).isNull());
    }
};

QTEST_MAIN(TestImageUtils)
#include "test_image_utils.moc"
