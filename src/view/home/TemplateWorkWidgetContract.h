#pragma once
// The template works list and its presenter know each other only through
// these two interfaces. UI thread only.

#include <QList>
#include <QtPlugin>

#include <memory>

#include "models/module/BasePresenterInterface.h"
#include "models/records/TemplateWorkInfo.h"
#include "view/common/BaseViewInterface.h"

namespace vynoa {
namespace TemplateWorkWidgetContract {

class ViewInterface : public BaseViewInterface {
public:
    // A full delivery: announces the count, appends the rows in the given
    // order after any already shown, then shows the list or the tips image.
    virtual void ShowTemplateWorks(QList<std::shared_ptr<TemplateWorkInfo>> templates) = 0;
};

class PresenterInterface : public BasePresenterInterface {
    Q_OBJECT
public:
    explicit PresenterInterface(QObject* parent = nullptr) : BasePresenterInterface(parent) {}
};

}  // namespace TemplateWorkWidgetContract
}  // namespace vynoa

Q_DECLARE_INTERFACE(vynoa::TemplateWorkWidgetContract::ViewInterface, "TemplateWorkWidgetContract::ViewInterface")
