#include "ui/qt/host/HostWindow.hpp"

#include "ui/draw/Damage.hpp"
#include "ui/draw/SurfaceRepaint.hpp"
#include "ui/input/Clipboard.hpp"
#include "ui/qt/QtRaster.hpp"
#include "ui/qt/host/AccessibleWindow.hpp"
#include "ui/qt/host/X11Frames.hpp"
#include "ui/qt/host/X11Visibility.hpp"
#include "ui/view/DesktopSettings.hpp"

#include <QAccessible>
#include <QClipboard>

#include <QtGui/qguiapplication_platform.h>
#include <QBackingStore>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QSurfaceFormat>
#include <QWheelEvent>
#include <QWindow>

#include <xcb/xcb.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace ui::qt {
namespace {

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Modifiers modifiersFrom(Qt::KeyboardModifiers m) {
    Modifiers out;
    if (m & Qt::ShiftModifier) out = out | Modifiers::shift;
    if (m & Qt::ControlModifier) out = out | Modifiers::command; // the shortcut key on Linux desktops
    if (m & Qt::AltModifier) out = out | Modifiers::option;
    if (m & Qt::MetaModifier) out = out | Modifiers::control;
    return out;
}

// Views copy to and paste from the desktop's clipboard once a window is up.
void useDesktopClipboard() {
    static const bool done = [] {
        Clipboard::shared() =
            Clipboard{[] {
                          const QByteArray bytes = QGuiApplication::clipboard()->text().toUtf8();
                          return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
                      },
                      [](const std::string& s) { QGuiApplication::clipboard()->setText(QString::fromStdString(s)); }};
        return true;
    }();
    (void)done;
}

bool onWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

// Whether the X server shows windows without a compositing manager (the screen's _NET_WM_CM_Sn
// selection has no owner): a window's alpha then is not blended with what lies under it, and
// clear pixels show black.
bool x11WithoutCompositor() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return false;
    int screen = 0;
    const QByteArray display = qgetenv("DISPLAY");
    char* host = nullptr;
    int number = 0;
    if (!display.isEmpty() && xcb_parse_display(display.constData(), &host, &number, &screen) == 0) screen = 0;
    std::free(host);
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    auto* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
    if (!atom) return false;
    auto* owner = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    std::free(atom);
    const bool none = owner && owner->owner == XCB_NONE;
    std::free(owner);
    return none;
}

// Lays the premultiplied pixels of `area` on an opaque ground: what is clear shows the ground.
void layOnGround(QImage& image, const QRect& area, const Color& ground) {
    const QRect rect = area.intersected(image.rect());
    if (rect.isEmpty()) return;
    const auto channel = [](double v) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    const std::uint32_t gr = channel(ground.red), gg = channel(ground.green), gb = channel(ground.blue);
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const std::uint32_t p = row[x];
            const std::uint32_t a = p >> 24;
            if (a == 255) continue;
            const std::uint32_t rest = 255 - a;
            const auto mix = [rest](std::uint32_t c, std::uint32_t g) {
                return std::min(255u, c + (g * rest + 127) / 255);
            };
            row[x] = 0xFF000000u | mix((p >> 16) & 0xFF, gr) << 16 | mix((p >> 8) & 0xFF, gg) << 8 | mix(p & 0xFF, gb);
        }
    }
}

// A popover whose grab another client holds (a panel's menu, a press still held on the tray)
// tries again this often, for about two seconds.
constexpr int kPopoverGrabTries = 40;
constexpr double kGrabRetrySeconds = 0.05;

// How close to a main window's edge a press resizes it instead of reaching the content.
constexpr double resizeBorder = 5;
// Qt's largest window side: no maximum.
constexpr int kUnboundedSize = (1 << 24) - 1;

// A panel shows on every virtual desktop (EWMH _NET_WM_DESKTOP 0xFFFFFFFF): the property before it
// is mapped, a request to the window manager once it is. Nothing outside X11.
void putOnAllDesktops(QWindow& window, bool mapped) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    static constexpr char kName[] = "_NET_WM_DESKTOP";
    auto* reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof kName - 1, kName), nullptr);
    if (!reply) return;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    const auto id = static_cast<xcb_window_t>(window.winId());
    constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom, XCB_ATOM_CARDINAL, 32, 1, &kAllDesktops);
    if (mapped) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = atom;
        message.data.data32[0] = kAllDesktops;
        message.data.data32[1] = 1; // from an application
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    }
    xcb_flush(connection);
}

} // namespace

KeyEvent keyEventFrom(const QKeyEvent& e) {
    KeyEvent k;
    k.modifiers = modifiersFrom(e.modifiers());
    k.phase = e.type() == QEvent::KeyRelease ? KeyEvent::Phase::up : KeyEvent::Phase::down;
    k.isRepeat = e.isAutoRepeat();
    const int code = e.key();
    switch (code) {
    case Qt::Key_Return: k.key = Key::returnKey; return k;
    case Qt::Key_Enter: k.key = Key::keypadEnter; return k;
    case Qt::Key_Escape: k.key = Key::escape; return k;
    case Qt::Key_Space:
        k.key = Key::space;
        k.text.assign(1, ' ');
        return k;
    case Qt::Key_Tab: k.key = Key::tab; return k;
    case Qt::Key_Backtab:
        k.key = Key::tab;
        k.modifiers = k.modifiers | Modifiers::shift;
        return k;
    case Qt::Key_Backspace: k.key = Key::backspace; return k;
    case Qt::Key_Delete: k.key = Key::deleteForward; return k;
    case Qt::Key_Left: k.key = Key::left; return k;
    case Qt::Key_Right: k.key = Key::right; return k;
    case Qt::Key_Up: k.key = Key::up; return k;
    case Qt::Key_Down: k.key = Key::down; return k;
    case Qt::Key_Home: k.key = Key::home; return k;
    case Qt::Key_End: k.key = Key::end; return k;
    case Qt::Key_PageUp: k.key = Key::pageUp; return k;
    case Qt::Key_PageDown: k.key = Key::pageDown; return k;
    default: break;
    }
    // With Control held the event's text is a control character; shortcuts want the letter.
    if ((e.modifiers() & Qt::ControlModifier) && code >= Qt::Key_A && code <= Qt::Key_Z) {
        k.key = Key::character;
        k.text = std::string(1, static_cast<char>('a' + (code - Qt::Key_A)));
        return k;
    }
    const QString text = e.text();
    if (!text.isEmpty() && text.at(0).unicode() >= 0x20 && text.at(0).unicode() != 0x7F) {
        k.key = Key::character;
        const QByteArray bytes = text.toUtf8();
        k.text.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
        return k;
    }
    k.key = Key::other;
    return k;
}

