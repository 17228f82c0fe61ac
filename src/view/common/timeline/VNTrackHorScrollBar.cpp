/*
 * Paints a scroll bar whose handle acts as a window onto a miniature of the song. Each paint asks
 * the base for the handle's rectangle, lets PaintPatterns draw the bands clipped to it, then lays
 * the translucent handle and its two grips on top. Nothing is cached between paints, so band
 * positions follow the work's current tracks and duration.
 */
#include "view/common/timeline/VNTrackHorScrollBar.h"

#include <QPainter>

#include <algorithm>

#include "models/works/UserWorkCenter.h"
#include "works/bean/Work.h"
#include "works/bean/pattern/Pattern.h"
#include "works/bean/track/PatternTrack.h"

namespace vynoa {

namespace {

constexpr float kBandArea = 27.0f;  // pixels of the bar the bands share
constexpr float kEndInset = 3.0f;   // the song starts and ends this far in
constexpr float kFirstBandTop = 2.0f;
constexpr float kMinBandHeight = 1.0f;
constexpr float kMaxBandHeight = 10.0f;

}  // namespace

VNTrackHorScrollBar::VNTrackHorScrollBar(QWidget* parent, Qt::Orientation orientation)
    : BaseScrollbar(parent, orientation) {
    SetScaleGripsEnabled(true);
}

QSize VNTrackHorScrollBar::sizeHint() const {
    return QSize(10, 30);
}

void VNTrackHorScrollBar::PaintPatterns(QPainter& painter, const QRect& handle) const {
    const std::shared_ptr<Work> work = UserWorkCenter::GetInstance()->GetCurrentWork();
    if (!work) {
        return;
    }
    const QList<std::shared_ptr<Track>> tracks = work->GetTracks();
    const int duration = work->GetDuration();
    // Both values are divisors below, so an empty or zero-length work draws no bands.
    if (tracks.isEmpty() || duration < 1) {
        return;
    }
    const float count = static_cast<float>(tracks.size());
    const float pitch = kBandArea / count;
    // Three tracks give a pitch of 9 and bands 6 high; a single track's 18 is cut to 10, and
    // beyond 18 tracks the height stays at 1.
    const float band_height = std::clamp(2.0f * pitch / 3.0f, kMinBandHeight, kMaxBandHeight);
    const float song_width = static_cast<float>(width()) - 2.0f * kEndInset;
    const float visible_left = static_cast<float>(handle.left()) + kEndInset;
    const float visible_right = static_cast<float>(handle.left() + handle.width()) - kEndInset;
    for (int i = 0; i < tracks.size(); ++i) {
        const auto* track = dynamic_cast<const PatternTrack*>(tracks.at(i).get());
        if (!track || track->IsEmpty()) {
            continue;
        }
        painter.setBrush(QColor(track->GetColor()));
        // The index counts skipped tracks too, so an empty or non-pattern track leaves its row
        // blank. With three tracks the tops are 2, 12 and 21.
        const float top = static_cast<float>(i) / count * kBandArea + (i == 0 ? kFirstBandTop : pitch / 3.0f);
        for (const std::shared_ptr<Pattern>& pattern : track->GetPatterns()) {
            const float start = static_cast<float>(pattern->GetRealPos() + pattern->GetPlayPos());
            // On a bar 406 wide, a start at 250 of 1000 ticks lands at 0.25 * 400 + 3 = 103.
            const float x = start / static_cast<float>(duration) * song_width + kEndInset;
            const float w = static_cast<float>(pattern->GetPlayDur()) / static_cast<float>(duration) * song_width;
            const float left = std::max(visible_left, x);
            const float right = std::min(visible_right, x + w);
            // A pattern wholly outside the handle gives a negative width here and is skipped.
            if (right - left > 0.0f) {
                painter.drawRect(QRectF(left, top, right - left, band_height));
            }
        }
    }
}

void VNTrackHorScrollBar::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    const QRect handle = HandleRect();

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    // Must come before the handle, whose fill is translucent and tints the bands beneath it.
    PaintPatterns(painter, handle);

    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen frame(HandleColor());
    frame.setWidthF(1.5);
    painter.setPen(frame);
    painter.setBrush(QColor(255, 255, 255, qRound(0.12 * 255)));
    painter.drawRoundedRect(QRectF(handle.left() + kEndInset, handle.top(), handle.width() - 2 * kEndInset,
                                   handle.height()),
                            2, 2);

    painter.setPen(Qt::NoPen);
    painter.setBrush(HandleColor());
    painter.drawRoundedRect(QRectF(handle.left(), handle.top() + 4, 6, 22), 2, 2);
    // QRect::right() is left + width - 1, so this 6 pixel grip ends flush with the handle's edge.
    painter.drawRoundedRect(QRectF(handle.right() - 5, handle.top() + 4, 6, 22), 2, 2);
}

}  // namespace vynoa
