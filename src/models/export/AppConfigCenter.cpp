/*
 * Supplies the export option tables and holds the current export setting. List positions are what
 * the setting stores, so reordering entries would change the meaning of saved settings.
 */
#include "models/export/AppConfigCenter.h"

#include <QStandardPaths>

namespace vynoa {
namespace {

QMap<QString, int> Option(const char* text, int value) {
    return {{QString::fromLatin1(text), value}};
}

}  // namespace

const AppConfigCenter::FormatList& AppConfigCenter::FormatTable() {
    // Format 1 with option 1 is AAC at 192000. FormatExtension keeps its own list, which has to
    // stay in this order.
    static const FormatList table = {
        {{QStringLiteral("MP3"), {Option("192k bps", 192000)}}},
        {{QStringLiteral("AAC"), {Option("128k bps", 128000), Option("192k bps", 192000)}}},
        {{QStringLiteral("WAV"), {Option("16 bit", 16), Option("24 bit", 24), Option("32 bit", 32)}}},
    };
    return table;
}

const AppConfigCenter::OptionList& AppConfigCenter::SampleRateTable() {
    static const OptionList table = {Option("44.100 kHz", 44100), Option("48.000 kHz", 48000)};
    return table;
}

QString AppConfigCenter::FormatExtension(int dwg) {
    static const QStringList extensions = {QStringLiteral(".mp3"), QStringLiteral(".m4a"), QStringLiteral(".wav")};
    // value() returns an empty string for an index outside the list, where operator[] would not
    // check.
    return extensions.value(dwg);
}

AppConfigCenter::AppConfigCenter() : format_list_(FormatTable()), sample_rate_list_(SampleRateTable()) {
    export_setting_.SetSavePath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

}  // namespace vynoa
