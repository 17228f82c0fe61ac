/*
 * Draws a vertical keyboard from arithmetic on pitch numbers and turns mouse and wheel input into
 * sounds and axis signals. One row height, read from the axis, scales the key rectangles, which
 * paintEvent fills in layers from the white keys to the dimming. The hovered key is shared state:
 * the press and move handlers emit PointerMoved, count on the listener to call SetHoverKey before
 * the emit returns, and then play the key that is set. The label mode is shared too, changed by
 * the menu and read when painting.
 */
#include "view/piano/PianoRollWidget.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStringList>
#include <QWheelEvent>

#include <array>
#include <cmath>

#include "models/audio/AudioBridge.h"
#include "models/audio/AudioControl.h"
#include "models/provider/ModelProvider.h"
#include "models/works/WorkServices.h"
#include "view/common/MenuSetRoll.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "works/bean/Tone.h"
#include "works/bean/Work.h"
#include "works/bean/track/SingTrack.h"

namespace vynoa {

namespace {

constexpr int kOctave = 12;
constexpr int kNoteNamesType = 0;  // MenuSetRoll's note-name choice
constexpr int kDegreeFontPoints = 8;
// The names' and the degrees' insets from the key's right (and bottom).
constexpr int kNameInset = 4;
constexpr int kDegreeInset = 10;
// Equals the 82 pixel white key less the 4 pixel inset, so a hovered C's name, drawn in both label
// passes, keeps one right edge.
constexpr int kCLabelWidth = 78;

const QColor kKeyBorder(0x1A, 0x1E, 0x27);
const QColor kBlackKeyColor(0x19, 0x1B, 0x1E);
constexpr double kDimOpacity = 0.3;
// As the painter reads it: right-aligned, vertically centred.
constexpr Qt::Alignment kKeyLabelAlign = Qt::AlignRight | Qt::AlignHCenter | Qt::AlignVCenter;

const std::array<const char*, kOctave> kPitchClassNames{"C", "C#", "D", "D#", "E", "F",
                                                        "F#", "G", "G#", "A", "A#", "B"};
// A root's position is its distance in semitones above C, which KeyRootIndex returns. The spelling
// must match the key names exactly: "D♭" gives 1, "C♯" is not found.
const QStringList& KeyRoots() {
    static const QStringList roots{QStringLiteral("C"),  QStringLiteral("D♭"), QStringLiteral("D"),
                                   QStringLiteral("E♭"), QStringLiteral("E"),  QStringLiteral("F"),
                                   QStringLiteral("F♯"), QStringLiteral("G"),  QStringLiteral("A♭"),
                                   QStringLiteral("A"),  QStringLiteral("B♭"), QStringLiteral("B")};
    return roots;
}
// Semitones above C of an octave's white keys, looked up by the key index modulo 7.
constexpr std::array<int, 7> kWhiteSteps{0, 2, 4, 5, 7, 9, 11};
// Semitones above the root; the position plus one is the degree, so 7 semitones, at position 4, is
// degree 5.
constexpr std::array<int, 7> kMajorSteps{0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> kMinorSteps{0, 2, 3, 5, 7, 8, 10};

// The % operator takes the dividend's sign, so a negative rest is lifted into 0 .. divisor - 1: -9
// over 12 gives 3. The divisor must be positive.
int FloorMod(int value, int divisor) {
    const int rest = value % divisor;
    return rest < 0 ? rest + divisor : rest;
}

// Taking the floored rest off first makes the division exact, so it rounds down below zero too: -1
// over 12 gives (-1 - 11) / 12 = -1, where plain division gives 0.
int FloorDiv(int value, int divisor) {
    return (value - FloorMod(value, divisor)) / divisor;
}

}  // namespace

const QColor PianoRollWidget::kDefaultHoverColor(0xEC, 0x8E, 0x59);

PianoRollWidget::PianoRollWidget(PianoState* state, QWidget* parent) : QWidget(parent), state(state) {
    setObjectName(QStringLiteral("piano_roll_widget"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Without tracking, Qt reports moves only while a button is down, and plain hovering would
    // mark no key.
    setMouseTracking(true);
    setAccessibleName(tr("钢琴键盘"));
    show_names = ModelProvider::GetInstance()->GetIntValue(MenuSetRoll::kGroup, MenuSetRoll::kKey, kNoteNamesType) ==
                 kNoteNamesType;
}

// The state is held in a QPointer, so this gives null also once the state has been destroyed.
PianoScaleYAxis* PianoRollWidget::Axis() const {
    return state ? state->GetYAxis() : nullptr;
}

// Without an axis the unscaled unit stands in, so the key geometry still has a height.
double PianoRollWidget::KeyHeight() const {
    const PianoScaleYAxis* axis = Axis();
    return axis ? axis->KeyHeight() : PianoScaleYAxis::kUnitSize;
}

void PianoRollWidget::SetHoverKey(int pitch) {
    // Many pointer moves stay within one key; the check spares a repaint for them.
    if (pitch == hover_key) {
        return;
    }
    hover_key = pitch;
    update();
}

// Truncated to whole pixels just as in WhiteKeyRect, so that the lowest white key ends on the
// widget's bottom edge.
QSize PianoRollWidget::sizeHint() const {
    return QSize(kWidth, static_cast<int>(KeyHeight() * kPitches));
}

QColor PianoRollWidget::HoverColor() const {
    if (state && state->GetTrack()) {
        const QColor color(state->GetTrack()->GetColor());
        if (color.isValid()) {
            return color;
        }
    }
    return kDefaultHoverColor;
}

// Seven white keys share the height of twelve rows, so octaves line up with the black keys
// although single white keys do not match their rows. At a row height of 14 a white key is 24
// high, and index 7 starts 168 above the bottom, as pitch 12 does.
QRectF PianoRollWidget::WhiteKeyRect(int index) const {
    const double h = KeyHeight();
    const double bottom = static_cast<int>(h * kPitches);
    const double key_height = h * kOctave / kWhiteSteps.size();
    return QRectF(0, bottom - (index + 1) * key_height, kWhiteKeyWidth, key_height);
}

// Pitch 0 is the lowest row while y grows downwards: pitch 61 has its top 128 - 62 = 66 rows down.
QRectF PianoRollWidget::BlackKeyRect(int pitch) const {
    const double h = KeyHeight();
    return QRectF(0, (kPitches - (pitch + 1)) * h, kBlackKeyWidth, h);
}

QString PianoRollWidget::PitchName(int pitch) {
    return QString::fromLatin1(kPitchClassNames[static_cast<size_t>(FloorMod(pitch, kOctave))]) +
           QString::number(FloorDiv(pitch, kOctave) - 1);
}

// Index 37 is five octaves and two white keys up: 4 + 5 * 12 = 64, an E.
int PianoRollWidget::WhitePitch(int index) {
    const int steps = static_cast<int>(kWhiteSteps.size());
    return kWhiteSteps[static_cast<size_t>(FloorMod(index, steps))] + FloorDiv(index, steps) * kOctave;
}

bool PianoRollWidget::IsBlackKey(int pitch) {
    switch (FloorMod(pitch, kOctave)) {
        case 1:
        case 3:
        case 6:
        case 8:
        case 10:
            return true;
        default:
            return false;
    }
}

// "A小调" loses its suffix and gives 9. A rest that is no listed root gives -1, which ScaleDegree
// turns down.
int PianoRollWidget::KeyRootIndex(const QString& key_name) {
    QString root = key_name;
    root.remove(QStringLiteral("大调"));
    root.remove(QStringLiteral("小调"));
    return static_cast<int>(KeyRoots().indexOf(root));
}

int PianoRollWidget::ScaleDegree(int pitch, int root, const QString& key_name) {
    // The mode is the character before the name's last.
    if (root < 0 || root >= kOctave || key_name.size() < 2) {
        return -1;
    }
    const bool major = key_name.at(key_name.size() - 2) == QChar(u'大');
    const std::array<int, 7>& steps = major ? kMajorSteps : kMinorSteps;
    // The distance above the root, whatever the octave. In minor with root 9, pitch 60 gives 51
    // mod 12 = 3, found at position 2, so degree 3; pitch 61 gives 4, which is not in the scale.
    const int step = FloorMod(pitch - root, kOctave);
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i] == step) {
            return static_cast<int>(i) + 1;
        }
    }
    return -1;
}

// The order of the layers matters: black keys cover parts of the white ones, and the dimming comes
// last so that it darkens keys, hover colour and labels alike.
void PianoRollWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setPen(QPen(kKeyBorder, 2));
    painter.setBrush(Qt::white);
    // Degrees: the key in force at the play position; none without one.
    QString key_name;
    // Stays -1 without an open work or a tone, and ScaleDegree then answers -1 for all pitches, so
    // only the C names are drawn.
    int root = -1;
    if (!show_names) {
        QFont font = painter.font();
        font.setPointSize(kDegreeFontPoints);
        painter.setFont(font);
        const std::shared_ptr<Work> work = WorkServices::OpenWork();
        if (const std::shared_ptr<Tone> tone =
                work ? work->GetToneAtTick(AudioControl::GetInstance()->play_pos_tick()) : nullptr) {
            key_name = tone->GetKey();
            root = KeyRootIndex(key_name);
        }
    }
    const QRect exposed = event->rect();
    const QColor hover = HoverColor();
    const double h = KeyHeight();

