#include "ui/draw/RasterRenderer.hpp"
#include "ui/qt/host/Appearance.hpp"
#include "ui/qt/host/Desktop.hpp"
#include "ui/qt/host/HostWindow.hpp"
#include "ui/qt/host/StatusItem.hpp"
#include "ui/qt/host/StatusPopover.hpp"
#include "ui/view/DesktopSettings.hpp"
#include "ui/view/FrameRedraw.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include "platform/linux/QtRunLoop.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPalette>
#include <QScreen>
#include <QThread>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

using namespace ui;

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "ui_live_qt_tests";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Left alive to the end: destroying it after Qt's own globals are gone crashes.
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

template <class Done>
bool spinUntil(Done done, int ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

struct Recorder : WindowContent {
    Color background = Color::rgb(0.2, 0.4, 0.6);
    std::vector<KeyEvent> keys;
    std::vector<PointerEvent> pointers;
    std::vector<WindowEnvironment> environments;
    DisplayList draw(Size size, double) override {
        DisplayList list;
        list.fill(Path::rect({0, 0, size.width, size.height}), background);
        return list;
    }
    bool pointer(const PointerEvent& p) override {
        pointers.push_back(p);
        return true;
    }
    KeyResult key(const KeyEvent& k) override {
        keys.push_back(k);
        return KeyResult::handled;
    }
    void environmentChanged(const WindowEnvironment& e) override { environments.push_back(e); }
};

TEST(QtKeys, QtKeyEventsBecomeOurs) {
    app();
    struct Case {
        QKeyEvent event;
        KeyEvent expected;
    };
    using M = Modifiers;
    const Case cases[] = {
        {QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier),
         {Key::returnKey, "", M::shift, KeyEvent::Phase::down, false}},
        {QKeyEvent(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier),
         {Key::keypadEnter, "", {}, KeyEvent::Phase::down, false}},
        {QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::AltModifier),
         {Key::escape, "", M::option, KeyEvent::Phase::up, false}},
        {QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ", true),
         {Key::space, " ", {}, KeyEvent::Phase::down, true}},
        {QKeyEvent(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier),
         {Key::tab, "", M::shift, KeyEvent::Phase::down, false}},
        {QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, "\x01"),
         {Key::character, "a", M::command, KeyEvent::Phase::down, false}},
        {QKeyEvent(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QString::fromUtf8("\xC3\xA9")),
         {Key::character, "\xC3\xA9", {}, KeyEvent::Phase::down, false}},
        {QKeyEvent(QEvent::KeyPress, Qt::Key_Delete, Qt::ControlModifier),
         {Key::deleteForward, "", M::command, KeyEvent::Phase::down, false}},
        {QKeyEvent(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier), {Key::other, "", {}, KeyEvent::Phase::down, false}},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(qt::keyEventFrom(cases[i].event), cases[i].expected) << "case " << i;
}