PointerEvent pointerEventFrom(const QMouseEvent& e, PointerEvent::Kind kind) {
    PointerEvent p;
    p.kind = kind;
    p.location = {e.position().x(), e.position().y()};
    p.button = e.button() == Qt::RightButton    ? PointerButton::secondary
               : e.button() == Qt::MiddleButton ? PointerButton::middle
                                                : PointerButton::primary;
    p.modifiers = modifiersFrom(e.modifiers());
    p.time = static_cast<double>(e.timestamp()) / 1000.0;
    return p;
}

ScrollEvent scrollEventFrom(const QWheelEvent& e) {
    constexpr double kNotch = 120;         // angle delta units in one notch of a wheel
    constexpr double kPointsPerNotch = 48; // three lines of body text
    ScrollEvent s;
    s.location = {e.position().x(), e.position().y()};
    s.modifiers = modifiersFrom(e.modifiers());
    const QPoint pixels = e.pixelDelta();
    Point delta;
    if (!pixels.isNull()) {
        s.precise = true;
        delta = {static_cast<double>(pixels.x()), static_cast<double>(pixels.y())};
    } else {
        const QPoint angle = e.angleDelta();
        delta = {angle.x() / kNotch * kPointsPerNotch, angle.y() / kNotch * kPointsPerNotch};
    }
    if (!s.precise && s.modifiers.has(Modifiers::shift) && delta.x == 0) std::swap(delta.x, delta.y);
    // Qt's deltas say which way the wheel turned (away from the user is positive): that brings
    // what lies above into view, so the content travels the other way.
    s.delta = {-delta.x, -delta.y};
    return s;
}

namespace {

// What the heap frees in its midst stays counted to the process (it gives back only its top):
// once a window has been drawn whole (shown, resized) or has changed over most of it (another
// screen came in), and what built that has been freed, those pages go back, a few seconds later
// and at most twice a minute; at once when a window lets its pixels go.
void releaseFreedHeap() { ::malloc_trim(0); }

void releaseFreedHeapSoon(platform::RunLoop& loop) {
    constexpr double kSettle = 3, kBetween = 30;
    static bool pending = false;
    static double last = -kBetween;
    if (pending || steadySeconds() - last < kBetween) return;
    pending = true;
    loop.postAfter(kSettle, [] {
        pending = false;
        last = steadySeconds();
        releaseFreedHeap();
    });
}

} // namespace

class Surface;

struct HostWindow::Impl {
    Impl(platform::RunLoop& l, WindowOptions o, std::shared_ptr<WindowContent> c)
        : loop(l), options(std::move(o)), content(std::move(c)), clock(l, steadySeconds, 1.0 / 60) {}
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Paints what changed since the last frame (all of it when `whole`) and shows it; false when
    // nothing was shown. The content's drawing may hide, reframe or show the window again (a view
    // that appears or goes away): the pixels it paints into stay until the frame is over, and are
    // let go of then when it was hidden meanwhile.
    bool render(double time, bool whole = false);
    bool renderFrame(double time, bool whole);
    // What a frame painted: `area` in points (the whole window when `whole`), `target` in pixels;
    // `viewsDrawn` false when only a light's frame was painted.
    struct Painted {
        QRect area, target;
        bool whole = false, viewsDrawn = true;
    };
    std::optional<Painted> paint(double time, bool whole, QImage& image, double dpr);
    // Paints a frame into x11's image and shows it; none when x11 does not serve this window.
    std::optional<bool> renderShared(double time, bool whole, double dpr, const QSize& pixels);
    // The backing store's own image, begun painting on, when the frame's pixels can be painted
    // straight into it (none: painted into frameImage and copied in).
    QImage* beginStorePaint(double dpr, const QSize& pixels);
    // Shows what was painted into frameImage.
    void show(const Painted& painted);
    // The bytes of the store's image, read while painting on it.
    void noteStoreImage(const QPaintDevice* device);
    void frame(double time);
    void frameSteps(double time);
    void updateEnvironment();
    // Lets go of the pixels kept for drawing while nothing is shown; the next frame is painted whole.
    void releasePixels();
    // Follows whether the server says the window is wholly covered, while it is shown (X11).
    void watchVisibility();
    bool handle(QEvent* event);
    void applyShape();
    // A popover on X11 takes the keyboard and the pointer once it is on screen, as a menu does:
    // keys reach it whatever window had the focus, and a click anywhere else reaches it, outside.
    void grabForPopover();
    void releasePopoverGrab();

