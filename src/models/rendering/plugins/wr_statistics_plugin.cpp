/*
 * Adds up rendering time over several Start and Stop spans and sends it as one finish event.
 * Report closes any open span, takes the total and resets it, so each event covers only the time
 * since the previous report. One mutex guards the timer, the timing flag and the total, since they
 * must change together.
 */
#include "models/rendering/plugins/wr_statistics_plugin.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

#include "works/bean/Work.h"
#include "works/bean/track/SingTrack.h"
#include "works/bean/track/Track.h"

namespace vynoa {

void WRStatisticsPlugin::Start() {
    std::lock_guard<std::mutex> lock(mutex_);
    // A repeated Start leaves the running timer alone; restarting it would lose the time measured
    // so far.
    if (timing_) {
        return;
    }
    timing_ = true;
    started_.start();
}

void WRStatisticsPlugin::Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    StopLocked();
}

// The caller must hold mutex_. Report calls this rather than Stop because std::mutex cannot be
// locked twice by the same thread.
void WRStatisticsPlugin::StopLocked() {
    if (timing_) {
        accumulated_ms_ += started_.elapsed();
        timing_ = false;
    }
}

void WRStatisticsPlugin::Report(bool successful, const QString& reason) {
    qint64 milliseconds = 0;
    {
        // The lock covers only reading and resetting the total, so the services are called without
        // it. Spans of 1200 and 800 ms are reported as 2000, and the next report starts from 0.
        std::lock_guard<std::mutex> lock(mutex_);
        StopLocked();
        milliseconds = accumulated_ms_;
        accumulated_ms_ = 0;
    }
    // A total of 0 ms sends no event, so a second Report with no timing in between is silent.
    if (milliseconds != 0) {
        SendFinishEvent(successful, reason, milliseconds);
    }
}

void WRStatisticsPlugin::SendFinishEvent(bool successful, const QString& reason, qint64 milliseconds) {
    QStringList names;
    if (const std::shared_ptr<Work> work = services_.CurrentWork()) {
        for (const auto& track : work->GetSingTracks()) {
            const auto sing = std::dynamic_pointer_cast<SingTrack>(track);
            if (sing && sing->GetType() == Track::kSing) {
                names.append(services_.SingerName(QString(sing->GetAiSingerId())));
            }
        }
    }
    services_.PostFinishRendering(FinishEventExtras(successful, reason, names, milliseconds));
}

bool WRStatisticsPlugin::IsTiming() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return timing_;
}

// A span still being timed is not included until it is stopped.
qint64 WRStatisticsPlugin::AccumulatedMilliseconds() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return accumulated_ms_;
}

QVariantMap WRStatisticsPlugin::FinishEventExtras(bool successful, const QString& reason,
                                                  const QStringList& singer_names, qint64 milliseconds) {
    // The set drops repeated singers but has no fixed order; sorting makes the joined text
    // repeatable, so B, A, B gives "A-B".
    QStringList distinct = QSet<QString>(singer_names.cbegin(), singer_names.cend()).values();
    std::sort(distinct.begin(), distinct.end());
    QVariantMap extras;
    extras.insert(QStringLiteral("is_successful"), successful);
    extras.insert(QStringLiteral("which_failed_reason"), reason);
    extras.insert(QStringLiteral("which_font"), distinct.join(QLatin1Char('-')));
    // Milliseconds become seconds as text with two decimals: 1234 gives "1.23".
    extras.insert(QStringLiteral("how_long_rendering "), QString::number(milliseconds / 1000.0, 'f', 2));
    return extras;
}

}  // namespace vynoa
