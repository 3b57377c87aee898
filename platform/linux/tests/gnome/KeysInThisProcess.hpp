#pragma once
// A key through Mutter's remote desktop for a client that is this test's own process (a GUI
// application), apart from the headless Shell's helpers, which need no GUI module.

#include <QCoreApplication>
#include <QKeyEvent>

#include <cstdint>

#include "platform/linux/tests/gnome/HeadlessShell.hpp"

namespace platform::testing {

// The same key, for a client that is this process: a Shift's arrival at any of its windows is
// watched for, so the key goes once the keymap is there.
inline bool pressKeyInThisProcess(QDBusConnection& bus, std::uint32_t keysym) {
    struct ShiftSeen : QObject {
        bool seen = false;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Shift)
                seen = true;
            return QObject::eventFilter(watched, event);
        }
    } shifts;
    QCoreApplication::instance()->installEventFilter(&shifts);
    const bool sent = pressKey(bus, keysym, [&] { return shifts.seen; });
    QCoreApplication::instance()->removeEventFilter(&shifts);
    return sent;
}

} // namespace platform::testing