    platform::RunLoop& loop;
    WindowOptions options;
    std::shared_ptr<WindowContent> content;
    FrameClock clock;
    platform::Subscription frameSubscription;
    std::unique_ptr<Surface> window;
    std::unique_ptr<QBackingStore> store;
    // An opaque window's frames on X11, from shared memory of our own instead of the store's, which
    // waits for the server before every frame (none elsewhere, or where memory cannot be shared).
    std::unique_ptr<X11Frames> x11;
    bool x11Tried = false;
    // Whether other windows cover this one wholly, which Qt does not tell on X11 without a
    // compositing manager; kept while the window is shown, also while its pixels are let go of.
    std::unique_ptr<X11Visibility> visibility;
    // The last frame was painted into x11's image, which keeps it.
    bool paintedInX11 = false;
    // Paints the frames; keeps what lies under and over a moving light.
    SurfaceRepaint repaint;
    // The frame, where it is not painted straight into the backing store's image.
    QImage frameImage;
    // The last frame was painted into the store's image, which then held these pixels.
    bool paintedInStore = false;
    const uchar* storeBits = nullptr;
    qsizetype storeStride = 0;
    QSize storeSize;
    // The store handed another image of the same size for the next frame (it keeps frames in
    // turn), or one our pixels do not go into as they are: frames are painted into frameImage.
    bool storeTurns = false;
    // The size of the store's image as it was last painted on; the store's image is only read
    // between beginPaint and endPaint (some platforms make it valid only then).
    std::size_t storeBytes = 0;
    // A frame is being painted; what would let go of its pixels waits until it is over.
    bool painting = false;
    bool releaseAfterPaint = false;
    // Inside a frame or a paint (more than one deep when a frame paints): the window's owner may
    // let it go from there, and it goes once these are over.
    int busy = 0;
    // The drawing that the frame shows, so that the next frame repaints only what differs.
    DisplayList painted;
    // `painted` is the kept drawing the content handed over last, as it was brought up to since.
    bool paintedKept = false;
    // Where `painted` changed since the repaint last took it: the content of the layers at these
    // paths (none: anywhere).
    std::optional<std::vector<LayerPath>> unpainted;
    bool hasPainted = false;
    double paintedScale = 0;
    bool screenLocked = false;
    mutable Bitmap lastFrame;
    mutable bool lastFrameStale = true;
    std::function<bool(const KeyEvent&)> keyMonitor;
    std::function<void(const WindowEnvironment&)> onEnvironment;
    std::function<void()> onHide;
    // Whether the window had the focus since it last showed.
    bool activeSinceShown = false;
    std::function<bool()> onCloseRequest;
    WindowEnvironment environment;
    AnimatedValue<double> opacity{1};
    bool allDesktopsPending = false; // a panel asks again once the window manager has mapped it
    double cornerRadius = 0;
    bool fading = false;
    std::function<void()> fadeDone;
    bool resizable = true;
    bool movableByBackground = false;
    // A popover or panel shown over what lies under it; else (a main window, or an X11 display
    // without a compositing manager) opaque, what the content leaves clear laid on `ground`.
    bool translucent = false;
    Color groundLight = Color::rgb(0.96, 0.96, 0.95), groundDark = Color::rgb(0.09, 0.13, 0.11);
    void layPaintedOnGround(QImage& image, const QRect& target) {
        if (translucent || options.kind == WindowKind::main) return;
        layOnGround(image, target, environment.appearance == Appearance::dark ? groundDark : groundLight);
    }
    // The popover holds the keyboard and the pointer; tries left while another client holds them.
    bool popoverGrabbed = false;
    int grabTriesLeft = 0;
    platform::TimerHandle grabRetry;
    std::unique_ptr<AccessibleWindow> accessible; // goes before the window it describes
};

class Surface final : public QWindow {
public:
    explicit Surface(std::function<bool(QEvent*)> handler) : handler_(std::move(handler)) {}
    // What the application's accessibility lists as this window (AccessibleWindow describes it).
    QAccessibleInterface* accessibleRoot() const override {
        return QAccessible::queryAccessibleInterface(const_cast<Surface*>(this));
    }

protected:
    bool event(QEvent* e) override { return handler_(e) || QWindow::event(e); }

private:
    std::function<bool(QEvent*)> handler_;
};

HostWindow::HostWindow(platform::RunLoop& loop, WindowOptions options, std::shared_ptr<WindowContent> content)
    : impl_(std::make_unique<Impl>(loop, std::move(options), std::move(content))) {
    useDesktopClipboard();
    auto& d = *impl_;
    d.window = std::make_unique<Surface>([&d](QEvent* e) { return d.handle(e); });
    d.window->setSurfaceType(QSurface::RasterSurface);
    // Moved to a screen of another scale: drawn again at that scale.
    QObject::connect(d.window.get(), &QWindow::screenChanged, d.window.get(), [&d](QScreen*) {
        d.updateEnvironment();
        d.clock.requestFrame();
    });
    Qt::WindowFlags flags;
    switch (d.options.kind) {
    case WindowKind::main: flags = d.options.decorated ? Qt::Window : Qt::Window | Qt::FramelessWindowHint; break;
    case WindowKind::panel: flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint; break;
    // A Wayland client places no window of its own, nor holds the pointer: there the popover is a
    // small frameless window the compositor places, and it goes when it loses the focus.
    case WindowKind::popover:
        flags = onWayland() ? Qt::Window | Qt::FramelessWindowHint : Qt::Popup | Qt::FramelessWindowHint;
        break;
    }
    d.window->setFlags(flags);
    d.translucent = d.options.kind != WindowKind::main && !x11WithoutCompositor();
    if (d.translucent) {
        // See-through around rounded content.
        QSurfaceFormat format = d.window->format();
        format.setAlphaBufferSize(8);
        d.window->setFormat(format);
    }
    d.window->setTitle(QString::fromStdString(d.options.title));
    if (d.options.minimumSize.width > 0 || d.options.minimumSize.height > 0)
        d.window->setMinimumSize(QSize(static_cast<int>(std::ceil(d.options.minimumSize.width)),
                                       static_cast<int>(std::ceil(d.options.minimumSize.height))));
    d.store = std::make_unique<QBackingStore>(d.window.get());
    d.clock.setPaused(true);
    d.frameSubscription = d.clock.onFrame([&d](double t) { d.frame(t); });
    d.content->setNeedsDisplay = [&d] { d.clock.requestFrame(); };
    d.accessible = std::make_unique<AccessibleWindow>(d.window.get(), [&d] { return d.content->accessibility(); });
}

