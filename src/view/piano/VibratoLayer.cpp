/*
 * Shows and edits the vibrato of one current note on the piano roll, and turns it into pitch curve
 * values once the user leaves that note. A press picks the note, gives it a default vibrato or
 * starts a drag of the handle that the last hover found. Drags write straight into the note's
 * vibrato and run as gestures of the state's host, which later ask for their undo commands.
 * Painting and hovering both refresh the handle rectangles, so what is hit matches what is drawn.
 * The preview and the bake share the same base pitch and offset formulas.
 */
#include "view/piano/VibratoLayer.h"

#include <QCursor>
#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QPolygonF>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <utility>

#include "models/works/WorkServices.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/PixelSpace.h"
#include "view/piano/CurveStroke.h"
#include "view/undo/GestureHost.h"
#include "view/undo/command/params/VibratoEditCommand.h"
#include "works/bean/Tempo.h"
#include "works/bean/Work.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"
#include "works/bean/note/Vibrato.h"
#include "works/bean/pattern/SingPattern.h"

namespace vynoa {

namespace {

// A press this many ticks outside the current note still takes it.
constexpr int kNoteReach = 5;
// A note is taken only within this many semitones of the pointer.
constexpr double kKeyReach = 5.0;
// Pitches here are continuous, with a key's row reaching from key to key + 1: key 60 has its
// centre at 60.5.
constexpr double kRowCentre = 0.5;
// Stands in when no work is open, or no tempo with a positive value is found.
constexpr double kDefaultBpm = 120.0;
constexpr double kPi = 3.14159265358979323846;

// The default vibrato of a click (from the clicked point to the note's end)
// and the cleared one a bake leaves behind.
constexpr float kDefaultEnd = 1.0f;
constexpr float kDefaultFreq = 5.0f;
constexpr float kDefaultAmp = 2.0f;
constexpr float kDefaultPhase = 0.0f;
constexpr float kDefaultAttackLen = 0.1f;
constexpr float kDefaultAttackLevel = 0.8f;
constexpr float kDefaultReleaseLen = 0.05f;
constexpr float kDefaultReleaseLevel = 1.0f;
// Used for both the start and the end, which leaves a span of no length.
constexpr float kClearedPoint = 0.5f;

// Handle ranges and drag rates.
constexpr double kMinFreq = 3.0;
constexpr double kMaxFreq = 10.0;
constexpr double kMinPhase = -1.0;
constexpr double kMaxPhase = 1.0;
constexpr double kMaxAmp = 4.0;
// Twenty pixels change the value by 1, so the whole frequency range of 3 to 10 takes 140 pixels
// and the phase range 40.
constexpr double kPixelsPerUnit = 20.0;  // frequency and phase drags

// Painting.
const QColor kLineColor(0xFF, 0xFF, 0xFF, 0xD9);
const QColor kShapeColor(0xFF, 0xFF, 0xFF, 0x80);
const QColor kKnobColor(221, 214, 51);
// The knob colour again at about half opacity: a hovered knob turns translucent.
const QColor kKnobHoverColor(0xDD, 0xD6, 0x33, 0x80);
const QColor kLabelColor(0, 0, 0, 0x80);
constexpr double kEnvelopeKnobRadius = 3.0;
constexpr double kKnobRadius = 5.0;
constexpr double kBarHalfWidth = 1.0;
// Serves twice: as half the width of a bar's hit area, which makes it 3 wide against the 2 drawn,
// and as the pixels a drawn bar sticks out above and below the band.
constexpr double kBarOverhang = 1.5;
constexpr double kLabelPointSize = 12.8;
constexpr double kLabelPadding = 10.0;
// From the band's top to the label's top. With a height of 23 the label ends 23 pixels above the
// band, clear of the amplitude knob.
constexpr double kLabelRise = 46.0;
constexpr double kLabelHeight = 23.0;
constexpr double kLabelRadius = 3.0;

// A new object on each call, so no two undo commands share one. Start and end are equal, which
// makes Offset 0 for it.
std::shared_ptr<Vibrato> ClearedVibrato() {
    return std::make_shared<Vibrato>(kClearedPoint, kClearedPoint, kDefaultFreq, kDefaultAmp, kDefaultPhase,
                                     kDefaultAttackLen, kDefaultAttackLevel, kDefaultReleaseLen,
                                     kDefaultReleaseLevel);
}

// A square of `size` pixels about a scene point, with `py` scene units per
// pixel up and down.
QRectF Around(QPointF centre, double size, double py) {
    // Only the vertical size is multiplied by `py`, since the view scales only the rows. Size 10
    // at `py` 0.5 gives 10 by 5 scene units, which show as 10 by 10 pixels.
    return QRectF(centre.x() - size / 2, centre.y() - size / 2 * py, size, size * py);
}

// A fraction of a width or span as stored, kept within 0 .. 1 (a loaded
// file may hold anything; NaN counts as 0).
double Fraction(float value) {
    // NaN has to be caught before the clamp: its comparisons are all false, so std::clamp would
    // hand it through to the integer casts of the callers.
    return std::isnan(value) ? 0.0 : std::clamp(static_cast<double>(value), 0.0, 1.0);
}

// Ticks (or columns) of `fraction` of `length`, truncated.
int PartOf(float fraction, int length) {
    // The result stays within 0 and `length` for a length that is not negative: 0.25 of 480 gives
    // 120.
    return static_cast<int>(Fraction(fraction) * length);
}

QString Number(double value) {
    return QString::number(value, 'f', 2);
}

}  // namespace

// `parent` is expected to be the graphics scene: UpdateScene casts it back to repaint.
VibratoLayer::VibratoLayer(QObject* parent, PianoState* state)
    : QObject(parent), state(state) {
    connect(state, &PianoState::SnClearState, this, &VibratoLayer::DropVibrato);
}

VibratoLayer::~VibratoLayer() = default;

std::shared_ptr<Note> VibratoLayer::CurrentNote() {
    // Checked on each call instead of being told of changes, so callers should ask here before
    // they use `current`. The pattern is compared first; the index lookup then finds a note
    // deleted from a pattern that is still open.
    if (current && (current_pattern != state->GetPattern() || current_pattern->IndexOfNote(current) < 0)) {
        // Another pattern was opened, or the note was deleted.
        current.reset();
        current_pattern.reset();
        hovered = kNoHandle;
    }
    return current;
}

// ---- The value ----

double VibratoLayer::Envelope(const Vibrato& vibrato, int first, int last, int i) {
    // The envelope is three straight lines: up from 0 to the attack level, on to the release
    // level, and down to 0 at `last`. With span 200, both lengths 0.25 and levels 0.8 and 1.0, the
    // corners lie at 50 and 150: position 25 gives 0.4, 100 gives 0.9 and 175 gives 0.5.
    const int span = last - first;
    if (span == 0) {
        return 0.0;
    }
    const int attack = PartOf(vibrato.GetAttackLen(), span);
    const int release_start = first + static_cast<int>((1.0 - Fraction(vibrato.GetReleaseLen())) * span);
    const int attack_end = first + attack;
    const double attack_level = vibrato.GetAttackVol();
    const double release_level = vibrato.GetReleaseVol();
    // Without an attack this branch is skipped, which avoids a division by zero; the line then
    // starts at the attack level at once.
    if (i <= attack_end && attack != 0) {
        return (i - first) * attack_level / attack;
    }
    // Without a release the middle line runs on to the end, since the last formula would divide by
    // zero.
    if (i < release_start || release_start == last) {
        const int length = release_start - attack_end;
        return length == 0 ? release_level
                           : attack_level + (release_level - attack_level) / length * (i - attack_end);
    }
    return (i - last) * release_level / (release_start - last);
}

double VibratoLayer::Offset(const Vibrato& vibrato, int first, int last, int i, double bpm) {
    // Only the position's share of the span enters the sine, so the preview can count in scene
    // columns and the bake in ticks and both get the same shape.
    const int span = last - first;
    if (span == 0 || bpm <= 0.0) {
        return 0.0;
    }
    // The number of cycles over the whole span, whatever its length: frequency 5 at 120 bpm gives
    // 2.5.
    const double cycles = vibrato.GetFreq() * 60.0 / bpm;
    // The phase counts in half turns, so 1 and -1 both invert the wave.
    const double angle =
        vibrato.GetPhase() * kPi + 2.0 * kPi * cycles * (i - first) / span;
    // The amplitude is the full height from trough to crest: 2 swings one semitone to either side.
    return vibrato.GetAmp() * 0.5 * std::sin(angle) * Envelope(vibrato, first, last, i);
}

// The pitch the vibrato swings around. When it follows the curve, the user's drawn pitch comes
// first, then the rendered pitch, then the row's centre.
double VibratoLayer::BaseAt(const SingPattern& pattern, const Note& note, int tick) const {
    const double centre = note.GetKey() + kRowCentre;
    if (!state->IsVibratoFollow()) {
        return centre;
    }
    const std::shared_ptr<const CurveContainer> curves = pattern.GetCurves();
    const QList<float>& user = curves->GetCurve(kCurvePitch);
    // A negative entry means nothing is drawn at that tick, and ticks beyond the list count the
    // same.
    if (tick >= 0 && tick < user.size() && user[tick] >= 0.0f) {
        return user[tick];
    }
    if (const std::shared_ptr<Work> work = WorkServices::OpenWork()) {
        const float rendered = work->GetParameterValue(pattern.GetPatternId(), kCurvePitch, tick);
        if (rendered > 0.0f) {
            return rendered;
        }
    }
    return centre;
}

double VibratoLayer::BpmAt(int tick) const {
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    const std::shared_ptr<Tempo> tempo = work ? work->GetTempoAtTick(tick) : nullptr;
    return tempo && tempo->GetBpm() > 0.0f ? tempo->GetBpm() : kDefaultBpm;
}

// ---- Geometry ----

int VibratoLayer::PatternTick(double scene_x) const {
    // May lie before or after the pattern or the note; the callers clamp what they make of it.
    return state->TickInPattern(state->GetXAxis()->SceneXToTick(scene_x));
}

VibratoLayer::Geometry VibratoLayer::GeometryOf(const SingPattern& pattern, const Note& note,
                                                const Vibrato& vibrato) const {
    const ScaledXAxis* x_axis = state->GetXAxis();
    const PianoScaleYAxis* y_axis = state->GetYAxis();
    // Note starts count from the pattern's start, while the x axis counts song ticks.
    const int base = pattern.GetRealPos() + note.GetStart();
    const double centre = note.GetKey() + kRowCentre;
    Geometry g;
    // Truncated to whole ticks by the same PartOf the bake uses, so the band's edges are the ticks
    // that get baked.
    g.x0 = x_axis->TickToSceneX(base + PartOf(vibrato.GetStartPercent(), note.GetWidth()));
    g.x1 = x_axis->TickToSceneX(base + PartOf(vibrato.GetEndPercent(), note.GetWidth()));
    g.top = y_axis->PitchToY(centre + vibrato.GetAmp() * 0.5);
    g.bottom = y_axis->PitchToY(centre - vibrato.GetAmp() * 0.5);
    return g;
}

// Places the hit areas from the band. Lengths run inwards from either side, and levels run from 0
// at the bottom to 1 at the top.
void VibratoLayer::UpdateAreas(const Geometry& g, const Vibrato& vibrato) {
    // The knobs keep their pixel size at every key height.
    const double py = state->GetYAxis()->PixelsToSceneY(1.0);
    const double width = g.Width();
    const double height = g.Height();
    const QPointF attack(g.x0 + vibrato.GetAttackLen() * width, g.bottom - vibrato.GetAttackVol() * height);
    const QPointF release(g.x1 - vibrato.GetReleaseLen() * width, g.bottom - vibrato.GetReleaseVol() * height);
    areas[kAttack] = Around(attack, 2 * kEnvelopeKnobRadius, py);
    areas[kRelease] = Around(release, 2 * kEnvelopeKnobRadius, py);
    // The bars and the band are not scaled by `py`: their height follows the rows.
    areas[kStart] = QRectF(g.x0 - kBarOverhang, g.top, 2 * kBarOverhang, height);
    areas[kEnd] = QRectF(g.x1 - kBarOverhang, g.top, 2 * kBarOverhang, height);
    areas[kBand] = QRectF(g.x0, g.top, width, height);
    areas[kAmplitude] = Around(QPointF(g.x0 + width / 2, g.top), 2 * kKnobRadius, py);
    areas[kFrequency] = Around(QPointF(g.x1, g.bottom), 2 * kKnobRadius, py);
    areas[kPhase] = Around(QPointF(g.x0, g.bottom), 2 * kKnobRadius, py);
}

VibratoLayer::Handle VibratoLayer::HandleAt(QPointF pos) const {
    // The knobs lie over the bars and the band: they are asked first.
    for (const Handle handle : {kFrequency, kPhase, kAmplitude, kAttack, kRelease, kStart, kEnd, kBand}) {
        // Where areas overlap the first in the list wins, so a start bar lying on the end bar is
        // the one taken.
        if (areas[handle].contains(pos)) {
            return handle;
        }
    }
    return kNoHandle;
}

// ---- Painting ----

void VibratoLayer::Paint(QPainter* painter) {
    const std::shared_ptr<Note> note = CurrentNote();
    if (!note || !note->GetVibrato()->IsPresent()) {
        return;
    }
    const Vibrato& vibrato = *note->GetVibrato();
    const SingPattern& pattern = *current_pattern;
    const Geometry g = GeometryOf(pattern, *note, vibrato);
    // Has to come before the drawing, which takes the knob centres from these areas.
    UpdateAreas(g, vibrato);
    const ScaledXAxis* x_axis = state->GetXAxis();
    const PianoScaleYAxis* y_axis = state->GetYAxis();
    const double width = g.Width();
    const double height = g.Height();
    // Rows scale with the keys; lines, knobs and the label keep their pixels.
    const double py = y_axis->PixelsToSceneY(1.0);

    painter->save();
    // The band.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(CosmeticPen(kLineColor, 1.0));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRectF(g.x0, g.top, width, height));

    // The preview, one point per scene column.
    const int first = static_cast<int>(g.x0);
    const int last = static_cast<int>(g.x1);
    // A band narrower than one column has no span to compute a wave over.
    if (last > first) {
        QVector<QPointF> points;
        points.reserve(last - first + 1);
        for (int column = first; column <= last; ++column) {
            const int song_tick = x_axis->SceneXToTick(column);
            // BaseAt wants a tick of the pattern, held at 0 for a column left of its start; the
            // tempo lookup below takes the song tick instead.
            const int tick = std::max(0, song_tick - pattern.GetRealPos());
            const double value = BaseAt(pattern, *note, tick) +
                                 Offset(vibrato, first, last, column, BpmAt(song_tick));
            points.append(QPointF(column, y_axis->PitchToY(value)));
        }
        painter->drawPolyline(points.constData(), static_cast<int>(points.size()));
    }

    // The envelope.
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QPointF attack = areas[kAttack].center();
    const QPointF release = areas[kRelease].center();
    painter->setPen(Qt::NoPen);
    painter->setBrush(kShapeColor);
    // The corners run from attack to release and back along the bottom, which draws the envelope
    // as a four-sided shape over the band.
    painter->drawPolygon(QPolygonF({attack, release, QPointF(g.x1, g.bottom), QPointF(g.x0, g.bottom)}));

    // The start and end bars.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(kLineColor);
    const double overhang = kBarOverhang * py;
    painter->drawRect(QRectF(g.x0 - kBarHalfWidth, g.top - overhang, 2 * kBarHalfWidth, height + 2 * overhang));
    painter->drawRect(QRectF(g.x1 - kBarHalfWidth, g.top - overhang, 2 * kBarHalfWidth, height + 2 * overhang));

    // The attack and release knobs.
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(CosmeticPen(Qt::white, 1.0));
    painter->setBrush(hovered == kAttack ? kShapeColor : kLineColor);
    painter->drawEllipse(attack, kEnvelopeKnobRadius, kEnvelopeKnobRadius * py);
    painter->setBrush(hovered == kRelease ? kShapeColor : kLineColor);
    painter->drawEllipse(release, kEnvelopeKnobRadius, kEnvelopeKnobRadius * py);

    // Amplitude, phase and frequency.
    painter->setPen(Qt::NoPen);
    for (const Handle handle : {kAmplitude, kPhase, kFrequency}) {
        painter->setBrush(hovered == handle ? kKnobHoverColor : kKnobColor);
        painter->drawEllipse(areas[handle].center(), kKnobRadius, kKnobRadius * py);
    }

    DrawLabel(painter, g, vibrato, py);
    painter->restore();
}

// Shows the value of the hovered knob. The bars and the band have no label and return before the
// painter is touched; the font and pen set here are undone by the restore in Paint.
void VibratoLayer::DrawLabel(QPainter* painter, const Geometry& g, const Vibrato& vibrato, double py) {
    QString text;
    switch (hovered) {
        case kAttack:
            text = tr("起冲 (") + Number(vibrato.GetAttackLen()) + QStringLiteral(", ") +
                   Number(vibrato.GetAttackVol()) + QStringLiteral(")");
            break;
        case kRelease:
            text = tr("消去 (") + Number(vibrato.GetReleaseLen()) + QStringLiteral(", ") +
                   Number(vibrato.GetReleaseVol()) + QStringLiteral(")");
            break;
        case kAmplitude:
            text = tr("振幅：") + Number(vibrato.GetAmp());
            break;
        case kFrequency:
            text = tr("频率：") + Number(vibrato.GetFreq());
            break;
        case kPhase:
            text = tr("相位：") + Number(vibrato.GetPhase());
            break;
        default:
            return;
    }
    // In pixels above the band's top middle.
    const PixelSpace pixels(painter, QPointF(g.x0 + g.Width() / 2, g.top), py);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    QFont font = painter->font();
    font.setPointSizeF(kLabelPointSize);
    painter->setFont(font);
    const double text_width = QFontMetricsF(font).horizontalAdvance(text);
    const QRectF box(-(text_width + kLabelPadding) / 2, -kLabelRise, text_width + kLabelPadding, kLabelHeight);
    painter->setPen(Qt::NoPen);
    painter->setBrush(kLabelColor);
    painter->drawRoundedRect(box, kLabelRadius, kLabelRadius);
    painter->setPen(Qt::white);
    painter->drawText(box, Qt::AlignCenter, text);
}

// ---- Gestures ----

class VibratoLayer::Edit : public EditGesture {
public:
    // A drag of `handle` from `press`; kNoHandle: the caller writes the
    // note's new vibrato at once.
    Edit(VibratoLayer* layer, std::shared_ptr<Note> note, Handle handle, QPointF press)
        : layer(layer),
          state(layer->state),
          note(std::move(note)),
          pattern(layer->current_pattern),
          handle(handle),
          press(press),
          snapshot(std::make_shared<Vibrato>(this->note->GetVibrato())) {}

