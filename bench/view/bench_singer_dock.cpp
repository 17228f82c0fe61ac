// The singer list dock beside a plain QListWidget holding the same singers'
// names and pictures, at 200, 2,000 and 20,000 singers.
//   DockOpen/N: the dock built as the editor builds it (an empty catalogue),
//   the N singers handed to it, shown, and painted once.
//   PlainOpen/N (anchor): a QListWidget filled with one item per singer (the
//   name and the picture, one QIcon per picture file), shown at the dock
//   list's size, and painted once.
//   DockKeystroke/N: one search keystroke (the search box's report and the
//   dock's filter; the line edit's own editing untimed), then the paint it
//   asks for. The text keeps one half of the singers and the next keystroke
//   the other half, so every keystroke hides N/2 rows and shows N/2.
//   PlainKeystroke/N (anchor): the same texts on the plain list, each item
//   hidden or shown by a loop over the names, then the paint.
// Goals: open <= 3x, keystroke <= 2x the anchor, at every size; the ratios
// and how each side grows from one size to the next (x10 singers) are
// printed after the table.
//
// The pictures are 16 PNG files of 120 x 120 in the avatar cache of a data
// folder of the program's own, named by their MD5 as the catalogue names
// them, one of them per singer in turn.
//
//     build/bench/view/bench_singer_dock 2>/dev/null   (the offscreen platform warns at every show)
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QSignalBlocker>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "PaintCounter.h"
#include "WidgetBenchMain.h"
#include "common/FileUtils.h"
#include "models/singer/AISinger.h"
#include "models/singer/SingerCenter.h"
#include "view/singer/SingerListWidget.h"
#include "view/singer/SingerSearchWidget.h"

using namespace vynoa;

namespace {

constexpr int kSizes[] = {200, 2000, 20000};
constexpr int kPictures = 16;
// The dock as the editor first shows it, and its list inside it.
const QSize kDockSize(260, 900);

struct Catalogue {
    QTemporaryDir data;
    QStringList pictures;                           // file paths
    std::vector<std::shared_ptr<AISinger>> singers;  // the largest size
};

// The data folder, the pictures and the 20,000 singers, made once. Even
// singers are "晴 n", odd ones "雨 n": "晴" keeps one half, "雨" the other.
Catalogue& Singers() {
    static Catalogue* catalogue = [] {
        auto* made = new Catalogue;
        qputenv("XDG_DATA_HOME", made->data.path().toUtf8());
        const QDir cache(FileUtils::GetHeadImgDir());
        QStringList md5s;
        for (int i = 0; i < kPictures; ++i) {
            QImage image(120, 120, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 360 / kPictures, 160, 220));
            QPainter(&image).drawEllipse(20 + i, 20, 60, 60 + i);
            const QString staging = cache.filePath(QStringLiteral("staging.png"));
            image.save(staging, "PNG");
            QFile file(staging);
            file.open(QIODevice::ReadOnly);
            const QString md5 = QString::fromLatin1(QCryptographicHash::hash(file.readAll(),
                                                                               QCryptographicHash::Md5).toHex());
            file.close();
            const QString path = cache.filePath(md5 + QStringLiteral(".png"));
            QFile::remove(path);
            QFile::rename(staging, path);
            md5s << md5;
            made->pictures << path;
        }
        const int largest = kSizes[std::size(kSizes) - 1];
        for (int i = 0; i < largest; ++i) {
            const QString name =
                QStringLiteral("%1 %2").arg(i % 2 == 0 ? QStringLiteral("晴") : QStringLiteral("雨")).arg(i);
            const QJsonObject element{{"id", QStringLiteral("singer-%1").arg(i)},
                                      {"font", QStringLiteral("font-%1").arg(i)},
                                      {"name", name},
                                      {"gender", i % 3 == 0 ? "Male" : "Female"},
                                      {"track_image_url", QStringLiteral("https://pictures.invalid/") +
                                                              md5s.at(i % kPictures)}};
            made->singers.push_back(SingerCenter::ParseSinger(element));
        }
        return made;
    }();
    return *catalogue;
}

QList<std::shared_ptr<AISinger>> FirstSingers(int count) {
    const auto& all = Singers().singers;
    return QList<std::shared_ptr<AISinger>>(all.begin(), all.begin() + count);
}

