#pragma once
// The note of a running audio import, at the bottom centre of the track
// view: the file's name, how much of it is read when that is known, and
// "取消", which asks for the import to stop. It shows only once the import
// has run for kShowAfterMs, so a short import shows nothing, and follows the
// progress every kRefreshMs. The track state drives it; it decides nothing.
// UI thread.

#include <QFrame>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace vynoa {

class AudioImportPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int kShowAfterMs = 300;
    static constexpr int kRefreshMs = 100;
    // Space between the panel and the view's bottom edge.
    static constexpr int kMarginPx = 24;

    // A child of `view`, hidden until Begin.
    explicit AudioImportPanel(QWidget* view);

    // An import of the file `name` runs; `progress` tells the share read
    // (0 ... 1, or below 0 while unknown).
    void Begin(const QString& name, std::function<double()> progress);
    // The import ended: hidden at once.
    void End();
    bool IsRunning() const { return running_; }
    // What the panel says now.
    QString Text() const;

signals:
    // "取消" was clicked.
    void CancelClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refresh();
    void Place();

    QLabel* label_;
    QPushButton* cancel_;
    QTimer* show_timer_;
    QTimer* refresh_timer_;
    QString name_;
    std::function<double()> progress_;
    bool running_ = false;
};

}  // namespace vynoa
