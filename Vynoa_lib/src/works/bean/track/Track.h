#pragma once
// A lane of the song with its mixer settings.

#include <QString>
#include <QtGlobal>

namespace vynoa {

// Edited on the UI thread only.
class Track {
public:
    enum Type { kAudio = 0, kSing = 1 };

    Track() = default;
    virtual ~Track() = default;
    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;

    // 1 singing, 0 audio.
    virtual int GetType() const = 0;

    // Identity of this track object (its address). Valid while it lives.
    qint64 GetIdentity() const { return static_cast<qint64>(reinterpret_cast<quintptr>(this)); }

    // The audio engine's track id; -1 until the audio bridge adds the track
    // (and when the engine refused it).
    int GetAudioTrackId() const { return audio_track_id_; }
    void SetAudioTrackId(int id) { audio_track_id_ = id; }
    float GetVolume() const { return volume_; }
    void SetVolume(float volume) { volume_ = volume; }
    float GetPan() const { return pan_; }
    void SetPan(float pan) { pan_ = pan; }
    bool IsMute() const { return mute_; }
    void SetMute(bool mute) { mute_ = mute; }
    QString GetName() const { return name_; }
    void SetName(QString name) { name_ = std::move(name); }
    bool IsSolo() const { return solo_; }
    void SetSolo(bool solo) { solo_ = solo; }
    // "#" and six hexadecimal digits.
    QString GetColor() const { return color_; }
    void SetColor(QString color) { color_ = std::move(color); }

private:
    int audio_track_id_ = -1;
    float volume_ = 0.7f;
    float pan_ = 0.0f;
    bool mute_ = false;
    QString name_;
    bool solo_ = false;
    QString color_;
};

}  // namespace vynoa
