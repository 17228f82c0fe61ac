#pragma once
// The first window until the home page exists: the version, the data folder
// and the audio output device. Closing it ends the program the way closing
// the home window will (the exit usage event, then the quit sequence).

#include <QLabel>

class QCloseEvent;

namespace vynoa {

class PlaceholderHomeWindow : public QLabel {
    Q_OBJECT
public:
    // Made on the first call, on the UI thread; never deleted (a static
    // destructor would delete it after QApplication is gone).
    static PlaceholderHomeWindow* GetInstance();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    PlaceholderHomeWindow();
};

}  // namespace vynoa
