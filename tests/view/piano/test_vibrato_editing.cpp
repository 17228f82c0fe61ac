// The vibrato tool of the pitch line over a fixture work, driven with QTest
// events on a shown view in pitch mode: the baked values (envelope, phase,
// tempo, the pitch it swings around), the handles and their limits, the
// clicks that pick a note and give it the default vibrato, the bake into
// the pitch curve, each one undo step whose undo gives back the saved bytes.
#include <QImage>
#include <QUndoStack>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "models/events/WorkRenderingRequestEvent.h"
#include "models/provider/ModelProvider.h"
#include "util/PitchUtil.h"
#include "view/common/MenuEditObj.h"
#include "view/common/timeline/PianoScaleYAxis.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/piano/PianoScene.h"
#include "view/piano/PianoState.h"
#include "view/piano/PianoWidget.h"
#include "view/piano/PitchLineEditor.h"
#include "view/piano/VibratoLayer.h"
#include "view/support/PianoTestBase.h"
#include "view/support/RenderingPass.h"
#include "view/support/WidgetInput.h"
#include "view/undo/command/params/CurveEditCommand.h"
#include "view/undo/command/params/VibratoEditCommand.h"
#include "works/bean/FragmentSpan.h"
#include "works/bean/Work.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/note/Note.h"
#include "works/bean/note/Vibrato.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

constexpr int kPatternStart = 480;  // song ticks
constexpr int kPatternLength = 1920;
constexpr int kNoteStart = 960;  // pattern ticks
constexpr int kNoteWidth = 480;
constexpr int kNoteKey = 62;
constexpr double kRowCentre = kNoteKey + 0.5;

MenuEditObj* Palette() {
    return MenuEditObj::GetInstance();
}

// The nine values of a vibrato, in member order.
QList<float> ValuesOf(const Vibrato& v) {
    return {v.GetStartPercent(), v.GetEndPercent(), v.GetFreq(),       v.GetAmp(),       v.GetPhase(),
            v.GetAttackLen(),    v.GetAttackVol(),  v.GetReleaseLen(), v.GetReleaseVol()};
}

// A vibrato field a drag changes.
enum class Field { kStart, kEnd, kFreq, kAmp, kPhase, kAttackLen, kAttackLevel, kReleaseLen };

float FieldOf(const Vibrato& v, Field field) {
    switch (field) {
        case Field::kStart:
            return v.GetStartPercent();
        case Field::kEnd:
            return v.GetEndPercent();
        case Field::kFreq:
            return v.GetFreq();
        case Field::kAmp:
            return v.GetAmp();
        case Field::kPhase:
            return v.GetPhase();
        case Field::kAttackLen:
            return v.GetAttackLen();
        case Field::kAttackLevel:
            return v.GetAttackVol();
        case Field::kReleaseLen:
            return v.GetReleaseLen();
    }
    return 0.0f;
}

}  // namespace

Q_DECLARE_METATYPE(VibratoLayer::Handle)
Q_DECLARE_METATYPE(Field)
Q_DECLARE_METATYPE(Qt::CursorShape)

class TestVibratoEditing : public test::PianoTestBase {
    Q_OBJECT

private:
    std::shared_ptr<SingPattern> pattern;  // song ticks 480 .. 2400
    std::shared_ptr<Note> note;            // pattern ticks 960 .. 1440, key 62

    QWidget* Viewport() const { return view->viewport(); }
    VibratoLayer* Layer() const { return state->GetScene()->GetPitchLineEditor()->GetVibratoLayer(); }
    QPoint At(int song_tick, double pitch) const {
        return view->mapFromScene(
            QPointF(state->GetXAxis()->TickToSceneX(song_tick), state->GetYAxis()->PitchToY(pitch)));
    }
    // The pattern tick under a viewport point.
    int TickUnder(QPoint p) const {
        return state->GetXAxis()->SceneXToTick(view->mapToScene(p).x()) - kPatternStart;
    }
    QList<float> Pitch() const { return pattern->GetCurve(kCurvePitch); }

