#pragma once
// Base of every presenter of the view-presenter layer (through the presenter
// interface of its contract).

#include <QObject>

namespace vynoa {

class BasePresenterInterface : public QObject {
    Q_OBJECT
public:
    explicit BasePresenterInterface(QObject* parent = nullptr) : QObject(parent) {}

    // Issues the presenter's first data requests.
    virtual void InitData() {}
    // Connects the hub signals and provider replies the presenter listens to.
    virtual void InitSn() {}
};

}  // namespace vynoa
