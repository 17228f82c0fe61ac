#pragma once
// Hub of the singer module. It has no signals yet; start-up creates it once.

#include <QObject>

#include "models/module/ProcessSingleton.h"

namespace vynoa {

class SingerModuleService : public QObject {
    Q_OBJECT
public:
    // Creates the hub on the first call; later calls do nothing.
    static void Create() { ProcessSingleton<SingerModuleService>::Get(); }

private:
    friend class ProcessSingleton<SingerModuleService>;
    SingerModuleService() = default;
};

}  // namespace vynoa
