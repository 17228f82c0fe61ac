#pragma once
// The audio export's choices and export statistics. Stored (without the name
// and the statistics) as JSON under project / project_export_setting_1.
//
// The choices are used on the UI thread only. The statistics are atomic:
// the rendering thread calls MarkRequest while the UI thread reads or resets
// them.

#include <QDateTime>
#include <QString>

#include <atomic>
#include <limits>

namespace vynoa {

class ExportAudioSetting {
public:
    ExportAudioSetting() = default;
    ExportAudioSetting(const ExportAudioSetting& other);
    ExportAudioSetting& operator=(const ExportAudioSetting& other);

    // Parses the stored form. Never fails: malformed text gives the defaults;
    // missing or non-numeric indexes read 0, dwg, bit and sample are clamped
    // to the format, option and sample-rate tables, is_range and is_sub_track
    // read 1 when not 0, and is_single_track is clamped to 0 (mono) or 1.
    static ExportAudioSetting FromJson(const QString& json);
    // The stored form: indented JSON, the seven keys in alphabetical order.
    QString ToJson() const;

    // Keeps dwg, bit, sample and the three two-way choices inside their lists.
    void ClampIndexes();

    void MarkRequest();    // rendering times + 1, last request time = now
    void IncreaseCount();  // rendering failed times + 1
    void ResetCount();     // both counters 0; the last request time stays
    // Seconds since the last request time, two decimals; "0.00" before any.
    QString GetExportingSeconds() const;

    const QString& GetName() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    const QString& GetSavePath() const { return save_path_; }
    void SetSavePath(const QString& path) { save_path_ = path; }
    int GetIsRange() const { return is_range_; }
    void SetIsRange(int value) { is_range_ = value; }
    int GetIsSubTrack() const { return is_sub_track_; }
    void SetIsSubTrack(int value) { is_sub_track_ = value; }
    int GetIsSingleTrack() const { return is_single_track_; }  // channels - 1
    void SetIsSingleTrack(int value) { is_single_track_ = value; }
    int GetDwg() const { return dwg_; }  // format index
    void SetDwg(int value) { dwg_ = value; }
    int GetBit() const { return bit_; }  // option index within the format
    void SetBit(int value) { bit_ = value; }
    int GetSample() const { return sample_; }  // sample-rate index
    void SetSample(int value) { sample_ = value; }

    int GetRenderingTimes() const { return rendering_times_.load(); }
    void SetRenderingTimes(int value) { rendering_times_.store(value); }
    int GetRenderingFailedTimes() const { return rendering_failed_times_.load(); }
    void SetRenderingFailedTimes(int value) { rendering_failed_times_.store(value); }
    QDateTime GetLastRequestTime() const;
    void SetLastRequestTime(const QDateTime& time);

private:
    static constexpr qint64 kNoRequest = std::numeric_limits<qint64>::min();

    QString name_;
    QString save_path_;
    int is_range_ = 0;
    int is_sub_track_ = 0;
    int is_single_track_ = 0;
    int dwg_ = 0;
    int bit_ = 0;
    int sample_ = 0;
    std::atomic<int> rendering_times_{0};
    std::atomic<int> rendering_failed_times_{0};
    std::atomic<qint64> last_request_msecs_{kNoRequest};  // ms since epoch
};

}  // namespace vynoa
