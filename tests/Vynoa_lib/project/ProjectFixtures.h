#pragma once
// Project files built by the tests: a small valid file to damage, a rich
// work, and byte helpers. Each file a test writes is also copied into the
// folder named by VYNOA_PROJECT_CORPUS when it is set (the loader fuzzer's
// seed corpus).

#include "vynoa_model.pb.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace vynoa {
class Work;
}

namespace vynoa::test {

// 120 BPM at tick 0, 4/4 at bar 0, key "C大调", one singing track with one
// pattern (real_pos 0, real_dur 1920) holding one note and a short pitch run.
proto::AppModel ValidModel();

// ValidModel() changed by `damage`, serialized.
QByteArray Damaged(const std::function<void(proto::AppModel&)>& damage);

// Two tempos, two time signatures, two keys, the editor settings, two singing
// tracks (Chinese lyrics, edited pitch, power and volume runs, values of 0
// and below 0 in power, a run that reaches the last tick) and an audio track
// whose clip is `audio_path` (which must exist for the clip to load).
std::shared_ptr<Work> MakeRichWork(const QString& audio_path);

bool WriteBytes(const QString& path, const QByteArray& bytes);
QByteArray ReadBytes(const QString& path);

}  // namespace vynoa::test
