#pragma once
// Request type 4: interrupt all rendering work. A user's interrupt
// ("wr_error_code" 1) is confirmed with reply 2; a failure becomes its user
// text (reply 8, once per burst: later failures find the interrupt flag set)
// and its statistics reason. A failed call's gRPC status decides the texts;
// suspended singer, restricted account and sensitive lyrics also post
// reply 9, its second int 1 on every third failure with the same status; an
// expired token asks the network provider for a refresh instead of a text.

#include <QMap>
#include <QString>

#include <memory>

#include "models/rendering/RenderingHandlerInterface.h"
#include "models/rendering/RenderingServices.h"

namespace vynoa {

class FragmentFeature;
class ModelProvider;

class WRShutdownHandler : public RenderingHandlerInterface {
public:
    static constexpr int kRepeatThreshold = 3;

    WRShutdownHandler(ModelProvider* hub, RenderingServices services);
    void handle(const WRPluginRegistry& plugins, const QVariantMap& params, RenderingState& state) override;

    static int MapGrpcStatus(int status);
    static bool IsRepeatCounted(int code);
    QString UserText(int code) const { return user_texts_.value(code); }
    QString StatisticsText(int code) const { return statistics_texts_.value(code); }

    // Logs the failure, posts reply 9 where due, asks for a token refresh on
    // an expired token; returns the user text (empty when there is none).
    QString HandleFailEvent(const QString& trace_id, const QVariantMap& params);
    void ReportFailStatistics(const WRPluginRegistry& plugins, const QVariantMap& params) const;
    // The name of the singer of the fragment's track; empty when any step
    // finds nothing.
    QString SuspendedSingerName(const FragmentFeature* fragment) const;

private:
    void InitTexts();

    ModelProvider* hub_;
    RenderingServices services_;
    QMap<int, QString> user_texts_;
    QMap<int, QString> statistics_texts_;
    QMap<int, int> repeat_counters_;
};

}  // namespace vynoa
