#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Lifetime.hpp"
#include "platform/Logger.hpp"
#include "platform/RunLoop.hpp"

class QSocketNotifier;

namespace platform::linux_backend {

// What the session's environment says about the display, read once.
struct X11Environment {
    std::optional<std::string> display;        // DISPLAY
    std::optional<std::string> waylandDisplay; // WAYLAND_DISPLAY
    std::optional<std::string> sessionType;    // XDG_SESSION_TYPE
    std::optional<std::string> dataHome;       // XDG_DATA_HOME
    std::optional<std::string> dataDirs;       // XDG_DATA_DIRS
    std::optional<std::string> home;           // HOME

    static X11Environment current();
};

// Frees what xcb hands back with malloc.
struct FreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

// One connection to the X display, read on the Qt main loop. Events are read when the socket
// has data, on the turn after a round trip (xcb may queue events while it waits for a reply) and
// whenever a query drains them first to answer from fresh state. Errors from windows that
// vanished meanwhile are expected and dropped. Once the connection breaks it stays broken:
// every query answers "nothing", one line says so in the log.
class X11Connection {
public:
    // Why the display cannot be used, or none when it can.
    static std::optional<std::string> unusableReason(const X11Environment& environment);

    // None (and one log line why) without a usable display.
    static std::unique_ptr<X11Connection> open(const X11Environment& environment, RunLoop& runLoop, Logger& logger);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    // False once the connection broke (the first check that finds it logs the loss).
    bool isAlive();

    xcb_connection_t* xcb() const { return connection_; }
    xcb_ewmh_connection_t& ewmh() { return ewmh_; }
    xcb_window_t root() const { return root_; }
    int screenNumber() const { return screenNumber_; }
    std::uint16_t rootWidth() const { return rootWidth_; }
    std::uint16_t rootHeight() const { return rootHeight_; }
    const std::string& hostName() const { return hostName_; }

    xcb_atom_t wmState = XCB_NONE;
    xcb_atom_t wmChangeState = XCB_NONE;
    xcb_atom_t gtkApplicationID = XCB_NONE;

    bool hasRandrMonitors = false;
    bool hasScreenSaver = false;
    bool hasXInput2 = false;
    std::uint8_t xinputOpcode = 0;
    bool hasResource = false;

    // Handlers see every event in the order the server sent them.
    using Handler = std::function<void(const xcb_generic_event_t&)>;
    void addHandler(Handler handler) { handlers_.push_back(std::move(handler)); }
    void onLost(std::function<void()> handler) { lostHandlers_.push_back(std::move(handler)); }

    // Reads and handles every event the server has sent so far (socket and xcb's queue).
    void drain();
    // Drains on a later turn of the main loop; repeated calls before it runs coalesce.
    void drainLater();
    void flush();

    // Property as 32-bit values (CARDINAL, WINDOW, ATOM); none when missing or on error.
    std::optional<std::vector<std::uint32_t>> values32(xcb_get_property_cookie_t cookie);
    // Property as bytes (STRING, UTF8_STRING); none when missing or on error.
    std::optional<std::string> bytes(xcb_get_property_cookie_t cookie);
    xcb_get_property_cookie_t requestProperty(xcb_window_t window, xcb_atom_t property,
                                              std::uint32_t longLength = 1024);

private:
    X11Connection(xcb_connection_t* connection, int screenNumber, RunLoop& runLoop, Logger& logger);
    void setUp();
    void handle(const xcb_generic_event_t& event);
    void markLost();

    xcb_connection_t* connection_;
    xcb_ewmh_connection_t ewmh_{};
    bool ewmhReady_ = false;
    int screenNumber_;
    xcb_window_t root_ = XCB_NONE;
    std::uint16_t rootWidth_ = 0;
    std::uint16_t rootHeight_ = 0;
    std::string hostName_;
    RunLoop& runLoop_;
    Logger& logger_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<Handler> handlers_;
    std::vector<std::function<void()>> lostHandlers_;
    bool lost_ = false;
    bool drainPosted_ = false;
    bool draining_ = false;
    Lifetime lifetime_;
};

} // namespace platform::linux_backend
