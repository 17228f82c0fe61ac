#pragma once
// Recording stand-ins for what rendering asks of its neighbours (the open
// work, the works centre's stamp, singer names, the usage-event queue and the
// audio engine's fragment functions), handed to rendering as one
// RenderingServices value:
//
//     test::RenderingStandIns standins;
//     standins.SetWork(work);
//     WRPluginRegistry plugins = WorkRenderingProvider::CreatePlugins(standins.Services());
//
// The engine records every fragment it is given and answers ids 1, 2, 3...,
// or -1 while told to refuse. Records are guarded by a mutex: rendering may
// call from its own threads while the test reads.

#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QVariantMap>

#include <memory>

#include "models/rendering/RenderingServices.h"

namespace audio {
class Fragment;
}

namespace vynoa {
class Work;
}

namespace vynoa::test {

class RenderingStandIns {
public:
    struct AddedFragment {
        int track_id = -1;
        qint64 pattern = -1;
        std::shared_ptr<audio::Fragment> fragment;
        qint64 answer = -1;  // what the engine answered
    };
    struct RemovedFragment {
        int track_id = -1;
        qint64 pattern = -1;
        qint64 fragment_id = -1;
    };

    // Functions that call this object, which must outlive them.
    RenderingServices Services();

    void SetWork(std::shared_ptr<Work> work);
    void SetSampleRate(int rate);
    // While set, the engine answers -1 (and records the attempt).
    void SetRefuseFragments(bool refuse);
    void SetSingerName(const QString& singer_id, const QString& name);

    QList<AddedFragment> Added() const;
    QList<RemovedFragment> Removed() const;
    QList<QPair<int, qint64>> RemovedAll() const;
    int StampResets() const;
    QList<QVariantMap> FinishEvents() const;
    void ClearRecords();

private:
    mutable QMutex mutex_;
    std::shared_ptr<Work> work_;
    int sample_rate_ = 44100;
    bool refuse_ = false;
    qint64 next_id_ = 1;
    QHash<QString, QString> singer_names_;
    QList<AddedFragment> added_;
    QList<RemovedFragment> removed_;
    QList<QPair<int, qint64>> removed_all_;
    int stamp_resets_ = 0;
    QList<QVariantMap> finish_events_;
};

}  // namespace vynoa::test
