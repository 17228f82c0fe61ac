#pragma once
// Provider of the application settings file. It serves no request; the
// works database reads the file through AppConfigFile.

#include "models/provider/ModelProviderInterface.h"

namespace vynoa {

class ProtoProvider : public ModelProviderInterface {
    Q_OBJECT
public:
    using ModelProviderInterface::ModelProviderInterface;
};

}  // namespace vynoa