HostWindow::~HostWindow() {
    auto& d = *impl_;
    d.content->setNeedsDisplay = [] {};
    if (d.busy == 0) return;
    // Closed by what its own frame drew: the frame goes on into pixels that are still there, and
    // the window goes on a later turn, hidden at once and telling its owner nothing more.
    d.keyMonitor = nullptr;
    d.onEnvironment = nullptr;
    d.onHide = nullptr;
    d.onCloseRequest = nullptr;
    d.fadeDone = nullptr;
    d.window->hide();
    Impl* orphan = impl_.release();
    orphan->loop.post([orphan] { delete orphan; });
}

HostWindow::Impl::~Impl() {
    grabRetry.cancel();
    frameSubscription.reset();
    accessible.reset();
    store.reset();
    x11.reset();
    visibility.reset();
    window.reset();
}

void HostWindow::Impl::frame(double time) {
    ++busy;
    frameSteps(time);
    --busy;
}

void HostWindow::Impl::frameSteps(double time) {
    bool more = false;
    const bool faded = fading;
    if (fading) {
        window->setOpacity(opacity.value(time));
        if (opacity.isAnimating(time)) {
            more = true;
        } else {
            fading = false;
            if (auto done = std::exchange(fadeDone, nullptr)) done();
        }
    }
    if (!window) return;
    // A frame that changed nothing on screen (a light's step, whose picture comes on a later
    // turn of the loop) does not hold that picture back by a frame interval.
    if (!render(time) && !faded) clock.nothingShown();
    if (more) {
        clock.requestFrame();
    } else if (content->isAnimating(time)) {
        // A light that asks for its next frame later wakes the window then, and not before.
        if (const auto due = content->nextFrameTime(time))
            clock.requestFrameAt(*due);
        else
            clock.requestFrame();
    }
}

bool HostWindow::Impl::render(double time, bool whole) {
    // Shown again while a frame was painted: the next frame paints it whole.
    if (painting) {
        clock.requestFrame();
        return false;
    }
    painting = true;
    ++busy;
    bool shown = renderFrame(time, whole);
    --busy;
    painting = false;
    if (releaseAfterPaint) {
        releaseAfterPaint = false;
        releasePixels();
        shown = false;
        if (environment.isVisible) clock.requestFrame();
    }
    return shown;
}

bool HostWindow::Impl::renderFrame(double time, bool whole) {
    if (!window->isExposed()) return false;
    const QSize size = window->size();
    if (size.isEmpty()) return false;
    const double dpr = window->devicePixelRatio();
    const QSize pixels(static_cast<int>(std::ceil(size.width() * dpr)),
                       static_cast<int>(std::ceil(size.height() * dpr)));
    if (const auto shown = renderShared(time, whole, dpr, pixels)) return *shown;
    if (!store) store = std::make_unique<QBackingStore>(window.get());
    store->resize(size);
    QImage* inStore = beginStorePaint(dpr, pixels);
    if (inStore) {
        // The store's image keeps the frame between paints unless the store made another.
        if (!paintedInStore || inStore->constBits() != storeBits || inStore->bytesPerLine() != storeStride ||
            inStore->size() != storeSize)
            whole = true;
        frameImage = QImage();
    } else {
        if (frameImage.size() != pixels || paintedInStore) whole = true;
        if (frameImage.size() != pixels) frameImage = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    }
    paintedInStore = inStore != nullptr;
    const auto shown = paint(time, whole, inStore ? *inStore : frameImage, dpr);
    if (shown) layPaintedOnGround(inStore ? *inStore : frameImage, shown->target);
    if (!inStore) {
        // Hidden while it was painted: nothing to show.
        if (shown && !releaseAfterPaint) show(*shown);
        return shown.has_value() && !releaseAfterPaint;
    }
    storeBits = inStore->constBits();
    storeStride = inStore->bytesPerLine();
    storeSize = inStore->size();
    store->endPaint();
    if (!shown || releaseAfterPaint) return false;
    lastFrameStale = true;
    store->flush(QRegion(shown->whole ? QRect(QPoint(0, 0), size) : shown->area));
    // A light's frame changes nothing a screen reader reads.
    if (accessible && shown->viewsDrawn) accessible->drawn();
    return true;
}

std::optional<bool> HostWindow::Impl::renderShared(double time, bool whole, double dpr, const QSize& pixels) {
    // A native window made anew (Qt does when it must) is drawn on anew.
    if (x11 && x11->windowId() != static_cast<std::uint32_t>(window->winId())) {
        x11.reset();
        x11Tried = false;
        paintedInX11 = false;
    }
    if (!x11Tried) {
        x11Tried = true;
        if (!window->requestedFormat().hasAlpha() && !window->format().hasAlpha()) x11 = X11Frames::create(*window);
    }
    // At a whole scale points land on whole pixels, as in the store's image.
    bool kept = false;
    const bool wholeScale = dpr == std::round(dpr) && dpr >= 1;
    QImage* image = x11 && wholeScale ? x11->begin(pixels, kept) : nullptr;
    if (!image) {
        // Memory the server would not share is not asked for again on every frame: the store
        // shows this window's frames until it is shown anew.
        if (x11 && wholeScale) x11.reset();
        paintedInX11 = false;
        return std::nullopt;
    }
    if (!kept || !paintedInX11) whole = true;
    paintedInX11 = true;
    paintedInStore = false;
    frameImage = QImage();
    const auto shown = paint(time, whole, *image, dpr);
    if (shown) layPaintedOnGround(*image, shown->target);
    if (!shown || releaseAfterPaint) return false;
    lastFrameStale = true;
    x11->show(shown->whole ? image->rect() : shown->target);
    // A light's frame changes nothing a screen reader reads.
    if (accessible && shown->viewsDrawn) accessible->drawn();
    return true;
}

