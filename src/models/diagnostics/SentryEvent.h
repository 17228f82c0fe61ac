#pragma once
// One task for the report queue (SentryCenter): what to do and, for a usage
// event, its name and the values sent with it. A small value: the queue
// keeps its own copy, so the poster may drop its record at once.
//
//     SentryEvent event(SentryEvent::KIND_USAGE_EVENT, SentryEvent::TRACK_IMPORT_AUDIO);
//     event.AddExtra(QStringLiteral("is_successful"), true);
//     SentryCenter::GetInstance()->PostEvent(event);

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <string>

namespace vynoa {

class SentryEvent {
public:
    // What the queue does with the record; any other kind does nothing.
    enum Kind {
        KIND_INIT = 0,         // open the report client (settings, queue folder) and send what waits
        KIND_CLOSE = 1,        // stop sending until the next KIND_INIT
        KIND_REMOVE_USER = 3,  // forget the user attached to events
        KIND_USAGE_EVENT = 5,  // send a usage event
    };

    // Usage events by tracking id; any other id gives an empty name.
    enum TrackingId {
        TRACK_LAUNCH = 0,            // "launch_vynoa3"
        TRACK_GO_TO_MAIN_PAGE = 1,   // "go_to_main_page"
        TRACK_IMPORT_MIDI = 2,       // "import_midi"
        TRACK_IMPORT_AUDIO = 3,      // "import_audio"
        TRACK_FINISH_RENDERING = 4,  // "finish_rendering"
        TRACK_USE_VIBRATO = 5,       // "use_vibrato"
        TRACK_EXPORT_FILE = 6,       // "export_file"
        TRACK_EXIT = 7,              // "exit_vynoa3"
    };

    // Levels: 0 debug, 1 info (every event of the program), 2 warning,
    // 3 error, 4 fatal.
    static constexpr int kDefaultLevel = 1;

    explicit SentryEvent(int kind);
    SentryEvent(int kind, int tracking_id);

    // Sets extras[key], replacing an earlier value of the key.
    void AddExtra(const QString& key, const QVariant& value);

    int GetKind() const { return kind_; }
    const std::string& GetName() const { return name_; }
    int GetLevel() const { return level_; }
    const QVariantMap& GetExtras() const { return extras_; }

    // The event name of a tracking id; empty for an unknown id.
    static std::string NameOf(int tracking_id);
    // "debug", "info", "warning", "error", "fatal"; empty for any other level.
    static QString LevelText(int level);

private:
    int kind_;
    std::string name_;
    int level_ = kDefaultLevel;
    QVariantMap extras_;
};

}  // namespace vynoa
