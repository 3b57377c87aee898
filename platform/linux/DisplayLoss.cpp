#include "platform/linux/DisplayLoss.hpp"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace platform::linux_backend {

namespace {

std::atomic<int> displayLostStatus{0};

void exitHandler() {
    // Gone already after a return from main: nothing of Qt's is asked then.
    if (!qGuiApp) return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (connection && xcb_connection_has_error(connection) != 0) ::_exit(displayLostStatus.load());
}

} // namespace

void exitWithStatusOnDisplayLoss(int status) {
    static const bool registered = std::atexit(exitHandler) == 0;
    (void)registered;
    displayLostStatus.store(status);
}

} // namespace platform::linux_backend
