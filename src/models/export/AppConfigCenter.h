#pragma once
// Process-wide holder of the audio export's setting and of the fixed option
// tables the export dialog offers. Each single-entry map is one (text, value)
// pair; the position in its list is the index the setting stores.
//
// The held setting is edited in place on the UI thread; the rendering thread
// only calls its (atomic) MarkRequest. The tables never change.

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include "models/export/ExportAudioSetting.h"
#include "models/module/ProcessSingleton.h"

namespace vynoa {

class AppConfigCenter : public QObject {
    Q_OBJECT
public:
    using OptionList = QList<QMap<QString, int>>;        // (text, value) by index
    using FormatList = QList<QMap<QString, OptionList>>;  // (format name, options) by dwg

    static AppConfigCenter* GetInstance() { return ProcessSingleton<AppConfigCenter>::Get(); }

    ExportAudioSetting* GetExportSetting() { return &export_setting_; }
    // Copies every field, statistics included. Does not write the settings store.
    void SetExportSetting(const ExportAudioSetting& setting) { export_setting_ = setting; }

    const FormatList& GetExportFormatList() const { return format_list_; }
    const OptionList& GetSampleRateList() const { return sample_rate_list_; }

    // The fixed tables: MP3 (192k), AAC (128k, 192k), WAV (16, 24, 32 bit);
    // 44.100 and 48.000 kHz.
    static const FormatList& FormatTable();
    static const OptionList& SampleRateTable();
    // File extension of format `dwg` (".mp3", ".m4a", ".wav"), empty outside the table.
    static QString FormatExtension(int dwg);

private:
    friend class ProcessSingleton<AppConfigCenter>;
    AppConfigCenter();

    ExportAudioSetting export_setting_;
    FormatList format_list_;
    OptionList sample_rate_list_;
};

}  // namespace vynoa
