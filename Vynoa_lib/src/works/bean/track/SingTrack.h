#pragma once
// A track sung by one AI singer.

#include "works/bean/track/PatternTrack.h"

#include <QString>

namespace vynoa {

// Edited on the UI thread; the rendering thread reads the singer id.
class SingTrack : public PatternTrack {
public:
    SingTrack() : SingTrack(QString(), QString()) {}
    SingTrack(const QString& color, QString ai_singer_id);

    int GetType() const override { return kSing; }

    const QString& GetAiSingerId() const { return ai_singer_id_; }
    // Stores the singer and gives it to every pattern of the track (each is
    // then marked changed).
    void SetAiSingerId(QString ai_singer_id);

    bool IsReverbOpen() const { return is_reverb_open_; }
    void SetReverbOpen(bool open) { is_reverb_open_ = open; }
    int GetReverbType() const { return reverb_type_; }
    void SetReverbType(int type) { reverb_type_ = type; }
    float GetReverbDb() const { return reverb_db_; }
    void SetReverbDb(float db) { reverb_db_ = db; }

protected:
    void OnPatternAdded(const std::shared_ptr<Pattern>& pattern) override;

private:
    QString ai_singer_id_;
    bool is_reverb_open_ = false;
    int reverb_type_ = 0;
    float reverb_db_ = -18.0f;
};

}  // namespace vynoa
