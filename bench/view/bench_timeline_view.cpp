// The timeline view bases against a plain QGraphicsView, offscreen.
//
// Ours: a view and scene derived from VNGraphicsWidget / VNGraphicsScene
// holding 20,000 rectangles laid out like notes (a melody of eighth notes
// and rests over 2,500 bars), with the grid, the ruler, the playhead overlay
// and the own scrollbars, its viewport 1600 × 900 under the ruler.
// Anchor: a QGraphicsView of a 1600 × 900 viewport over a QGraphicsScene with
// the same 20,000 QGraphicsRectItems, with Qt's default (BSP) item index and
// again with NoIndex, the index the timeline scene uses.
//
//   *_Repaint: one full repaint of the view into a QImage.
//   *_Scroll:  the horizontal bar moved by its single step, then a repaint.
//
// Goal: each ratio ours / anchor (BSP) at most 2. The NoIndex anchor, and
// ours with the index switched to BSP, show how much of the difference is
// the scene's index choice.
//
// The piano roll over the same melody as one singing pattern of 20,000
// notes, its viewport 1600 x 900 beside the keys and under the ruler (the
// view made as much larger; goal: at most 3 against the anchor):
//   Piano_SwitchPattern: the pattern opened (its 20,000 note items built
//                        and polished, the view fitted) after it was closed;
//                        against Anchor_Build, the anchor's scene filled
//                        with its 20,000 rectangles.
//   Piano_Repaint, Piano_Scroll: as above.
//   PianoBsp_*: the same with the piano scene's index switched to BSP.
#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "WidgetBenchMain.h"
#include "models/audio/AudioControl.h"
#include "models/works/WorkServices.h"
#include "view/common/timeline/BaseScrollbar.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/common/timeline/VNGraphicsScene.h"
#include "view/common/timeline/VNGraphicsWidget.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"
#include "works/bean/Work.h"

using namespace vynoa;

namespace {

constexpr int kNotes = 20000;
constexpr int kNoteTicks = 240;  // an eighth note
constexpr int kStepTicks = 480;  // a note, then a rest of the same length
constexpr int kSongTicks = kNotes * kStepTicks;
constexpr double kKeyHeight = 19.0;
constexpr double kSceneHeight = 128 * kKeyHeight;
constexpr int kViewportWidth = 1600;
constexpr int kViewportHeight = 900;
constexpr int kRulerHeight = 30;

std::shared_ptr<Work> MakeSong() {
    auto work = std::make_shared<Work>();
    work->AddTempo(0, 120.0f);
    work->AddBeat(0, 4, 4);
    work->AddBeat(1200, 3, 4);  // one change of signature half-way
    work->SetDuration(kSongTicks);
    work->SetPianoCells(16);
    work->SetLoopStart(kSongTicks / 2);
    work->SetLoopEnd(kSongTicks / 2 + 7680);
    return work;
}

// The notes' rectangles in scene coordinates at factor 1: a melody walking
// up and down two octaves around middle C.
QRectF NoteRect(int index) {
    static constexpr int kContour[] = {0, 2, 4, 5, 7, 9, 11, 12, 11, 9, 7, 5, 4, 2};
    const int pitch = 48 + kContour[index % 14] + 12 * ((index / 14) % 2);
    const double x = index * kStepTicks * ScaledXAxis::kUnitSize;
    return QRectF(x, (128 - pitch) * kKeyHeight, kNoteTicks * ScaledXAxis::kUnitSize, kKeyHeight);
}

void AddNotes(QGraphicsScene& scene) {
    for (int i = 0; i < kNotes; ++i) {
        auto* item = new QGraphicsRectItem(NoteRect(i));
        item->setBrush(QColor(0xEC, 0x8E, 0x59));
        item->setPen(QPen(QColor(0x28, 0x2C, 0x30), 1.0));
        scene.addItem(item);
    }
}

class NoteScene : public VNGraphicsScene {
public:
    NoteScene(ScaledXAxis* axis, QObject* parent, bool bsp_index) : VNGraphicsScene(axis, parent) {
        if (bsp_index) {
            setItemIndexMethod(QGraphicsScene::BspTreeIndex);
        }
        AddNotes(*this);
        SyncSceneRect();
    }
    double SceneHeight() override { return kSceneHeight; }
};

class NoteView : public VNGraphicsWidget {
public:
    explicit NoteView(bool bsp_index) : VNGraphicsWidget(nullptr) {
        setScene(new NoteScene(GetScaledXAxis(), this, bsp_index));
        SetHorScrollBar(new BaseScrollbar(this, Qt::Horizontal));
        ForceResize();
    }
    bool UseBeatGrid() override { return false; }
    bool WheelScaleY(double, QPointF) override { return false; }
};

struct Anchor {
    explicit Anchor(QGraphicsScene::ItemIndexMethod index) {
        scene.setItemIndexMethod(index);
        AddNotes(scene);
        scene.setSceneRect(0, 0, kSongTicks * ScaledXAxis::kUnitSize, kSceneHeight);
        view.setScene(&scene);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view.setFrameShape(QFrame::NoFrame);
    }
    QGraphicsScene scene;
    QGraphicsView view;
};

void Settle() {
    QCoreApplication::processEvents();
}

// Shown, and sized so that its viewport (beside what a view keeps at its
// edges: the ruler, the roll's keys, a scrollbar) is 1600 x 900.
void ShowAtViewportSize(QAbstractScrollArea& view) {
    view.resize(kViewportWidth, kViewportHeight + kRulerHeight);
    view.show();
    Settle();
    view.resize(view.size() + (QSize(kViewportWidth, kViewportHeight) - view.viewport()->size()));
    Settle();
}

// Starts in the middle of the song, a quarter of the way down the keys.
void Centre(QAbstractSlider* hor, QAbstractSlider* ver) {
    hor->setValue(hor->maximum() / 2);
    ver->setValue(ver->maximum() / 4);
}

void Repaint(QWidget* widget, QImage& image) {
    widget->render(&image);
    benchmark::DoNotOptimize(image.constBits());
}

void ScrollStep(QAbstractSlider* bar, QWidget* widget, QImage& image) {
    int next = bar->value() + bar->singleStep();
    if (next > bar->maximum()) {
        next = bar->minimum();
    }
    bar->setValue(next);
    Repaint(widget, image);
}

void RunOurs(benchmark::State& state, bool scroll, bool bsp_index = false) {
    WorkServices::Scoped services(WorkServices::WithOpenWork(MakeSong()));
    NoteView view(bsp_index);
    ShowAtViewportSize(view);
    Centre(view.GetHorScrollBar(), view.GetVerScrollBar());
    // The playhead in view.
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    AudioControl::GetInstance()->Seek(work->TickToTime(view.GetScaledXAxis()->ViewXToTick(400)));
    if (view.viewport()->size() != QSize(kViewportWidth, kViewportHeight)) {
        state.SkipWithError("viewport is not 1600 x 900");
        return;
    }
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        if (scroll) {
            ScrollStep(view.GetHorScrollBar(), &view, image);
        } else {
            Repaint(&view, image);
        }
    }
}

