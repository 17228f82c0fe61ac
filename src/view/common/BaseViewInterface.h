#pragma once
// Base of every view of the view-presenter layer. A view builds its widgets
// in InitView, connects them (and asks its presenter for the first data) in
// InitConnect; toasts and the busy overlay have one shared body for all
// views: the process-wide toast, and the busy overlay of the view's own
// window (VNLoading). UI thread only.
//
// Each view's contract derives its view interface from this class and
// declares it to the meta-object system with Q_DECLARE_INTERFACE (id: the
// interface's own name), so qobject_cast reaches it from the window.

#include <QString>
#include <QtPlugin>

namespace vynoa {

class BaseViewInterface {
public:
    virtual ~BaseViewInterface() = default;

    virtual void InitView() = 0;
    virtual void InitConnect() = 0;
    // `kind` is a VnToast::Type. An empty text shows nothing; a text already
    // waiting is not queued twice.
    virtual void ShowToast(const QString& text, int kind);
    // The busy state of the view's window (a view that is no widget: the
    // window toasts go over): the views of one window share it, a second
    // ShowLoading while it is up does nothing, the first HideLoading of any of
    // them ends it, and it ends itself after 15 s. The window's close waits
    // while it lasts.
    virtual void ShowLoading();
    virtual void HideLoading();
};

}  // namespace vynoa

Q_DECLARE_INTERFACE(vynoa::BaseViewInterface, "BaseViewInterface")
