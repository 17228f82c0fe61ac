// A pen stroke on a curve of a long singing pattern, phase by phase, against
// the plainest program that draws a stroke with the same pointer events:
//
//   PitchStroke/<phase>/<notes>:  the pitch line's pen in a shown piano view
//                                 (1600 x 930, 0.2 pixels per tick) over a
//                                 pattern of <notes> notes of 480 ticks, its
//                                 pitch and power curves edited on every tick;
//   CanvasStroke/<phase>/<notes>: a parameter panel's pen on the power curve
//                                 of the same song (a 1600 x 150 canvas);
//   PitchAnchor/<phase>/<notes>,
//   CanvasAnchor/<phase>/<notes>: the plainest editor of a curve over the
//                                 same notes (a QGraphicsView of the same
//                                 size, the notes as plain items, the curve a
//                                 plain vector drawn as one QGraphicsPathItem
//                                 through the visible columns; see
//                                 PlainCurveScene).
//
// The phases: press, move (the mean of the stroke's 24 moves of 25 pixels,
// 125 ticks each) and release; each is the event's delivery and the repaint
// it asks for. Every stroke is undone between iterations (not timed), and
// the rendering pass a stroke asks for is ended; the undo's own time, with
// the repaint it asks for, is the counter undo_us. What the undo repaints
// decides how cold the next press finds the processor's caches.
//
// Two diagnostic phases. bare-press: a press in the same place at the same
// moment (the first event after the undo) whose handler is skipped (the
// scene's for the pitch line and its anchor, the widget's for the canvas
// and its anchor), then the stroke as usual: what the press costs Qt's own
// delivery around the handler. hover-press: the press after one move
// without a button a few pixels before it (not timed), as a pointer arrives
// where the user presses: the press with Qt's delivery of pointer events
// warm again after the undo. Each run also counts the phase's processor
// time (cpu_us, user and system, with a few microseconds of the counting),
// page faults and switches off the processor, per stroke.
//
// Goal at 1,000, 20,000 and 100,000 notes: press at most 2 times the anchor,
// each move at most 1.5 times, release at most 3 times, the press and the
// release flat as the song grows. The ratios are printed after the table.
#include <QApplication>
#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPen>
#include <QUndoStack>

#include <sys/resource.h>
#include <time.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CurveSong.h"
#include "LargeWork.h"
#include "WidgetBenchMain.h"
#include "models/audio/AudioControl.h"
#include "models/events/WorkRenderingResponseEvent.h"
#include "models/provider/ModelProvider.h"
#include "models/works/WorkServices.h"
#include "view/common/MenuEditObj.h"
#include "view/piano/PianoScene.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/PitchLineEditor.h"
#include "view/piano/params/RightWidget.h"
#include "works/bean/Work.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

constexpr int kNoteTicks = 480;
constexpr int kViewWidth = 1600;
constexpr int kViewHeight = 930;
constexpr int kCanvasHeight = 150;
// 0.2 pixels per tick: the piano view's scale factor 4.
constexpr double kScaleFactor = 4.0;
constexpr double kPixelsPerTick = 0.2;
constexpr double kKeyHeight = 19.0;
constexpr int kMoves = 24;
constexpr int kMoveStep = 25;  // pixels
constexpr int kPressX = 200;
// The hover press's move comes this many pixels left of the press.
constexpr int kHoverLead = 3;
// Strokes per benchmark: a press takes microseconds, so the count is fixed
// rather than grown until the timed phases fill the minimum time.
constexpr int kStrokes = 10;
// On a busy machine the fastest of these repetitions is kept.
constexpr int kRepetitions = 3;
constexpr double kStrokePitch = 62.0;  // at the middle of the view

const std::vector<int> kSizes = {1000, 20000, 100000};

