// gnome-panel-standin TITLE: the block panel's stand-in under GNOME Shell. One window with that
// title, presented through the GNOME backend's panel host (held above, full screen on the first
// monitor, focused); Escape lets it go and hides it, and prints "escaped".
#include <QDBusConnection>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRasterWindow>

#include <cstdio>
#include <functional>
#include <string>

#include "platform/linux/DesktopEntries.hpp"
#include "platform/linux/LinuxClocks.hpp"
#include "platform/linux/QtRunLoop.hpp"
#include "platform/linux/StderrLogger.hpp"
#include "platform/linux/gnome/GnomeShellDesktop.hpp"

namespace {

class PanelWindow : public QRasterWindow {
public:
    std::function<void()> onEscape;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && onEscape) onEscape();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(0, 0), size()), QColor(20, 20, 30));
    }
};

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const std::string title = argc > 1 ? argv[1] : "Stillwend";
    platform::linux_backend::QtRunLoop runLoop;
    platform::linux_backend::LinuxClocks clocks;
    platform::linux_backend::StderrLogger logger;
    auto options = platform::linux_backend::DesktopEntryOptions::fromEnvironment();
    platform::linux_backend::DesktopEntryIndex entries(options);
    platform::linux_backend::GnomeShellDesktop desktop(QDBusConnection::sessionBus(), runLoop, clocks, logger, entries,
                                                       platform::WorkspaceSetup::none);
    PanelWindow window;
    window.setTitle(QString::fromStdString(title));
    window.resize(400, 300);
    window.onEscape = [&] {
        desktop.withdraw();
        window.hide();
        std::printf("escaped\n");
        std::fflush(stdout);
    };
    window.show();
    if (!desktop.present(title, platform::Rect{0, 0, 1280, 800})) std::fprintf(stderr, "cannot present\n");
    return app.exec();
}