QImage* HostWindow::Impl::beginStorePaint(double dpr, const QSize& pixels) {
    // At a whole scale points land on whole pixels, and a store image of our pixel layout takes
    // them as they are (RGB32 is kept as given, as Qt's painter copies into it). A window with an
    // alpha channel has the painted region cleared by the store when painting begins.
    if (storeTurns || dpr != std::round(dpr) || dpr < 1 || window->requestedFormat().hasAlpha() ||
        window->format().hasAlpha())
        return nullptr;
    // Begun on the whole window: what is painted is known only once it is painted. The store's
    // image is asked for only now: some platforms (Wayland) make it valid only while painting.
    store->beginPaint(QRegion(QRect(QPoint(0, 0), window->size())));
    noteStoreImage(store->paintDevice());
    auto* image = dynamic_cast<QImage*>(store->paintDevice());
    if (!image || !image->isDetached() ||
        (image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32)) {
        // Of a kind our pixels do not go into as they are, now and later.
        storeTurns = true;
        image = nullptr;
    } else if (image->size() != pixels) {
        image = nullptr;
    } else if (paintedInStore && image->size() == storeSize &&
               (image->constBits() != storeBits || image->bytesPerLine() != storeStride)) {
        storeTurns = true;
        image = nullptr;
    }
    if (!image) store->endPaint();
    return image;
}

std::optional<HostWindow::Impl::Painted> HostWindow::Impl::paint(double time, bool whole, QImage& image, double dpr) {
    const QSize size = window->size();
    if (!hasPainted || dpr != paintedScale) whole = true;
    const Size pointSize{static_cast<double>(size.width()), static_cast<double>(size.height())};
    // bits() copies nothing: the image is detached.
    const SurfaceRepaint::Surface surface{reinterpret_cast<std::uint32_t*>(image.bits()), image.width(), image.height(),
                                          static_cast<int>(image.bytesPerLine())};
    // Whole points and the pixels they cover, both ways.
    auto pixelsOf = [&](const QRect& points) {
        return QRectF(points.x() * dpr, points.y() * dpr, points.width() * dpr, points.height() * dpr)
            .toAlignedRect()
            .intersected(image.rect());
    };
    auto pointsOf = [&](const PixelRect& drawn) {
        return QRectF(drawn.x / dpr, drawn.y / dpr, drawn.width / dpr, drawn.height / dpr)
            .toAlignedRect()
            .intersected(QRect(QPoint(0, 0), size));
    };
    if (!whole) {
        // A frame in which only a light moved paints the light between the kept pixels, without
        // drawing the views again.
        if (auto live = content->liveUpdate(pointSize, time)) {
            if (!live->content) return std::nullopt;
            const PixelRect drawn = repaint.paintLive(*live->content, surface);
            if (!drawn.isEmpty()) {
                if (DisplayList* shown = liveContent(painted)) *shown = std::move(*live->content);
                const QRect area = pointsOf(drawn);
                return Painted{area, pixelsOf(area), false, false};
            }
        }
    }
    DisplayList fresh;
    const DisplayList& list = content->drawing(pointSize, time, fresh);
    // The drawing on screen brought up to this one: a drawing the content keeps is copied where it
    // differs. Only what differs is painted again, in whole points.
    std::optional<Rect> changed;
    if (&list == &fresh) {
        if (!whole) changed = changedBounds(painted, fresh);
        painted = std::move(fresh);
        paintedKept = false;
        unpainted.reset();
    } else {
        // Where the content says its drawing changed, only there is it compared.
        const auto sites = paintedKept ? content->keptChanges() : std::nullopt;
        changed = sites ? takeChanges(painted, list, *sites) : takeChanges(painted, list);
        paintedKept = true;
        if (sites && unpainted)
            unpainted->insert(unpainted->end(), sites->begin(), sites->end());
        else
            unpainted.reset();
    }
    QRect area(QPoint(0, 0), size);
    if (!whole) {
        if (!changed) return std::nullopt;
        const Rect points =
            changed->intersection(Rect{0, 0, static_cast<double>(size.width()), static_cast<double>(size.height())})
                .integral();
        area = points.isEmpty() ? QRect()
                                : QRect(static_cast<int>(points.minX()), static_cast<int>(points.minY()),
                                        static_cast<int>(points.width()), static_cast<int>(points.height()));
    }
    hasPainted = true;
    paintedScale = dpr;
    if (area.isEmpty()) return std::nullopt;
    QRect target = pixelsOf(area);
    if (target.isEmpty()) return std::nullopt;
    // Of the views, not of a light that paints its whole rectangle with them.
    const bool changedMostly =
        whole || 2 * static_cast<qint64>(area.width()) * area.height() >=
                     static_cast<qint64>(size.width()) * size.height();
    {
        // Also a light as large as the window paints only itself between the kept pixels.
        const PixelRect drawn = repaint.paint(painted, surface, dpr,
                                              {target.x(), target.y(), target.width(), target.height()},
                                              unpainted ? &*unpainted : nullptr);
        unpainted.emplace();
        // A light's frame paints the light's whole rectangle.
        if (drawn != PixelRect{target.x(), target.y(), target.width(), target.height()}) {
            area = pointsOf(drawn);
            target = pixelsOf(area);
        }
    }
    if (changedMostly) releaseFreedHeapSoon(loop);
    return Painted{area, target, whole, true};
}

