#pragma once
// The history dock's content: one row per command of the undo stack (and
// Qt's first row for the empty stack); a click on a row moves the stack
// there. While a rendering pass reads the model the list takes no clicks
// and no keys, so the history never moves the stack under a pass.

#include <QWidget>

#include <memory>

#include "view/undo/UndoContract.h"

class QUndoView;

namespace vynoa {

namespace Ui {
class UndoWidget;
}

class UndoPresenter;

class UndoWidget : public QWidget, public UndoContract::ViewInterface {
    Q_OBJECT
    Q_INTERFACES(vynoa::BaseViewInterface vynoa::UndoContract::ViewInterface)
public:
    // Builds the form and the presenter, whose hub connections are made
    // here; the owner then calls InitView and InitConnect.
    explicit UndoWidget(QWidget* parent = nullptr);
    ~UndoWidget() override;

    void InitView() override;
    void InitConnect() override;

    UndoContract::PresenterInterface* GetPresenter() const;
    QUndoView* GetUndoView() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::UndoWidget> ui;
    std::unique_ptr<UndoPresenter> presenter;
};

}  // namespace vynoa
