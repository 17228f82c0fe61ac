/*
 * Builds the records handed to the report queue and maps tracking ids and levels to the texts that
 * go into an event.
 */
#include "models/diagnostics/SentryEvent.h"

#include <array>

namespace vynoa {

SentryEvent::SentryEvent(int kind) : kind_(kind) {}

// The name is looked up once, here; an unknown id still makes a valid record, with an empty name.
SentryEvent::SentryEvent(int kind, int tracking_id) : kind_(kind), name_(NameOf(tracking_id)) {}

void SentryEvent::AddExtra(const QString& key, const QVariant& value) {
    extras_.insert(key, value);
}

std::string SentryEvent::NameOf(int tracking_id) {
    // Indexed by tracking id, so the order has to follow the TrackingId enum: 3 gives
    // "import_audio".
    static const std::array<const char*, 8> kNames = {
        "launch_vynoa3", "go_to_main_page", "import_midi", "import_audio",
        "finish_rendering", "use_vibrato", "export_file", "exit_vynoa3",
    };
    if (tracking_id < 0 || tracking_id >= static_cast<int>(kNames.size())) {
        return std::string();
    }
    return kNames[static_cast<size_t>(tracking_id)];
}

QString SentryEvent::LevelText(int level) {
    switch (level) {
    case 0: return QStringLiteral("debug");
    case 1: return QStringLiteral("info");
    case 2: return QStringLiteral("warning");
    case 3: return QStringLiteral("error");
    case 4: return QStringLiteral("fatal");
    default: return QString();
    }
}

}  // namespace vynoa
