/*
 * Draws an audio pattern's waveform, or a status text when it has no peaks, and then its tone
 * value if that is not zero. Painting keeps an image of a horizontal slice of the body and
 * rebuilds it only when the body size, play position or peaks object differs, or when the exposed
 * columns leave the slice. A rebuild turns each pixel column into a time, the time into a peak
 * index, and the peaks around that index into grey rows.
 */
#include "view/track/AudioPatternItem.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>
#include <vector>

#include "models/works/WorkServices.h"
#include "view/common/timeline/ScaledXAxis.h"
#include "view/track/TrackState.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/AudioPattern.h"

namespace vynoa {

namespace {

constexpr QRgb kWaveGrey = 0xff797979;  // opaque rgb(121, 121, 121)

// Rounded to the nearest integer, halves away from zero.
int RoundHalfAway(double value) {
    return static_cast<int>(std::lround(value));
}

// The largest and the smallest peak of `values` in [from, to): an index
// before the first value is skipped; an index at or past the end gives 0
// for both (the window runs past the audio). Starts at -1 and 1.
void PeakRange(const std::vector<float>& values, int from, int to, float* top, float* bottom) {
    *top = -1.0f;
    *bottom = 1.0f;
    if (to <= from) {
        return;
    }
    if (to > static_cast<int>(values.size())) {
        *top = 0.0f;
        *bottom = 0.0f;
        return;
    }
    from = std::max(from, 0);
    if (from >= to) {
        return;
    }
    // The starting values give way to peaks within -1 to 1: 0.2, -0.5 and 0.7 give a top of 0.7
    // and a bottom of -0.5.
    const auto [low, high] = std::minmax_element(values.begin() + from, values.begin() + to);
    *top = std::max(*top, *high);
    *bottom = std::min(*bottom, *low);
}

// Greys rows [first, last] of column x.
void FillRows(QImage& image, int x, int first, int last) {
    // Clamping keeps scanLine inside the image, and a range wholly outside draws nothing. The
    // column is not clamped, so callers must pass one inside the image, whose format must have 32
    // bits per pixel for the cast below.
    first = std::max(first, 0);
    last = std::min(last, image.height() - 1);
    for (int y = first; y <= last; ++y) {
        reinterpret_cast<QRgb*>(image.scanLine(y))[x] = kWaveGrey;
    }
}

}  // namespace

AudioPatternItem::AudioPatternItem(TrackState* state, std::shared_ptr<PatternTrack> track,
                                   std::shared_ptr<Pattern> pattern, QGraphicsItem* parent)
    : BasePatternItem(state, std::move(track), std::move(pattern), parent) {}

AudioPatternItem::~AudioPatternItem() = default;

// The cast is unchecked, so this item must be given a pattern that really is an AudioPattern.
std::shared_ptr<AudioPattern> AudioPatternItem::GetAudioPattern() const {
    return std::static_pointer_cast<AudioPattern>(GetPattern());
}

void AudioPatternItem::PaintContent(const QRectF& body, QPainter* painter, const QStyleOptionGraphicsItem* option,
                                    QWidget* /*widget*/, bool /*is_mute*/) {
    const std::shared_ptr<AudioPattern> audio = GetAudioPattern();
    if (audio->HasWavePeaks()) {
        const AudioPattern::WavePeaks& peaks = *audio->GetSharedWavePeaks();
        if (peaks.empty()) {
            return;
        }
        const QRect r(static_cast<int>(body.x()), static_cast<int>(body.y()), static_cast<int>(body.width()),
                      static_cast<int>(body.height()));
        if (r.width() > 0 && r.height() > 0) {
            // The exposed columns of the body, with a margin on each side.
            const QRectF exposed = option ? option->exposedRect : QRectF(body);
            // Columns count from the body's left edge, the last one exclusive. For a body at x =
            // 100 and 500 wide, an exposed range of 149.6 to 300.2 gives columns 49 to 201.
            const int shown_first = std::clamp(static_cast<int>(std::floor(exposed.left())) - r.x(), 0, r.width());
            const int shown_last = std::clamp(static_cast<int>(std::ceil(exposed.right())) - r.x(), 0, r.width());
            // Peaks are compared by address, not by content.
            const bool same_source = wave_image && built_body_size == r.size() && built_play_pos == GetPlayPos() &&
                                     built_peaks == &peaks;
            // QRect::right() is left + width - 1, so the added 1 turns it into an exclusive end
            // like shown_last.
            const bool covered = same_source && shown_first >= image_rect.left() - r.x() &&
                                 shown_last <= image_rect.right() + 1 - r.x();
            if (!covered && shown_last > shown_first) {
                // The extra columns let a short scroll stay within the image and skip a rebuild.
                BuildImage(*audio, r, std::max(0, shown_first - kImageMargin),
                           std::min(r.width(), shown_last + kImageMargin));
                built_body_size = r.size();
                built_play_pos = GetPlayPos();
                built_peaks = &peaks;
            }
            if (wave_image) {
                painter->drawImage(image_rect, *wave_image);
            }
        }
    } else {
        // Saving and restoring keeps this font, pen and hint away from the tone number below and
        // from later painting.
        painter->save();
        painter->setBrush(Qt::NoBrush);
        painter->setPen(Qt::white);
        QFont font = painter->font();
        font.setPixelSize(20);
        painter->setFont(font);
        painter->setRenderHint(QPainter::TextAntialiasing, true);
        const QString text = audio->GetLoadState() ? QObject::tr("音频数据加载中...")
                                                   : QObject::tr("音频读取失败：") + audio->GetAudioFilePath();
        painter->drawText(body, Qt::AlignCenter, text);
        painter->restore();
    }
    const float tone = audio->GetRisingFallingTone();
    if (tone != 0.0f) {
        painter->save();
        QFont font = painter->font();
        font.setPointSize(12);
        painter->setFont(font);
        // The point is where the text's baseline starts. The format drops trailing zeros, so 2.0
        // shows as 2, and a positive value gets no plus sign.
        painter->drawText(QPoint(static_cast<int>(body.right()) - 15, static_cast<int>(body.bottom()) - 8),
                          QString::number(tone, 'g', 6));
        painter->restore();
    }
}

// Renders columns [first, last) of the body and records their place in image_rect. The body's
// width must be positive, as it is a divisor below; the caller checks this.
void AudioPatternItem::BuildImage(const AudioPattern& audio, const QRect& body, int first, int last) {
    const ScaledXAxis* x_axis = track_state->GetXAxis();
    const std::shared_ptr<Work> work = WorkServices::OpenWork();
    const AudioPattern::WavePeaks& peaks = *audio.GetSharedWavePeaks();
    const int w = body.width();
    const int h = body.height();
    image_rect = QRect(body.x() + first, body.y(), last - first, h);
    building_image = std::make_unique<QImage>(image_rect.size(), QImage::Format_ARGB32);
    building_image->fill(0);
    // The transparent image still replaces the old one here, so no stale waveform is drawn.
    if (!x_axis || !work || peaks.empty()) {
        wave_image = std::move(building_image);
        return;
    }
    const int half = h / 2;
    const int quarter = half / 2;
    const double window = work->TickToTime(GetPlayStart() + GetPlayDur()) - work->TickToTime(GetPlayStart());
    // If kPeaksPerSecond were 100, a window of 10 seconds over 500 columns would give 2 peaks per
    // column and a span of 1, so each column would read [c - 1, c + 1).
    const int per_px = RoundHalfAway(window * kPeaksPerSecond / w);
    const int span = per_px / 2;
    // With one channel both names refer to the same vector. With more than two, only the first and
    // the last are drawn.
    const std::vector<float>& upper = peaks.front();
    const std::vector<float>& lower = peaks.back();
    const bool stereo = peaks.size() >= 2;
    // Columns start at the play start, but peak times count from the real position. If the play
    // start lies 2 seconds after it, column 0 reads the peaks around 2 seconds.
    const double play_x = x_axis->TickToSceneX(GetPlayStart());
    const double real_time = x_axis->SceneXToTime(x_axis->TickToSceneX(GetRealPos()));
    QImage& image = *building_image;
    // The first and the last column of the body stay transparent.
    for (int x = std::max(first, 1); x < std::min(last, w - 1); ++x) {
        const double t = x_axis->SceneXToTime(play_x + x) - real_time;
        const int c = RoundHalfAway(t * kPeaksPerSecond);
        // The image holds just the slice: with first = 120, body column 130 is image column 10.
        const int column = x - first;
        float top = 0.0f;
        float bottom = 0.0f;
        PeakRange(upper, c - span, c + span, &top, &bottom);
        if (!stereo) {
            // One channel spans the full height around the middle row. With h = 100, a top of 0.5
            // and a bottom of -0.25 give up = 25 and down = 12, so rows 26 to 61 turn grey.
            // Silence leaves the middle row alone.
            const int up = static_cast<int>(half * top);
            const int down = static_cast<int>(half * std::abs(bottom));
            FillRows(image, column, std::min(half, half - up + 1), std::max(half, half + down - 1));
            continue;
        }
        // Two channels get half the height each, hence the factor 0.5. With h = 100, a top of 0.5
        // and a bottom of -0.5 both round to 13, greying rows 13 to 37 around row 25. The limit
        // half - 1 keeps this channel out of the lower band.
        int up = RoundHalfAway(half * std::abs(top) * 0.5);
        int down = RoundHalfAway(half * std::abs(bottom) * 0.5);
        FillRows(image, column, std::min(quarter, quarter - up + 1), std::max(quarter, std::min(half - 1, quarter + down - 1)));
        PeakRange(lower, c - span, c + span, &top, &bottom);
        // The same peaks in the lower band grey rows 63 to 87 around row 75, limited to rows half
        // to 2 * half - 1.
        const int centre = half + quarter;
        up = RoundHalfAway(half * top * 0.5);
        down = RoundHalfAway(half * std::abs(bottom) * 0.5);
        FillRows(image, column, std::max(half, std::min(centre, centre - up + 1)),
                 std::max(centre, std::min(2 * half - 1, centre + down - 1)));
    }
    wave_image = std::move(building_image);
}

}  // namespace vynoa
