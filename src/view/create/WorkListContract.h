#pragma once
// The editor's works dock and its presenter know each other only through
// these two interfaces. The dock is an empty frame for now: neither side
// adds anything to the base interfaces.

#include <QtPlugin>

#include "models/module/BasePresenterInterface.h"
#include "view/common/BaseViewInterface.h"

namespace vynoa::WorkListContract {

class ViewInterface : public BaseViewInterface {
public:
    ~ViewInterface() override = default;
};

class PresenterInterface : public BasePresenterInterface {
    Q_OBJECT
public:
    explicit PresenterInterface(QObject* parent = nullptr) : BasePresenterInterface(parent) {}
};

}  // namespace vynoa::WorkListContract

Q_DECLARE_INTERFACE(vynoa::WorkListContract::ViewInterface, "WorkListContract::ViewInterface")