    // A left click as the user makes it: the pointer arrives, presses,
    // releases.
    void Click(QPoint p) {
        test::Hover(Viewport(), p);
        QTest::mousePress(Viewport(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, p);
    }
    // A click on the note away from any handle (its first ticks, row
    // centre): makes it current.
    void PickNote() { Click(At(kPatternStart + kNoteStart + 10, kRowCentre)); }
    // A click in the pattern away from every note.
    void ClickAway(double pitch = kRowCentre) { Click(At(kPatternStart + 200, pitch)); }

    // Where the layer puts a handle of the note's vibrato, in the viewport.
    QPoint HandlePoint(VibratoLayer::Handle handle) const {
        const Vibrato& v = *note->GetVibrato();
        const ScaledXAxis* x = state->GetXAxis();
        const PianoScaleYAxis* y = state->GetYAxis();
        const int base = kPatternStart + note->GetStart();
        const double x0 = x->TickToSceneX(base + static_cast<int>(v.GetStartPercent() * note->GetWidth()));
        const double x1 = x->TickToSceneX(base + static_cast<int>(v.GetEndPercent() * note->GetWidth()));
        const double top = y->PitchToY(kRowCentre + v.GetAmp() * 0.5);
        const double bottom = y->PitchToY(kRowCentre - v.GetAmp() * 0.5);
        const double width = x1 - x0;
        const double height = bottom - top;
        QPointF point;
        switch (handle) {
            case VibratoLayer::kAttack:
                point = {x0 + v.GetAttackLen() * width, bottom - v.GetAttackVol() * height};
                break;
            case VibratoLayer::kRelease:
                point = {x1 - v.GetReleaseLen() * width, bottom - v.GetReleaseVol() * height};
                break;
            case VibratoLayer::kStart:
                point = {x0, top + 0.3 * height};
                break;
            case VibratoLayer::kEnd:
                point = {x1, top + 0.3 * height};
                break;
            case VibratoLayer::kBand:
                point = {x0 + 0.35 * width, top + 0.5 * height};
                break;
            case VibratoLayer::kAmplitude:
                point = {x0 + width / 2, top};
                break;
            case VibratoLayer::kFrequency:
                point = {x1, bottom};
                break;
            case VibratoLayer::kPhase:
                point = {x0, bottom};
                break;
            case VibratoLayer::kNoHandle:
                break;
        }
        return view->mapFromScene(point);
    }

    // The last step undoes to `before` and redoes to what it made; the
    // note keeps its vibrato object.
    void CheckUndoExact(const QByteArray& before) {
        const Vibrato* object = note->GetVibrato().get();
        const QByteArray after = Bytes();
        stack->undo();
        QCOMPARE(Bytes(), before);
        stack->redo();
        QCOMPARE(Bytes(), after);
        QCOMPARE(note->GetVibrato().get(), object);
    }

    // Rendered pitch 60.5 over the whole pattern.
    void SetRenderedPitch() {
        work->ResetParams();
        FragmentSpan span;
        span.pattern_id = pattern->GetPatternId();
        span.pattern_start_tick = kPatternStart;
        span.pattern_length = kPatternLength;
        span.end_time = 2.3;
        work->SetBaseParameter(span, std::vector<float>(461, MidiToHz(60.5)), {});
    }

    QImage Grab() const { return Viewport()->grab().toImage(); }
    // The lightest pixel within two rows of (x, y): the minimum of its
    // channels.
    static int Lightness(const QImage& image, QPoint p) {
        int best = 0;
        for (int dy = -2; dy <= 2; ++dy) {
            if (p.y() + dy < 0 || p.y() + dy >= image.height() || p.x() < 0 || p.x() >= image.width()) {
                continue;
            }
            const QColor c = image.pixelColor(p.x(), p.y() + dy);
            best = std::max(best, std::min({c.red(), c.green(), c.blue()}));
        }
        return best;
    }

protected:
    void tidyUp() override {
        note.reset();
        pattern.reset();
        ClosePianoRig();
    }

private slots:
    // Every case at two key heights (keys of 19 px, keys shrunk).
    void initTestCase_data() { AddKeyHeightRows(); }

    void init() {
        Palette()->SetTool(MenuEditObj::kPitchKind, kToolVibrato);
        auto blank = test::MakeBlankWork();
        auto made = test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{kPatternStart, kPatternLength}});
        std::dynamic_pointer_cast<SingPattern>(made->GetPatterns().first())
            ->AddNote(test::MakeLaNote(kNoteStart, kNoteWidth, kNoteKey, QStringLiteral("啦")));
        OpenPianoRig(blank, {1100, 600});
        if (QTest::currentTestFailed()) {
            return;
        }
        pattern = std::dynamic_pointer_cast<SingPattern>(track->GetPatterns().first());
        QVERIFY(pattern);
        note = pattern->GetNote(0);
        state->SwitchPattern(track, pattern);
        state->SetPitchMode(true);
        state->SetVibratoFollow(false);
        // 0.5 pixels per tick, the pattern from viewport x 60 to 1020.
        QVERIFY(view->SetScaleX(10.0));
        view->ScrollTickToViewX(kPatternStart, 60);
        ShowKeysOfTheRow();
        view->AlignPitchToY(kNoteKey, 300);
        QCoreApplication::processEvents();
    }

    // ---- The value ----

    // Baked values at ticks of a vibrato over the whole note (span 480
    // ticks, amplitude 2, attack 0.25 to level 0.8, release 0.25 from level
    // 0.6; at 120 BPM frequency 4 makes two cycles, at 60 BPM four).
    void bakedValue_data() {
        QTest::addColumn<float>("phase");
        QTest::addColumn<float>("attack_len");
        QTest::addColumn<bool>("follow");
        QTest::addColumn<float>("user_pitch");  // -1: none
        QTest::addColumn<bool>("rendered");     // rendered pitch 60.5
        QTest::addColumn<bool>("slower_tempo");  // 60 BPM from the middle of the note on
        QTest::addColumn<int>("at");            // ticks from the vibrato's first
        QTest::addColumn<double>("expected");
        // sin(pi / 2 + 2 pi * 2 * at / 480) * envelope: at 0 the envelope is
        // 0, at 120 (attack end) -0.8, at 240 +0.7 (half way from 0.8 to
        // 0.6), at 360 (release start) -0.6, at 480 0.
        QTest::newRow("envelope at first") << 0.5f << 0.25f << false << -1.0f << false << false << 0 << kRowCentre;
        QTest::newRow("envelope at the attack end")
            << 0.5f << 0.25f << false << -1.0f << false << false << 120 << kRowCentre - 0.8;
        QTest::newRow("envelope between") << 0.5f << 0.25f << false << -1.0f << false << false << 240
                                          << kRowCentre + 0.7;
        QTest::newRow("envelope at the release start")
            << 0.5f << 0.25f << false << -1.0f << false << false << 360 << kRowCentre - 0.6;
        QTest::newRow("envelope at last") << 0.5f << 0.25f << false << -1.0f << false << false << 480 << kRowCentre;
        // No attack: the first tick has the attack level; phase -0.5 starts
        // at sin = -1.
        QTest::newRow("phase") << -0.5f << 0.0f << false << -1.0f << false << false << 0 << kRowCentre - 0.8;
        // At 60 BPM the angle at 360 is pi / 2 + 6 pi: +0.6 instead of -0.6;
        // before the change the tempo of 120 holds.
        QTest::newRow("slower tempo after the change")
            << 0.5f << 0.25f << false << -1.0f << false << true << 360 << kRowCentre + 0.6;
        QTest::newRow("faster tempo before the change")
            << 0.5f << 0.25f << false << -1.0f << false << true << 120 << kRowCentre - 0.8;
        QTest::newRow("follow off: the row centre")
            << 0.5f << 0.25f << false << 58.0f << true << false << 240 << kRowCentre + 0.7;
        QTest::newRow("follow on: the user pitch") << 0.5f << 0.25f << true << 58.0f << true << false << 240 << 58.7;
        QTest::newRow("follow on: the rendered pitch")
            << 0.5f << 0.25f << true << -1.0f << true << false << 240 << 61.2;
        QTest::newRow("follow on: neither") << 0.5f << 0.25f << true << -1.0f << false << false << 240
                                            << kRowCentre + 0.7;
    }
    void bakedValue() {
        QFETCH(float, phase);
        QFETCH(float, attack_len);
        QFETCH(bool, follow);
        QFETCH(float, user_pitch);
        QFETCH(bool, rendered);
        QFETCH(bool, slower_tempo);
        QFETCH(int, at);
        QFETCH(double, expected);
        state->SetVibratoFollow(follow);
        if (user_pitch >= 0.0f) {
            pattern->SetCurveValues(kCurvePitch, 900, QList<float>(600, user_pitch));
        }
        if (rendered) {
            SetRenderedPitch();
        }
        if (slower_tempo) {
            QVERIFY(work->AddTempo(kPatternStart + kNoteStart + 240, 60.0f));
        }
        note->GetVibrato()->Set(0.0f, 1.0f, 4.0f, 2.0f, phase, attack_len, 0.8f, 0.25f, 0.6f);
        PickNote();
        QCOMPARE(Layer()->CurrentNote(), note);
        QCOMPARE(stack->count(), 0);
        ClickAway();

        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("提交颤音"));
        const float value = Pitch()[kNoteStart + at];
        QVERIFY2(std::abs(value - expected) < 0.02,
                 qPrintable(QStringLiteral("%1, not %2").arg(value).arg(expected)));
        QVERIFY(!Layer()->CurrentNote());
    }

    // The shape alone: no division by a span or a stretch of 0.
    void valueWithoutLength_data() {
        QTest::addColumn<float>("attack_len");
        QTest::addColumn<float>("release_len");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("at");
        QTest::addColumn<double>("envelope");
        QTest::newRow("span 0") << 0.1f << 0.05f << 100 << 100 << 100 << 0.0;
        // Attack and release meet: the stretch between them has length 0
        // and takes the level at its end (the release level).
        QTest::newRow("no stretch between") << 0.0f << 1.0f << 100 << 200 << 100 << 0.6;
        QTest::newRow("no release") << 0.5f << 0.0f << 100 << 200 << 200 << 0.6;
    }
    void valueWithoutLength() {
        QFETCH(float, attack_len);
        QFETCH(float, release_len);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, at);
        QFETCH(double, envelope);
        const Vibrato v(0.0f, 1.0f, 5.0f, 2.0f, 0.5f, attack_len, 0.8f, release_len, 0.6f);
        const double e = VibratoLayer::Envelope(v, first, last, at);
        QVERIFY2(std::abs(e - envelope) < 1e-6, qPrintable(QString::number(e)));
        QVERIFY(std::isfinite(VibratoLayer::Offset(v, first, last, at, 120.0)));
    }

    // ---- Handles ----

    // A vibrato from 0.25 to 0.75 of the note (240 ticks, 120 pixels),
    // frequency 5, amplitude 2, phase 0, attack 0.2 to 0.8, release 0.2
    // from 1; each drag from the handle by (dx, dy) pixels.
    void handleDrag_data() {
        QTest::addColumn<VibratoLayer::Handle>("handle");
        QTest::addColumn<Qt::CursorShape>("cursor");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addColumn<Field>("field");
        QTest::addColumn<double>("expected");
        QTest::addColumn<bool>("steps");  // the drag is one step (else ignored)
        using H = VibratoLayer;
        const Qt::CursorShape hor = Qt::SizeHorCursor;
        QTest::newRow("frequency: 20 pixels a unit") << H::kFrequency << hor << 40 << 0 << Field::kFreq << 7.0 << true;
        QTest::newRow("frequency stops at 10") << H::kFrequency << hor << 400 << 0 << Field::kFreq << 10.0 << true;
        QTest::newRow("frequency stops at 3") << H::kFrequency << hor << -100 << 0 << Field::kFreq << 3.0 << true;
        QTest::newRow("phase stops at 1") << H::kPhase << hor << 100 << 0 << Field::kPhase << 1.0 << true;
        QTest::newRow("phase stops at -1") << H::kPhase << hor << -100 << 0 << Field::kPhase << -1.0 << true;
        QTest::newRow("amplitude stops at 4")
            << H::kAmplitude << Qt::SizeVerCursor << 0 << -250 << Field::kAmp << 4.0 << true;
        QTest::newRow("amplitude stops at 0")
            << H::kAmplitude << Qt::SizeVerCursor << 0 << 250 << Field::kAmp << 0.0 << true;
        QTest::newRow("attack stops at the release")
            << H::kAttack << Qt::ArrowCursor << 500 << 0 << Field::kAttackLen << 0.8 << true;
        QTest::newRow("attack level stops at 1")
            << H::kAttack << Qt::ArrowCursor << 0 << -200 << Field::kAttackLevel << 1.0 << true;
        QTest::newRow("release stops at the attack")
            << H::kRelease << Qt::ArrowCursor << -500 << 0 << Field::kReleaseLen << 0.8 << true;
        // 24 pixels are 48 ticks, a tenth of the note.
        QTest::newRow("start follows the pointer") << H::kStart << hor << 24 << 0 << Field::kStart << 0.35 << true;
        QTest::newRow("end stops at the note's end") << H::kEnd << hor << 300 << 0 << Field::kEnd << 1.0 << true;
        QTest::newRow("band moves the range")
            << H::kBand << Qt::SizeAllCursor << 24 << 0 << Field::kEnd << 0.85 << true;
        QTest::newRow("band past the note's end ignored")
            << H::kBand << Qt::SizeAllCursor << 100 << 0 << Field::kEnd << 0.75 << false;
        QTest::newRow("band before the note's start ignored")
            << H::kBand << Qt::SizeAllCursor << -100 << 0 << Field::kStart << 0.25 << false;
    }
    void handleDrag() {
        QFETCH(VibratoLayer::Handle, handle);
        QFETCH(Qt::CursorShape, cursor);
        QFETCH(int, dx);
        QFETCH(int, dy);
        QFETCH(Field, field);
        QFETCH(double, expected);
        QFETCH(bool, steps);
        note->GetVibrato()->Set(0.25f, 0.75f, 5.0f, 2.0f, 0.0f, 0.2f, 0.8f, 0.2f, 1.0f);
        PickNote();
        QCOMPARE(stack->count(), 0);
        const QByteArray before = Bytes();
        const QList<float> values_before = ValuesOf(*note->GetVibrato());

        const QPoint from = HandlePoint(handle);
        test::Hover(Viewport(), from);
        QCOMPARE(int(Layer()->Hovered()), int(handle));
        QCOMPARE(int(Viewport()->cursor().shape()), int(cursor));
        test::Drag(Viewport(), from, from + QPoint(dx, dy), 1);

        const Vibrato& v = *note->GetVibrato();
        // Within a tick of the note for the positions.
        QVERIFY2(std::abs(FieldOf(v, field) - expected) < 2.5e-3,
                 qPrintable(QStringLiteral("%1, not %2").arg(FieldOf(v, field)).arg(expected)));
        QVERIFY(v.GetAttackLen() + v.GetReleaseLen() <= 1.0f + 1e-6f);
        QVERIFY(!Layer()->IsDragging());
        if (!steps) {
            QCOMPARE(ValuesOf(v), values_before);
            QCOMPARE(stack->count(), 0);
            return;
        }
        if (handle == VibratoLayer::kBand) {
            QVERIFY(std::abs(v.GetEndPercent() - v.GetStartPercent() - 0.5f) < 1e-4);
        }
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("编辑颤音"));
        CheckUndoExact(before);
        stack->undo();
        QCOMPARE(ValuesOf(*note->GetVibrato()), values_before);
    }

    // ---- Clicks ----

    // The note's own values come back on undo, whatever they were (here
    // none at all, or an absent vibrato of its own that was saved).
    void clickGivesTheDefault_data() {
        QTest::addColumn<bool>("absent_of_its_own");
        QTest::newRow("no vibrato yet") << false;
        QTest::newRow("an absent vibrato of its own") << true;
    }
    void clickGivesTheDefault() {
        QFETCH(bool, absent_of_its_own);
        if (absent_of_its_own) {
            note->GetVibrato()->Set(0.3f, 0.3f, 7.0f, 1.0f, 0.5f, 0.3f, 0.4f, 0.3f, 0.2f);
        }
        const QByteArray before = Bytes();
        // A quarter into the note.
        const QPoint click = At(kPatternStart + kNoteStart + 120, kRowCentre);
        const int tick = TickUnder(click);
        Click(click);

        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("编辑颤音"));
        QCOMPARE(Layer()->CurrentNote(), note);
        const QList<float> values = ValuesOf(*note->GetVibrato());
        QVERIFY(std::abs(values[0] - float(tick - kNoteStart) / kNoteWidth) < 1e-6f);
        QCOMPARE(values.mid(1), (QList<float>{1.0f, 5.0f, 2.0f, 0.0f, 0.1f, 0.8f, 0.05f, 1.0f}));
        QVERIFY(std::abs(values[0] - 0.25f) < 0.01f);
        CheckUndoExact(before);
    }

    // A press just outside the current note keeps it; further out it bakes
    // the vibrato and leaves no current note; a note more than five
    // semitones from the pointer is not taken.
    void pressNearTheNote_data() {
        QTest::addColumn<int>("song_tick");
        QTest::addColumn<double>("pitch");
        QTest::addColumn<bool>("kept");
        QTest::newRow("3 ticks after the end") << kPatternStart + kNoteStart + kNoteWidth + 3 << kRowCentre << true;
        QTest::newRow("3 ticks before the start") << kPatternStart + kNoteStart - 3 << kRowCentre << true;
        QTest::newRow("10 ticks after the end") << kPatternStart + kNoteStart + kNoteWidth + 10 << kRowCentre
                                                << false;
        QTest::newRow("4.5 semitones above") << kPatternStart + kNoteStart + 60 << kNoteKey + 4.5 << true;
        QTest::newRow("6 semitones below") << kPatternStart + kNoteStart + 60 << kNoteKey - 6.0 << false;
    }
    void pressNearTheNote() {
        QFETCH(int, song_tick);
        QFETCH(double, pitch);
        QFETCH(bool, kept);
        Click(At(kPatternStart + kNoteStart + 120, kRowCentre));
        QCOMPARE(stack->count(), 1);
        const QList<float> values = ValuesOf(*note->GetVibrato());
        Click(At(song_tick, pitch));

        if (kept) {
            QCOMPARE(stack->count(), 1);
            QCOMPARE(Layer()->CurrentNote(), note);
            QCOMPARE(ValuesOf(*note->GetVibrato()), values);
        } else {
            QCOMPARE(stack->count(), 2);
            QCOMPARE(stack->text(1), QStringLiteral("提交颤音"));
            QVERIFY(!Layer()->CurrentNote());
            QVERIFY(!note->HasVibrato());
        }
    }

    // A press that bakes one note and lands on another is two steps: the
    // bake, then the other note's default vibrato.
    void pressOnAnotherNote() {
        auto other = test::MakeLaNote(300, 240, 60, QStringLiteral("啦"));
        pattern->AddNote(other);
        pattern->SortNotes();
        Click(At(kPatternStart + kNoteStart + 120, kRowCentre));
        Click(At(kPatternStart + 360, 60.5));

        QCOMPARE(stack->count(), 3);
        QCOMPARE(stack->text(1), QStringLiteral("提交颤音"));
        QCOMPARE(stack->text(2), QStringLiteral("编辑颤音"));
        QCOMPARE(Layer()->CurrentNote(), other);
        QVERIFY(other->HasVibrato());
        QVERIFY(!note->HasVibrato());
    }

    // ---- The bake ----

    // One step of the note's vibrato (reset to the cleared one) and the
    // curve command over exactly the ticks written; undo gives both back,
    // redo bakes again; one rendering request.
    void bakeIsOneStep() {
        Click(At(kPatternStart + kNoteStart + 120, kRowCentre));
        const int first = kNoteStart + static_cast<int>(note->GetVibrato()->GetStartPercent() * kNoteWidth);
        const int last = kNoteStart + kNoteWidth;
        pattern->SetCurveValues(kCurvePitch, last - 20, QList<float>(60, 70.0f));
        const QByteArray before = Bytes();
        const QList<float> curve_before = Pitch();
        QList<int> requests;
        const QMetaObject::Connection spy =
            connect(ModelProvider::GetInstance(), &ModelProvider::SnReqRenderingByWorkRendering, this,
                    [&requests](const WorkRenderingRequestEvent& event) { requests.append(event.GetType()); });
        ClickAway();
        disconnect(spy);

        QCOMPARE(requests, QList<int>{int(WorkRenderingRequestEvent::kParameter)});
        QCOMPARE(stack->count(), 2);
        QCOMPARE(stack->text(1), QStringLiteral("提交颤音"));
        const QUndoCommand* step = stack->command(1);
        QCOMPARE(step->childCount(), 2);
        const auto* vibrato = dynamic_cast<const VibratoEditCommand*>(step->child(0));
        const auto* curve = dynamic_cast<const CurveEditCommand*>(step->child(1));
        QVERIFY(vibrato && curve);
        QCOMPARE(vibrato->GetNote(), note);
        QCOMPARE(curve->Start(), first);
        QCOMPARE(curve->NewValues().size(), last - first + 1);
        QCOMPARE(curve->OldValues(), curve_before.mid(first, last - first + 1));
        QCOMPARE(curve->NewValues(), Pitch().mid(first, last - first + 1));
        QCOMPARE(ValuesOf(*note->GetVibrato()),
                 (QList<float>{0.5f, 0.5f, 5.0f, 2.0f, 0.0f, 0.1f, 0.8f, 0.05f, 1.0f}));
        // Follow off: around the row centre, within half the amplitude.
        const QList<float> baked = Pitch().mid(first, last - first + 1);
        QVERIFY(*std::max_element(baked.cbegin(), baked.cend()) > kRowCentre + 0.5);
        QVERIFY(*std::min_element(baked.cbegin(), baked.cend()) < kRowCentre - 0.5);
        for (const float value : baked) {
            QVERIFY(std::abs(value - kRowCentre) <= 1.0 + 1e-4);
        }
        QCOMPARE(Pitch().mid(0, first), curve_before.mid(0, first));
        QCOMPARE(Pitch().mid(last + 1), curve_before.mid(last + 1));
        CheckUndoExact(before);
        stack->undo();
        QCOMPARE(Pitch(), curve_before);
        QVERIFY(note->HasVibrato());
    }

    // A vibrato whose start and end fall on one tick writes no curve: the
    // step holds only the reset of the note's vibrato, and nothing is
    // rendered.
    void bakeOfAZeroSpan() {
        note->GetVibrato()->Set(0.5f, 0.501f, 5.0f, 2.0f, 0.0f, 0.1f, 0.8f, 0.05f, 1.0f);
        QVERIFY(note->HasVibrato());
        PickNote();
        const QByteArray before = Bytes();
        QList<int> requests;
        const QMetaObject::Connection spy =
            connect(ModelProvider::GetInstance(), &ModelProvider::SnReqRenderingByWorkRendering, this,
                    [&requests](const WorkRenderingRequestEvent& event) { requests.append(event.GetType()); });
        ClickAway();
        disconnect(spy);

        QVERIFY(requests.isEmpty());
        QCOMPARE(Pitch(), QList<float>(kPatternLength + 1, CurveContainer::kNotEdited));
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("提交颤音"));
        QCOMPARE(stack->command(0)->childCount(), 1);
        QVERIFY(dynamic_cast<const VibratoEditCommand*>(stack->command(0)->child(0)));
        QVERIFY(!note->HasVibrato());
        CheckUndoExact(before);
    }

    // A note reaching past the pattern's end writes up to real_dur only;
    // values stay within 0 .. 127.
    void bakePastThePatternEnd() {
        auto high = test::MakeLaNote(kPatternLength - 120, 480, 126, QStringLiteral("啦"));
        pattern->AddNote(high);
        pattern->SortNotes();
        high->GetVibrato()->Set(0.0f, 1.0f, 5.0f, 4.0f, 0.5f, 0.0f, 1.0f, 0.0f, 1.0f);
        view->AlignPitchToY(126, 300);
        QCoreApplication::processEvents();
        Click(At(kPatternStart + kPatternLength - 60, 126.5));
        QCOMPARE(Layer()->CurrentNote(), high);
        const QByteArray before = Bytes();
        ClickAway(126.5);

        QCOMPARE(stack->count(), 1);
        const auto* curve = dynamic_cast<const CurveEditCommand*>(stack->command(0)->child(1));
        QVERIFY(curve);
        QCOMPARE(curve->Start(), kPatternLength - 120);
        QCOMPARE(curve->NewValues().size(), 121);
        const QList<float> curve_now = Pitch();
        QCOMPARE(curve_now.size(), kPatternLength + 1);
        QCOMPARE(curve_now.mid(kPatternLength - 120), curve->NewValues());
        for (const float value : curve->NewValues()) {
            QVERIFY(value >= 0.0f && value <= 127.0f);
        }
        QCOMPARE(curve->NewValues().first(), 127.0f);  // 126.5 + 2 at phase 0.5, kept at 127
        CheckUndoExact(before);
    }

    // ---- Tool change and painting ----

    void toolChangeDropsTheVibrato() {
        Click(At(kPatternStart + kNoteStart + 120, kRowCentre));
        QVERIFY(note->HasVibrato());
        const float start = note->GetVibrato()->GetStartPercent();
        Palette()->SetTool(MenuEditObj::kPitchKind, kToolPen);
        emit state->SnPianoToolChanged();

        QVERIFY(!note->HasVibrato());
        QCOMPARE(note->GetVibrato()->GetStartPercent(), start);
        QCOMPARE(note->GetVibrato()->GetEndPercent(), start);
        QCOMPARE(stack->count(), 1);
    }

    // Pixels: the band's top edge and the preview are the look of the tool,
    // drawn light over the dark rows and the note.
    void paintShowsBandAndPreview() {
        // Away from the amplitude knob in the band's middle.
        const QPoint edge = At(kPatternStart + kNoteStart + 360, kRowCentre + 1.0);
        const int column = static_cast<int>(state->GetXAxis()->TickToSceneX(kPatternStart + kNoteStart + 360));
        const QPoint away = At(kPatternStart + 100, kRowCentre);
        test::Hover(Viewport(), away);
        const QImage plain = Grab();
        Click(At(kPatternStart + kNoteStart + 120, kRowCentre));
        test::Hover(Viewport(), away);
        const QImage image = Grab();

        const Vibrato& v = *note->GetVibrato();
        const ScaledXAxis* x = state->GetXAxis();
        const int first = static_cast<int>(
            x->TickToSceneX(kPatternStart + kNoteStart + static_cast<int>(v.GetStartPercent() * kNoteWidth)));
        const int last = static_cast<int>(x->TickToSceneX(kPatternStart + kNoteStart + kNoteWidth));
        const double value = kRowCentre + VibratoLayer::Offset(v, first, last, column, 120.0);
        const QPoint on_curve = view->mapFromScene(QPointF(column, state->GetYAxis()->PitchToY(value)));
        QVERIFY(std::abs(value - kRowCentre) > 0.3);  // a point off the row centre

        QVERIFY2(Lightness(image, edge) >= 200, qPrintable(QString::number(Lightness(image, edge))));
        QVERIFY(Lightness(plain, edge) < 150);
        QVERIFY2(Lightness(image, on_curve) >= 215, qPrintable(QString::number(Lightness(image, on_curve))));
        QVERIFY(Lightness(plain, on_curve) < 200);
    }
};

QTEST_MAIN(TestVibratoEditing)
#include "test_vibrato_editing.moc"
