#pragma once
// What the server says about a singer beyond its identity: tags for the
// singer list and the loudness the audio bridge turns into a gain.

#include <QStringList>

namespace vynoa {

// Held by std::shared_ptr. Filled while the singer is built, before the
// catalogue publishes it; read-only afterwards, so any thread may read it.
class SingerMetadata {
public:
    virtual ~SingerMetadata() = default;

    const QStringList& GetTags() const { return tags_; }
    void SetTags(QStringList tags) { tags_ = std::move(tags); }
    // Loudness in dB.
    float GetVolume() const { return volume_; }
    void SetVolume(float volume) { volume_ = volume; }

private:
    QStringList tags_;
    float volume_ = 0.0f;
};

}  // namespace vynoa
