#pragma once
// Times rendering runs and reports them as one "finish_rendering" usage
// event: whether the run succeeded, why not, the singers of the open work and
// the accumulated rendering time.

#include <QElapsedTimer>
#include <QString>
#include <QVariantMap>
#include <QtGlobal>

#include <mutex>

#include "models/rendering/RenderingServices.h"
#include "models/rendering/WRPluginInterface.h"

namespace vynoa {

class WRStatisticsPlugin : public WRPluginInterface {
public:
    static constexpr char kKey[] = "wr_statistics_plugin";

    explicit WRStatisticsPlugin(RenderingServices services) : services_(std::move(services)) {}

    // All four may be called from any thread (rendering thread, pool threads).
    // Starts timing unless a run is being timed (the earlier start is kept).
    void Start();
    // Adds the time since the start to the accumulated time and stops timing.
    void Stop();
    // Stop, then sends the accumulated time with the outcome when it is not 0
    // and restarts the accumulated time at 0.
    void Report(bool successful, const QString& reason);
    // Posts the event (singer names read from the open work now).
    void SendFinishEvent(bool successful, const QString& reason, qint64 milliseconds);

    bool IsTiming() const;
    qint64 AccumulatedMilliseconds() const;

    // The event's extras: "is_successful", "which_failed_reason", "which_font"
    // (the distinct singer names joined with "-", sorted), "how_long_rendering "
    // (seconds with two decimals; the key ends with a blank).
    static QVariantMap FinishEventExtras(bool successful, const QString& reason, const QStringList& singer_names,
                                         qint64 milliseconds);

private:
    void StopLocked();

    RenderingServices services_;
    mutable std::mutex mutex_;
    bool timing_ = false;
    qint64 accumulated_ms_ = 0;
    QElapsedTimer started_;
};

}  // namespace vynoa
