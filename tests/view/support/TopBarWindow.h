#pragma once
// The top toolbar as its tests drive it: built and set up the way the editor
// window does it (InitView, then InitConnect), in a plain window of its own
// above a second text field that can take the focus away from the
// toolbar's fields, shown and made the active window:
//
//     test::TopBarWindow rig;
//     QVERIFY(rig.Build());
//     QTest::mouseClick(rig.Child<QPushButton>("stop_btn_"), Qt::LeftButton);
//
// Building again replaces the window (e.g. after the account changed what
// the toolbar shows). UI thread.

#include <QObject>

#include <QWidget>

#include <memory>

class QLineEdit;

namespace vynoa {
class TopToolBar;
}

namespace vynoa::test {

class TopBarWindow {
public:
    TopBarWindow();
    ~TopBarWindow();
    TopBarWindow(const TopBarWindow&) = delete;
    TopBarWindow& operator=(const TopBarWindow&) = delete;

    // Builds, shows and activates the window; false when it never becomes
    // the active window.
    bool Build();
    // Deletes the window with the toolbar.
    void Close();

    QWidget* Window() const { return window_.get(); }
    TopToolBar* Bar() const { return bar_; }
    QLineEdit* TextField() const { return text_field_; }

    // A widget of the toolbar's form by its object name.
    template <typename T>
    T* Child(const char* name) const {
        return qobject_cast<T*>(FindChild(name));
    }

private:
    QObject* FindChild(const char* name) const;

    std::unique_ptr<QWidget> window_;
    TopToolBar* bar_ = nullptr;
    QLineEdit* text_field_ = nullptr;
};

}  // namespace vynoa::test
