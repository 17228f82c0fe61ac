#pragma once
// The template works list's presenter: asks the provider hub for the
// templates and hands every reply to the view. No busy overlay: without a
// reply the list keeps its tips image. UI thread only.

#include <QList>

#include <memory>

#include "view/home/TemplateWorkWidgetContract.h"

namespace vynoa {

class ModelProvider;

class TemplateWorkWidgetPresenter : public TemplateWorkWidgetContract::PresenterInterface {
    Q_OBJECT
public:
    // `view` and `hub` (null: the program's hub) must outlive it.
    explicit TemplateWorkWidgetPresenter(TemplateWorkWidgetContract::ViewInterface* view, ModelProvider* hub = nullptr,
                                         QObject* parent = nullptr);

    // Asks for the templates.
    void InitData() override;
    // The hub's template reply.
    void InitSn() override;

private slots:
    void SlLoadTemplateWorkSuccess(QList<std::shared_ptr<vynoa::TemplateWorkInfo>> template_work_list);

private:
    TemplateWorkWidgetContract::ViewInterface* view_;
    ModelProvider* hub_;
};

}  // namespace vynoa
