#pragma once
// A request to the rendering thread, carried by value through
// ModelProvider::SnReqRenderingByWorkRendering. Types: 0 singing pass,
// 1 parameter pass, 2 seek ("play_pos"), 3 endpoint change ("base_meta_url",
// "addition_meta_url", "wave_url"), 4 interrupt ("wr_error_code",
// "wr_grpc_code", "sys_error_info", "target_fragment", "target_track_id",
// "target_pattern_id"), 5 release; "export_audio" marks an export's singing
// pass. Holds no shared mutable state: copies may live on any thread.

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariant>

namespace vynoa {

class WorkRenderingRequestEvent {
public:
    enum Type : int {
        kSinging = 0,
        kParameter = 1,
        kSeek = 2,
        kChangeUrl = 3,
        kInterrupt = 4,
        kRelease = 5,
    };

    explicit WorkRenderingRequestEvent(int type) : type_(type) {}

    // Sets params[key]; an earlier value under the key is replaced.
    void AddParam(const QString& key, const QVariant& value) { params_.insert(key, value); }

    int GetType() const { return type_; }
    const QMap<QString, QVariant>& GetParams() const { return params_; }

private:
    int type_;
    QMap<QString, QVariant> params_;
};

// Display name of the request's type for log lines ("无" outside 0 to 5).
QString RenderingTaskTypeName(const WorkRenderingRequestEvent& event);

}  // namespace vynoa

Q_DECLARE_METATYPE(vynoa::WorkRenderingRequestEvent)
