#pragma once
// What the singer list dock and its presenter know of each other. UI thread
// only.

#include <QList>
#include <QString>
#include <QtPlugin>

#include <memory>

#include "models/module/BasePresenterInterface.h"
#include "view/common/BaseViewInterface.h"

namespace vynoa {

class AISinger;

namespace SingerListContract {

class ViewInterface : public BaseViewInterface {
public:
    ~ViewInterface() override = default;

    // Appends one row per singer, in the given order; runs no filter.
    virtual void ShowSingerList(const QList<std::shared_ptr<AISinger>>& singers) = 0;
};

class PresenterInterface : public BasePresenterInterface {
    Q_OBJECT
public:
    explicit PresenterInterface(QObject* parent = nullptr) : BasePresenterInterface(parent) {}

    // Saves the starred state the row just gave the singer in the list of
    // collected singers (settings group "singer", key "singer_collect").
    virtual void UpdateCollectState(QString singer_id) = 0;
};

}  // namespace SingerListContract
}  // namespace vynoa

Q_DECLARE_INTERFACE(vynoa::SingerListContract::ViewInterface, "SingerListContract::ViewInterface")
