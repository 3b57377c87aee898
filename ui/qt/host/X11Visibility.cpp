#include "ui/qt/host/X11Visibility.hpp"

#include "ui/qt/host/X11Frames.hpp"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <utility>

namespace ui::qt {

std::unique_ptr<X11Visibility> X11Visibility::watch(QWindow& window, std::function<void()> changed) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return nullptr;
    const auto id = static_cast<xcb_window_t>(window.winId());
    xcb_connection_t* own = ownConnectionTo(id);
    if (!own) return nullptr;
    std::unique_ptr<X11Visibility> watcher(new X11Visibility);
    watcher->connection_ = own;
    watcher->window_ = id;
    // The event mask is this connection's alone: Qt's on its own connection stays as it is. Checked,
    // so that the server has it before Qt maps the window.
    const std::uint32_t mask = XCB_EVENT_MASK_VISIBILITY_CHANGE;
    if (xcb_generic_error_t* error =
            xcb_request_check(own, xcb_change_window_attributes_checked(own, id, XCB_CW_EVENT_MASK, &mask))) {
        std::free(error);
        return nullptr;
    }
    watcher->notifier_ =
        new QSocketNotifier(static_cast<qintptr>(xcb_get_file_descriptor(own)), QSocketNotifier::Read, &window);
    X11Visibility* self = watcher.get();
    QObject::connect(watcher->notifier_.data(), &QSocketNotifier::activated, watcher->notifier_.data(),
                     [self] { self->read(); });
    // What arrived with the answer waits in the connection's queue, not in its socket.
    watcher->read();
    watcher->changed_ = std::move(changed);
    return watcher;
}

X11Visibility::~X11Visibility() {
    if (notifier_) {
        notifier_->setEnabled(false);
        QObject::disconnect(notifier_.data(), nullptr, nullptr, nullptr);
        notifier_->deleteLater();
    }
    if (connection_) xcb_disconnect(connection_);
}

void X11Visibility::read() {
    const bool was = covered_;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        if ((event->response_type & 0x7F) == XCB_VISIBILITY_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
            if (notify->window == window_) covered_ = notify->state == XCB_VISIBILITY_FULLY_OBSCURED;
        }
        std::free(event);
    }
    // A connection the server closed says nothing more: the window counts as seen, as without it.
    if (xcb_connection_has_error(connection_)) {
        if (notifier_) notifier_->setEnabled(false);
        covered_ = false;
    }
    if (covered_ == was || !changed_) return;
    // A copy: what it calls may let go of this watcher, and of `changed_` with it.
    const std::function<void()> changed = changed_;
    changed();
}

} // namespace ui::qt