TEST(QtHostWindow, WheelAndTouchpadScrollTheViewUnderThePointer) {
    app();
    using M = Modifiers;
    auto wheel = [](QPoint pixels, QPoint angle, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return QWheelEvent(QPointF(50, 40), QPointF(60, 60), pixels, angle, Qt::NoButton, m, Qt::NoScrollPhase, false);
    };
    struct Case {
        QWheelEvent event;
        ScrollEvent expected;
    };
    const Case cases[] = {
        {wheel({}, {0, -120}), {{50, 40}, {0, 48}, false, {}}}, // a notch towards the user: down
        {wheel({}, {0, 240}), {{50, 40}, {0, -96}, false, {}}}, // two notches away: up
        {wheel({}, {0, -120}, Qt::ShiftModifier), {{50, 40}, {48, 0}, false, M::shift}}, // sideways
        {wheel({3, -17}, {24, -136}), {{50, 40}, {-3, 17}, true, {}}},                   // a touchpad: its pixels
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(qt::scrollEventFrom(cases[i].event), cases[i].expected) << "case " << i;

    // Sent to the window, a turn reaches the scroll view under the pointer and stops at its end.
    platform::linux_backend::QtRunLoop loop;
    auto content = std::make_shared<ViewWindowContent>(
        ZStack(Alignment::topLeading(),
               {ScrollView(VStack(HorizontalAlignment::leading, 0.0, {Rectangle().frame(100, 300)})).frame(100, 100)})
            .frame(FrameLimits{{}, {}, infinity, {}, {}, infinity, Alignment::topLeading()}));
    qt::HostWindow window(loop, {qt::WindowKind::panel, "Test", {}, 28}, content);
    window.setFrame({10, 20, 160, 120});
    window.show();
    ASSERT_TRUE(spinUntil([&] { return window.isVisible(); }));
    window.renderNow();
    auto shownTop = [&] {
        const Element* scroll =
            content->host().root()->find([](const Element& e) { return e.kind == ViewKind::scroll; });
        return scroll && !scroll->children.empty() ? scroll->children[0]->frame.minY() : 1e9;
    };
    ASSERT_NEAR(shownTop(), 0, 1e-6);
    QWheelEvent notch = wheel({}, {0, -120});
    QCoreApplication::sendEvent(window.window(), &notch);
    EXPECT_TRUE(notch.isAccepted());
    ASSERT_TRUE(spinUntil([&] {
        window.renderNow();
        return std::abs(shownTop() + 48) < 1e-6;
    })) << shownTop();
    QWheelEvent swipe = wheel({0, -500}, {0, -4000});
    QCoreApplication::sendEvent(window.window(), &swipe);
    ASSERT_TRUE(spinUntil([&] {
        window.renderNow();
        return std::abs(shownTop() + 200) < 1e-6;
    })) << shownTop();
    // Beyond its end the turn is not used.
    QWheelEvent more = wheel({0, -10}, {0, -120});
    QCoreApplication::sendEvent(window.window(), &more);
    EXPECT_FALSE(more.isAccepted());
}

TEST(QtHostWindow, PaintsTheContentAndRoutesKeysThroughTheMonitor) {
    app();
    platform::linux_backend::QtRunLoop loop;
    auto content = std::make_shared<Recorder>();
    qt::HostWindow window(loop, {qt::WindowKind::panel, "Test", {}, 28}, content);
    window.setFrame({10, 20, 120, 80});
    window.setTitle("Stillwend: Example is blocked");
    EXPECT_EQ(window.window()->title(), "Stillwend: Example is blocked");
    window.show();
    ASSERT_TRUE(spinUntil([&] { return window.isVisible(); }));
    window.renderNow();
    const Bitmap& frame = window.lastFrame();
    ASSERT_FALSE(frame.isEmpty());
    const Color c = frame.colorAt(frame.width() / 2, frame.height() / 2);
    EXPECT_NEAR(c.blue, 0.6, 0.01);
    EXPECT_FALSE(content->environments.empty());
    EXPECT_TRUE(content->environments.back().isVisible);

    // The monitor swallows what it handles; the rest reaches the content.
    int swallowed = 0;
    window.setKeyMonitor([&](const KeyEvent& k) {
        if (k.key != Key::escape) return false;
        ++swallowed;
        return true;
    });
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QCoreApplication::sendEvent(window.window(), &escape);
    QCoreApplication::sendEvent(window.window(), &letter);
    EXPECT_EQ(swallowed, 1);
    ASSERT_EQ(content->keys.size(), 1u);
    EXPECT_EQ(content->keys[0].text, "x");

    // A redraw after the content changes, on the window's frame clock.
    content->background = Color::rgb(1, 0, 0);
    content->setNeedsDisplay();
    ASSERT_TRUE(spinUntil([&] { return window.lastFrame().colorAt(5, 5).red > 0.99; }));

    // A fade arrives and says so; the window's own opacity follows.
    bool faded = false;
    window.fade(0, 0.05, [&] { faded = true; });
    ASSERT_TRUE(spinUntil([&] { return faded; }));
    EXPECT_NEAR(window.window()->opacity(), 0, 1e-6);

    // Hidden: no longer visible, the frame clock stops and no pixels are kept.
    EXPECT_GT(window.keptPixelBytes(), 0u);
    window.hide();
    ASSERT_TRUE(spinUntil([&] { return !window.isVisible(); }));
    EXPECT_TRUE(window.frameClock().isPaused());
    EXPECT_FALSE(content->environments.back().isVisible);
    EXPECT_EQ(window.keptPixelBytes(), 0u);

    // Shown again: painted whole, with what changed meanwhile.
    content->background = Color::rgb(0, 1, 0);
    window.show();
    ASSERT_TRUE(spinUntil([&] { return window.isVisible(); }));
    ASSERT_TRUE(spinUntil([&] {
        const Bitmap& shown = window.lastFrame();
        return !shown.isEmpty() && shown.colorAt(5, 5).green > 0.99 &&
               shown.colorAt(shown.width() - 5, shown.height() - 5).green > 0.99;
    }));
    EXPECT_GT(window.keptPixelBytes(), 0u);
}

TEST(QtDesktop, ScreensAndApplicationActivation) {
    app();
    const auto all = qt::screens();
    ASSERT_FALSE(all.empty());
    EXPECT_FALSE(all[0].frame.isEmpty());
    EXPECT_EQ(all[0].frame.united(all[0].available), all[0].frame); // the usable area lies inside

    int activations = 0;
    {
        auto sub = qt::onApplicationActivated([&] { ++activations; });
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        EXPECT_EQ(activations, 1);
    }
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive); // unsubscribed
    EXPECT_EQ(activations, 1);
}

