/*
 * Turns the outcome of an audio export into one usage event and hands it on for posting.
 * SendExportStatistics first has BuildExportStatistics combine the caller's figures with singer
 * and track data read from the work open at that moment, then calls the post_event function of the
 * installed seam. Unless another seam is installed, that function is ProgramPostEvent, which
 * passes the event to SentryCenter. Building posts nothing, so an event can be inspected without a
 * seam.
 */
#include "models/export/SendExportStatistics.h"

#include <memory>
#include <utility>

#include "models/diagnostics/SentryCenter.h"
#include "models/works/WorkServices.h"
#include "works/bean/Work.h"
#include "works/bean/track/SingTrack.h"

namespace vynoa {

const QString ExportStatisticsKeys::kIsSuccessful = QStringLiteral("is_successful");
const QString ExportStatisticsKeys::kFailedReason = QStringLiteral("which_failed_reason");
const QString ExportStatisticsKeys::kIsAdjusted = QStringLiteral("is_adjusted");
const QString ExportStatisticsKeys::kWhichPara = QStringLiteral("which_para");
const QString ExportStatisticsKeys::kRenderingTimes = QStringLiteral("rendering_times");
const QString ExportStatisticsKeys::kRenderingFailedTimes = QStringLiteral("rendering_failed_times");
const QString ExportStatisticsKeys::kHowLongExporting = QStringLiteral("how_long_exporting");
const QString ExportStatisticsKeys::kFontCount = QStringLiteral("how_many_font_use ");
const QString ExportStatisticsKeys::kTrackCount = QStringLiteral("how_many_track ");
const QString ExportStatisticsKeys::kFontIds = QStringLiteral("font_id ");
const QString ExportStatisticsKeys::kFileName = QStringLiteral("file_name ");
const QString ExportStatisticsKeys::kFormatName = QStringLiteral("which_way_export ");

void ExportStatisticsSeam::ProgramPostEvent(const SentryEvent& event) {
    SentryCenter::GetInstance()->PostEvent(event);
}

SentryEvent BuildExportStatistics(bool isSuccessful, const QString& reason, bool isAdjusted,
                                  const QStringList& adjustedNames, int renderingTimes, int renderingFailedTimes,
                                  const QString& exportingSeconds, const QString& fileName,
                                  const QString& formatName) {
    // A list with a contains() test, not a set, so that the names keep the order in which the
    // tracks first bring them. Three tracks sung by A, B and A give a font count of 2, a track
    // count of 3 and the ids text "A-B".
    QStringList singers;
    int sing_tracks = 0;
    // With no work open the event is still built, with both counts 0 and no singer names.
    if (const std::shared_ptr<Work> work = WorkServices::OpenWork()) {
        for (const std::shared_ptr<Track>& track : work->GetSingTracks()) {
            ++sing_tracks;
            const auto sing = std::dynamic_pointer_cast<SingTrack>(track);
            // A track that is not a SingTrack still counts and is looked up with an empty id, so
            // whatever name comes back for that is listed too.
            const QString name = WorkServices::SingerName(sing ? sing->GetAiSingerId() : QString());
            if (!singers.contains(name)) {
                singers.append(name);
            }
        }
    }

    SentryEvent event(SentryEvent::KIND_USAGE_EVENT, SentryEvent::TRACK_EXPORT_FILE);
    event.AddExtra(ExportStatisticsKeys::kIsSuccessful, isSuccessful);
    // A reason passed along with a success is dropped, but the key is still added.
    event.AddExtra(ExportStatisticsKeys::kFailedReason, isSuccessful ? QString() : reason);
    event.AddExtra(ExportStatisticsKeys::kIsAdjusted, isAdjusted);
    // The names go out as one text: "pitch" and "volume" become "pitch-volume", and an empty list
    // gives an empty text.
    event.AddExtra(ExportStatisticsKeys::kWhichPara, adjustedNames.join(QLatin1Char('-')));
    event.AddExtra(ExportStatisticsKeys::kRenderingTimes, renderingTimes);
    event.AddExtra(ExportStatisticsKeys::kRenderingFailedTimes, renderingFailedTimes);
    // Stays the text the caller formatted, so its decimals are kept.
    event.AddExtra(ExportStatisticsKeys::kHowLongExporting, exportingSeconds);
    event.AddExtra(ExportStatisticsKeys::kFontCount, static_cast<int>(singers.size()));
    event.AddExtra(ExportStatisticsKeys::kTrackCount, sing_tracks);
    event.AddExtra(ExportStatisticsKeys::kFontIds, singers.join(QLatin1Char('-')));
    event.AddExtra(ExportStatisticsKeys::kFileName, fileName);
    event.AddExtra(ExportStatisticsKeys::kFormatName, formatName);
    return event;
}

void SendExportStatistics(bool isSuccessful, const QString& reason, bool isAdjusted,
                          const QStringList& adjustedNames, int renderingTimes, int renderingFailedTimes,
                          const QString& exportingSeconds, const QString& fileName, const QString& formatName) {
    const SentryEvent event = BuildExportStatistics(isSuccessful, reason, isAdjusted, adjustedNames, renderingTimes,
                                                    renderingFailedTimes, exportingSeconds, fileName, formatName);
    // A copy: a poster may install another while it runs.
    const std::function<void(const SentryEvent&)> post_event = InstalledSeam<ExportStatisticsSeam>().post_event;
    post_event(event);
}

}  // namespace vynoa
