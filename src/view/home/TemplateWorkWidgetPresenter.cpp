/*
 * Turns the view's request into a hub signal and passes the hub's answer on to the view. The view
 * calls InitSn in its constructor and InitData later, so the slot is connected before the request
 * goes out.
 */
#include "view/home/TemplateWorkWidgetPresenter.h"

#include "models/provider/ModelProvider.h"

namespace vynoa {

TemplateWorkWidgetPresenter::TemplateWorkWidgetPresenter(TemplateWorkWidgetContract::ViewInterface* view,
                                                         ModelProvider* hub, QObject* parent)
    : PresenterInterface(parent), view_(view), hub_(hub ? hub : ModelProvider::GetInstance()) {}

void TemplateWorkWidgetPresenter::InitData() {
    emit hub_->SnReqLoadTemplateWorksByResource();
}

void TemplateWorkWidgetPresenter::InitSn() {
    // The success signal names no requester, so an answer to anyone's request is delivered.
    connect(hub_, &ModelProvider::SnRepLoadTemplateWorksSuccessByResource, this,
            &TemplateWorkWidgetPresenter::SlLoadTemplateWorkSuccess);
}

void TemplateWorkWidgetPresenter::SlLoadTemplateWorkSuccess(
    QList<std::shared_ptr<vynoa::TemplateWorkInfo>> template_work_list) {
    view_->ShowTemplateWorks(template_work_list);
}

}  // namespace vynoa
