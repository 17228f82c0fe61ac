#include "view/undo/UndoWidget.h"

#include <QEvent>
#include <QMouseEvent>
#include <QUndoView>

#include "ui_UndoWidget.h"
#include "view/undo/UndoPresenter.h"

namespace vynoa {

UndoWidget::UndoWidget(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::UndoWidget>()), presenter(std::make_unique<UndoPresenter>(this)) {
    ui->setupUi(this);
    presenter->InitSn();
}

UndoWidget::~UndoWidget() {
    // The view lets go of the stack before the presenter deletes it.
    ui->undo_view->setStack(nullptr);
}

void UndoWidget::InitView() {
    ui->undo_view->setStack(presenter->GetUndoStack());
    // A press or a key selects a row, and selecting a row moves the stack;
    // a press lands on the viewport, a key on the view.
    ui->undo_view->installEventFilter(this);
    ui->undo_view->viewport()->installEventFilter(this);
}

void UndoWidget::InitConnect() {}

UndoContract::PresenterInterface* UndoWidget::GetPresenter() const {
    return presenter.get();
}

QUndoView* UndoWidget::GetUndoView() const {
    return ui->undo_view;
}

bool UndoWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->undo_view || watched == ui->undo_view->viewport()) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
                if (!presenter->CanMoveStack()) {
                    return true;
                }
                break;
            case QEvent::MouseMove:
                // With a button held, a move selects the row under it too.
                if (static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton && !presenter->CanMoveStack()) {
                    return true;
                }
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vynoa
