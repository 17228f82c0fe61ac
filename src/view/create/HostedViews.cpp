/*
 * Builds the views the editor window hosts, so that the window can do without most of the concrete
 * view headers. Most functions only construct a widget under the given parent; the track view is
 * also initialised here, and the piano tool bar comes from an area made earlier.
 */
#include "view/create/HostedViews.h"

#include <QWidget>

#include "view/chat/ChatWidget.h"
#include "view/create/InstallTrackNumberDialogs.h"
#include "view/create/TopToolBar.h"
#include "view/create/WorkListWidget.h"
#include "view/piano/PianoArea.h"
#include "view/singer/SingerListWidget.h"
#include "view/track/TrackArea.h"
#include "view/undo/UndoWidget.h"

namespace vynoa {

namespace {

constexpr int kPianoToolBarHeight = 30;

}  // namespace

QWidget* CreateTrackView(QWidget* parent) {
    auto* area = new TrackArea(parent);
    // Its state, made by InitView (which the window's later call leaves
    // alone), asks for numbers through the editor's dialogs.
    area->InitView();
    // Must follow InitView: a null state is skipped silently, which would leave the track view
    // without these dialogs.
    InstallTrackNumberDialogs(area->GetState());
    return area;
}

PianoArea* CreatePianoArea(QWidget* parent) {
    return new PianoArea(parent);
}

QWidget* CreatePianoToolBar(PianoArea* area) {
    // A null area is treated like an area without a tool bar, so the caller gets a widget either
    // way.
    if (QWidget* tool_bar = area ? area->GetPianoToolBar() : nullptr) {
        return tool_bar;
    }
    // Has no parent yet: whoever receives the strip must take it over.
    auto* strip = new QWidget();
    strip->setObjectName(QStringLiteral("vynoa__PianoToolBar"));
    strip->setFixedHeight(kPianoToolBarHeight);
    return strip;
}

QWidget* CreateSingerListView(QWidget* parent) {
    return new SingerListWidget(parent);
}

QWidget* CreateWorkListView(QWidget* parent) {
    return new WorkListWidget(parent);
}

QWidget* CreateUndoView(QWidget* parent) {
    return new UndoWidget(parent);
}

QWidget* CreateChatView(QWidget* parent) {
    return new ChatWidget(parent);
}

QWidget* CreateTopToolBar() {
    return new TopToolBar();
}

}  // namespace vynoa
