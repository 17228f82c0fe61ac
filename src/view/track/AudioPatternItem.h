#pragma once
// The item of an audio pattern in the track view: inside the block, a grey
// waveform drawn from the pattern's peak values (two lanes for a stereo
// file: the first channel above the last), a text while the peaks are not
// there yet ("loading" while the file is being read, "failed" with the path
// when it could not be), and the transpose in semitones in the corner.
//
// The waveform is drawn column by column into an image the item keeps. The
// image covers only the exposed columns of the block plus a margin on each
// side, never the whole block (a long clip at a high zoom would need
// hundreds of megabytes); it is rebuilt when the exposed columns leave it,
// or when the block's size, the window's offset into the audio or the peaks
// change. A move along the timeline or to another row reuses it.
//
// The peaks are stored by the audio bridge on the UI thread before it sets
// the ready flag; the item reads them after seeing the flag, through a
// reference, without copying them. UI thread only.

#include <QImage>
#include <QRect>

#include <memory>

#include "view/track/BasePatternItem.h"

namespace vynoa {

class AudioPattern;

class AudioPatternItem : public BasePatternItem {
public:
    // Peak values per second of audio.
    static constexpr int kPeaksPerSecond = 4800;
    // Columns built beyond each side of the exposed part.
    static constexpr int kImageMargin = 256;

    AudioPatternItem(TrackState* state, std::shared_ptr<PatternTrack> track, std::shared_ptr<Pattern> pattern,
                     QGraphicsItem* parent = nullptr);
    ~AudioPatternItem() override;

    std::shared_ptr<AudioPattern> GetAudioPattern() const;
    // The waveform image last built (null before), and where it lies in item
    // coordinates.
    const QImage* GetWaveImage() const { return wave_image.get(); }
    QRect GetImageRect() const { return image_rect; }

protected:
    void PaintContent(const QRectF& body, QPainter* painter, const QStyleOptionGraphicsItem* option,
                      QWidget* widget, bool is_mute) override;

private:
    // Builds the columns [first, last) of a body of `body_size` into
    // building_image and moves it into wave_image.
    void BuildImage(const AudioPattern& audio, const QRect& body, int first, int last);

    QRect image_rect;
    std::unique_ptr<QImage> wave_image;
    std::unique_ptr<QImage> building_image;
    // What the image was built for, besides its columns.
    QSize built_body_size;
    int built_play_pos = 0;
    const void* built_peaks = nullptr;
};

}  // namespace vynoa
