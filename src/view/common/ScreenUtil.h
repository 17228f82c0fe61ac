#pragma once
// Places toasts and the busy overlay relative to the main window in front
// (the home window, or the editor window once it exists).

#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;

namespace vynoa {

class ScreenUtil : public QObject {
    Q_OBJECT
public:
    static ScreenUtil* GetInstance();

    // The window built last calls this with itself. Not owned.
    void SetAnchorWidget(QWidget* widget);
    // An anchor is set and still alive.
    bool HasAnchor() const { return !anchor_.isNull(); }

    // Low in the middle of the anchor: (x + W/2 - w/2, y + (H/4)*3 - h/2).
    QPoint GetToastPos(int width, int height) const;
    // Centred on the anchor: (x + W/2 - w/2, y + H/2 - h/2).
    QPoint GetCenterPos(int width, int height) const;

private:
    ScreenUtil() = default;
    QPointer<QWidget> anchor_;
};

}  // namespace vynoa