enum class Phase { kPress, kMove, kRelease, kBarePress, kHoverPress };
const char* PhaseName(Phase phase) {
    switch (phase) {
        case Phase::kPress:
            return "press";
        case Phase::kMove:
            return "move";
        case Phase::kRelease:
            return "release";
        case Phase::kBarePress:
            return "bare-press";
        case Phase::kHoverPress:
            return "hover-press";
    }
    return "";
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void Send(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Where the pointer is at step `k` of a stroke around height `middle_y`:
// rightwards in even steps, up and down a little.
QPoint StrokePoint(int k, int middle_y) {
    return QPoint(kPressX + k * kMoveStep, middle_y + static_cast<int>(std::lround(20.0 * std::sin(k * 0.4))));
}

// What a phase cost: its wall time, the processor time the UI thread ran
// in it, the page faults it took and its switches off the processor (all
// per event).
struct PhaseCost {
    double wall = 0.0;  // seconds
    double cpu = 0.0;   // seconds
    double faults = 0.0;
    double switches = 0.0;
    PhaseCost& operator+=(const PhaseCost& other) {
        wall += other.wall;
        cpu += other.cpu;
        faults += other.faults;
        switches += other.switches;
        return *this;
    }
    PhaseCost Per(int n) const { return {wall / n, cpu / n, faults / n, switches / n}; }
};

// The UI thread's processor time, faults and switches so far.
struct ThreadUsage {
    double cpu = 0.0;
    long faults = 0;
    long switches = 0;
    static ThreadUsage Now() {
        ThreadUsage usage;
        timespec cpu{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        usage.cpu = static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) * 1e-9;
        rusage ru{};
        getrusage(RUSAGE_THREAD, &ru);
        usage.faults = ru.ru_minflt + ru.ru_majflt;
        usage.switches = ru.ru_nvcsw + ru.ru_nivcsw;
        return usage;
    }
};

// Takes the mouse presses `handler` would get, for the bare press.
class PressSkipper : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        return event->type() == QEvent::MouseButtonPress || event->type() == QEvent::GraphicsSceneMousePress;
    }
};

// One stroke through `target` (press, kMoves moves, release), each event
// followed by the repaint it asked for; the cost of `phase` (a move: the
// mean of the moves). The bare press goes first, with `handler` skipped; the
// hover press after a move without a button.
PhaseCost TimedStroke(QWidget* target, QObject* handler, int middle_y, Phase phase) {
    using Clock = std::chrono::steady_clock;
    const auto run = [](const std::function<void()>& deliver) {
        const ThreadUsage before = ThreadUsage::Now();
        const auto start = Clock::now();
        deliver();
        QCoreApplication::processEvents();
        const auto wall = Clock::now() - start;
        const ThreadUsage after = ThreadUsage::Now();
        return PhaseCost{Seconds(wall), after.cpu - before.cpu, static_cast<double>(after.faults - before.faults),
                         static_cast<double>(after.switches - before.switches)};
    };
    if (phase == Phase::kHoverPress) {
        Send(target, QEvent::MouseMove, StrokePoint(0, middle_y) - QPoint(kHoverLead, 0), Qt::NoButton);
        QCoreApplication::processEvents();
    }
    PhaseCost bare;
    if (phase == Phase::kBarePress) {
        PressSkipper skipper;
        handler->installEventFilter(&skipper);
        bare = run([&] { Send(target, QEvent::MouseButtonPress, StrokePoint(0, middle_y), Qt::LeftButton); });
        handler->removeEventFilter(&skipper);
    }
    const PhaseCost press =
        run([&] { Send(target, QEvent::MouseButtonPress, StrokePoint(0, middle_y), Qt::LeftButton); });
    PhaseCost moves;
    for (int k = 1; k <= kMoves; ++k) {
        moves += run([&] { Send(target, QEvent::MouseMove, StrokePoint(k, middle_y), Qt::LeftButton); });
    }
    const PhaseCost release =
        run([&] { Send(target, QEvent::MouseButtonRelease, StrokePoint(kMoves, middle_y), Qt::NoButton); });
    switch (phase) {
        case Phase::kPress:
        case Phase::kHoverPress:
            return press;
        case Phase::kMove:
            return moves.Per(kMoves);
        case Phase::kRelease:
            return release;
        case Phase::kBarePress:
            return bare;
    }
    return {};
}

// The song: one pattern of `notes` notes end to end, its pitch and power
// edited on every tick, so that no stroke pays for a curve's first copy.
struct StrokeSong : bench::CurveSong {
    explicit StrokeSong(int notes) : CurveSong(notes * kNoteTicks) {
        bench::AddSteppedNotes(*pattern, notes, kNoteTicks, kNoteTicks);
        EditEveryTick(kCurvePitch, [](int tick) { return 60.0 + (tick % 400) / 100.0; });
        EditEveryTick(kCurvePower, [](int) { return 0.5; });
        work->CheckPatternNotes(pattern);
    }
    // Middle of the song, where the strokes are drawn.
    int MiddleTick() const { return pattern->GetRealDur() / 2; }
};