struct Sized : Recorder {
    std::optional<Size> preferredSize(double width) override { return Size{width, 180}; }
};

TEST(QtStatusPopover, OpensUnderTheItemSizedByItsContentAndToggles) {
    app();
    platform::linux_backend::QtRunLoop loop;
    qt::StatusPopover status(loop, std::make_shared<Sized>(), 320);
    const Rect usable = qt::screens().front().available;
    const Rect anchor(usable.midX() - 12, usable.minY(), 24, 24);
    status.toggle(anchor);
    ASSERT_TRUE(spinUntil([&] { return status.isOpen(); }));
    EXPECT_EQ(status.popover().frame(), popoverFrame(anchor, {320, 180}, usable));
    status.toggle(anchor);
    EXPECT_TRUE(spinUntil([&] { return !status.isOpen(); }));
}

// What reached the window system is what was painted, and that is the drawing painted whole:
// both where the frame is painted apart and copied in (a window with an alpha channel) and where
// it is painted straight into the backing store's image (an opaque main window), through changes
// in small parts of the window and frames in which only a light moves between kept pixels.
TEST(QtHostWindow, RepaintsOnlyWhatChangedAndShowsTheSameAsAWholePaint) {
    app();
    platform::linux_backend::QtRunLoop loop;
    struct Card : WindowContent {
        Color square = Color::rgb(0, 0.5, 0);
        double x = 30;
        Color light = Color::rgb(0.1, 0.4, 0.3);
        bool lightOnly = false; // the next frame changes only the light
        DisplayList glow() const {
            DisplayList l;
            l.fill(Path::ellipse({8, 44, 70, 30}), light);
            return l;
        }
        DisplayList draw(Size size, double) override {
            DisplayList list;
            list.fill(Path::rect({0, 0, size.width, size.height}), Color::rgb(0.9, 0.9, 0.8));
            Layer shadow;
            shadow.blurRadius = 3;
            shadow.content.fill(Path::roundedRect({20, 20, 60, 30}, 6), Color::rgb(0, 0, 0, 0.5));
            list.add(shadow);
            list.fill(Path::ellipse({x, 25, 17.5, 17.5}), square);
            Layer moving;
            moving.animates = true;
            moving.content = glow();
            list.add(moving);
            list.fill(Path::rect({30, 58, 24, 6}), Color::white()); // over the light
            return list;
        }
        std::optional<LiveUpdate> liveUpdate(Size, double) override {
            if (!std::exchange(lightOnly, false)) return std::nullopt;
            return LiveUpdate{glow()};
        }
    };
    for (const auto kind : {qt::WindowKind::panel, qt::WindowKind::main}) {
        SCOPED_TRACE(kind == qt::WindowKind::main ? "main window" : "panel");
        auto content = std::make_shared<Card>();
        qt::HostWindow window(loop, {kind, "Test", {}, 28}, content);
        window.setFrame({10, 20, 120, 80});
        window.show();
        ASSERT_TRUE(spinUntil([&] { return window.isVisible(); }));
        window.renderNow();
        const double dpr = window.window()->devicePixelRatio();
        auto showsAWholePaint = [&](const char* step) {
            const Bitmap& frame = window.lastFrame();
            Bitmap whole(frame.width(), frame.height());
            RasterRenderer().render(content->draw({120, 80}, 0), whole, dpr);
            const QImage shown = window.window()
                                     ->screen()
                                     ->grabWindow(window.window()->winId())
                                     .toImage()
                                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            ASSERT_EQ(shown.width(), frame.width()) << step;
            ASSERT_EQ(shown.height(), frame.height()) << step;
            int differ = 0, worst = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x) {
                    differ += (reinterpret_cast<const std::uint32_t*>(shown.constScanLine(y))[x] | 0xFF000000u) !=
                              (frame.pixel(x, y) | 0xFF000000u);
                    // Laid on between kept pixels, a light rounds at most one step apart.
                    for (int shift = 0; shift < 32; shift += 8)
                        worst = std::max(worst, std::abs(static_cast<int>((frame.pixel(x, y) >> shift) & 0xFF) -
                                                         static_cast<int>((whole.pixel(x, y) >> shift) & 0xFF)));
                }
            EXPECT_EQ(differ, 0) << step;
            EXPECT_LE(worst, 1) << step;
        };
        // A change in a small part of the window, then a move.
        content->square = Color::rgb(0.8, 0.1, 0.1);
        content->setNeedsDisplay();
        ASSERT_TRUE(spinUntil([&] { return window.lastFrame().colorAt(38, 33).red > 0.7; }));
        content->x = 52;
        content->setNeedsDisplay();
        ASSERT_TRUE(spinUntil([&] { return window.lastFrame().colorAt(60, 33).red > 0.7; }));
        showsAWholePaint("changes");
        // The light changes with the views drawn (its pixels are kept), then alone, twice.
        for (const Color c : {Color::rgb(0.7, 0.2, 0.5), Color::rgb(0.2, 0.3, 0.9), Color::rgb(0.9, 0.8, 0.1)}) {
            content->light = c;
            content->lightOnly = c != Color::rgb(0.7, 0.2, 0.5);
            content->setNeedsDisplay();
            ASSERT_TRUE(spinUntil([&] { return std::abs(window.lastFrame().colorAt(20, 60).blue - c.blue) < 0.01; }));
            showsAWholePaint("light");
        }
        const Bitmap partly = window.lastFrame();
        window.renderNow();
        EXPECT_TRUE(partly == window.lastFrame());
    }
}

