// The curve command of the pitch line and the parameter panels over a
// fixture work: redo and undo write exactly the values the command holds
// that lie within the curve, whatever their number, and tell the parameter
// panels. (The volume envelope it sends: test_piano_state.)
#include <QSignalSpy>
#include <QUndoStack>
#include <QtTest>

#include "view/piano/PianoState.h"
#include "view/support/PianoTestBase.h"
#include "view/undo/command/params/CurveEditCommand.h"
#include "works/bean/Work.h"
#include "works/bean/note/CurveContainer.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

// Distinct values of the curve's kind: pitches for the pitch curve, gains
// for power and volume.
QList<float> StrokeValues(int type, int length) {
    QList<float> values;
    for (int i = 0; i < length; ++i) {
        values.append(type == kCurvePitch ? 60.0f + 0.1f * i : 0.3f + 0.01f * i);
    }
    return values;
}

}  // namespace

class TestCurveEditCommand : public test::PianoTestBase {
    Q_OBJECT

private:
    std::shared_ptr<SingPattern> pattern;  // 0 .. 1920

protected:
    void tidyUp() override {
        pattern.reset();
        ClosePianoRig();
    }

private slots:
    void init() {
        auto blank = test::MakeBlankWork();
        test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{0, 1920}});
        OpenPianoRig(blank, {900, 600});
        if (QTest::currentTestFailed()) {
            return;
        }
        pattern = std::dynamic_pointer_cast<SingPattern>(track->GetPatterns().first());
        QVERIFY(pattern);
        state->SwitchPattern(track, pattern);
    }


    // Redo writes every new value within ticks 0 .. real_dur, undo every
    // old one, with no minimum number: the first redo, undo and a second
    // redo give exactly the curves before and after. The other curves stay.
    void redoAndUndoWriteTheStroke_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("real_dur");
        QTest::addColumn<int>("written");
        QTest::newRow("pitch, three ticks") << int(kCurvePitch) << 100 << 3 << 1920 << 3;
        QTest::newRow("power, up to real_dur") << int(kCurvePower) << 1900 << 21 << 1920 << 21;
        QTest::newRow("volume, past real_dur") << int(kCurveVolume) << 1000 << 40 << 1020 << 21;
        QTest::newRow("pitch, the tick at real_dur") << int(kCurvePitch) << 960 << 1 << 960 << 1;
        QTest::newRow("pitch, behind real_dur") << int(kCurvePitch) << 1000 << 5 << 960 << 0;
    }
    void redoAndUndoWriteTheStroke() {
        QFETCH(int, type);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(int, real_dur);
        QFETCH(int, written);
        pattern->set_real_dur(real_dur);
        // Edits under the first half of the stroke, so undo has values to
        // give back.
        pattern->SetCurveValues(type, start, QList<float>(length / 2 + 1, type == 0 ? 72.0f : 0.8f));
        pattern->SetChanged(false);
        const QByteArray before = Bytes();
        const CurveContainer curves_before = pattern->ShareCurves();
        QList<float> old_values = pattern->GetCurve(type).mid(start, length);
        while (old_values.size() < length) {
            old_values.append(CurveContainer::kNotEdited);
        }
        const QList<float> new_values = StrokeValues(type, length);

        // The open pattern's panels repaint the stroke's ticks, every time.
        QSignalSpy panels(state, &PianoState::SnCurveTicksChanged);
        const QVariantList ticks{start, start + length - 1};
        stack->push(new CurveEditCommand(state, pattern, start, type, old_values, new_values, nullptr));
        QCOMPARE(stack->text(0), QStringLiteral("编辑曲线"));
        QList<float> expected = curves_before.GetCurve(type);
        for (int i = 0; i < written; ++i) {
            expected[start + i] = new_values[i];
        }
        QCOMPARE(pattern->GetCurve(type), expected);
        QCOMPARE(pattern->IsChanged(), written > 0);
        for (int other = 0; other < kCurveCount; ++other) {
            if (other != type) {
                QCOMPARE(pattern->GetCurve(other), curves_before.GetCurve(other));
            }
        }
        QCOMPARE(panels.count(), 1);
        QCOMPARE(panels.last(), ticks);
        const QByteArray after = Bytes();

        stack->undo();
        QCOMPARE(Bytes(), before);
        QCOMPARE(pattern->GetCurve(type), curves_before.GetCurve(type));
        QCOMPARE(panels.count(), 2);
        QCOMPARE(panels.last(), ticks);
        stack->redo();
        QCOMPARE(Bytes(), after);
        QCOMPARE(pattern->GetCurve(type), expected);
        QCOMPARE(panels.count(), 3);
    }

    // A stroke's command: its editor showed the values as it wrote them, so
    // the first redo writes them and marks the pattern changed without
    // showing the curves again; undo and the next redo show them.
    void firstRedoOfAShownStroke() {
        const QList<float> old_values = pattern->GetCurve(kCurvePower).mid(100, 10);
        const QList<float> new_values = StrokeValues(kCurvePower, 10);
        pattern->SetChanged(false);
        QSignalSpy panels(state, &PianoState::SnCurveTicksChanged);
        auto* command =
            new CurveEditCommand(state, pattern, 100, kCurvePower, old_values, new_values, nullptr);
        command->SetShownByEditor();
        stack->push(command);
        QCOMPARE(pattern->GetCurve(kCurvePower).mid(100, 10), new_values);
        QVERIFY(pattern->IsChanged());
        QCOMPARE(panels.count(), 0);
        stack->undo();
        QCOMPARE(pattern->GetCurve(kCurvePower).mid(100, 10), old_values);
        QCOMPARE(panels.count(), 1);
        QCOMPARE(panels.last(), (QVariantList{100, 109}));
        stack->redo();
        QCOMPARE(pattern->GetCurve(kCurvePower).mid(100, 10), new_values);
        QCOMPARE(panels.count(), 2);
    }
};

QTEST_MAIN(TestCurveEditCommand)
#include "test_curve_edit_command.moc"
