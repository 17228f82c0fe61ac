#pragma once
// The offscreen platform cannot fade, raise or grab and warns on every step
// of a fade or popup; widgets keep their state all the same. Tests of
// popups call this once so that the real warnings stand out.

#include <QString>
#include <QtGlobal>

namespace vynoa::test {

inline void QuietOffscreenWarnings() {
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message.startsWith(QLatin1String("This plugin does not support"))) {
            return;
        }
        previous(type, context, message);
    });
}

}  // namespace vynoa::test