void HostWindow::Impl::show(const Painted& p) {
    lastFrameStale = true;
    const QSize size = window->size();
    const double dpr = paintedScale;
    const QRect rect(QPoint(0, 0), size);
    const QRect shown = p.whole ? rect : p.area;
    store->beginPaint(QRegion(shown));
    auto* device = store->paintDevice();
    noteStoreImage(device);
    auto* image = dynamic_cast<QImage*>(device);
    const QRect pixels = p.whole ? frameImage.rect() : p.target;
    // At a whole scale, points land on whole pixels: the frame's pixels are copied into the
    // store's row by row, as Qt's painter copies them (RGB32 is stored as it is given), which
    // would hand a copy this large to a worker thread on every frame of a light.
    if (image && image->isDetached() && dpr == std::round(dpr) && dpr >= 1 &&
        (image->format() == QImage::Format_ARGB32_Premultiplied || image->format() == QImage::Format_RGB32) &&
        image->rect().contains(pixels) && QRect(shown.topLeft() * dpr, shown.size() * dpr) == pixels) {
        for (int y = pixels.top(); y <= pixels.bottom(); ++y)
            std::memcpy(image->scanLine(y) + static_cast<size_t>(pixels.left()) * 4,
                        frameImage.constScanLine(y) + static_cast<size_t>(pixels.left()) * 4,
                        static_cast<size_t>(pixels.width()) * 4);
    } else if (device) {
        QPainter painter(device);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        QImage scaled = frameImage;
        scaled.setDevicePixelRatio(dpr);
        if (p.whole)
            painter.drawImage(QPointF(0, 0), scaled);
        else
            painter.drawImage(QRectF(shown), scaled, QRectF(p.target));
    }
    store->endPaint();
    store->flush(QRegion(shown));
    // A light's frame changes nothing a screen reader reads.
    if (accessible && p.viewsDrawn) accessible->drawn();
}

void HostWindow::Impl::noteStoreImage(const QPaintDevice* device) {
    const auto* image = dynamic_cast<const QImage*>(device);
    storeBytes = image ? static_cast<std::size_t>(image->sizeInBytes()) : 0;
}

void HostWindow::Impl::updateEnvironment() {
    WindowEnvironment next = environment;
    next.isActive = window->isActive();
    // A locked screen shows none of our windows: nothing moves behind it; nor does a window that
    // others cover wholly.
    next.isVisible =
        window->isVisible() && window->isExposed() && !screenLocked && !(visibility && visibility->isCovered());
    // The screen's scale (Xft.dpi or the screen's own under X11, the output's under Wayland, as
    // Qt reads them) and the desktop's text size.
    next.displayScale = window->devicePixelRatio();
    next.textScale = DesktopSettings::current().textScale;
    if (next == environment) return;
    const bool shown = next.isVisible && !environment.isVisible;
    const bool hidden = !next.isVisible && environment.isVisible;
    environment = next;
    clock.setPaused(!next.isVisible);
    // What moved on a timer of its own goes on from here.
    if (shown) clock.requestFrame();
    content->environmentChanged(environment);
    if (onEnvironment) onEnvironment(environment);
    if (hidden) releasePixels();
}

void HostWindow::Impl::watchVisibility() {
    // A native window made anew (Qt does when it must) is watched anew.
    if (visibility && visibility->windowId() != static_cast<std::uint32_t>(window->winId())) visibility.reset();
    if (!visibility) visibility = X11Visibility::watch(*window, [this] { updateEnvironment(); });
}

void HostWindow::Impl::releasePixels() {
    // The frame being painted goes on into its pixels; they go once it is over.
    if (painting) {
        releaseAfterPaint = true;
        return;
    }
    repaint.clear();
    frameImage = QImage();
    painted = DisplayList();
    paintedKept = false;
    unpainted.reset();
    hasPainted = false;
    // Qt's Wayland platform holds on to the store's last buffer until the compositor asks for the
    // window's contents (a window shown again, not yet configured, counts as hidden): the store
    // goes with the window there, never in between.
    if (!onWayland()) {
        store.reset();
        storeBytes = 0;
    }
    paintedInStore = false;
    storeTurns = false;
    x11.reset();
    x11Tried = false;
    paintedInX11 = false;
    releaseFreedHeap();
}