    QString StepName() const override { return QStringLiteral("编辑颤音"); }
    void MoveTo(const QPointF& pos, Qt::KeyboardModifiers) override {
        // Drag works on the layer's current note, so a move is dropped once the layer is gone or
        // the current note is no longer the one pressed.
        if (layer && layer->CurrentNote() == note) {
            layer->Drag(handle, press, *snapshot, pos);
        }
    }
    void AddCommands(QUndoCommand* parent) override {
        const std::shared_ptr<Vibrato>& live = note->GetVibrato();
        // Compared by value, since `live` is the note's own object that the drag wrote into. A
        // note no longer in its pattern gets no command either.
        if (*live == *snapshot || !pattern || pattern->IndexOfNote(note) < 0) {
            return;  // a press without a drag changes nothing
        }
        new VibratoEditCommand(state, note, snapshot, live, parent);
    }
    void Restore() override {
        // Copies into the existing object instead of replacing it, so references held to the
        // note's vibrato stay valid. The note is restored even when the layer is gone.
        note->GetVibrato()->CopyFrom(snapshot);
        if (layer) {
            layer->UpdateScene();
        }
    }

private:
    QPointer<VibratoLayer> layer;
    PianoState* state;
    const std::shared_ptr<Note> note;
    const std::shared_ptr<SingPattern> pattern;
    const Handle handle;
    const QPointF press;
    const std::shared_ptr<Vibrato> snapshot;
};

// The step that commits a vibrato: it adds the wave to the base pitch, writes the result as a
// stroke on the pitch curve and clears the vibrato, all under one parent command.
class VibratoLayer::Bake : public CurveStroke {
public:
    Bake(VibratoLayer* layer, std::shared_ptr<SingPattern> pattern, std::shared_ptr<Note> note)
        : CurveStroke(layer->state, PitchOf(std::move(pattern)), QStringLiteral("提交颤音")),
          layer(layer),
          note(std::move(note)) {}

protected:
    void AddOwnCommands(QUndoCommand* parent) override {
        const std::shared_ptr<Vibrato>& vibrato = note->GetVibrato();
        vibrato->Dump();
        const SingPattern& pattern = *curve.pattern;
        // In ticks of the pattern: a note at 960 with width 480 and a vibrato from 0.5 to 1 gives
        // 1200 to 1440.
        const int first = note->GetStart() + PartOf(vibrato->GetStartPercent(), note->GetWidth());
        const int last = note->GetStart() + PartOf(vibrato->GetEndPercent(), note->GetWidth());
        // Only ticks within the curve are written; the shape keeps its span.
        const int lo = std::max(first, 0);
        const int hi = std::min(last, pattern.GetRealDur());
        QList<float> values;
        // The values stay empty when the span is empty, when it lies wholly outside the curve, or
        // when the layer is gone.
        if (last > first && lo <= hi && layer) {
            values.reserve(hi - lo + 1);
            const int song_offset = pattern.GetRealPos();
            for (int i = lo; i <= hi; ++i) {
                const double base = layer->BaseAt(pattern, *note, i);
                // Takes the unclipped `first` and `last`: with `lo` and `hi` the wave would be
                // squeezed into the part that is written.
                double value = base + Offset(*vibrato, first, last, i, layer->BpmAt(song_offset + i));
                if (!std::isfinite(value)) {
                    value = base;  // a loaded vibrato with values that mean nothing
                }
                values.append(static_cast<float>(std::clamp<double>(value, kLowestPitch, kHighestPitch)));
            }
        }
        // Made only after the values are computed, which still need the old vibrato.
        new VibratoEditCommand(state, note, vibrato, ClearedVibrato(), parent);
        Write(lo, values);
    }

private:
    QPointer<VibratoLayer> layer;
    const std::shared_ptr<Note> note;
};

bool VibratoLayer::IsDragging() const {
    // The host knows a gesture by the owner passed to Begin, so gestures begun by others do not
    // count here.
    return state->Gestures()->IsRunningFor(this);
}

// ---- Mouse ----

void VibratoLayer::MousePress(QGraphicsSceneMouseEvent* event) {
    const std::shared_ptr<SingPattern> pattern = state->GetPattern();
    if (event->button() != Qt::LeftButton || !pattern) {
        return;
    }
    GestureHost* host = state->Gestures();
    if (IsDragging()) {
        host->Abort();  // the release of the last drag never came
    }
    if (!host->CanBegin()) {
        return;
    }
    const QPointF pos = event->scenePos();
    // The inner maximum keeps the upper bound from falling below 0, as std::clamp requires, for a
    // pattern without length.
    const int tick = std::clamp(PatternTick(pos.x()), 0, std::max(0, pattern->GetRealDur() - 1));
    std::shared_ptr<Note> candidate = pattern->GetNoteAt(tick);
    const std::shared_ptr<Note> note = CurrentNote();
    // The current note keeps the press even where a neighbour begins. Both limits are exclusive: a
    // note from 480 to 960 takes ticks 476 to 964.
    if (note && note->GetStart() - kNoteReach < tick && tick < note->EndTick() + kNoteReach) {
        candidate = note;
    }
    const double pitch = state->GetYAxis()->YToPitch(pos.y());
    // Measured from the key's number, not the row's centre: for key 60 a press at pitch 65.5 is
    // too far. The current note can be dropped this way too, so a click well above or below it
    // bakes its vibrato.
    if (candidate && std::abs(candidate->GetKey() - pitch) > kKeyReach) {
        candidate.reset();
    }
    // A press may make two steps: the rendering the bake asks for waits for
    // the second, since the pass it starts closes the editing gate.
    const GestureHost::Series steps(host);
    if (candidate != note) {
        if (note && note->GetVibrato()->IsPresent()) {
            const std::shared_ptr<SingPattern> baked = current_pattern;
            // Finish runs only if the host accepted the gesture; the bake is a whole step within
            // this press.
            host->Begin([&] { return std::make_unique<Bake>(this, baked, note); }, this) && host->Finish();
        }
        current = candidate;
        // Set and cleared together with `current`: CurrentNote and Hover dereference the pattern
        // without a check of its own.
        current_pattern = candidate ? pattern : nullptr;
        // The handle belonged to the old note. A press that picks a note with a vibrato therefore
        // starts no drag; the pointer must hover over a handle first.
        hovered = kNoHandle;
    }
    // Also reached by the press that has just picked the note, so one click both selects it and
    // gives it a vibrato.
    if (current && !current->GetVibrato()->IsPresent()) {
        // The click that gives the vibrato starts no drag.
        host->Begin(
            [&] {
                // The edit has to be made before the default is set: its constructor takes the
                // snapshot that undo returns to.
                auto edit = std::make_unique<Edit>(this, current, kNoHandle, pos);
                SetDefaultVibrato(*current, tick);
                return edit;
            },
            this) &&
            host->Finish();
    } else if (current && hovered != kNoHandle) {
        // Left running: MouseMove feeds it and MouseRelease finishes it.
        host->Begin([&] { return std::make_unique<Edit>(this, current, hovered, pos); }, this);
    }
    UpdateScene();
}

void VibratoLayer::MouseMove(QGraphicsSceneMouseEvent* event) {
    // Also guards Hover, which uses `current` and its pattern unchecked.
    if (!CurrentNote()) {
        return;
    }
    if (!IsDragging()) {
        Hover(event->scenePos());
        return;
    }
    if (event->buttons() & Qt::LeftButton) {
        state->Gestures()->MoveTo(event->scenePos());
    }
}

void VibratoLayer::MouseRelease(QGraphicsSceneMouseEvent* event) {
    if (IsDragging() && event->button() == Qt::LeftButton) {
        state->Gestures()->Finish();
    }
    UpdateScene();
}

void VibratoLayer::Hover(QPointF pos) {
    const Vibrato& vibrato = *current->GetVibrato();
    const Handle before = hovered;
    if (vibrato.IsPresent()) {
        // Computed afresh, since the view or the note may have changed since the last paint.
        UpdateAreas(GeometryOf(*current_pattern, *current, vibrato), vibrato);
        hovered = HandleAt(pos);
    } else {
        hovered = kNoHandle;
    }
    if (PianoWidget* view = state->GetView()) {
        switch (hovered) {
            case kStart:
            case kEnd:
            case kFrequency:
            case kPhase:
                view->viewport()->setCursor(Qt::SizeHorCursor);
                break;
            case kAmplitude:
                view->viewport()->setCursor(Qt::SizeVerCursor);
                break;
            case kBand:
                view->viewport()->setCursor(Qt::SizeAllCursor);
                break;
            // The attack and release knobs move both ways and keep the arrow, as does a pointer
            // over no handle.
            default:
                view->viewport()->setCursor(Qt::ArrowCursor);
                break;
        }
    }
    if (hovered != before) {
        UpdateScene();  // the knob's colour and its label
    }
}

void VibratoLayer::Drag(Handle handle, QPointF press, const Vibrato& snapshot, QPointF pos) {
    Vibrato& live = *current->GetVibrato();
    const Note& note = *current;
    // Taken from the snapshot, as are the starting values below: each move is worked out from the
    // press and not from the last move. Pulling the pointer back past a limit returns the old
    // value, and the scale does not shift during the drag.
    const Geometry g = GeometryOf(*current_pattern, note, snapshot);
    const double dx = pos.x() - press.x();
    const double dy = pos.y() - press.y();
    const double width = g.Width();
    const double height = g.Height();
    // Keeps the divisions below from dividing by zero.
    const int note_width = std::max(1, note.GetWidth());
    switch (handle) {
        case kAttack:
            if (width > 0.0) {
                // At width 200 a pull of 30 to the right takes 0.1 to 0.25. The upper limit leaves
                // room for the release, so the two do not overlap.
                live.SetAttackLen(static_cast<float>(
                    std::clamp(snapshot.GetAttackLen() + dx / width, 0.0, 1.0 - live.GetReleaseLen())));
            }
            if (height > 0.0) {
                live.SetAttackVol(static_cast<float>(std::clamp(snapshot.GetAttackVol() - dy / height, 0.0, 1.0)));
            }
            break;
        case kRelease:
            if (width > 0.0) {
                // The release is measured from the band's right end, so a pull to the left
                // lengthens it.
                live.SetReleaseLen(static_cast<float>(
                    std::clamp(snapshot.GetReleaseLen() - dx / width, 0.0, 1.0 - live.GetAttackLen())));
            }
            if (height > 0.0) {
                live.SetReleaseVol(
                    static_cast<float>(std::clamp(snapshot.GetReleaseVol() - dy / height, 0.0, 1.0)));
            }
            break;
        case kStart:
        case kEnd: {
            // The bar jumps to the pointer's tick instead of adding a distance: tick 600 on a note
            // at 480 with width 480 gives 0.25.
            const double fraction =
                std::clamp(static_cast<double>(PatternTick(pos.x()) - note.GetStart()) / note_width, 0.0, 1.0);
            if (handle == kStart) {
                live.SetStartPercent(static_cast<float>(fraction));
            } else {
                live.SetEndPercent(static_cast<float>(fraction));
            }
            break;
        }
        case kBand: {
            const double shift =
                static_cast<double>(PatternTick(pos.x()) - PatternTick(press.x())) / note_width;
            const double start = snapshot.GetStartPercent() + shift;
            const double end = snapshot.GetEndPercent() + shift;
            // A shift that would push either end out of the note is ignored as a whole, which
            // keeps the band's length: 0.25 to 0.75 shifted by 0.3 would end at 1.05, so the last
            // fitting place stays.
            if (start >= 0.0 && end <= 1.0) {
                live.SetStartPercent(static_cast<float>(start));
                live.SetEndPercent(static_cast<float>(end));
            }
            break;
        }
        case kAmplitude:
            // A row's height a semitone.
            live.SetAmp(static_cast<float>(
                std::clamp(snapshot.GetAmp() - dy / PianoScaleYAxis::kUnitSize, 0.0, kMaxAmp)));
            break;
        case kFrequency:
            // A pull of 40 to the right takes 5 to 7.
            live.SetFreq(static_cast<float>(std::clamp(snapshot.GetFreq() + dx / kPixelsPerUnit, kMinFreq, kMaxFreq)));
            break;
        case kPhase:
            live.SetPhase(
                static_cast<float>(std::clamp(snapshot.GetPhase() + dx / kPixelsPerUnit, kMinPhase, kMaxPhase)));
            break;
        case kNoHandle:
            break;
    }
    UpdateScene();
}

void VibratoLayer::DropVibrato() {
    if (IsDragging()) {
        // Before the end is changed: a Restore run afterwards would copy the old end back from the
        // snapshot.
        state->Gestures()->Abort();
    }
    if (const std::shared_ptr<Note> note = CurrentNote()) {
        const std::shared_ptr<Vibrato>& vibrato = note->GetVibrato();
        // Empties the span and leaves the other values as they are. This writes to the note
        // directly, without an undo command.
        vibrato->SetEndPercent(vibrato->GetStartPercent());
    }
    UpdateScene();
}

// ---- Steps ----

void VibratoLayer::SetDefaultVibrato(Note& note, int tick) {
    // The clicked point as a share of the note: tick 720 on a note at 480 with width 480 gives
    // 0.5. A press just outside the note gives a value beyond 0 or 1, which the clamp below takes
    // back.
    const float start =
        static_cast<float>(static_cast<double>(tick - note.GetStart()) / std::max(1, note.GetWidth()));
    note.GetVibrato()->Set(std::clamp(start, 0.0f, 1.0f), kDefaultEnd, kDefaultFreq, kDefaultAmp, kDefaultPhase,
                           kDefaultAttackLen, kDefaultAttackLevel, kDefaultReleaseLen, kDefaultReleaseLevel);
}

void VibratoLayer::UpdateScene() {
    // With a parent that is no scene, or none, nothing is repainted.
    if (auto* scene = qobject_cast<QGraphicsScene*>(parent())) {
        scene->update();
    }
}

}  // namespace vynoa
