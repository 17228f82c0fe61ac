#pragma once
// The preferences dialog's three calls to the audio engine's output devices:
// the device names (the default first), the open device, and the switch to
// another. The program's defaults call the audio bridge; a test installs
// stand-ins with any list, current device and outcome through an
// `OutputDevices::Scoped` (ScopedSeam). UI thread; install while nothing
// calls through the seam.

#include <QString>
#include <QStringList>

#include <functional>

#include "models/module/ScopedSeam.h"

namespace vynoa {

class OutputDevices {
public:
    // The functions behind the static calls; `Functions{}` is the program's
    // (the audio bridge).
    struct Functions {
        std::function<QStringList()> names = ProgramNames;
        std::function<QString()> current = ProgramCurrent;
        std::function<void(const QString& name)> set = ProgramSet;

        static QStringList ProgramNames();
        static QString ProgramCurrent();
        static void ProgramSet(const QString& name);
    };
    // Installs functions for the life of the object.
    using Scoped = ScopedSeam<Functions>;

    static QStringList Names();
    static QString Current();
    static void Set(const QString& name);
};

}  // namespace vynoa
