#pragma once
// The home page's module manager, the one module start-up creates through
// the module registry. It takes the home window (BindView builds it and
// starts its start checks) and, when the home page is asked for
// (HomeModuleService::SnShowHomePageByHomeService), starts the audio engine:
// on success it sends the launch usage event, lets a change of the output
// devices open the preferences dialog, marks the first start done and shows
// the window; on failure it shows a warning box and quits.
//
// The manager does not own the window, which deletes itself when closed.
// UI thread only.

#include <QPointer>
#include <QWidget>

#include <functional>

#include "models/module/ModuleManagerInterface.h"
#include "view/home/HomeWidget.h"

namespace vynoa {


class HomeManager : public ModuleManagerInterface {
    Q_OBJECT
public:
    explicit HomeManager(QObject* parent = nullptr);

    // Takes a HomeWidget, then runs its InitView and InitConnect. Anything
    // else is refused with a warning.
    void BindView(QWidget* view) override;

    // What the application and tests replace; the program's defaults are
    // set at construction.
    struct Seams {
        // Starts the audio engine; false when it cannot run. The audio
        // bridge's InitAudioEngine by default.
        std::function<bool()> start_engine;
    };
    Seams seams;

    // The bound window while it exists.
    HomeWidget* GetHomeWidget() const { return home_widget_; }

private slots:
    void SlShowHomePage();

private:
    QPointer<HomeWidget> home_widget_;
};

}  // namespace vynoa