bool HostWindow::Impl::handle(QEvent* e) {
    switch (e->type()) {
    case QEvent::Expose:
        if (allDesktopsPending && window->isExposed()) {
            allDesktopsPending = false;
            putOnAllDesktops(*window, true);
        }
        updateEnvironment();
        if (window->isExposed()) {
            render(steadySeconds(), true);
            grabForPopover();
        }
        return false;
    case QEvent::Resize:
        applyShape();
        clock.requestFrame();
        return false;
    case QEvent::WindowActivate:
        activeSinceShown = true;
        updateEnvironment();
        return false;
    case QEvent::WindowDeactivate:
        // Only a focus it had: the leave of the surface it showed before may come after it shows again.
        if (options.kind == WindowKind::popover && onWayland() && window->isVisible() && activeSinceShown)
            window->hide();
        updateEnvironment();
        return false;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::ActivationChange: updateEnvironment(); return false;
    case QEvent::Close:
        // The window stays alive (it is ours, not Qt's); closing hides it unless refused.
        if (onCloseRequest && !onCloseRequest()) {
            e->ignore();
            return true;
        }
        e->ignore();
        window->hide();
        return true;
    case QEvent::Hide:
        releasePopoverGrab();
        // A closed window keeps no connection to learn what covers it.
        visibility.reset();
        updateEnvironment();
        if (onHide) onHide();
        // Qt's Wayland platform takes the enter of a window shown again for a focus it still
        // has, and never activates it: a popover shows the next time as a new platform window.
        if (options.kind == WindowKind::popover && onWayland()) {
            QWindow* w = window.get();
            const auto renew = [w] {
                if (!w->isVisible()) w->destroy();
            };
            QMetaObject::invokeMethod(w, renew, Qt::QueuedConnection);
        }
        return false;
    case QEvent::Show:
        activeSinceShown = false;
        // Before the window is mapped: the server tells its state as it is mapped.
        watchVisibility();
        updateEnvironment();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* m = static_cast<QMouseEvent*>(e);
        const Point at{m->position().x(), m->position().y()};
        // A popover holds the pointer while open, so a click elsewhere arrives here, outside it.
        if (options.kind == WindowKind::popover && !Rect(0, 0, window->width(), window->height()).contains(at)) {
            window->hide();
            return true;
        }
        // A framed window is moved and resized by the window manager's frame.
        const bool borderlessMain = options.kind == WindowKind::main && !options.decorated;
        if (borderlessMain && resizable && m->button() == Qt::LeftButton) {
            Qt::Edges edges;
            const QSize s = window->size();
            if (at.x < resizeBorder) edges |= Qt::LeftEdge;
            if (at.x > s.width() - resizeBorder) edges |= Qt::RightEdge;
            if (at.y < resizeBorder) edges |= Qt::TopEdge;
            if (at.y > s.height() - resizeBorder) edges |= Qt::BottomEdge;
            if (edges && window->startSystemResize(edges)) return true;
        }
        const bool used = content->pointer(pointerEventFrom(*m, PointerEvent::Kind::down));
        if (!used && borderlessMain && m->button() == Qt::LeftButton && at.y < options.titleBarHeight) {
            if (e->type() == QEvent::MouseButtonDblClick)
                window->setWindowStates(window->windowStates() ^ Qt::WindowMaximized);
            else
                window->startSystemMove();
        }
        return true;
    }
    case QEvent::MouseMove:
        content->pointer(pointerEventFrom(*static_cast<QMouseEvent*>(e), PointerEvent::Kind::move));
        return true;
    case QEvent::MouseButtonRelease:
        content->pointer(pointerEventFrom(*static_cast<QMouseEvent*>(e), PointerEvent::Kind::up));
        return true;
    case QEvent::Wheel: {
        auto* w = static_cast<QWheelEvent*>(e);
        if (content->scroll(scrollEventFrom(*w)))
            w->accept();
        else
            w->ignore();
        return true;
    }
    case QEvent::Leave: {
        PointerEvent p;
        p.kind = PointerEvent::Kind::exit;
        content->pointer(p);
        return false;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const KeyEvent k = keyEventFrom(*static_cast<QKeyEvent*>(e));
        if (keyMonitor && keyMonitor(k)) return true;
        const KeyResult used = content->key(k);
        // Escape closes a popover whose content has no use for it.
        if (used == KeyResult::ignored && options.kind == WindowKind::popover && k.key == Key::escape &&
            k.phase == KeyEvent::Phase::down)
            window->hide();
        return true;
    }
    case QEvent::InputMethod: {
        auto* im = static_cast<QInputMethodEvent*>(e);
        if (!im->commitString().isEmpty()) {
            content->composing({});
            const QByteArray bytes = im->commitString().toUtf8();
            content->commitText(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
        } else {
            const QByteArray bytes = im->preeditString().toUtf8();
            content->composing(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
        }
        return true;
    }
    case QEvent::InputMethodQuery: {
        auto* q = static_cast<QInputMethodQueryEvent*>(e);
        if (q->queries() & Qt::ImEnabled) q->setValue(Qt::ImEnabled, true);
        q->accept();
        return true;
    }
    default: return false;
    }
}

void HostWindow::show() {
    if (impl_->options.kind == WindowKind::popover) impl_->grabTriesLeft = kPopoverGrabTries;
    if (impl_->options.kind == WindowKind::panel) {
        impl_->window->create();
        putOnAllDesktops(*impl_->window, false);
        impl_->allDesktopsPending = true;
    }
    impl_->window->show();
    impl_->clock.requestFrame();
}

void HostWindow::hide() { impl_->window->hide(); }
void HostWindow::setTitle(const std::string& title) { impl_->window->setTitle(QString::fromStdString(title)); }
void HostWindow::announce(const std::string& text, bool assertive) { impl_->accessible->announce(text, assertive); }
bool HostWindow::isShown() const { return impl_->window->isVisible(); }
bool HostWindow::isVisible() const { return impl_->environment.isVisible; }

void HostWindow::setFrame(const Rect& f) {
    impl_->window->setGeometry(QRect(static_cast<int>(std::lround(f.minX())), static_cast<int>(std::lround(f.minY())),
                                     static_cast<int>(std::lround(f.width())),
                                     static_cast<int>(std::lround(f.height()))));
}

Rect HostWindow::frame() const {
    const QRect g = impl_->window->geometry();
    return {static_cast<double>(g.x()), static_cast<double>(g.y()), static_cast<double>(g.width()),
            static_cast<double>(g.height())};
}

bool HostWindow::isResizable() const { return impl_->resizable; }

void HostWindow::setResizable(bool resizable) {
    auto& d = *impl_;
    d.resizable = resizable;
    if (resizable) {
        d.window->setMinimumSize(QSize(static_cast<int>(std::ceil(d.options.minimumSize.width)),
                                       static_cast<int>(std::ceil(d.options.minimumSize.height))));
        d.window->setMaximumSize(QSize(kUnboundedSize, kUnboundedSize));
    } else {
        d.window->setMinimumSize(d.window->size());
        d.window->setMaximumSize(d.window->size());
    }
}

bool HostWindow::isDecorated() const { return impl_->options.decorated; }

void HostWindow::setDecorated(bool decorated) {
    auto& d = *impl_;
    if (d.options.kind != WindowKind::main || d.options.decorated == decorated) return;
    d.options.decorated = decorated;
    const bool shown = d.window->isVisible();
    const QRect geometry = d.window->geometry();
    d.window->setFlags(decorated ? Qt::Window : Qt::Window | Qt::FramelessWindowHint);
    // Window managers read the frame's hints when they map a window: map it again, where it was.
    if (shown) {
        d.window->hide();
        d.window->setGeometry(geometry);
        d.window->show();
    }
}

void HostWindow::performClose() { impl_->window->close(); }

bool HostWindow::isMovableByBackground() const { return impl_->movableByBackground; }
void HostWindow::setMovableByBackground(bool movable) { impl_->movableByBackground = movable; }

void HostWindow::beginMove() {
    if (impl_->movableByBackground) impl_->window->startSystemMove();
}

void HostWindow::setContentSize(Size size) {
    auto& d = *impl_;
    const QSize s(static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height)));
    if (!d.resizable) {
        d.window->setMinimumSize(s);
        d.window->setMaximumSize(s);
    }
    d.window->resize(s);
}

void HostWindow::center() {
    auto& d = *impl_;
    QScreen* screen = d.window->screen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    const QSize s = d.window->size();
    d.window->setPosition(available.x() + (available.width() - s.width()) / 2,
                          available.y() + (available.height() - s.height()) / 2);
}