    // White keys: the hovered one in the hover colour with its name, or
    // every one with its degree.
    for (int i = 0; i < kWhiteKeys; ++i) {
        const QRectF rect = WhiteKeyRect(i);
        if (!rect.intersects(exposed)) {
            continue;
        }
        const int pitch = WhitePitch(i);
        painter.drawRect(rect);
        // The hover brush and the black text pen must not reach the next key, which needs the
        // border pen and the white brush again.
        painter.save();
        if (pitch == hover_key) {
            painter.setBrush(hover);
            painter.drawRect(rect);
        }
        painter.setPen(Qt::black);
        if (show_names && pitch == hover_key) {
            painter.drawText(rect.adjusted(0, 0, -kNameInset, -kNameInset), Qt::AlignRight | Qt::AlignBottom,
                             PitchName(pitch));
        }
        const int degree = show_names ? -1 : ScaleDegree(pitch, root, key_name);
        if (degree != -1) {
            painter.drawText(rect.adjusted(0, 0, -kDegreeInset, 0), kKeyLabelAlign, QString::number(degree));
        }
        painter.restore();
    }

    // The C keys' names: right of the key with names, on the black keys'
    // width with degrees.
    painter.setPen(Qt::black);
    painter.setOpacity(1.0);
    // For pitch 60 the bottom is 68 rows down. The name box reaches two rows up from there but
    // aligns to its bottom; the box used with degrees is the C's own row, which no black key
    // covers.
    for (int pitch = 0; pitch < kPitches; pitch += kOctave) {
        const double bottom = (kPitches - pitch) * h;
        if (show_names) {
            painter.drawText(QRectF(0, bottom - 2 * h, kCLabelWidth, 2 * h - kNameInset),
                             Qt::AlignRight | Qt::AlignBottom, PitchName(pitch));
        } else {
            painter.drawText(QRectF(0, bottom - h, kBlackKeyWidth, h), Qt::AlignCenter, PitchName(pitch));
        }
    }

