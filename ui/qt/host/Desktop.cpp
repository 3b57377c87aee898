/*
 * Reads the screens and the activation state from Qt's application object, which must exist first,
 * and hands them on in the program's own types. Nothing is cached.
 */
#include "ui/qt/host/Desktop.hpp"

#include <QGuiApplication>
#include <QObject>
#include <QScreen>

#include <memory>

namespace ui::qt {
namespace {
Rect rectFrom(const QRect& r) {
    return {static_cast<double>(r.x()), static_cast<double>(r.y()), static_cast<double>(r.width()),
            static_cast<double>(r.height())};
}
} // namespace

std::vector<ScreenInfo> screens() {
    std::vector<ScreenInfo> out;
    const QScreen* primary = QGuiApplication::primaryScreen();
    auto add = [&](const QScreen* s) {
        out.push_back({rectFrom(s->geometry()), rectFrom(s->availableGeometry()), s->devicePixelRatio()});
    };
    // The primary goes first and is skipped in the loop: screens A and B with B primary give B, A.
    // Without screens the result is empty.
    if (primary) add(primary);
    for (const QScreen* s : QGuiApplication::screens())
        if (s != primary) add(s);
    return out;
}

bool windowsPlaceThemselves() { return !QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

bool applicationIsActive() { return QGuiApplication::applicationState() == Qt::ApplicationActive; }

platform::Subscription onApplicationActivated(std::function<void()> callback) {
    // The connection lasts as long as this context object; once the subscription lets it go, Qt
    // disconnects the callback.
    auto context = std::make_shared<QObject>();
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, context.get(),
                     [cb = std::move(callback)](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive) cb();
                     });
    return platform::Subscription([context]() mutable { context.reset(); });
}

} // namespace ui::qt
