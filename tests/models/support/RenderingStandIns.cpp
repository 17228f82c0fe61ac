/*
 * Hands rendering a set of functions that answer from values the test has set and note down what
 * was asked. Those functions, the setters and the getters share one mutex, and the getters return
 * copies, so a test can walk a list while rendering goes on adding. Removals are only recorded:
 * they take nothing out of the list of added fragments.
 */
#include "models/support/RenderingStandIns.h"

#include "works/bean/Work.h"

namespace vynoa::test {

// The functions read the members when called, so a setter used after Services() still affects
// them.
RenderingServices RenderingStandIns::Services() {
    RenderingServices services;
    services.current_work = [this] {
        QMutexLocker lock(&mutex_);
        return work_;
    };
    services.reset_work_stamp = [this] {
        QMutexLocker lock(&mutex_);
        ++stamp_resets_;
    };
    services.singer_name = [this](const QString& id) {
        QMutexLocker lock(&mutex_);
        // An id without a set name is answered with the id itself.
        return singer_names_.value(id, id);
    };
    services.post_finish_rendering = [this](const QVariantMap& extras) {
        QMutexLocker lock(&mutex_);
        finish_events_.append(extras);
    };
    services.sample_rate = [this] {
        QMutexLocker lock(&mutex_);
        return sample_rate_;
    };
    services.add_fragment = [this](int track_id, qint64 pattern, std::shared_ptr<audio::Fragment> fragment) {
        QMutexLocker lock(&mutex_);
        // A refusal uses up no id: accept, refuse, accept answer 1, -1, 2.
        const qint64 answer = refuse_ ? -1 : next_id_++;
        // The record shares ownership, so a fragment stays alive at least until ClearRecords.
        added_.append({track_id, pattern, std::move(fragment), answer});
        return answer;
    };
    services.remove_fragment = [this](int track_id, qint64 pattern, qint64 fragment_id) {
        QMutexLocker lock(&mutex_);
        removed_.append({track_id, pattern, fragment_id});
        // True even for an id that was never handed out; a test has to check Removed() itself.
        return true;
    };
    services.remove_all_fragments = [this](int track_id, qint64 pattern) {
        QMutexLocker lock(&mutex_);
        removed_all_.append({track_id, pattern});
    };
    return services;
}

void RenderingStandIns::SetWork(std::shared_ptr<Work> work) {
    QMutexLocker lock(&mutex_);
    work_ = std::move(work);
}

void RenderingStandIns::SetSampleRate(int rate) {
    QMutexLocker lock(&mutex_);
    sample_rate_ = rate;
}

void RenderingStandIns::SetRefuseFragments(bool refuse) {
    QMutexLocker lock(&mutex_);
    refuse_ = refuse;
}

void RenderingStandIns::SetSingerName(const QString& singer_id, const QString& name) {
    QMutexLocker lock(&mutex_);
    singer_names_.insert(singer_id, name);
}

QList<RenderingStandIns::AddedFragment> RenderingStandIns::Added() const {
    QMutexLocker lock(&mutex_);
    return added_;
}

QList<RenderingStandIns::RemovedFragment> RenderingStandIns::Removed() const {
    QMutexLocker lock(&mutex_);
    return removed_;
}

QList<QPair<int, qint64>> RenderingStandIns::RemovedAll() const {
    QMutexLocker lock(&mutex_);
    return removed_all_;
}

int RenderingStandIns::StampResets() const {
    QMutexLocker lock(&mutex_);
    return stamp_resets_;
}

QList<QVariantMap> RenderingStandIns::FinishEvents() const {
    QMutexLocker lock(&mutex_);
    return finish_events_;
}

// Clears records only. The work, rate, names and refusal stay, and ids go on counting: after 1 and
// 2 the next is 3.
void RenderingStandIns::ClearRecords() {
    QMutexLocker lock(&mutex_);
    added_.clear();
    removed_.clear();
    removed_all_.clear();
    stamp_resets_ = 0;
    finish_events_.clear();
}

}  // namespace vynoa::test