    // Black keys, each exactly its row: the hovered one outlined in the
    // hover colour (and named), degrees in white.
    for (int pitch = 0; pitch < kPitches; ++pitch) {
        const QRectF rect = BlackKeyRect(pitch);
        if (!IsBlackKey(pitch) || !rect.intersects(exposed)) {
            continue;
        }
        painter.setPen(Qt::black);
        painter.setBrush(kBlackKeyColor);
        painter.drawRect(rect);
        // Drawn a second time over the normal fill, in the same rectangle.
        if (pitch == hover_key) {
            painter.setPen(kKeyBorder);
            painter.setBrush(hover);
            painter.drawRect(rect);
            if (show_names) {
                painter.setPen(Qt::black);
                painter.drawText(rect.adjusted(0, 0, -kNameInset, 0), kKeyLabelAlign, PitchName(pitch));
            }
        }
        const int degree = show_names ? -1 : ScaleDegree(pitch, root, key_name);
        if (degree != -1) {
            painter.setPen(Qt::white);
            painter.drawText(rect.adjusted(0, 0, -kDegreeInset, 0), kKeyLabelAlign, QString::number(degree));
        }
    }

    // The rows outside 24 .. 95, dimmed.
    const double top_light = (kPitches - (kHighestLight + 1)) * h;
    // The lower edge of row 24, 104 rows down; the upper dimming ends 32 rows down, at the top of
    // row 95.
    const double below_light = (kPitches - kLowestLight) * h;
    painter.setPen(Qt::NoPen);
    painter.setOpacity(kDimOpacity);
    painter.setBrush(Qt::black);
    painter.drawRect(QRectF(0, 0, width(), top_light));
    painter.drawRect(QRectF(0, below_light, width(), height() - below_light));
}

