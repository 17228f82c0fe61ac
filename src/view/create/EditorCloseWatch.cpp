#include "view/create/EditorCloseWatch.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "view/common/VNLoading.h"

namespace vynoa {

namespace {

constexpr char kXcbEventType[] = "xcb_generic_event_t";
// The response type's top bit marks an event sent by another client (the
// window manager's close is one).
constexpr quint8 kSentEventBit = 0x80;
constexpr quint8 kClientMessageFormat = 32;

// The atoms of the X server the application talks to; zero without one.
EditorCloseWatch::Atoms ReadAtoms() {
    EditorCloseWatch::Atoms found;
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        return found;
    }
    const auto ask = [connection](const char* name) {
        // Only an atom that exists: the window manager's protocol names do.
        return xcb_intern_atom(connection, 1, static_cast<quint16>(std::strlen(name)), name);
    };
    const auto answer = [connection](xcb_intern_atom_cookie_t cookie) -> quint32 {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
        return reply ? reply->atom : 0;
    };
    const xcb_intern_atom_cookie_t protocols = ask("WM_PROTOCOLS");
    const xcb_intern_atom_cookie_t delete_window = ask("WM_DELETE_WINDOW");
    found.protocols = answer(protocols);
    found.delete_window = answer(delete_window);
    return found;
}

}  // namespace

EditorCloseWatch::EditorCloseWatch(QWidget* window, std::function<void()> close, QObject* parent)
    : QObject(parent), atoms(ReadAtoms()), window_(window), close_(std::move(close)) {
    qApp->installNativeEventFilter(this);
}

EditorCloseWatch::~EditorCloseWatch() {
    StopWatchingOverlay();
}

void EditorCloseWatch::CloseArrived() {
    asked_ = false;
    replay_due_ = false;
    StopWatchingOverlay();
}

bool EditorCloseWatch::nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) {
    Q_UNUSED(result);
    if (atoms.protocols == 0 || event_type != kXcbEventType) {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~kSentEventBit) != XCB_CLIENT_MESSAGE) {
        return false;
    }
    const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
    if (client->format != kClientMessageFormat || client->type != atoms.protocols ||
        client->data.data32[0] != atoms.delete_window || client->window != window_->internalWinId()) {
        return false;
    }
    // Qt handles the message next, in this same turn: whether the close
    // reached the window is known on the next one.
    asked_ = true;
    QMetaObject::invokeMethod(this, &EditorCloseWatch::Settle, Qt::QueuedConnection);
    return false;
}

void EditorCloseWatch::Settle() {
    if (!asked_) {
        return;
    }
    asked_ = false;
    VNLoading* overlay = VNLoading::GetInstance();
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal == overlay && overlay->isVisible()) {
        if (!watching_overlay_) {
            watching_overlay_ = true;
            overlay->installEventFilter(this);
        }
        return;
    }
    if (!modal) {
        // Lost, and what stood in the way has gone already: the overlay,
        // hidden in the turn the close came in.
        replay_due_ = true;
        Replay();
    }
}

void EditorCloseWatch::Replay() {
    if (!replay_due_) {
        return;
    }
    replay_due_ = false;
    if (QApplication::activeModalWidget()) {
        // A dialog came up meanwhile: it is in front, the close stays lost.
        return;
    }
    close_();
}

void EditorCloseWatch::StopWatchingOverlay() {
    if (watching_overlay_) {
        watching_overlay_ = false;
        VNLoading::GetInstance()->removeEventFilter(this);
    }
}

bool EditorCloseWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watching_overlay_ && event->type() == QEvent::Hide && watched == VNLoading::GetInstance()) {
        StopWatchingOverlay();
        replay_due_ = true;
        // After the operation's own ending, which hid the overlay first.
        QMetaObject::invokeMethod(this, &EditorCloseWatch::Replay, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vynoa
