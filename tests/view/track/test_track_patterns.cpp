// The pattern gestures, the pattern commands and the pattern drawing of the
// track view, over a shown TrackArea and a fixture work of two singing
// tracks and one audio track whose clip has fixture peaks (a square wave):
// moves and cuts dragged with the mouse on the viewport (one undo step each,
// exact round trips through the saved bytes; how every gesture ends:
// tests/view/gestures), the refused row, the edit
// copy's protocol for mute and rename, the transpose command seen in the
// engine (null device), the note preview, the rendering strip, the waveform
// lanes, the loading and failure texts, the double-click and the pattern
// menu.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionGraphicsItem>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>
#include <QtTest>

#include <algorithm>
#include <memory>

#include "audio/AudioContext.h"
#include "audio/RawAudioNode.h"
#include "models/audio/AudioBridge.h"
#include "models/audio/AudioControl.h"
#include "models/module/PianoModuleService.h"
#include "support/AudioFixtures.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/common/timeline/TrackScaleYAxis.h"
#include "view/support/FixtureWork.h"
#include "view/support/TrackTestBase.h"
#include "view/support/WidgetInput.h"
#include "view/track/AudioPatternItem.h"
#include "view/track/BasePatternItem.h"
#include "view/track/TrackArea.h"
#include "view/track/TrackScene.h"
#include "view/track/TrackState.h"
#include "view/track/TrackWidget.h"
#include "view/undo/VNClipBoard.h"
#include "view/undo/command/PatternChangedCmd.h"
#include "view/undo/command/PatternToneCmd.h"
#include "works/bean/Work.h"
#include "works/bean/note/Note.h"
#include "works/bean/pattern/AudioPattern.h"
#include "works/bean/pattern/SingPattern.h"
#include "works/bean/track/AudioTrack.h"
#include "works/bean/track/SingTrack.h"

using namespace vynoa;

namespace {

const QSize kAreaSize(1200, 600);
// Peaks of the fixture clip: a square wave of one sample per half period,
// 0.8 on the first channel and 0.4 on the second.
constexpr float kUpperAmplitude = 0.8f;
constexpr float kLowerAmplitude = 0.4f;

AudioPattern::WavePeaks SquarePeaks(double seconds) {
    const int count = static_cast<int>(seconds * AudioPatternItem::kPeaksPerSecond);
    AudioPattern::WavePeaks peaks;
    for (const float amplitude : {kUpperAmplitude, kLowerAmplitude}) {
        std::vector<float> channel(count);
        for (int i = 0; i < count; ++i) {
            channel[i] = i % 2 ? -amplitude : amplitude;
        }
        peaks.push_back(std::move(channel));
    }
    return peaks;
}

bool IsWhite(QRgb pixel) {
    return qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
}

}  // namespace

class TestTrackPatterns : public test::TrackTestBase {
    Q_OBJECT

private:
    QTemporaryDir dir;

    // Rows 0 and 1 sing (patterns at 0 and 3840, and at 7680); row 2 holds
    // the audio clip at 9600, 4 s long, whose file does not exist.
    bool OpenWork() {
        auto blank = test::MakeBlankWork(96000);
        test::AddSingTrack(*blank, QStringLiteral("#EC8E59"), {{0, 1920}, {3840, 1920}});
        test::AddSingTrack(*blank, QStringLiteral("#5995EC"), {{7680, 1920}});
        return OpenTrackWorkWithAudioClip(blank);
    }

    std::shared_ptr<AudioPattern> Clip() const { return std::static_pointer_cast<AudioPattern>(PatternOf(kClipRow, 0)); }
    BasePatternItem* ItemOf(const std::shared_ptr<Pattern>& pattern) const { return state->GetPatternItem(pattern); }

    // Gives the fixture clip its peaks, as the bridge does once it read them.
    void GiveClipPeaks() {
        Clip()->SetWavePeaks(SquarePeaks(4.0));
        Clip()->SetWavePeaksReady(true);
        ItemOf(Clip())->update();
    }