std::unique_ptr<SingerListWidget> OpenDock(const QList<std::shared_ptr<AISinger>>& singers) {
    auto dock = std::make_unique<SingerListWidget>();
    dock->InitView();
    dock->InitConnect();  // the process catalogue is empty: no rows yet
    dock->ShowSingerList(singers);
    dock->resize(kDockSize);
    bench::PaintCounter painted(dock->ListWidget()->viewport());
    dock->show();
    painted.WaitBeyond(0);
    return dock;
}

std::unique_ptr<QListWidget> OpenPlain(const QList<std::shared_ptr<AISinger>>& singers, QSize size) {
    auto list = std::make_unique<QListWidget>();
    QHash<QString, QIcon> icons;
    for (const auto& singer : singers) {
        const QString path = singer->GetLocalImagePath();
        auto icon = icons.find(path);
        if (icon == icons.end()) {
            icon = icons.insert(path, QIcon(path));
        }
        list->addItem(new QListWidgetItem(icon.value(), singer->GetName()));
    }
    list->resize(size);
    bench::PaintCounter painted(list->viewport());
    list->show();
    painted.WaitBeyond(0);
    return list;
}

const QString kTexts[2] = {QStringLiteral("晴"), QStringLiteral("雨")};

}  // namespace

static void BM_DockOpen(benchmark::State& state) {
    const auto singers = FirstSingers(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto dock = OpenDock(singers);
        benchmark::DoNotOptimize(dock->ListWidget()->count());
        state.PauseTiming();
        dock.reset();
        state.ResumeTiming();
    }
}

// The size the dock gives its list.
static QSize DockListSize() {
    static const QSize size = OpenDock({})->ListWidget()->size();
    return size;
}

static void BM_PlainOpen(benchmark::State& state) {
    const auto singers = FirstSingers(static_cast<int>(state.range(0)));
    const QSize size = DockListSize();
    for (auto _ : state) {
        auto list = OpenPlain(singers, size);
        benchmark::DoNotOptimize(list->count());
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
}

static void BM_DockKeystroke(benchmark::State& state) {
    const auto dock = OpenDock(FirstSingers(static_cast<int>(state.range(0))));
    QLineEdit* line = dock->SearchWidget()->LineEdit();
    bench::PaintCounter painted(dock->ListWidget()->viewport());
    int turn = 0;
    for (auto _ : state) {
        // The line edit's own editing is not timed.
        state.PauseTiming();
        {
            const QSignalBlocker quiet(line);
            line->setText(kTexts[turn]);
        }
        turn = 1 - turn;
        const int before = painted.Count();
        state.ResumeTiming();
        dock->SearchWidget()->OnTextChanged(line->text());
        painted.WaitBeyond(before);
    }
}

static void BM_PlainKeystroke(benchmark::State& state) {
    const auto list = OpenPlain(FirstSingers(static_cast<int>(state.range(0))), DockListSize());
    bench::PaintCounter painted(list->viewport());
    int turn = 0;
    for (auto _ : state) {
        const QString& text = kTexts[turn];
        turn = 1 - turn;
        const int before = painted.Count();
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            item->setHidden(!item->text().contains(text));
        }
        painted.WaitBeyond(before);
    }
}

BENCHMARK(BM_DockOpen)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainOpen)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DockKeystroke)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainKeystroke)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return vynoa::bench::RunWidgetBenchmarks(argc, argv, [](const vynoa::bench::RatioReporter& reporter) {
        struct Pair {
            const char* what;
            const char* ours;
            const char* anchor;
            double goal;
        };
        const Pair pairs[] = {{"open + first paint", "BM_DockOpen", "BM_PlainOpen", 3.0},
                              {"filter keystroke", "BM_DockKeystroke", "BM_PlainKeystroke", 2.0}};
        for (const Pair& pair : pairs) {
            double previous[2] = {-1.0, -1.0};
            for (const int size : kSizes) {
                const std::string ours = std::string(pair.ours) + "/" + std::to_string(size);
                const std::string anchor = std::string(pair.anchor) + "/" + std::to_string(size);
                char label[128];
                std::snprintf(label, sizeof label, "%s, %d singers (goal <= %.0f)", pair.what, size, pair.goal);
                reporter.PrintRatio(label, ours, anchor);
                const double now[2] = {reporter.Seconds(ours), reporter.Seconds(anchor)};
                if (previous[0] > 0.0 && now[0] > 0.0 && previous[1] > 0.0 && now[1] > 0.0) {
                    std::printf("  growth from %d singers (x10): dock x%.1f, plain list x%.1f\n", size / 10,
                                now[0] / previous[0], now[1] / previous[1]);
                }
                previous[0] = now[0];
                previous[1] = now[1];
            }
        }
    });
}
