#pragma once
// What rendering needs of its neighbours, as one value of replaceable
// functions: the open work and its stamp, singer names, the usage event of a
// finished rendering run, and the audio engine's fragment functions. The
// provider takes ForProgram(); tests give recording stand-ins.

#include <QString>
#include <QVariantMap>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace audio {
class Fragment;
}

namespace vynoa {

class Work;

struct RenderingServices {
    // The work shown in the editor; null while there is none.
    std::function<std::shared_ptr<Work>()> current_work;
    // Clears the works centre's render stamp.
    std::function<void()> reset_work_stamp;
    // The display name of a singer id (the id itself for an unknown singer).
    std::function<QString(const QString& singer_id)> singer_name;
    // Posts the "finish_rendering" usage event with these extras. Empty until
    // the usage-event queue exists: the event is then dropped.
    std::function<void(const QVariantMap& extras)> post_finish_rendering;
    // The audio engine's current sample rate; 0 while it is released.
    std::function<int()> sample_rate;
    // audio::AddAISingerFragment: the fragment id, or -1 when refused.
    std::function<qint64(int track_id, qint64 pattern, std::shared_ptr<audio::Fragment> fragment)> add_fragment;
    // audio::RemoveAISingerFragment.
    std::function<bool(int track_id, qint64 pattern, qint64 fragment_id)> remove_fragment;
    // audio::RemoveAllFragments; (-1, -1) removes every AI-singer fragment.
    std::function<void(int track_id, qint64 pattern)> remove_all_fragments;

    // The works centre, the singer catalogue and the audio engine of this
    // process; post_finish_rendering stays empty.
    static RenderingServices ForProgram();

    // Calls that tolerate an empty member: null work, nothing done, the
    // singer id, rate 0, fragment id -1, false.
    std::shared_ptr<Work> CurrentWork() const;
    void ResetWorkStamp() const;
    QString SingerName(const QString& singer_id) const;
    void PostFinishRendering(const QVariantMap& extras) const;
    int SampleRate() const;
    qint64 AddFragment(int track_id, qint64 pattern, std::shared_ptr<audio::Fragment> fragment) const;
    bool RemoveFragment(int track_id, qint64 pattern, qint64 fragment_id) const;
    void RemoveAllFragments(int track_id, qint64 pattern) const;
};

}  // namespace vynoa