void PianoRollWidget::SetShowNames(bool on) {
    show_names = on;
    update();
}

// QWidget's own handler ignores the event, so the accept has to come after it.
void PianoRollWidget::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    // The keyboard's own: the view underneath must not take it as a click.
    event->accept();
    // The key under the press, also when no move came before it.
    emit PointerMoved(event->globalPosition());
    // Set for any button, so a drag with the right one sounds keys too, before its release opens
    // the menu.
    pressed = true;
    if (hover_key != kNoKey) {
        AudioBridge::GetInstance()->PlayPitch(hover_key, false);
    }
}

// The signal goes out before hover_key is read, so that the key played is the one under the new
// position. Off the keys the press lasts on silently.
void PianoRollWidget::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    event->accept();
    emit PointerMoved(event->globalPosition());
    if (pressed && hover_key != kNoKey) {
        // Sounds only on entering another key.
        AudioBridge::GetInstance()->PlayPitch(hover_key, true);
    }
}

void PianoRollWidget::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    event->accept();
    // Cleared before the menu opens, because exec does not return until the menu closes. The
    // release of any button ends the playing drag.
    pressed = false;
    if (event->button() != Qt::RightButton) {
        return;
    }
    // Stores the choice itself and deletes itself when it closes.
    auto* menu = new MenuSetRoll(this);
    // Connected before exec, since the choice is made while exec is running.
    connect(menu, &MenuSetRoll::SetRollType, this, [this](int type) { SetShowNames(type == kNoteNamesType); });
    menu->exec(event->globalPosition().toPoint());
}

void PianoRollWidget::wheelEvent(QWheelEvent* event) {
    // Taken here in every case: the view underneath must not scroll by
    // itself (a horizontal turn does nothing).
    event->accept();
    // Null also when the state is gone, so past the check below state can be used unchecked.
    PianoScaleYAxis* axis = Axis();
    if (!axis) {
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const QPoint angle = event->angleDelta();
    if (modifiers.testFlag(Qt::ControlModifier) && modifiers.testFlag(Qt::ShiftModifier)) {
        // The view zooms about a point of its viewport: the pointer's.
        QPointF at = mapToParent(event->position());
        // Without a view the point stays in the parent's coordinates. The global position is
        // common to both widgets, so it maps to the viewport whatever the keyboard's own offset
        // is.
        if (PianoWidget* view = state->GetView()) {
            at = view->viewport()->mapFromGlobal(event->globalPosition());
        }
        emit axis->OtherWidgetScaleYChanged(static_cast<double>(angle.y()), at);
    } else if (angle.x() == 0 && angle.y() != 0) {
        emit axis->OtherWidgetScrollChanged(event);
        // The receivers got the event itself and may have changed its accepted flag.
        event->accept();
    }
}

}  // namespace vynoa
