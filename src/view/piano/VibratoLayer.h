#pragma once
// The vibrato tool of the pitch line (pitch mode). A left press on a note
// makes it the current note and, when it has no vibrato, gives it the
// default one from the pressed point to the note's end, as one undo step
// "编辑颤音". Eight handles over the note shape it while the preview is drawn
// live: start, end and the whole range (the band), amplitude, frequency,
// phase, attack and release; each drag is one step "编辑颤音", and Escape,
// a rendering pass about to start or the next press of a drag whose release
// never came gives the vibrato back. A press away from the current note
// bakes its vibrato into the pattern's pitch curve (a CurveStroke) and
// clears the note's vibrato, as one step "提交颤音" after which rendering is
// asked for. The drag, the click's default and the bake run in the piano
// roll's gesture host.
//
// The value at a position i of the span [first, last] (ticks when baked,
// scene columns when drawn) is base + amp / 2 * sin(phase * pi + 2 pi * c *
// (i - first) / S) * envelope, with S = last - first and c = freq * 60 /
// bpm cycles over the whole span at the tempo of the tick. The envelope
// rises from 0 to the attack level over the attack, runs linearly to the
// release level until the release starts and falls to 0 at the end. The
// base is the note's row centre (key + 0.5), or with vibrato follow the
// pitch that will be sung: the user's pitch curve where edited, else the
// rendered pitch, else the row centre. A span of 0 draws and bakes nothing.
//
// Made and fed by the pitch line editor while its tool is the vibrato; a
// tool change (PianoState::SnClearState) drops an uncommitted vibrato
// without a step. UI thread only.

#include <QObject>
#include <QPointF>
#include <QRectF>

#include <array>
#include <memory>

class QGraphicsSceneMouseEvent;
class QPainter;

namespace vynoa {

class Note;
class PianoState;
class SingPattern;
class Vibrato;

class VibratoLayer : public QObject {
    Q_OBJECT
public:
    // What is under the pointer.
    enum Handle : int {
        kAttack = 0,
        kRelease = 1,
        kStart = 2,
        kEnd = 3,
        kBand = 4,  // the whole range
        kAmplitude = 5,
        kFrequency = 6,
        kPhase = 7,
        kNoHandle = 8,
    };

    // `parent`: the piano scene.
    VibratoLayer(QObject* parent, PianoState* state);
    ~VibratoLayer() override;

    void Paint(QPainter* painter);
    void MousePress(QGraphicsSceneMouseEvent* event);
    void MouseMove(QGraphicsSceneMouseEvent* event);
    void MouseRelease(QGraphicsSceneMouseEvent* event);
    // The current note's vibrato ends where it starts (no step).
    void DropVibrato();

    // A handle drag is in progress.
    bool IsDragging() const;
    // The note whose vibrato is being edited, while it is in the open
    // pattern; null otherwise.
    std::shared_ptr<Note> CurrentNote();
    Handle Hovered() const { return hovered; }

    // The vibrato's offset in semitones at position i of [first, last] at
    // `bpm`; 0 for a span of 0.
    static double Offset(const Vibrato& vibrato, int first, int last, int i, double bpm);
    // The envelope (0 .. 1 for levels in 0 .. 1) at position i; a stretch
    // of length 0 takes the level at its end. 0 for a span of 0.
    static double Envelope(const Vibrato& vibrato, int first, int last, int i);

private:
    // A handle drag, or the default vibrato a click gives: one "编辑颤音".
    class Edit;
    // A vibrato baked into the pitch curve: one "提交颤音".
    class Bake;

    // Scene geometry of the current note's vibrato (the knobs and the label
    // keep their pixel sizes at every key height).
    struct Geometry {
        double x0 = 0.0;
        double x1 = 0.0;
        double top = 0.0;
        double bottom = 0.0;
        double Width() const { return x1 - x0; }
        double Height() const { return bottom - top; }
    };

    Geometry GeometryOf(const SingPattern& pattern, const Note& note, const Vibrato& vibrato) const;
    // The handles' hit areas for `geometry`, by Handle.
    void UpdateAreas(const Geometry& geometry, const Vibrato& vibrato);
    Handle HandleAt(QPointF pos) const;
    void Hover(QPointF pos);
    // Shapes the current note's vibrato, whose values at the press were
    // `snapshot`, by a drag of `handle` from `press` to `pos`.
    void Drag(Handle handle, QPointF press, const Vibrato& snapshot, QPointF pos);
    // Pattern tick of scene x.
    int PatternTick(double scene_x) const;
    // The pitch the vibrato swings around at pattern tick `tick`.
    double BaseAt(const SingPattern& pattern, const Note& note, int tick) const;
    // Beats a minute at song tick `tick`.
    double BpmAt(int tick) const;
    // The default vibrato of a click at pattern tick `tick`, written live.
    static void SetDefaultVibrato(Note& note, int tick);
    // `py`: scene units per screen pixel.
    void DrawLabel(QPainter* painter, const Geometry& geometry, const Vibrato& vibrato, double py);
    void UpdateScene();

    PianoState* state;
    std::shared_ptr<Note> current;
    std::shared_ptr<SingPattern> current_pattern;  // the pattern the current note was taken from
    std::array<QRectF, kNoHandle> areas;
    Handle hovered = kNoHandle;
};

}  // namespace vynoa
