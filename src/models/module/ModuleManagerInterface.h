#pragma once
// Base of the screen modules' managers, which the module registry creates by
// class name. UI thread only.

#include <QObject>

class QWidget;

namespace vynoa {

class ModuleManagerInterface : public QObject {
    Q_OBJECT
public:
    explicit ModuleManagerInterface(QObject* parent = nullptr) : QObject(parent) {}

    // Takes the module's main widget, casts it to the manager's own view
    // class, keeps it and initialises it (the view's InitView, then InitConnect).
    virtual void BindView(QWidget* view) = 0;
};

}  // namespace vynoa