// The piano roll over the song in pitch mode, the pen chosen for the pitch
// line and a power canvas, scrolled to the middle of the song.
struct PianoRig {
    explicit PianoRig(const StrokeSong& song) : services(WorkServices::WithOpenWork(song.work)), view(&state) {
        view.resize(kViewWidth, kViewHeight);
        view.show();
        QCoreApplication::processEvents();
        state.seams.push_command = [this](QUndoCommand* command) { stack.push(command); };
        MenuEditObj::GetInstance()->SetTool(MenuEditObj::kPitchKind, kToolPen);
        state.SwitchPattern(song.track, song.pattern);
        state.SetPitchMode(true);
        view.SetScaleX(kScaleFactor);
        view.ScrollTickToViewX(song.MiddleTick(), 0);
        view.AlignPitchToY(kStrokePitch, kViewHeight / 2.0);
        canvas = std::make_unique<RightWidget>(nullptr, &state, state.GetXAxis());
        canvas->SetEditType(kCurvePower);
        canvas->SetToolType(kToolPen);
        canvas->resize(kViewWidth, kCanvasHeight);
        canvas->show();
        QCoreApplication::processEvents();
    }
    // Takes the stroke back and ends the rendering pass it asked for.
    bool Undo() {
        const bool one = stack.count() == 1;
        stack.undo();
        stack.clear();
        emit ModelProvider::GetInstance()->SnRepRenderingByWorkRendering(
            WorkRenderingResponseEvent(WorkRenderingResponseEvent::kPassEnded));
        QCoreApplication::processEvents();
        return one && AudioControl::GetInstance()->IsPassFinished();
    }

    WorkServices::Scoped services;
    QUndoStack stack;
    PianoState state;
    PianoWidget view;
    std::unique_ptr<RightWidget> canvas;
};

// The anchor: the plainest editor of a curve drawn over notes. The curve is
// a plain vector of one value per tick; the scene shows the notes as
// rectangles and the curve as one path item through the visible columns.
// A press keeps the point; a move writes the straight line since the last
// point into the vector (logging the values it replaces, the stroke's undo
// record), rebuilds the path of the visible columns and lets the view repaint
// what the item covered; the release pushes one undo command holding the log
// and repaints the line once more.
class PlainCurveScene : public QGraphicsScene {
public:
    // `ticks` + 1 values; the view shows `width` columns from scene x
    // `left`; the value of scene y is value_of_y(y), its y y_of_value(v).
    PlainCurveScene(QUndoStack* stack, int ticks, std::function<double(double)> value_of_y,
                    std::function<double(double)> y_of_value)
        : stack(stack),
          curve(static_cast<size_t>(ticks) + 1),
          value_of_y(std::move(value_of_y)),
          y_of_value(std::move(y_of_value)) {
        for (size_t t = 0; t < curve.size(); ++t) {
            curve[t] = static_cast<float>(this->value_of_y(0.0));
        }
        line = addPath(QPainterPath(), QPen(QBrush(Qt::white), 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        line->setZValue(1.0);
    }
    void ShowColumns(double scene_left, int width) {
        left = scene_left;
        columns = width;
        Rebuild();
    }
    // Writes the log back, as an undo would.
    void TakeBack() {
        for (auto it = log.rbegin(); it != log.rend(); ++it) {
            curve[static_cast<size_t>(it->first)] = it->second;
        }
        log.clear();
        Rebuild();
    }
    const std::vector<std::pair<int, float>>& Log() const { return log; }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override {
        last = event->scenePos();
        log.clear();
        event->accept();
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton)) {
            return;
        }
        const QPointF to = event->scenePos();
        const int i = Tick(last.x());
        const int j = Tick(to.x());
        const double a = value_of_y(last.y());
        const double b = value_of_y(to.y());
        for (int k = std::min(i, j); k <= std::max(i, j); ++k) {
            float& value = curve[static_cast<size_t>(k)];
            log.emplace_back(k, value);
            value = static_cast<float>(i == j ? a : a + (b - a) * (k - i) / (j - i));
        }
        last = to;
        Rebuild();
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent*) override {
        stack->push(new QUndoCommand(QStringLiteral("stroke")));
        stroke_log = log;
        line->update();
    }

private:
    int Tick(double x) const {
        return std::clamp(static_cast<int>(std::lround(x / kPixelsPerTick)), 0, static_cast<int>(curve.size()) - 1);
    }
    void Rebuild() {
        QPainterPath path;
        for (int c = 0; c < columns; ++c) {
            const double x = left + c;
            const QPointF point(x, y_of_value(curve[static_cast<size_t>(Tick(x))]));
            if (c == 0) {
                path.moveTo(point);
            } else {
                path.lineTo(point);
            }
        }
        line->setPath(path);
    }

