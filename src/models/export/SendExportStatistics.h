#pragma once
// The usage event of an audio export ("export_file"): one for every failed
// attempt and one for every finished export, with the user's choices, the
// rendering figures of the attempt and the singers of the open work.
//
// The event goes to one process-wide seam (ExportStatisticsSeam): the report
// queue (SentryCenter::PostEvent) in the program, a recorder in tests. UI
// thread.

#include <QString>
#include <QStringList>

#include <functional>

#include "models/diagnostics/SentryEvent.h"
#include "models/module/ScopedSeam.h"

namespace vynoa {

// The extras' keys. The last five carry a trailing blank: the report
// service's dashboards were built on these exact keys.
struct ExportStatisticsKeys {
    static const QString kIsSuccessful;
    static const QString kFailedReason;
    static const QString kIsAdjusted;
    static const QString kWhichPara;
    static const QString kRenderingTimes;
    static const QString kRenderingFailedTimes;
    static const QString kHowLongExporting;
    static const QString kFontCount;
    static const QString kTrackCount;
    static const QString kFontIds;
    static const QString kFileName;
    static const QString kFormatName;
};

// Builds the event: the arguments, plus the names of the singers of the open
// work's singing tracks (WorkServices: each name once, in track order) and
// the number of singing tracks.
SentryEvent BuildExportStatistics(bool isSuccessful, const QString& reason, bool isAdjusted,
                                  const QStringList& adjustedNames, int renderingTimes, int renderingFailedTimes,
                                  const QString& exportingSeconds, const QString& fileName,
                                  const QString& formatName);

// Builds the event and hands it to the installed seam's post_event.
void SendExportStatistics(bool isSuccessful, const QString& reason, bool isAdjusted,
                          const QStringList& adjustedNames, int renderingTimes, int renderingFailedTimes,
                          const QString& exportingSeconds, const QString& fileName, const QString& formatName);

// Where SendExportStatistics posts; `ExportStatisticsSeam{}` is the
// program's (the report queue). A test records with an
// `ExportStatisticsSeam::Scoped`.
struct ExportStatisticsSeam {
    std::function<void(const SentryEvent&)> post_event = ProgramPostEvent;

    static void ProgramPostEvent(const SentryEvent& event);
    using Scoped = ScopedSeam<ExportStatisticsSeam>;
};

}  // namespace vynoa
