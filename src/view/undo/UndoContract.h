#pragma once
// What the history view and the undo presenter know of each other.

#include <QtPlugin>

#include "models/module/BasePresenterInterface.h"
#include "view/common/BaseViewInterface.h"

class QUndoStack;

namespace vynoa::UndoContract {

class ViewInterface : public BaseViewInterface {
public:
    ~ViewInterface() override = default;
};

class PresenterInterface : public BasePresenterInterface {
    Q_OBJECT
public:
    explicit PresenterInterface(QObject* parent = nullptr) : BasePresenterInterface(parent) {}

    // The application's one undo stack, owned by the presenter.
    virtual QUndoStack* GetUndoStack() const = 0;
    // Whether the stack may move now: not while a rendering pass reads the
    // model. Read at each call.
    virtual bool CanMoveStack() const = 0;
};

}  // namespace vynoa::UndoContract

Q_DECLARE_INTERFACE(vynoa::UndoContract::ViewInterface, "UndoContract::ViewInterface")
