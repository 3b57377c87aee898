#pragma once
// A key through Mutter's remote desktop for a client that is this test's own process (a GUI
// application), apart from the headless Shell's helpers, which need no GUI module.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#include <cstdint>
#include <string>

#include "platform/linux/tests/gnome/HeadlessShell.hpp"

namespace platform::testing {

// A key for a client that is this process: a Shift's arrival at any of its windows is watched for,
// so the key goes once the keymap and the focus are there. Empty when the key went; otherwise what
// went wrong, with what this process's windows received meanwhile.
inline std::string pressKeyInThisProcess(RemoteKeyboard& keyboard, std::uint32_t keysym) {
    struct Watch : QObject {
        bool shiftSeen = false;
        std::string trail;
        bool eventFilter(QObject* watched, QEvent* event) override {
            const auto type = event->type();
            if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Shift) shiftSeen = true;
            if (watched->isWindowType() && (type == QEvent::KeyPress || type == QEvent::FocusIn ||
                                            type == QEvent::FocusOut || type == QEvent::Expose ||
                                            type == QEvent::Hide || type == QEvent::Show))
                trail += " " + std::to_string(int(type)) + "@" + static_cast<QWindow*>(watched)->title().toStdString();
            return QObject::eventFilter(watched, event);
        }
    } watch;
    QCoreApplication::instance()->installEventFilter(&watch);
    const bool sent = keyboard.press(keysym, [&] { return watch.shiftSeen; });
    QCoreApplication::instance()->removeEventFilter(&watch);
    if (sent) return {};
    const QWindow* focus = QGuiApplication::focusWindow();
    return keyboard.failure() + "; focus window: " + (focus ? "'" + focus->title().toStdString() + "'" : std::string("none")) +
           "; events (type@window):" + (watch.trail.empty() ? std::string(" none") : watch.trail);
}

} // namespace platform::testing
