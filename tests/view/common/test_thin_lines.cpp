// Thin lines drawn as fills: the pixels the painter's own lines gave, drawn
// without handing the fill to Qt's GUI thread pool.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <functional>

#include "view/common/ThinLines.h"

using namespace vynoa;

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
const QColor kBackground(0x1C, 0x1F, 0x22);

using Draw = std::function<void(QPainter&)>;

QImage Drawn(const Draw& draw) {
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(kBackground);
    QPainter painter(&image);
    draw(painter);
    painter.end();
    return image;
}

// Threads of Qt's pools running in this process.
int PooledThreads() {
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("Thread (pooled)")) {
            ++count;
        }
    }
    return count;
}

}  // namespace

Q_DECLARE_METATYPE(Draw)

class TestThinLines : public QObject {
    Q_OBJECT

private slots:
    // A tall translucent column is filled by the calling thread; the pen's
    // line of the same pixels starts Qt's pool (the check of the check).
    // First: the pool's threads, once started, stay a while.
    void fillsOnTheCallingThread() {
        QCOMPARE(PooledThreads(), 0);
        Drawn([](QPainter& p) {
            p.setOpacity(0.5);
            for (int x = 0; x < kWidth; x += 10) {
                ThinLines::Fill(p, QRect(x, 0, 1, kHeight), Qt::white);
            }
            ThinLines::Dashed(p, 100, 0, kWidth, 4, 4, Qt::white);
        });
        QCOMPARE(PooledThreads(), 0);
        Drawn([](QPainter& p) {
            p.setOpacity(0.5);
            p.setPen(QPen(Qt::white, 1));
            for (int x = 0; x < kWidth; x += 10) {
                p.drawLine(QPointF(x + 0.5, 0), QPointF(x + 0.5, kHeight));
            }
        });
        if (PooledThreads() == 0) {
            QSKIP("this Qt draws thin lines on the calling thread anyway");
        }
    }

    // Each row: the painter's line as the views drew it before, and the same
    // line as a thin fill.
    void samePixelsAsThePen_data() {
        QTest::addColumn<Draw>("pen");
        QTest::addColumn<Draw>("thin");
        const QColor translucent(255, 255, 255, 102);
        QTest::newRow("translucent row, aliased")
            << Draw([=](QPainter& p) {
                   p.setPen(QPen(translucent, 1));
                   p.drawLine(QPointF(0, kHeight / 2.0), QPointF(kWidth, kHeight / 2.0));
               })
            << Draw([=](QPainter& p) { ThinLines::Fill(p, QRect(0, kHeight / 2, kWidth, 1), translucent); });
        const QColor track(0xEC, 0x8E, 0x59);
        QTest::newRow("column at half opacity, antialiased, full height")
            << Draw([=](QPainter& p) {
                   p.setRenderHint(QPainter::Antialiasing, true);
                   p.setOpacity(0.5);
                   p.setPen(QPen(track, 1));
                   p.drawLine(QPointF(120.5, 0), QPointF(120.5, kHeight));
               })
            << Draw([=](QPainter& p) {
                   p.setRenderHint(QPainter::Antialiasing, true);
                   p.setOpacity(0.5);
                   ThinLines::Fill(p, QRect(120, 0, 1, kHeight), track);
               });
        QTest::newRow("opaque column, translated painter")
            << Draw([=](QPainter& p) {
                   p.translate(30, 7);
                   p.fillRect(QRect(10, 5, 1, 250), track);
               })
            << Draw([=](QPainter& p) {
                   p.translate(30, 7);
                   ThinLines::Fill(p, QRect(10, 5, 1, 250), track);
               });
    }
    void samePixelsAsThePen() {
        QFETCH(Draw, pen);
        QFETCH(Draw, thin);
        const QImage expected = Drawn(pen);
        QVERIFY(expected != Drawn([](QPainter&) {}));
        QCOMPARE(Drawn(thin), expected);
    }

    // `on` pixels drawn, `off` left, counted from x 0 whatever the first x.
    void dashes() {
        const QColor red(190, 56, 23);
        const QImage image = Drawn([&](QPainter& p) { ThinLines::Dashed(p, 40, 3, 301, 4, 4, red); });
        for (int x = 0; x < kWidth; ++x) {
            const bool drawn = x >= 3 && x < 301 && x % 8 < 4;
            QCOMPARE(image.pixelColor(x, 40), drawn ? red : kBackground);
            QCOMPARE(image.pixelColor(x, 39), kBackground);
            QCOMPARE(image.pixelColor(x, 41), kBackground);
        }
    }

};

QTEST_MAIN(TestThinLines)
#include "test_thin_lines.moc"
