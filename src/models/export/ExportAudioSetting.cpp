/*
 * Holds the choices of an audio export along with request statistics, and converts the choices to
 * and from JSON. FromJson passes what it reads through ClampIndexes, so the indexes it returns fit
 * the tables of AppConfigCenter. The statistics are atomics, which lets one thread count requests
 * while another reads them; the other fields have no such protection.
 */
#include "models/export/ExportAudioSetting.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include "models/export/AppConfigCenter.h"

namespace vynoa {

ExportAudioSetting::ExportAudioSetting(const ExportAudioSetting& other) {
    *this = other;
}

// Written out by hand because atomics can't be copied. Each counter is read separately, so a copy
// taken during MarkRequest may hold the new count with the old time.
ExportAudioSetting& ExportAudioSetting::operator=(const ExportAudioSetting& other) {
    name_ = other.name_;
    save_path_ = other.save_path_;
    is_range_ = other.is_range_;
    is_sub_track_ = other.is_sub_track_;
    is_single_track_ = other.is_single_track_;
    dwg_ = other.dwg_;
    bit_ = other.bit_;
    sample_ = other.sample_;
    rendering_times_.store(other.rendering_times_.load());
    rendering_failed_times_.store(other.rendering_failed_times_.load());
    last_request_msecs_.store(other.last_request_msecs_.load());
    return *this;
}

ExportAudioSetting ExportAudioSetting::FromJson(const QString& json) {
    // Text that isn't a JSON object yields an empty object, and so an empty path and zero for each
    // index. A missing or non-numeric field also reads as 0.
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
    const auto number = [&object](const char* key) { return object.value(QLatin1String(key)).toInt(0); };
    ExportAudioSetting setting;
    setting.save_path_ = object.value(QLatin1String("save_path")).toString();
    setting.is_range_ = number("is_range");
    setting.is_sub_track_ = number("is_sub_track");
    setting.is_single_track_ = number("is_single_track");
    setting.dwg_ = number("dwg");
    setting.bit_ = number("bit");
    setting.sample_ = number("sample");
    setting.ClampIndexes();
    return setting;
}

// The name and the statistics are left out, so they don't survive a round trip through FromJson.
QString ExportAudioSetting::ToJson() const {
    QJsonObject object;
    object.insert(QLatin1String("bit"), bit_);
    object.insert(QLatin1String("dwg"), dwg_);
    object.insert(QLatin1String("is_range"), is_range_);
    object.insert(QLatin1String("is_single_track"), is_single_track_);
    object.insert(QLatin1String("is_sub_track"), is_sub_track_);
    object.insert(QLatin1String("sample"), sample_);
    object.insert(QLatin1String("save_path"), save_path_);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

void ExportAudioSetting::ClampIndexes() {
    const auto clamp = [](int value, qsizetype count) {
        // An empty table counts as having one entry, which keeps the upper limit at 0 rather than
        // -1.
        return std::clamp(value, 0, static_cast<int>(std::max<qsizetype>(count, 1) - 1));
    };
    const auto& formats = AppConfigCenter::FormatTable();
    dwg_ = clamp(dwg_, formats.size());
    // Needs the clamped dwg_, since each format has its own number of options: bit 2 stays 2 for
    // WAV but becomes 0 for MP3. first() takes the one entry of the format's map.
    bit_ = clamp(bit_, formats.value(dwg_).first().size());
    sample_ = clamp(sample_, AppConfigCenter::SampleRateTable().size());
    // The three choices are also button positions in two-button groups, and
    // the channel count of an export is is_single_track + 1.
    is_range_ = is_range_ != 0 ? 1 : 0;
    is_sub_track_ = is_sub_track_ != 0 ? 1 : 0;
    // Negative values differ from the two fields above: -3 becomes 0 here but 1 there.
    is_single_track_ = clamp(is_single_track_, 2);
}

void ExportAudioSetting::MarkRequest() {
    rendering_times_.fetch_add(1);
    last_request_msecs_.store(QDateTime::currentMSecsSinceEpoch());
}

void ExportAudioSetting::IncreaseCount() {
    rendering_failed_times_.fetch_add(1);
}

// The time of the last request is kept, so GetExportingSeconds goes on counting from it.
void ExportAudioSetting::ResetCount() {
    rendering_times_.store(0);
    rendering_failed_times_.store(0);
}

QString ExportAudioSetting::GetExportingSeconds() const {
    const qint64 last = last_request_msecs_.load();
    // Without a request the result is "0.00"; 1234 ms after one it is "1.23".
    const qint64 elapsed = last == kNoRequest ? 0 : QDateTime::currentMSecsSinceEpoch() - last;
    return QString::number(static_cast<double>(elapsed) / 1000.0, 'f', 2);
}

QDateTime ExportAudioSetting::GetLastRequestTime() const {
    const qint64 last = last_request_msecs_.load();
    return last == kNoRequest ? QDateTime() : QDateTime::fromMSecsSinceEpoch(last);
}

void ExportAudioSetting::SetLastRequestTime(const QDateTime& time) {
    // An invalid time is stored as kNoRequest, which GetLastRequestTime turns back into an invalid
    // QDateTime.
    last_request_msecs_.store(time.isValid() ? time.toMSecsSinceEpoch() : kNoRequest);
}

}  // namespace vynoa