void HostWindow::makeKey() {
    impl_->window->raise();
    impl_->window->requestActivate();
}

bool HostWindow::isKey() const { return impl_->window->isActive(); }

void HostWindow::Impl::grabForPopover() {
    if (options.kind != WindowKind::popover || popoverGrabbed || QGuiApplication::platformName() != "xcb" ||
        !window->isVisible() || !window->isExposed())
        return;
    const bool keyboard = window->setKeyboardGrabEnabled(true);
    const bool pointer = keyboard && window->setMouseGrabEnabled(true);
    if (keyboard && pointer) {
        popoverGrabbed = true;
        window->requestActivate();
        return;
    }
    if (keyboard) window->setKeyboardGrabEnabled(false);
    if (grabTriesLeft <= 0) return;
    --grabTriesLeft;
    grabRetry = loop.postAfter(kGrabRetrySeconds, [this] { grabForPopover(); });
}

void HostWindow::Impl::releasePopoverGrab() {
    grabTriesLeft = 0;
    grabRetry.cancel();
    if (!popoverGrabbed) return;
    popoverGrabbed = false;
    window->setMouseGrabEnabled(false);
    window->setKeyboardGrabEnabled(false);
}

void HostWindow::Impl::applyShape() {
    if (!(cornerRadius > 0)) {
        window->setMask(QRegion());
        return;
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(window->size())), cornerRadius, cornerRadius);
    window->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void HostWindow::setCornerRadius(double radius) {
    const double r = std::isfinite(radius) ? std::max(0.0, radius) : 0.0;
    if (r == impl_->cornerRadius) return;
    impl_->cornerRadius = r;
    impl_->applyShape();
}

double HostWindow::cornerRadius() const { return impl_->cornerRadius; }

bool HostWindow::isTranslucent() const { return impl_->translucent; }

void HostWindow::setGround(Color light, Color dark) {
    impl_->groundLight = light;
    impl_->groundDark = dark;
    impl_->clock.requestFrame();
}

void HostWindow::setOpacity(double value) {
    impl_->fading = false;
    impl_->fadeDone = nullptr;
    impl_->opacity.jump(value);
    impl_->window->setOpacity(value);
}

double HostWindow::opacity() const { return impl_->opacity.value(impl_->clock.lastFrameTime()); }

void HostWindow::fade(double to, double duration, std::function<void()> done) {
    auto& d = *impl_;
    const double now = steadySeconds();
    d.opacity.set(to, Animation::linear(duration), now);
    d.fading = true;
    d.fadeDone = std::move(done);
    d.clock.requestFrame();
    // A hidden window gets no frames: it arrives at once.
    if (!d.environment.isVisible) d.frame(now + duration);
}

void HostWindow::setKeyMonitor(std::function<bool(const KeyEvent&)> monitor) { impl_->keyMonitor = std::move(monitor); }

void HostWindow::setEnvironment(Appearance appearance, bool reduceMotion) {
    auto& d = *impl_;
    if (d.environment.appearance == appearance && d.environment.reduceMotion == reduceMotion &&
        d.environment.textScale == DesktopSettings::current().textScale)
        return;
    d.environment.appearance = appearance;
    d.environment.reduceMotion = reduceMotion;
    // The appearance changes with the desktop's settings, the text size among them.
    d.environment.textScale = DesktopSettings::current().textScale;
    d.content->environmentChanged(d.environment);
    if (d.onEnvironment) d.onEnvironment(d.environment);
    d.clock.requestFrame();
}

const WindowEnvironment& HostWindow::environment() const { return impl_->environment; }
void HostWindow::setOnEnvironmentChange(std::function<void(const WindowEnvironment&)> cb) {
    impl_->onEnvironment = std::move(cb);
}
void HostWindow::setOnCloseRequest(std::function<bool()> cb) { impl_->onCloseRequest = std::move(cb); }
void HostWindow::setOnHide(std::function<void()> cb) { impl_->onHide = std::move(cb); }
FrameClock& HostWindow::frameClock() { return impl_->clock; }
void HostWindow::setNeedsDisplay() { impl_->clock.requestFrame(); }
void HostWindow::renderNow() { impl_->render(steadySeconds(), true); }

void HostWindow::setScreenLocked(bool locked) {
    if (impl_->screenLocked == locked) return;
    impl_->screenLocked = locked;
    impl_->updateEnvironment();
}

const Bitmap& HostWindow::lastFrame() const {
    auto& d = *impl_;
    if (!d.lastFrameStale) return d.lastFrame;
    // The store's image is read while a paint on none of it is begun, the only time it is valid
    // everywhere; nothing is painted.
    const bool inStore = !(d.paintedInX11 && d.x11) && d.paintedInStore && d.store && !d.painting;
    if (inStore) d.store->beginPaint(QRegion());
    const QImage* shown = d.paintedInX11 && d.x11 ? &d.x11->image()
                          : inStore               ? dynamic_cast<const QImage*>(d.store->paintDevice())
                                                  : &d.frameImage;
    if (shown && !shown->isNull()) {
        const QImage& img = *shown;
        d.lastFrame = Bitmap(img.width(), img.height());
        for (int y = 0; y < img.height(); ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(img.constScanLine(y));
            std::copy(row, row + img.width(),
                      d.lastFrame.data() + static_cast<size_t>(y) * static_cast<size_t>(img.width()));
        }
        d.lastFrameStale = false;
    }
    if (inStore) d.store->endPaint();
    return d.lastFrame;
}

std::size_t HostWindow::keptPixelBytes() const {
    const auto& d = *impl_;
    std::size_t bytes = static_cast<std::size_t>(d.frameImage.sizeInBytes()) + d.repaint.keptBytes();
    if (d.x11) bytes += d.x11->keptBytes();
    if (d.store) bytes += d.storeBytes;
    return bytes;
}

QWindow* HostWindow::window() { return impl_->window.get(); }

} // namespace ui::qt
