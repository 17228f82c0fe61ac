#pragma once
// Log lines of the rendering subsystem: application log lines of category
// LOG_CAT_RENDERING at debug level, written through the logging category
// "vynoa.rendering". A pass logs several lines per fragment; with the
// category switched off (benchmarks, a quiet build) the text is never built.
//
//     WR_LOG("vynoa::WRSortPlugin::Sort", QStringLiteral("..."));

#include <QLoggingCategory>

#include "models/log/AppLogLine.h"

namespace vynoa {

Q_DECLARE_LOGGING_CATEGORY(lcRendering)

}  // namespace vynoa

#define WR_LOG(method, text) \
    qCDebug(::vynoa::lcRendering).noquote() << ::vynoa::AppLogLine("LOG_CAT_RENDERING", method, __LINE__, text)

#define WR_WARN(method, text) \
    qCWarning(::vynoa::lcRendering).noquote() << ::vynoa::AppLogLine("LOG_CAT_RENDERING", method, __LINE__, text)