    QUndoStack* stack;
    std::vector<float> curve;
    std::function<double(double)> value_of_y;
    std::function<double(double)> y_of_value;
    QGraphicsPathItem* line = nullptr;
    double left = 0.0;
    int columns = 0;
    QPointF last;
    std::vector<std::pair<int, float>> log;

public:
    std::vector<std::pair<int, float>> stroke_log;
};

// The anchor over `notes` notes, `height` pixels high: for the pitch line
// the notes' key rows and pitch on the piano's scale, for the canvas values
// 0 .. 1 over its height.
struct AnchorRig {
    AnchorRig(int notes, int height, bool pitch)
        : scene(&stack, notes * kNoteTicks,
                pitch ? std::function<double(double)>([](double y) { return 127.0 - y / kKeyHeight; })
                      : std::function<double(double)>([height](double y) { return 1.0 - y / height; }),
                pitch ? std::function<double(double)>([](double v) { return (127.0 - v) * kKeyHeight; })
                      : std::function<double(double)>([height](double v) { return (1.0 - v) * height; })),
          view(&scene) {
        for (int i = 0; i < notes; ++i) {
            const double key = 60 + i % 12;
            const double x = i * kNoteTicks * kPixelsPerTick;
            if (pitch) {
                scene.addRect(x, (127 - key) * kKeyHeight, kNoteTicks * kPixelsPerTick, kKeyHeight, QPen(Qt::black),
                              QBrush(QColor(0x4E, 0x8C, 0xE6)));
            } else {
                scene.addLine(x, 0, x, height, QPen(QColor(0xEC, 0x8E, 0x59)));
            }
        }
        view.setRenderHint(QPainter::Antialiasing, true);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setFrameShape(QFrame::NoFrame);
        view.resize(kViewWidth, pitch ? kViewHeight : height);
        view.show();
        const double left = notes * kNoteTicks * kPixelsPerTick / 2.0;
        view.centerOn(left + kViewWidth / 2.0, pitch ? (127 - kStrokePitch) * kKeyHeight : height / 2.0);
        scene.ShowColumns(view.mapToScene(0, 0).x(), kViewWidth);
        QCoreApplication::processEvents();
    }
    bool Undo() {
        const bool one = stack.count() == 1 && !scene.stroke_log.empty();
        stack.clear();
        scene.TakeBack();
        QCoreApplication::processEvents();
        return one;
    }
    QUndoStack stack;
    PlainCurveScene scene;
    QGraphicsView view;
};

// The rigs of one song size, kept while its benchmarks run (they are
// registered size by size).
struct Rigs {
    explicit Rigs(int notes)
        : notes(notes),
          song(notes),
          piano(song),
          pitch_anchor(notes, kViewHeight, true),
          canvas_anchor(notes, kCanvasHeight, false) {}
    int notes;
    StrokeSong song;
    PianoRig piano;
    AnchorRig pitch_anchor;
    AnchorRig canvas_anchor;
};
std::unique_ptr<Rigs> current;

Rigs& RigsFor(int notes) {
    if (!current || current->notes != notes) {
        current.reset();
        current = std::make_unique<Rigs>(notes);
    }
    return *current;
}

enum class Subject { kPitch, kCanvas, kPitchAnchor, kCanvasAnchor };

void BM_Stroke(benchmark::State& bench, Subject subject, Phase phase, int notes) {
    Rigs& rigs = RigsFor(notes);
    AnchorRig* anchor = subject == Subject::kPitchAnchor    ? &rigs.pitch_anchor
                        : subject == Subject::kCanvasAnchor ? &rigs.canvas_anchor
                                                            : nullptr;
    QWidget* target = anchor                        ? anchor->view.viewport()
                      : subject == Subject::kPitch ? rigs.piano.view.viewport()
                                                   : static_cast<QWidget*>(rigs.piano.canvas.get());
    const bool pitch = subject == Subject::kPitch || subject == Subject::kPitchAnchor;
    QObject* handler = pitch ? (anchor ? static_cast<QObject*>(&anchor->scene) : rigs.piano.view.scene()) : target;
    const int middle_y = target->height() / 2;
    // One stroke first, not timed: the first press gives the view the focus.
    TimedStroke(target, handler, middle_y, phase);
    if (!(anchor ? anchor->Undo() : rigs.piano.Undo())) {
        bench.SkipWithError("the stroke was not one step");
        return;
    }
    PhaseCost total;
    double undo_seconds = 0.0;
    for (auto _ : bench) {
        const PhaseCost cost = TimedStroke(target, handler, middle_y, phase);
        total += cost;
        bench.SetIterationTime(cost.wall);
        const auto undo_start = std::chrono::steady_clock::now();
        const bool one_step = anchor ? anchor->Undo() : rigs.piano.Undo();
        undo_seconds += Seconds(std::chrono::steady_clock::now() - undo_start);
        if (!one_step) {
            bench.SkipWithError("the stroke was not one step");
            break;
        }
    }
    bench.counters["notes"] = notes;
    const PhaseCost per = total.Per(std::max(1, static_cast<int>(bench.iterations())));
    bench.counters["cpu_us"] = per.cpu * 1e6;
    bench.counters["faults"] = per.faults;
    bench.counters["switches"] = per.switches;
    // The undo between strokes, with its repaint (not timed).
    bench.counters["undo_us"] = undo_seconds * 1e6 / std::max(1, static_cast<int>(bench.iterations()));
}

