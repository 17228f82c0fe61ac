#pragma once
// The unit of synthesis: one fragment of a singing pattern as syllables of
// phone ids and notes on the 200-frames-per-second grid, with the singer's
// model ids, its slice of the user's curves, its cross-fade windows and the
// slots for the service's replies.

#include "ai/data/SyllableFeature.h"
#include "works/bean/FragmentSpan.h"
#include "works/bean/PatternID.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <string>

namespace ZR::Singing {
class MetadataReply;
class WaveReply;
}  // namespace ZR::Singing

namespace vynoa {

class CurveContainer;

// Held by std::shared_ptr and shared by the rendering thread and the task
// pool. Built on the rendering thread; afterwards the syllables, the model
// ids, the curves, the times and the pattern key are never changed, so any
// thread may read them without a lock. The hashes, replies, delivered flags,
// audio id and lyric text are plain fields: the rendering code changes them
// under its rendering mutex only.
//
// Times are seconds from the pattern start; frame f is f / 200 s after it.
class FragmentFeature {
public:
    static constexpr double kTail = 0.3;
    // Longest fade window: 0.05 in single precision.
    static constexpr double kMaxFade = static_cast<double>(0.05f);

    FragmentFeature() = default;

    // Start of the first syllable (the leading silence); 0 without syllables.
    double GetStartTime() const;
    // Start of the last syllable (the trailing silence) + 0.3; 0.3 without syllables.
    double GetEndTime() const;
    // Nearest integer to (end - start) * 200, halves away from zero, plus 1.
    int GetFrameCount() const;
    // Curve `type` of curves_ (0 pitch Hz, 1 power, 2 volume), one value per
    // frame from the first frame; an empty list without curves.
    const QList<float>& GetCurve(int type) const;

    void SetHash(quint64 hash) { hash_id_ = hash; }
    quint64 GetHash() const { return hash_id_; }
    void SetScoreHash(quint64 hash) { cache_id_ = hash; }
    quint64 GetScoreHash() const { return cache_id_; }
    qint64 GetAudioId() const { return audio_id_; }
    void SetAudioId(qint64 id) { audio_id_ = id; }
    PatternID& GetPatternID() { return pattern_id_; }
    const PatternID& GetPatternID() const { return pattern_id_; }
    const QString& GetPatternInfo() const { return pattern_info_; }
    void SetPatternInfo(QString info) { pattern_info_ = std::move(info); }
    bool IsBaseDone() const { return base_delivered_; }
    void SetBaseDone(bool done) { base_delivered_ = done; }
    bool IsAdditionDone() const { return addition_delivered_; }
    void SetAdditionDone(bool done) { addition_delivered_ = done; }
    bool IsWaveDone() const { return wave_delivered_; }
    void SetWaveDone(bool done) { wave_delivered_ = done; }
    // When start < end: the window becomes (start, min(end, start + kMaxFade));
    // otherwise it is left unchanged.
    void SetHeadFade(double start, double end);
    void SetTailFade(double start, double end);

    // What the works model needs to store this fragment's replies.
    FragmentSpan ToSpan() const;

    quint64 hash_id_ = 0;   // cache id combined with the pattern key
    quint64 cache_id_ = 0;  // content hash
    QList<std::shared_ptr<SyllableFeature>> syllables;  // leading silence ... trailing silence
    std::string phone_align_font_id_;
    std::string pitch_font_id_;
    std::string spare_font_id_;  // always empty, never sent
    std::string power_font_id_;
    std::string wave_font_name_;
    std::shared_ptr<ZR::Singing::MetadataReply> base_reply_;
    std::shared_ptr<ZR::Singing::MetadataReply> addition_reply_;
    std::shared_ptr<ZR::Singing::WaveReply> wave_reply_;
    std::shared_ptr<CurveContainer> curves_;  // pitch (Hz or -1), power (0..1 or -1), volume
    qint64 audio_id_ = -1;
    PatternID pattern_id_;
    bool base_delivered_ = false;
    bool addition_delivered_ = false;
    bool wave_delivered_ = false;
    QString pattern_info_;  // lyric text sent as call metadata
    double fade_start1 = 0.0;
    double fade_end1 = 0.0;
    double fade_start2 = 0.0;
    double fade_end2 = 0.0;
    double real_start_time = 0.0;  // time of the pattern's real_pos
    double real_duration = 0.0;    // time of the work's duration
    double fragment_start_time = 0.0;
    double fragment_end_time = 0.0;
    int real_pos_ = 0;
    int real_dur_ = 0;
};

}  // namespace vynoa
