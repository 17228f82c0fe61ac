/*
 * Prepares the context of a synthesis call: metadata about the client and account, the trace id
 * and a deadline. BuildCommonMetadata gathers the entries that don't depend on the fragment, and
 * CreateClientContext adds the others and converts the values to UTF-8 strings.
 */
#include "models/rendering/SynthesisCall.h"

#include <QCoreApplication>
#include <QSysInfo>

#include <chrono>

#include "models/account/UserAccount.h"

namespace vynoa {
namespace {

constexpr int kDeadlineSeconds = 15;

std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

}  // namespace

QMap<QString, QVariant> BuildCommonMetadata() {
    QMap<QString, QVariant> entries;
    entries.insert(QStringLiteral("application-version-code"), 17);
    entries.insert(QStringLiteral("application-version-name"), QCoreApplication::applicationVersion());
    entries.insert(QStringLiteral("architecture-abi"), QSysInfo::currentCpuArchitecture());
    // Read afresh for each context, so a renewed token reaches the next call without any reset
    // here.
    entries.insert(QStringLiteral("authorization"),
                   QStringLiteral("Bearer ") + UserAccount::GetInstance()->GetRefreshToken());
    entries.insert(QStringLiteral("platform-with-version"), QSysInfo::prettyProductName());
    return entries;
}

std::unique_ptr<SynthesisCallContext> CreateClientContext(const QString& trace_id, bool with_pattern_info,
                                                         const FragmentFeature& fragment) {
    auto context = std::make_unique<SynthesisCallContext>();
    if (with_pattern_info) {
        // Base64 turns lyrics beyond ASCII into plain ASCII for the metadata value: "é" (bytes C3
        // A9) becomes "w6k=".
        context->AddMetadata("pattern-info", fragment.GetPatternInfo().toUtf8().toBase64().toStdString());
    }
    const QMap<QString, QVariant> common = BuildCommonMetadata();
    for (auto it = common.cbegin(); it != common.cend(); ++it) {
        // toString also converts the integer version code, so 17 is sent as "17".
        context->AddMetadata(Utf8(it.key()), Utf8(it.value().toString()));
    }
    context->AddMetadata("trace-id", Utf8(trace_id));
    context->AddMetadata("partner-id", "123");
    // The deadline is a fixed point in time, so any wait between here and the call uses it up:
    // after 2 seconds, 13 remain.
    context->SetDeadline(SynthesisCallContext::Clock::now() + std::chrono::seconds(kDeadlineSeconds));
    return context;
}

}  // namespace vynoa