const char* SubjectName(Subject subject) {
    switch (subject) {
        case Subject::kPitch:
            return "PitchStroke";
        case Subject::kCanvas:
            return "CanvasStroke";
        case Subject::kPitchAnchor:
            return "PitchAnchor";
        case Subject::kCanvasAnchor:
            return "CanvasAnchor";
    }
    return "";
}

std::string RunName(Subject subject, Phase phase, int notes) {
    return std::string(SubjectName(subject)) + "/" + PhaseName(phase) + "/" + std::to_string(notes);
}

Subject AnchorOf(Subject subject) {
    return subject == Subject::kPitch ? Subject::kPitchAnchor : Subject::kCanvasAnchor;
}

// The name google benchmark reports for a run.
std::string Reported(Subject subject, Phase phase, int notes) {
    return RunName(subject, phase, notes) + "/iterations:" + std::to_string(kStrokes) +
           "/repeats:" + std::to_string(kRepetitions) + "/manual_time";
}

}  // namespace

int main(int argc, char** argv) {
    for (int notes : kSizes) {
        for (Subject subject :
             {Subject::kPitch, Subject::kPitchAnchor, Subject::kCanvas, Subject::kCanvasAnchor}) {
            for (Phase phase :
                 {Phase::kPress, Phase::kMove, Phase::kRelease, Phase::kBarePress, Phase::kHoverPress}) {
                benchmark::RegisterBenchmark(RunName(subject, phase, notes).c_str(), BM_Stroke, subject, phase, notes)
                    ->UseManualTime()
                    ->Iterations(kStrokes)
                    ->Repetitions(kRepetitions)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    return bench::RunWidgetBenchmarks(argc, argv, [](const bench::RatioReporter& reporter) {
        current.reset();
        std::printf("\nGoal: press <= 2x, move <= 1.5x, release <= 3x the anchor; press and release flat.\n");
        for (Subject subject : {Subject::kPitch, Subject::kCanvas}) {
            for (int notes : kSizes) {
                for (Phase phase : {Phase::kPress, Phase::kMove, Phase::kRelease}) {
                    const std::string label = RunName(subject, phase, notes) + " / anchor";
                    reporter.PrintRatio(label.c_str(), Reported(subject, phase, notes),
                                        Reported(AnchorOf(subject), phase, notes));
                }
            }
            for (Phase phase : {Phase::kPress, Phase::kRelease}) {
                const std::string label =
                    std::string(SubjectName(subject)) + " " + PhaseName(phase) + ", 100,000 notes / 1,000 notes";
                reporter.PrintRatio(label.c_str(), Reported(subject, phase, kSizes.back()),
                                    Reported(subject, phase, kSizes.front()));
            }
        }
        // The press's delivery with the handler skipped, against the same
        // for the anchor; what is left of the press is the handler's.
        std::printf("\nDiagnostic: the press with its handler skipped (bare) and what the handler adds; the press\n"
                    "after a move without a button (hover).\n");
        for (Subject subject : {Subject::kPitch, Subject::kCanvas}) {
            for (int notes : kSizes) {
                for (Phase phase : {Phase::kBarePress, Phase::kHoverPress}) {
                    const std::string label = RunName(subject, phase, notes) + " / anchor";
                    reporter.PrintRatio(label.c_str(), Reported(subject, phase, notes),
                                        Reported(AnchorOf(subject), phase, notes));
                }
                for (Subject who : {subject, AnchorOf(subject)}) {
                    const double press = reporter.Seconds(Reported(who, Phase::kPress, notes));
                    const double bare = reporter.Seconds(Reported(who, Phase::kBarePress, notes));
                    if (press > 0.0 && bare > 0.0) {
                        std::printf("  %s/%d: press %.1f us, bare %.1f us, handler %.1f us\n", SubjectName(who), notes,
                                    press * 1e6, bare * 1e6, (press - bare) * 1e6);
                    }
                }
            }
        }
    });
}
