#include "view/create/OutputDevices.h"

#include <utility>

#include "models/audio/AudioBridge.h"

namespace vynoa {

namespace {

OutputDevices::Functions& Installed() {
    static OutputDevices::Functions functions = OutputDevices::Defaults();
    return functions;
}

}  // namespace

OutputDevices::Functions OutputDevices::Defaults() {
    Functions functions;
    functions.names = [] { return AudioBridge::GetInstance()->GetOutputDeviceNames(); };
    functions.current = [] { return AudioBridge::GetInstance()->GetCurrentOutputDeviceName(); };
    functions.set = [](const QString& name) { AudioBridge::GetInstance()->SetOutputDevice(name); };
    return functions;
}

void OutputDevices::Install(Functions functions) {
    Functions defaults = Defaults();
    Installed() = {functions.names ? std::move(functions.names) : std::move(defaults.names),
                   functions.current ? std::move(functions.current) : std::move(defaults.current),
                   functions.set ? std::move(functions.set) : std::move(defaults.set)};
}

QStringList OutputDevices::Names() {
    return Installed().names();
}

QString OutputDevices::Current() {
    return Installed().current();
}

void OutputDevices::Set(const QString& name) {
    Installed().set(name);
}

}  // namespace vynoa
