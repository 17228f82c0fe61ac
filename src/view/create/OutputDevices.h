#pragma once
// The preferences dialog's three calls to the audio engine's output devices:
// the device names (the default first), the open device, and the switch to
// another. The program's defaults call the audio bridge; a test installs
// stand-ins with any list, current device and outcome. UI thread; install
// while nothing calls through the seam.

#include <QString>
#include <QStringList>

#include <functional>

namespace vynoa {

class OutputDevices {
public:
    // The functions behind the static calls; an empty member keeps the
    // program's default when installed.
    struct Functions {
        std::function<QStringList()> names;
        std::function<QString()> current;
        std::function<void(const QString& name)> set;
    };

    static QStringList Names();
    static QString Current();
    static void Set(const QString& name);

    static Functions Defaults();
    // Replaces the installed functions; empty members get the defaults, so
    // Install({}) puts the program's own back.
    static void Install(Functions functions);
};

}  // namespace vynoa
