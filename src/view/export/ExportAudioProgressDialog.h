#pragma once
// The small window of a running audio export: preparing (rendering), the
// percentage written, failure or completion. "取消" (a click, or Return or
// Space once Tab has given it the focus) asks to stop the export
// (SnCancel); the close button only hides the window until the next value
// or state. Frameless, translucent, window-modal; deletes itself when
// closed. Once cancelled it stays hidden until the next attempt (state 0),
// so a value still arriving does not bring it back.

#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;

namespace vynoa {

class ExportAudioProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit ExportAudioProgressDialog(QWidget* parent = nullptr);

    // An ExportAudioSettingViewInterface::ProgressState.
    void SetState(int state);
    void SetProgress(int percent);
    // The user cancelled: hidden until the next SetState(kPreparing).
    void MarkCancelled();

    int GetState() const { return state_; }
    int GetPercent() const { return percent; }
    bool IsCancelled() const { return cancelled; }
    QString Text() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The user pressed "取消".
    void SnCancel();

private:
    QString TextFor(int state) const;
    void ShowText(const QString& text);
    void Place();

    QLabel* icon_label_ = nullptr;
    QLabel* content_label_ = nullptr;
    QLabel* shut_down_label_ = nullptr;
    QPushButton* close_button_ = nullptr;
    QImage image;
    int percent = 0;
    bool cancelled = false;
    int state_ = 0;
};

}  // namespace vynoa