// A view drawn again alone on every frame (a countdown's rolling digits) changes a few commands
// of the drawing the content keeps: each step reaches the screen, also a step of a quarter of a
// pixel and one that draws nothing at all, and the rest of the window is not drawn again.
TEST(QtHostWindow, ShowsEveryStepOfAViewDrawnAlone) {
    app();
    platform::linux_backend::QtRunLoop loop;
    auto at = std::make_shared<std::optional<double>>(0.0); // where the square is; none: not drawn
    const auto view = [at](std::shared_ptr<int> drawn) {
        View rolling = Canvas([at](CanvasContext& c) {
            FrameRedraw::after(0);
            if (*at) c.list.fill(Path::rect({4 + **at, 6, 9, 9}), Color::rgb(0.9, 0.2, 0.1));
        });
        View other = Canvas([drawn](CanvasContext& c) {
            ++*drawn;
            c.list.fill(Path::rect({0, 0, c.size.width, c.size.height}), Color::rgb(0.1, 0.3, 0.8));
        });
        return View(VStack({other.frame(60, 20), rolling.frame(60, 30)}))
            .frame(FrameLimits{{}, {}, infinity, {}, {}, infinity, Alignment::topLeading()});
    };
    auto others = std::make_shared<int>(0); // drawings of the other view in the window
    auto content = std::make_shared<ViewWindowContent>(view(others));
    qt::HostWindow window(loop, {qt::WindowKind::main, "Test", {}, 28}, content);
    window.setFrame({10, 20, 80, 60});
    window.show();
    ASSERT_TRUE(spinUntil([&] { return window.isVisible(); }));
    window.renderNow();
    const double dpr = window.window()->devicePixelRatio();
    const auto showsWholePaint = [&] {
        const Bitmap& frame = window.lastFrame();
        Bitmap whole(frame.width(), frame.height());
        ViewWindowContent fresh(view(std::make_shared<int>(0)));
        RasterRenderer().render(fresh.draw({80, 60}, 0), whole, dpr);
        return frame == whole;
    };
    ASSERT_TRUE(spinUntil(showsWholePaint));
    struct Step {
        std::optional<double> at;
        bool alone; // shown without drawing the rest of the window
    };
    // Drawing nothing, the view has no place in the drawing for a moment: drawn whole then.
    for (const Step& step : std::vector<Step>{{1, true},
                                              {2, true},
                                              {2.25, true},
                                              {2.5, true},
                                              {std::nullopt, false},
                                              {3, false},
                                              {3.25, true},
                                              {4, true}}) {
        SCOPED_TRACE(step.at ? std::to_string(*step.at) : "nothing");
        const int before = *others;
        *at = step.at;
        EXPECT_TRUE(spinUntil(showsWholePaint, 1000));
        if (step.alone) {
            EXPECT_EQ(*others, before) << "only the rolling view was drawn again";
        }
    }
}