    // Viewport position of the point (x, y) of an item.
    QPoint ItemPos(BasePatternItem* item, QPointF at) const { return view->mapFromScene(item->mapToScene(at)); }

    void Select(const QList<std::shared_ptr<Pattern>>& patterns) {
        scene->clearSelection();
        for (const auto& pattern : patterns) {
            ItemOf(pattern)->setSelected(true);
        }
    }

    // The item's pixels as the viewport shows them, in item coordinates.
    // Pixels: marks, loading stripes and waveforms of an item are only painted; their look is the behaviour.
    QImage Shot() { return view->viewport()->grab().toImage(); }
    QRgb PixelAt(const QImage& shot, BasePatternItem* item, QPointF at) const { return shot.pixel(ItemPos(item, at)); }
    // White pixels of the item's rectangle `rect` in a shot.
    int WhitePixels(const QImage& shot, BasePatternItem* item, const QRectF& rect) const {
        int count = 0;
        for (int y = int(rect.top()); y < int(rect.bottom()); ++y) {
            for (int x = int(rect.left()); x < int(rect.right()); ++x) {
                count += IsWhite(PixelAt(shot, item, QPointF(x + 0.5, y + 0.5))) ? 1 : 0;
            }
        }
        return count;
    }
    // Columns of the body's middle band holding white pixels.
    int WhiteColumns(const QImage& shot, BasePatternItem* item) const {
        const QRectF body = item->BodyRect();
        int count = 0;
        for (int x = -200; x < int(body.width()) + 200; ++x) {
            for (int y = int(body.center().y()) - 10; y < int(body.center().y()) + 10; ++y) {
                const QPoint at = ItemPos(item, QPointF(x + 0.5, y + 0.5));
                if (QRect(QPoint(), shot.size()).contains(at) && IsWhite(shot.pixel(at))) {
                    ++count;
                    break;
                }
            }
        }
        return count;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        StartTrackCase();
    }

    void init() {
        OpenTrackRig(kAreaSize);
        if (QTest::currentTestFailed()) {
            return;
        }
        QVERIFY(OpenWork());
    }

    // ---- Moves ----

    // Three selected patterns dragged left: the one at tick 0 holds them all;
    // two dragged right move by the common snapped delta, as one step.
    void aGroupMovesByTheCommonSnappedDelta() {
        const auto first = PatternOf(0, 0);
        const auto second = PatternOf(0, 1);
        const auto third = PatternOf(1, 0);
        const QByteArray before = Bytes();
        Select({first, second, third});
        test::Drag(view->viewport(), ItemCentre(ItemOf(third)), ItemCentre(ItemOf(third)) - QPoint(60, 0));
        QCOMPARE(first->GetRealPos(), 0);
        QCOMPARE(second->GetRealPos(), 3840);
        QCOMPARE(third->GetRealPos(), 7680);
        QCOMPARE(stack->count(), 0);

        Select({second, third});
        second->TakeDirty();
        third->TakeDirty();
        // 1000 ticks right: the grid (beats) takes it down to 960.
        test::Drag(view->viewport(), ItemCentre(ItemOf(third)), ItemCentre(ItemOf(third)) + QPoint(50, 0));
        QCOMPARE(second->GetRealPos(), 3840 + 960);
        QCOMPARE(third->GetRealPos(), 7680 + 960);
        QCOMPARE(first->GetRealPos(), 0);
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("分片位置、长度改变"));
        // Moved singing patterns are rendered again.
        QVERIFY(second->IsDirty());
        QVERIFY(third->IsDirty());
        QCOMPARE(ItemOf(third)->pos().x(), state->GetXAxis()->TickToSceneX(7680 + 960));

