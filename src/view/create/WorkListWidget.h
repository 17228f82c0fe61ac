#pragma once
// The content of the editor's works dock: a plain dark panel. The editor
// window keeps the dock hidden and offers nothing that shows it.

#include <QWidget>

#include <memory>

#include "view/create/WorkListContract.h"

namespace vynoa {

namespace Ui {
class WorkListWidget;
}

class WorkListPresenter;

class WorkListWidget : public QWidget, public WorkListContract::ViewInterface {
    Q_OBJECT
    Q_INTERFACES(vynoa::BaseViewInterface vynoa::WorkListContract::ViewInterface)
public:
    explicit WorkListWidget(QWidget* parent = nullptr);
    ~WorkListWidget() override;

    void InitView() override {}
    void InitConnect() override {}

private:
    std::unique_ptr<Ui::WorkListWidget> ui_;
    std::unique_ptr<WorkListPresenter> presenter_;
};

}  // namespace vynoa