void RunAnchor(benchmark::State& state, QGraphicsScene::ItemIndexMethod index, bool scroll) {
    Anchor anchor(index);
    ShowAtViewportSize(anchor.view);
    Centre(anchor.view.horizontalScrollBar(), anchor.view.verticalScrollBar());
    if (anchor.view.viewport()->size() != QSize(kViewportWidth, kViewportHeight)) {
        state.SkipWithError("viewport is not 1600 x 900");
        return;
    }
    QImage image(anchor.view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        if (scroll) {
            ScrollStep(anchor.view.horizontalScrollBar(), &anchor.view, image);
        } else {
            Repaint(&anchor.view, image);
        }
    }
}

// The melody as one singing pattern of the song's track.
struct PianoSong {
    PianoSong() : work(MakeSong()) {
        track = std::make_shared<SingTrack>(QStringLiteral("#EC8E59"), QString());
        pattern = std::make_shared<SingPattern>(0, kSongTicks);
        for (int i = 0; i < kNotes; ++i) {
            const QRectF rect = NoteRect(i);
            const int key = 128 - static_cast<int>(rect.top() / kKeyHeight);
            auto note = std::make_shared<Note>(i * kStepTicks, kNoteTicks, key);
            note->SetLyric(QStringLiteral("啦"));
            note->SetStatus(5);
            pattern->AddNote(note);
        }
        track->AddPattern(pattern);
        work->AddTrack(track);
    }
    std::shared_ptr<Work> work;
    std::shared_ptr<SingTrack> track;
    std::shared_ptr<SingPattern> pattern;
};

enum class PianoRun { kSwitch, kRepaint, kScroll };

void RunPiano(benchmark::State& state, PianoRun run, bool bsp_index = false) {
    PianoSong song;
    WorkServices::Scoped services(WorkServices::WithOpenWork(song.work));
    PianoState piano_state;
    PianoWidget view(&piano_state);
    if (bsp_index) {
        view.scene()->setItemIndexMethod(QGraphicsScene::BspTreeIndex);
    }
    view.ForceResize();
    ShowAtViewportSize(view);
    if (view.viewport()->size() != QSize(kViewportWidth, kViewportHeight)) {
        state.SkipWithError("viewport is not 1600 x 900");
        return;
    }
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    if (run == PianoRun::kSwitch) {
        for (auto _ : state) {
            state.PauseTiming();
            piano_state.SwitchPattern(nullptr, nullptr);
            state.ResumeTiming();
            piano_state.SwitchPattern(song.track, song.pattern);
            // The scene polishes new items from the event loop: part of
            // opening (and a close before it would search the pending list
            // once per item).
            QCoreApplication::sendPostedEvents(view.scene(), QEvent::MetaCall);
        }
        return;
    }
    piano_state.SwitchPattern(song.track, song.pattern);
    Centre(view.GetHorScrollBar(), view.verticalScrollBar());
    Settle();
    for (auto _ : state) {
        if (run == PianoRun::kScroll) {
            ScrollStep(view.GetHorScrollBar(), &view, image);
        } else {
            Repaint(&view, image);
        }
    }
}

