#pragma once
// Hub of the editor's works dock. The dock is an empty frame for now, so the
// hub carries no signals and nothing creates it yet.

#include <QObject>

namespace vynoa {

class WorkListModuleService : public QObject {
    Q_OBJECT
public:
    WorkListModuleService() = default;
};

}  // namespace vynoa
