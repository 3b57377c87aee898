// platform-standin: one plain window whose kind and manners the X11 tests choose.
//   --refuse-close     ignores requests to close (only a signal ends it)
//   --frameless WxH    no window-manager frame, exactly W × H pixels
//   --dialog           a dialog window
//   --skip-taskbar     asks to be left out of taskbars
//   --title TEXT       the window title (default "Stand-in")
//   --app-id ID        the application id a Wayland compositor is told (its desktop file name)
//   --keys FILE        appends the keys it receives to FILE as typed text: Return as a new line,
//                      a Control chord as ^ and its letter
#include <QtGui/qguiapplication_platform.h>
#include <QByteArray>
#include <QEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

class StandinWindow : public QRasterWindow {
public:
    bool refuseClose = false;
    std::string keysFile;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (keysFile.empty()) return;
        std::string typed;
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            typed = "\n";
        else if ((event->modifiers() & Qt::ControlModifier) && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
            typed = std::string("^") + static_cast<char>('A' + (event->key() - Qt::Key_A));
        else if (!(event->modifiers() & Qt::ControlModifier))
            typed = event->text().toStdString();
        if (typed.empty()) return;
        if (std::FILE* file = std::fopen(keysFile.c_str(), "a")) {
            std::fputs(typed.c_str(), file);
            std::fclose(file);
        }
    }

    bool event(QEvent* event) override {
        if (event->type() == QEvent::Close && refuseClose) {
            event->ignore();
            return true;
        }
        return QRasterWindow::event(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(0, 0), size()), QColor(40, 90, 140));
    }
};

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    auto* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return result;
}

// Qt keeps _NET_WM_STATE entries that were there before it maps the window.
void markSkipTaskbar(QWindow& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return;
    auto* connection = x11->connection();
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skip = atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, static_cast<xcb_window_t>(window.winId()), state,
                        XCB_ATOM_ATOM, 32, 1, &skip);
    xcb_flush(connection);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    StandinWindow window;
    bool frameless = false, dialog = false, skipTaskbar = false;
    int width = 320, height = 200;
    std::string title = "Stand-in";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--refuse-close") {
            window.refuseClose = true;
        } else if (arg == "--frameless" && i + 1 < argc) {
            frameless = true;
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
                std::fprintf(stderr, "platform-standin: --frameless takes WxH\n");
                return 2;
            }
        } else if (arg == "--dialog") {
            dialog = true;
        } else if (arg == "--skip-taskbar") {
            skipTaskbar = true;
        } else if (arg == "--title" && i + 1 < argc) {
            title = argv[++i];
        } else if (arg == "--keys" && i + 1 < argc) {
            window.keysFile = argv[++i];
        } else if (arg == "--app-id" && i + 1 < argc) {
            QGuiApplication::setDesktopFileName(QString::fromLocal8Bit(argv[++i]));
        } else {
            std::fprintf(stderr, "platform-standin: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    Qt::WindowFlags flags = dialog ? Qt::Dialog : Qt::Window;
    if (frameless) flags |= Qt::FramelessWindowHint;
    window.setFlags(flags);
    window.setTitle(QString::fromStdString(title));
    window.resize(width, height);
    window.create();
    if (skipTaskbar) markSkipTaskbar(window);
    window.show();
    return app.exec();
}