        stack->undo();
        QCOMPARE(Bytes(), before);
        stack->redo();
        QCOMPARE(third->GetRealPos(), 7680 + 960);
    }

    // The row delta is the smallest that keeps every selected item on a row.
    void theCommonRowDeltaIsClampedToTheRows() {
        const auto top = PatternOf(0, 1);
        const auto lower = PatternOf(1, 0);
        Select({top, lower});
        // The lower one dragged up by one row would take the top one above row 0.
        test::Drag(view->viewport(), ItemCentre(ItemOf(lower)),
                   ItemCentre(ItemOf(lower)) - QPoint(0, state->GetYAxis()->TrackHeight()));
        QCOMPARE(work->IndexOfTrack(ItemOf(top)->GetTrack()), 0);
        QCOMPARE(work->IndexOfTrack(ItemOf(lower)->GetTrack()), 1);
        QCOMPARE(stack->count(), 0);
    }

    // One pattern dragged to the other singing row: one step, undone exactly.
    void aMoveToAnotherRowIsOneStep() {
        const auto moved = PatternOf(0, 1);
        const QByteArray before = Bytes();
        Select({moved});
        test::Drag(view->viewport(), ItemCentre(ItemOf(moved)),
                   ItemCentre(ItemOf(moved)) + QPoint(0, state->GetYAxis()->TrackHeight()));
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("移动分片到其他轨道"));
        QVERIFY(std::dynamic_pointer_cast<PatternTrack>(work->GetTrack(1))->GetPatterns().contains(moved));
        QCOMPARE(work->IndexOfTrack(ItemOf(moved)->GetTrack()), 1);
        QVERIFY(ItemOf(moved)->isSelected());
        QVERIFY(moved->IsDirty());
        stack->undo();
        QCOMPARE(Bytes(), before);
        QCOMPARE(work->IndexOfTrack(ItemOf(moved)->GetTrack()), 0);
    }

    void anAudioPatternKeepsItsSeconds() {
        const auto clip = Clip();
        const QByteArray before = Bytes();
        Select({clip});
        test::Drag(view->viewport(), ItemCentre(ItemOf(clip)), ItemCentre(ItemOf(clip)) + QPoint(48, 0));
        QCOMPARE(stack->count(), 1);
        QCOMPARE(clip->GetRealPos(), kClipStart + 960);
        QCOMPARE(clip->GetStartTime(), work->TickToTime(kClipStart) + 1.0);
        QCOMPARE(clip->GetPlayDurTime(), 4.0);
        QCOMPARE(clip->GetRealDurTime(), 4.0);
        QCOMPARE(clip->GetPlayDur(), kClipTicks);
        stack->undo();
        QCOMPARE(Bytes(), before);
    }

    // A singing pattern over the audio row is marked while dragged and
    // springs back on release; the drag pushes nothing.
    void aSingingPatternOverTheAudioRowSpringsBack() {
        const auto moved = PatternOf(1, 0);
        BasePatternItem* item = ItemOf(moved);
        Select({moved});
        const QPoint from = ItemCentre(item);
        const QPoint to = from + QPoint(0, state->GetYAxis()->TrackHeight());
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(view->viewport(), from + (to - from) / 2);
        QTest::mouseMove(view->viewport(), to);
        QVERIFY(item->IsTempEditing());
        QVERIFY(!item->IsTempTrackValid());
        QCOMPARE(item->GetTrackIndex(), kClipRow);
        // The mark: a red wash over the block, away from the icon and name.
        const QRgb marked = PixelAt(Shot(), item, QPointF(8, item->BodyRect().bottom() - 8));
        QVERIFY2(qRed(marked) > qGreen(marked) + 40 && qRed(marked) > qBlue(marked) + 40,
                 qPrintable(QColor(marked).name()));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, to);

        QCOMPARE(stack->count(), 0);
        QVERIFY(!item->IsTempEditing());
        QCOMPARE(work->IndexOfTrack(item->GetTrack()), 1);
        QCOMPARE(item->pos().y(), state->GetYAxis()->IndexToY(1));
    }

    // ---- Cuts ----

    void cuts_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("head");
        // The pattern's geometry before the cut (real_pos, real_dur,
        // play_pos, play_dur), the tick dragged to and the result.
        QTest::addColumn<QList<int>>("geometry");
        QTest::addColumn<int>("to_tick");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("head past the end keeps 480 and the end")
            << 1 << true << QList<int>{7680, 1920, 0, 1920} << 9500 << QList<int>{7680, 1920, 1440, 480};
        QTest::newRow("head stops at the real start")
            << 1 << true << QList<int>{7680, 1920, 960, 960} << 7000 << QList<int>{7680, 1920, 0, 1920};
        QTest::newRow("head stops at tick 0")
            << 1 << true << QList<int>{-960, 2880, 1440, 1440} << 0 << QList<int>{-960, 2880, 960, 1920};
        QTest::newRow("tail shorter than 480 gives 480")
            << 1 << false << QList<int>{7680, 1920, 0, 1920} << 7700 << QList<int>{7680, 1920, 0, 480};
        QTest::newRow("singing tail grows the pattern")
            << 1 << false << QList<int>{7680, 1920, 0, 1920} << 7680 + 2900 << QList<int>{7680, 2880, 0, 2880};
        QTest::newRow("audio tail stops at the audio's end")
            << kClipRow << false << QList<int>{kClipStart, kClipTicks, 0, 1920} << kClipStart + 6000
            << QList<int>{kClipStart, kClipTicks, 0, kClipTicks};
    }

    void cuts() {
        QFETCH(int, row);
        QFETCH(bool, head);
        QFETCH(QList<int>, geometry);
        QFETCH(int, to_tick);
        QFETCH(QList<int>, expected);
        const auto pattern = PatternOf(row, 0);
        pattern->SetRealPos(geometry[0]);
        pattern->set_real_dur(geometry[1]);
        pattern->SetPlayPos(geometry[2]);
        pattern->SetPlayDur(geometry[3]);
        // Seconds from the ticks, as the bridge keeps them.
        AudioBridge::GetInstance()->ModifyPattern(pattern);
        BasePatternItem* item = ItemOf(pattern);
        item->RefreshGeometry();
        Select({pattern});
        const QByteArray before = Bytes();

        const QPoint from = ItemPos(item, QPointF(head ? 1.0 : item->Width() - 1.0, 40.0));
        const QPoint to(view->mapFromScene(QPointF(state->GetXAxis()->TickToSceneX(to_tick), 0)).x(), from.y());
        test::Drag(view->viewport(), from, to);

        const QList<int> now{pattern->GetRealPos(), pattern->GetRealDur(), pattern->GetPlayPos(), pattern->GetPlayDur()};
        QCOMPARE(now, expected);
        if (expected == geometry) {
            QCOMPARE(stack->count(), 0);
            return;
        }
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("分片位置、长度改变"));
        if (pattern->GetType() == Track::kSing) {
            QCOMPARE(std::static_pointer_cast<SingPattern>(pattern)->GetCurve(0).size(), expected[1] + 1);
        }
        stack->undo();
        QCOMPARE(Bytes(), before);
        if (pattern->GetType() == Track::kSing) {
            QCOMPARE(std::static_pointer_cast<SingPattern>(pattern)->GetCurve(0).size(), geometry[1] + 1);
        }
    }

    // ---- Commands through the edit copy ----

    void muteAndRenameThroughTheEditCopy_data() {
        QTest::addColumn<bool>("mute");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("mute") << true << QString() << QStringLiteral("分片静音操作");
        QTest::newRow("rename") << false << QStringLiteral("副歌") << QStringLiteral("分片名称修改");
        QTest::newRow("same name pushes nothing") << false << QStringLiteral("未命名") << QString();
    }

    void muteAndRenameThroughTheEditCopy() {
        QFETCH(bool, mute);
        QFETCH(QString, name);
        QFETCH(QString, text);
        const auto pattern = PatternOf(0, 1);
        const QByteArray before = Bytes();
        BasePatternItem* item = ItemOf(pattern);
        item->BeginTempEdit();
        if (mute) {
            item->SetTempMute(true);
        }
        if (!name.isEmpty()) {
            item->SetTempName(name);
        }
        state->CommitPatternItems(true);
        QVERIFY(!item->IsTempEditing());
        if (text.isEmpty()) {
            QCOMPARE(stack->count(), 0);
            return;
        }
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), text);
        QCOMPARE(pattern->IsMute(), mute);
        QCOMPARE(pattern->GetName(), name.isEmpty() ? QStringLiteral("未命名") : name);
        stack->undo();
        QCOMPARE(Bytes(), before);
    }

    // A clip with a real file: the loading text, then its waveform once the
    // bridge stored the peaks, with no other input; transpose and mute reach
    // the engine, and their undo too.
    void aRealClipLoadsAndTakesToneAndMute() {
        test::ToneSpec spec;
        spec.seconds = 3.0;
        spec.channels = 2;
        const QString path = dir.filePath(QStringLiteral("tone.wav"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(test::ToneWavBytes(spec));
        }
        QVERIFY(state->AddNewAudioTrack());
        const auto track = std::dynamic_pointer_cast<AudioTrack>(work->GetTrack(work->GetTrackCount() - 1));
        QVERIFY(track && track->GetAudioTrackId() >= 0);
        auto clip = std::make_shared<AudioPattern>(path, QStringLiteral("tone"), 0, 2880, 0, 2880);
        auto* add = new PatternChangedCmd(state, track, clip);
        add->setText(QStringLiteral("导入音频"));
        stack->push(add);
        auto* item = static_cast<AudioPatternItem*>(ItemOf(clip));
        QVERIFY(item);
        QVERIFY(clip->GetLoadState());
        if (!clip->HasWavePeaks()) {
            // Still reading: the loading text (white: the new item is selected).
            QVERIFY(WhiteColumns(Shot(), item) > 0);
        }
        QTRY_VERIFY_WITH_TIMEOUT(clip->HasWavePeaks(), test::kViewWaitMs);
        // The item repaints on the bridge's signal alone.
        QTRY_VERIFY_WITH_TIMEOUT(item->GetWaveImage() != nullptr, test::kViewWaitMs);
        QCOMPARE(clip->GetWavePeakCount(), 2);

        auto* node = dynamic_cast<audio::RawAudioNode*>(
            audio::AudioContext::getInstance()->getTrackNodes(track->GetAudioTrackId()).front());
        QVERIFY(node);
        auto played = node->findPattern(clip->GetPatternId().audio_pattern_id);
        QVERIFY(played);
        auto* tone = new PatternToneCmd(state, clip);
        tone->SetOldTone(0.0f);
        tone->SetNewTone(-2.5f);
        tone->setText(QStringLiteral("对音频分片进行升降调"));
        stack->push(tone);
        QCOMPARE(clip->GetRisingFallingTone(), -2.5f);
        QCOMPARE(played->getPitch(), -2.5f);
        stack->undo();
        QCOMPARE(played->getPitch(), 0.0f);
        QCOMPARE(clip->GetRisingFallingTone(), 0.0f);

        item->BeginTempEdit();
        item->SetTempMute(true);
        state->CommitPatternItems(true);
        QCOMPARE(stack->text(stack->index() - 1), QStringLiteral("分片静音操作"));
        QVERIFY(node->isPatternMuted(clip->GetPatternId().audio_pattern_id));
        stack->undo();
        QVERIFY(!node->isPatternMuted(clip->GetPatternId().audio_pattern_id));
    }

    // ---- Drawing ----

    void theNotePreviewIsInTheTrackColour() {
        const auto sing = std::static_pointer_cast<SingPattern>(PatternOf(0, 1));
        sing->AddNote(std::make_shared<Note>(0, 960, 64));
        sing->AddNote(std::make_shared<Note>(0, 960, 60));
        BasePatternItem* item = ItemOf(sing);
        item->update();
        const QImage shot = Shot();
        // Five keys: 5 px rows centred in the block (the highest at 29.5).
        for (const double y : {32.0, 52.0}) {
            const QColor colour(PixelAt(shot, item, QPointF(24, y)));
            QVERIFY2(std::abs(colour.red() - 0xEC) < 12 && std::abs(colour.green() - 0x8E) < 12 &&
                         std::abs(colour.blue() - 0x59) < 12,
                     qPrintable(colour.name()));
        }
        // Between the two notes: the block only.
        const QColor between(PixelAt(shot, item, QPointF(24, 42)));
        QVERIFY2(between.red() < 0xEC - 40, qPrintable(between.name()));
    }

    // A paint of a part of a singing pattern (the view's exposed part) draws
    // there what a paint of the whole draws: every note across it, one begun
    // before it and the short ones at its edges among them.
    void aPartPaintDrawsTheNotesAcrossIt() {
        const auto sing = std::static_pointer_cast<SingPattern>(PatternOf(0, 1));
        sing->AddNote(std::make_shared<Note>(0, 1400, 64));
        for (int i = 0; i < 40; ++i) {
            sing->AddNote(std::make_shared<Note>(i * 45, 30, 58 + i % 5));
        }
        BasePatternItem* item = ItemOf(sing);
        const QRectF bounds = item->boundingRect();
        const auto paint = [&](const QRectF& exposed) {
            QImage image(bounds.size().toSize(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.translate(-bounds.topLeft());
            QStyleOptionGraphicsItem option;
            option.exposedRect = exposed;
            item->paint(&painter, &option, nullptr);
            return image;
        };
        const QImage whole = paint(bounds);
        // 9 px from 20.5 px in: edges inside notes and between them.
        for (const double left : {20.5, 33.0, 47.25}) {
            const QRectF part(left, bounds.top(), 9.0, bounds.height());
            const QRect pixels = part.translated(-bounds.topLeft()).toAlignedRect();
            QCOMPARE(paint(part).copy(pixels), whole.copy(pixels));
        }
    }

    void theRenderingStripIsWhiteWhenDoneAndBlackWhenPending() {
        const auto sing = std::static_pointer_cast<SingPattern>(PatternOf(0, 1));
        // 0.5 s is 480 ticks, 24 px at zoom 1.
        sing->SetFragmentInfo(1, 0.0, 0.5, true);
        sing->SetFragmentInfo(2, 0.5, 1.0, false);
        BasePatternItem* item = ItemOf(sing);
        item->update();
        const QImage shot = Shot();
        const double y = item->BodyRect().bottom() - 2;
        const int done = qGray(PixelAt(shot, item, QPointF(12, y)));
        const int pending = qGray(PixelAt(shot, item, QPointF(36, y)));
        const int none = qGray(PixelAt(shot, item, QPointF(60, y)));
        QVERIFY2(done > none + 30 && pending + 10 < none, qPrintable(QString("%1 %2 %3").arg(done).arg(pending).arg(none)));
    }

    // Two lanes: the first channel above, the last below, each centred in
    // its half; columns past the audio's end show only the centre rows.
    void aStereoWaveformHasTwoLanes() {
        GiveClipPeaks();
        auto* item = static_cast<AudioPatternItem*>(ItemOf(Clip()));
        (void)Shot();
        const QImage* image = item->GetWaveImage();
        QVERIFY(image);
        QCOMPARE(image->height(), int(item->BodyRect().height()));
        const int column = image->width() / 2;
        const auto grey = [&](int y) { return image->pixel(column, y) == qRgb(121, 121, 121); };
        // Body 68 rows: half 34, quarter 17. Upper lane 0.8: rows 4..30;
        // lower lane 0.4: rows 45..57.
        QVERIFY(!grey(3));
        QVERIFY(grey(4) && grey(17) && grey(30));
        QVERIFY(!grey(31) && !grey(44));
        QVERIFY(grey(45) && grey(51) && grey(57));
        QVERIFY(!grey(58));
        QCOMPARE(image->pixel(0, 17), 0u);

        // A shorter peak list: the columns past its end keep the centres.
        Clip()->SetWavePeaks(SquarePeaks(2.0));
        item->update();
        (void)Shot();
        image = item->GetWaveImage();
        const int late = image->width() * 3 / 4;
        QVERIFY(image->pixel(late, 17) == qRgb(121, 121, 121));
        QCOMPARE(image->pixel(late, 10), 0u);
        QVERIFY(image->pixel(late, 51) == qRgb(121, 121, 121));
        QCOMPARE(image->pixel(late, 45), 0u);
    }

    void theLoadingAndFailureTexts() {
        BasePatternItem* item = ItemOf(Clip());
        // Selected, the texts are drawn opaque white.
        Select({Clip()});
        // The fixture's file is missing: the failure text with the path,
        // wider than the block.
        const int failed = WhiteColumns(Shot(), item);
        Clip()->SetLoadState(true);
        item->update();
        const int loading = WhiteColumns(Shot(), item);
        QVERIFY2(loading > 40 && failed > loading, qPrintable(QString("%1 %2").arg(loading).arg(failed)));
    }

    void theTransposeText() {
        GiveClipPeaks();
        BasePatternItem* item = ItemOf(Clip());
        Select({Clip()});
        const QRectF body = item->BodyRect();
        const QRectF corner(int(body.right()) - 15, int(body.bottom()) - 22, 11, 14);
        QCOMPARE(WhitePixels(Shot(), item, corner), 0);
        Clip()->SetRisingFallingTone(-2.5f);
        item->update();
        QVERIFY(WhitePixels(Shot(), item, corner) > 0);
    }

    // ---- Double-click and menu ----

    void aDoubleClickMovesThePianoRoll() {
        const auto sing = std::static_pointer_cast<SingPattern>(PatternOf(1, 0));
        sing->AddNote(std::make_shared<Note>(0, 480, 72));
        sing->AddNote(std::make_shared<Note>(480, 480, 48));
        BasePatternItem* item = ItemOf(sing);
        QSignalSpy jump(PianoModuleService::GetInstance(), &PianoModuleService::JumpPatternViewPort);
        const QPoint at = ItemPos(item, QPointF(50.0, 4.0));
        test::DoubleClick(view->viewport(), at);
        QCOMPARE(jump.count(), 1);
        const QPointF scene_at = view->mapToScene(at);
        QCOMPARE(jump.first().at(0).toInt(), state->GetXAxis()->SceneXToTick(scene_at.x()));
        const double f = std::max(0.0, item->mapFromScene(scene_at).y() - 4.0) / (item->boundingRect().height() - 8.0);
        QCOMPARE(jump.first().at(1).toDouble(), 48 + 24 * (1.0 - f));
        QVERIFY(jump.first().at(1).toDouble() > 70.0);
    }

    // A right press on one of several selected patterns keeps them; its
    // release opens the pattern menu, whose "删除" deletes them as one step.
    void theMenuDeletesTheSelection() {
        const auto first = PatternOf(0, 1);
        const auto second = PatternOf(1, 0);
        const QByteArray before = Bytes();
        Select({first, second});
        QStringList shown;
        QTimer poll;
        poll.setInterval(0);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) {
                return;
            }
            poll.stop();
            // Both are still selected while the menu shows.
            QVERIFY(ItemOf(first)->isSelected() && ItemOf(second)->isSelected());
            for (QAction* action : menu->actions()) {
                shown << action->text();
            }
            for (QAction* action : menu->actions()) {
                if (action->text() == QStringLiteral("删除")) {
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            }
            menu->close();
        });
        poll.start();
        QTest::mouseClick(view->viewport(), Qt::RightButton, Qt::NoModifier, ItemCentre(ItemOf(second)));
        poll.stop();

        QCOMPARE(shown, QStringList({QStringLiteral("剪切"), QStringLiteral("复制"), QStringLiteral("粘贴"),
                                     QStringLiteral("克隆"), QStringLiteral("删除"), QStringLiteral("分割"), QString(),
                                     QStringLiteral("静音"), QString(), QStringLiteral("重命名")}));
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->text(0), QStringLiteral("删除分片"));
        QVERIFY(!ItemOf(first) && !ItemOf(second));
        stack->undo();
        QCOMPARE(Bytes(), before);
    }
};

QTEST_MAIN(TestTrackPatterns)
#include "test_track_patterns.moc"
