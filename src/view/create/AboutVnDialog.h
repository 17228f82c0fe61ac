#pragma once
// "关于Vynoa 3": the logo, the running version, the copyright line and three
// document buttons. "开源组件法律声明" copies the licence notice carried in
// the resources to "license.txt" in the data folder's "about" subfolder (a
// file already there is kept as it is) and opens that file; "用户协议" and
// "隐私政策" open their online documents. Each document button accepts; the
// close button and Escape reject. Nothing is reported when the desktop
// cannot open a document.
//
// Modal through its form; the menu shows it with show() over the editor
// window and keeps no pointer: it deletes itself when closed.

#include <QDialog>

#include <memory>

namespace Ui {
class AboutVnDialog;
}

namespace vynoa {

class AboutVnDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutVnDialog(QWidget* parent = nullptr);
    ~AboutVnDialog() override;

    // The file the licence notice is copied to and opened from.
    static QString LicenseFilePath();

private slots:
    void onBt1Click();
    void onBt2Click();
    void onBt3Click();

private:
    std::unique_ptr<::Ui::AboutVnDialog> ui_;
};

}  // namespace vynoa