void BM_Piano_SwitchPattern(benchmark::State& state) {
    RunPiano(state, PianoRun::kSwitch);
}
void BM_Piano_Repaint(benchmark::State& state) {
    RunPiano(state, PianoRun::kRepaint);
}
void BM_Piano_Scroll(benchmark::State& state) {
    RunPiano(state, PianoRun::kScroll);
}

void BM_PianoBsp_Repaint(benchmark::State& state) {
    RunPiano(state, PianoRun::kRepaint, true);
}
void BM_PianoBsp_Scroll(benchmark::State& state) {
    RunPiano(state, PianoRun::kScroll, true);
}

void BM_Ours_Repaint(benchmark::State& state) {
    RunOurs(state, false);
}
void BM_Ours_Scroll(benchmark::State& state) {
    RunOurs(state, true);
}
// Ours with the scene's index switched to Qt's default: what the bases
// themselves cost beside the index choice.
void BM_OursBsp_Repaint(benchmark::State& state) {
    RunOurs(state, false, true);
}
void BM_OursBsp_Scroll(benchmark::State& state) {
    RunOurs(state, true, true);
}
void BM_Anchor_Repaint(benchmark::State& state) {
    RunAnchor(state, QGraphicsScene::BspTreeIndex, false);
}
void BM_Anchor_Scroll(benchmark::State& state) {
    RunAnchor(state, QGraphicsScene::BspTreeIndex, true);
}
// The anchor's scene built: 20,000 rectangles added to an empty scene.
void BM_Anchor_Build(benchmark::State& state) {
    for (auto _ : state) {
        QGraphicsScene scene;
        AddNotes(scene);
        state.PauseTiming();
        scene.clear();
        state.ResumeTiming();
    }
}
void BM_AnchorNoIndex_Repaint(benchmark::State& state) {
    RunAnchor(state, QGraphicsScene::NoIndex, false);
}
void BM_AnchorNoIndex_Scroll(benchmark::State& state) {
    RunAnchor(state, QGraphicsScene::NoIndex, true);
}

}  // namespace

BENCHMARK(BM_Ours_Repaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursBsp_Repaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Anchor_Repaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnchorNoIndex_Repaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_Scroll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursBsp_Scroll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Anchor_Scroll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnchorNoIndex_Scroll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Piano_SwitchPattern)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Piano_Repaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Piano_Scroll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Anchor_Build)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PianoBsp_Repaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PianoBsp_Scroll)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return vynoa::bench::RunWidgetBenchmarks(argc, argv, [](const vynoa::bench::RatioReporter& reporter) {
        std::printf("\nGoal: each ratio against the default-index anchor at most 2.\n");
        reporter.PrintRatio("repaint, ours / anchor", "BM_Ours_Repaint", "BM_Anchor_Repaint");
        reporter.PrintRatio("scroll step, ours / anchor", "BM_Ours_Scroll", "BM_Anchor_Scroll");
        reporter.PrintRatio("repaint, ours / NoIndex anchor", "BM_Ours_Repaint", "BM_AnchorNoIndex_Repaint");
        reporter.PrintRatio("scroll step, ours / NoIndex anchor", "BM_Ours_Scroll", "BM_AnchorNoIndex_Scroll");
        reporter.PrintRatio("repaint, ours with a BSP index / anchor", "BM_OursBsp_Repaint", "BM_Anchor_Repaint");
        reporter.PrintRatio("scroll step, ours with a BSP index / anchor", "BM_OursBsp_Scroll", "BM_Anchor_Scroll");
        std::printf("\nPiano roll, goal: each ratio against the default-index anchor at most 3.\n");
        reporter.PrintRatio("piano open pattern / anchor build", "BM_Piano_SwitchPattern", "BM_Anchor_Build");
        reporter.PrintRatio("piano repaint / anchor", "BM_Piano_Repaint", "BM_Anchor_Repaint");
        reporter.PrintRatio("piano scroll step / anchor", "BM_Piano_Scroll", "BM_Anchor_Scroll");
        reporter.PrintRatio("piano repaint / NoIndex anchor", "BM_Piano_Repaint", "BM_AnchorNoIndex_Repaint");
        reporter.PrintRatio("piano scroll step / NoIndex anchor", "BM_Piano_Scroll", "BM_AnchorNoIndex_Scroll");
        reporter.PrintRatio("piano with a BSP index, repaint / anchor", "BM_PianoBsp_Repaint", "BM_Anchor_Repaint");
        reporter.PrintRatio("piano with a BSP index, scroll step / anchor", "BM_PianoBsp_Scroll", "BM_Anchor_Scroll");
    });
}
