#pragma once
// Where the editor window gets each view it hosts: one function per view.
// Each returns a new widget that is also a BaseViewInterface (reach it with
// qobject_cast<BaseViewInterface*>); the window calls InitView and
// InitConnect on it.

class QWidget;

namespace vynoa {

class PianoArea;

// The central widget: the track view, its number dialogs installed
// (InstallTrackNumberDialogs).
QWidget* CreateTrackView(QWidget* parent);
// The piano dock's content.
PianoArea* CreatePianoArea(QWidget* parent);
// The piano dock's title bar: the area's own tool bar, or an empty strip 30
// pixels high while the area has none. Not a view; needs no initialising.
QWidget* CreatePianoToolBar(PianoArea* area);
// The singer dock's content.
QWidget* CreateSingerListView(QWidget* parent);
// The works dock's content.
QWidget* CreateWorkListView(QWidget* parent);
// The history dock's content.
QWidget* CreateUndoView(QWidget* parent);
// The chat dock's content.
QWidget* CreateChatView(QWidget* parent);
// The top tool bar's content, made without a parent (the tool bar takes it).
QWidget* CreateTopToolBar();

}  // namespace vynoa