// A content that uses no key, as a popover's usually does not use Escape.
struct IgnoresKeys : Sized {
    KeyResult key(const KeyEvent& k) override {
        keys.push_back(k);
        return KeyResult::ignored;
    }
};

TEST(QtStatusPopover, StaysOnTheScreenAtItsRightEdgeAndClosesOnEscapeAndAClickOutside) {
    app();
    platform::linux_backend::QtRunLoop loop;
    auto content = std::make_shared<IgnoresKeys>();
    qt::StatusPopover status(loop, content, 320);
    const Rect usable = qt::screens().front().available;
    const Rect anchor(usable.maxX() - 20, usable.minY(), 20, 20);
    auto open = [&] {
        status.toggle(anchor);
        return spinUntil([&] { return status.isOpen(); });
    };
    ASSERT_TRUE(open());
    const Rect frame = status.popover().frame();
    EXPECT_LE(frame.maxX(), usable.maxX()) << "cut off at the right edge";
    EXPECT_GE(frame.minX(), usable.minX());
    EXPECT_GE(frame.minY(), anchor.maxY());

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(status.popover().window(), &escape);
    EXPECT_TRUE(spinUntil([&] { return !status.isOpen(); })) << "Escape";

    // Past the guard against the closing click reopening it.
    QThread::msleep(400);
    ASSERT_TRUE(open());
    QMouseEvent outside(QEvent::MouseButtonPress, QPointF(-30, 10), QPointF(frame.minX() - 30, frame.minY() + 10),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(status.popover().window(), &outside);
    EXPECT_TRUE(spinUntil([&] { return !status.isOpen(); })) << "a click outside";
    // The click that closed it was on the item: its activation right after leaves it closed.
    status.toggle(anchor);
    EXPECT_FALSE(status.isOpen());
}

// The content learns the screen's scale and the desktop's text size, and follows a change of the
// latter with the next appearance.
TEST(QtHostWindow, TellsTheContentTheScreensScaleAndTheDesktopsTextSize) {
    app();
    platform::linux_backend::QtRunLoop loop;
    auto content = std::make_shared<Recorder>();
    qt::HostWindow window(loop, {qt::WindowKind::panel, "Scale", {}, 28}, content);
    window.setFrame({10, 20, 120, 80});
    window.show();
    ASSERT_TRUE(spinUntil([&] { return window.isVisible(); }));
    window.renderNow();
    ASSERT_FALSE(content->environments.empty());
    const double dpr = window.window()->devicePixelRatio();
    EXPECT_EQ(content->environments.back().displayScale, dpr);
    EXPECT_EQ(window.lastFrame().width(), static_cast<int>(std::ceil(120 * dpr))) << "drawn at the screen's scale";

    const DesktopSettings before = DesktopSettings::current();
    DesktopSettings larger = before;
    larger.textScale = 1.5;
    DesktopSettings::setCurrent(larger);
    window.setEnvironment(Appearance::dark, false);
    EXPECT_EQ(content->environments.back().textScale, 1.5);
    DesktopSettings::setCurrent(before);
}

TEST(QtHostWindow, MainWindowFrameAndCloseRequests) {
    app();
    platform::linux_backend::QtRunLoop loop;
    auto content = std::make_shared<Recorder>();
    qt::HostWindow window(loop, {qt::WindowKind::main, "Main", {}, 28}, content);
    window.setFrame({0, 0, 300, 200});
    window.show();
    ASSERT_TRUE(spinUntil([&] { return window.isVisible(); }));
    // The window manager frames it; nothing of ours is drawn over the content's top corner.
    EXPECT_TRUE(window.isDecorated());
    EXPECT_FALSE(window.window()->flags().testFlag(Qt::FramelessWindowHint));
    window.renderNow();
    EXPECT_NEAR(window.lastFrame().colorAt(26, 14).red, content->background.red, 0.02);
    // Borderless (the onboarding) and framed again, shown all along.
    window.setDecorated(false);
    EXPECT_TRUE(window.window()->flags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(spinUntil([&] { return window.isVisible(); }));
    window.setDecorated(true);
    EXPECT_FALSE(window.window()->flags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(spinUntil([&] { return window.isVisible(); }));

    int asked = 0;
    window.setOnCloseRequest([&] {
        ++asked;
        return false; // refused: stays open
    });
    window.performClose();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(window.isShown());
    window.setOnCloseRequest([&] { return true; });
    window.performClose();
    EXPECT_TRUE(spinUntil([&] { return !window.isShown(); }));
}

// What a frame's drawing does to its own window (a view that goes away restores the window's
// frame, a fade's end hides it, an action lets it go) takes effect without the frame painting into
// pixels that went with it; the window shows the next frame whole once it is up again.
TEST(QtHostWindow, AFrameWhoseDrawingHidesReframesOrLetsGoOfItsWindowPaintsNoPixelsGone) {
    app();
    struct Acting : Recorder {
        std::function<void()> duringDraw;
        DisplayList draw(Size size, double time) override {
            if (auto act = std::exchange(duringDraw, nullptr)) act();
            return Recorder::draw(size, time);
        }
    };
    enum class Act { reframe, hideAndShow, hide, letGo };
    struct Case {
        qt::WindowKind kind;
        Act act;
    };
    const Case cases[] = {
        {qt::WindowKind::main, Act::reframe},      {qt::WindowKind::main, Act::hide},
        {qt::WindowKind::main, Act::letGo},        {qt::WindowKind::popover, Act::hideAndShow},
        {qt::WindowKind::popover, Act::hide},      {qt::WindowKind::popover, Act::letGo},
        {qt::WindowKind::panel, Act::hideAndShow},
    };
    platform::linux_backend::QtRunLoop loop;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        const Case& c = cases[i];
        auto content = std::make_shared<Acting>();
        qt::WindowOptions options{c.kind, "Acting", {}, 28};
        options.decorated = false;
        auto window = std::make_unique<qt::HostWindow>(loop, options, content);
        window->setFrame({10, 20, 140, 90});
        window->show();
        ASSERT_TRUE(spinUntil([&] { return window->isVisible(); }));
        window->renderNow();
        ASSERT_NEAR(window->lastFrame().colorAt(70, 45).blue, 0.6, 0.01);

        content->background = Color::rgb(1, 0, 0);
        qt::HostWindow* raw = window.get();
        content->duringDraw = [&, raw] {
            switch (c.act) {
            case Act::reframe: raw->setDecorated(true); break;
            case Act::hideAndShow:
                raw->hide();
                raw->show();
                break;
            case Act::hide: raw->hide(); break;
            case Act::letGo: window.reset(); break;
            }
        };
        window->setNeedsDisplay();
        ASSERT_TRUE(spinUntil([&] { return !content->duringDraw; }));
        switch (c.act) {
        case Act::reframe:
        case Act::hideAndShow:
            EXPECT_TRUE(spinUntil([&] {
                const Bitmap& shown = window->lastFrame();
                return window->isVisible() && !shown.isEmpty() && shown.colorAt(5, 5).red > 0.99 &&
                       shown.colorAt(shown.width() - 5, shown.height() - 5).red > 0.99;
            }));
            break;
        case Act::hide:
            EXPECT_TRUE(spinUntil([&] { return !window->isVisible(); }));
            EXPECT_EQ(window->keptPixelBytes(), 0u);
            break;
        case Act::letGo:
            EXPECT_EQ(window, nullptr);
            // The window goes on a later turn; nothing of it draws again.
            content->setNeedsDisplay();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            break;
        }
    }
}

TEST(QtStatusItem, MenuItemsCanBeDisabledAndEnabledAgain) {
    app();
    qt::StatusItem item;
    item.setMenu({{"Check for Updates…", [] {}, false}, {"Other", {}}});
    EXPECT_EQ(item.menuTitles(), (std::vector<std::string>{"Check for Updates…", "Other"}));
    EXPECT_EQ(item.menuEnabled(), (std::vector<bool>{false, true}));
    item.setMenuItemEnabled(0, true);
    item.setMenuItemEnabled(1, false);
    item.setMenuItemEnabled(7, false); // past the end: nothing
    EXPECT_EQ(item.menuEnabled(), (std::vector<bool>{true, false}));
}

TEST(QtStatusItem, IconIsTheStrokedPath) {
    app();
    Path arch; // the whole arch in an 18-unit box
    arch.moveTo({4, 16});
    arch.lineTo({4, 8.5});
    arch.addEllipticalArc(5, 5, {}, false, true, {14, 8.5});
    arch.lineTo({14, 16});
    const Bitmap icon = qt::StatusItem::drawIcon(arch, 18, 2, Color::black(), 36);
    EXPECT_GT(icon.colorAt(8, 26).alpha, 0.9);   // on the left leg (x = 4 units)
    EXPECT_LT(icon.colorAt(18, 24).alpha, 0.01); // inside the doorway
    EXPECT_GT(icon.colorAt(18, 7).alpha, 0.5);   // the top of the arch (y = 3.5 units)
}

TEST(DesktopAppearance, PortalAnswersOverTheAppsOwnSetting) {
    using A = Appearance;
    const qt::DesktopAppearance fallback{A::dark, true};
    struct Case {
        qt::PortalSettings portal;
        qt::DesktopAppearance expected;
    };
    const Case cases[] = {
        {{}, fallback},                          // no portal: the setting
        {{0u, {}, {}, {}, {}}, {A::dark, true}}, // no preference: the setting
        {{2u, {}, {}, {}, {}}, {A::light, true}},
        {{1u, 0u, {}, {}, {}}, {A::dark, false}},    // the portal says motion is fine
        {{2u, {}, true, {}, {}}, {A::light, false}}, // desktop animations on
        {{2u, {}, false, {}, {}}, {A::light, true}},
        {{std::nullopt, 1u, true, {}, {}}, {A::dark, true}}, // the appearance key wins over the desktop's
        {{{}, {}, {}, 1.25, {}}, {A::dark, true, 1.25}},     // the desktop's text size
        {{{}, {}, {}, 0.0, {}}, fallback},                   // a factor that would hide the text: ignored
        {{{}, {}, {}, std::numeric_limits<double>::quiet_NaN(), {}}, fallback},
        // The accent colour; outside 0...1 (the portal's "none") or NaN it leaves the fallback's.
        {{{}, {}, {}, {}, std::array<double, 3>{1, 0.5, 0}}, {A::dark, true, 1, Color::rgb(1, 0.5, 0)}},
        {{{}, {}, {}, {}, std::array<double, 3>{-1, -1, -1}}, fallback},
        {{{}, {}, {}, {}, std::array<double, 3>{0.5, std::numeric_limits<double>::quiet_NaN(), 0.5}}, fallback},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(qt::resolveAppearance(cases[i].portal, fallback), cases[i].expected) << "case " << i;

    // The window manager's button layout: close on the left only when it stands before the colon.
    const std::pair<const char*, bool> layouts[] = {
        {"appmenu:minimize,maximize,close", false},
        {"close,minimize,maximize:", true},
        {"close:", true},
        {":close", false},
        {"close", true},
        {"menu, close :appmenu", true},
        {"", false},
        {"closer:", false},
    };
    for (const auto& [layout, leading] : layouts) {
        qt::PortalSettings portal;
        portal.buttonLayout = layout;
        EXPECT_EQ(qt::resolveAppearance(portal, fallback).closeOnLeading, leading) << layout;
    }
}

TEST(DesktopAppearance, MonitorFollowsChangesAndFallsBackWithoutAPortal) {
    app();
    // No session bus in the test: the monitor starts on the fallback, with the palette's
    // highlight as the focus colour.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    qt::AppearanceMonitor monitor({Appearance::light, false});
    const QColor highlight = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    const Color palette = Color::rgb(highlight.redF(), highlight.greenF(), highlight.blueF());
    EXPECT_EQ(monitor.current(), (qt::DesktopAppearance{Appearance::light, false, 1, palette}));
    std::vector<qt::DesktopAppearance> changes;
    monitor.setOnChange([&](const qt::DesktopAppearance& a) { changes.push_back(a); });
    monitor.apply("org.freedesktop.appearance", "color-scheme", 1u, std::nullopt);
    monitor.apply("org.freedesktop.appearance", "color-scheme", 1u, std::nullopt); // no change: no call
    monitor.apply("org.gnome.desktop.interface", "enable-animations", std::nullopt, false);
    monitor.apply("org.example", "color-scheme", 2u, std::nullopt); // someone else's setting
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1], (qt::DesktopAppearance{Appearance::dark, true, 1, palette}));
    // Code without a window reads the same through DesktopSettings.
    monitor.apply("org.gnome.desktop.interface", "text-scaling-factor", std::nullopt, std::nullopt, 1.5);
    EXPECT_EQ(DesktopSettings::current(), (DesktopSettings{true, 1.5, palette}));
    monitor.setFallback({Appearance::light, false});
    EXPECT_EQ(DesktopSettings::current(), (DesktopSettings{true, 1.5, palette})); // the portal's answers still hold
    // The portal's accent marks focus; its "no accent" gives the palette's highlight back.
    monitor.applyAccentColor(std::array<double, 3>{0.2, 0.4, 0.6});
    EXPECT_EQ(DesktopSettings::current().focusColor, Color::rgb(0.2, 0.4, 0.6));
    monitor.applyAccentColor(std::array<double, 3>{-1, -1, -1});
    EXPECT_EQ(DesktopSettings::current().focusColor, palette);
    // The close button's side follows the desktop's button layout, and back.
    monitor.applyButtonLayout("close,minimize:appmenu");
    EXPECT_TRUE(DesktopSettings::current().closeOnLeading);
    monitor.applyButtonLayout(std::nullopt);
    EXPECT_FALSE(DesktopSettings::current().closeOnLeading);
    DesktopSettings::setCurrent({});
}

} // namespace
