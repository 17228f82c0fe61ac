/*
 * Hosts the toolbar and a text field in one window that owns both, and keeps plain pointers to
 * them that are set and cleared together with that window.
 */
#include "view/support/TopBarWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "view/create/TopToolBar.h"
#include "view/support/FixtureWork.h"
#include "view/support/WidgetInput.h"

namespace vynoa::test {

TopBarWindow::TopBarWindow() = default;

TopBarWindow::~TopBarWindow() = default;

bool TopBarWindow::Build() {
    Close();
    window_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window_.get());
    bar_ = new TopToolBar();
    bar_->InitView();
    bar_->InitConnect();
    // The toolbar was made without a parent; the layout gives it to the window, which deletes it
    // from here on.
    layout->addWidget(bar_);
    text_field_ = new QLineEdit(window_.get());
    layout->addWidget(text_field_);
    if (!ShowAtSize(window_.get(), QSize(1200, 80))) {
        return false;
    }
    QApplication::setActiveWindow(window_.get());
    return QTest::qWaitForWindowActive(window_.get(), kViewWaitMs);
}

void TopBarWindow::Close() {
    // Both widgets die with the window, so their pointers are cleared too: FindChild then gives
    // null after a Close.
    window_.reset();
    bar_ = nullptr;
    text_field_ = nullptr;
}

QObject* TopBarWindow::FindChild(const char* name) const {
    return bar_ ? bar_->findChild<QObject*>(QString::fromLatin1(name)) : nullptr;
}

}  // namespace vynoa::test
