/*
 * Connects to the X server, learns its root window, atoms and extension versions, and passes its
 * events to the registered handlers. open() refuses unsuitable sessions, connects, then runs
 * setUp(), which must succeed before a caller gets the object. Events reach handle() through
 * drain(), run by the socket notifier, by a turn posted after each property read, or by a direct
 * call. The flag lost_ is set once and stops later draining and flushing. Property reads split
 * into a request and a reply, so callers can send several requests before waiting for the first
 * answer.
 */
#include "platform/linux/X11Connection.hpp"

#include <QSocketNotifier>

#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/screensaver.h>
#include <xcb/xinput.h>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform::linux_backend {
namespace {

constexpr std::string_view kCategory = "x11";

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

// The 0 asks the server to create an unknown atom, so XCB_NONE here means the request failed. Each
// call waits for a full round trip.
xcb_atom_t internAtom(xcb_connection_t* connection, std::string_view name) {
    auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : XCB_NONE;
}

} // namespace

X11Environment X11Environment::current() {
    return X11Environment{variable("DISPLAY"),       variable("WAYLAND_DISPLAY"), variable("XDG_SESSION_TYPE"),
                          variable("XDG_DATA_HOME"), variable("XDG_DATA_DIRS"),   variable("HOME")};
}

// The Wayland checks come first: with DISPLAY=:0 and WAYLAND_DISPLAY=wayland-0 the session is
// refused although connecting would work. When this returns none, display holds a non-empty value,
// which open() relies on when it dereferences it.
std::optional<std::string> X11Connection::unusableReason(const X11Environment& environment) {
    // Under Wayland an X connection reaches Xwayland, which shows only the few X clients: the
    // answers would look complete and be wrong.
    if (environment.waylandDisplay && !environment.waylandDisplay->empty())
        return "a Wayland session (WAYLAND_DISPLAY is set): other applications' windows cannot be seen";
    if (environment.sessionType && *environment.sessionType == "wayland")
        return "a Wayland session (XDG_SESSION_TYPE=wayland): other applications' windows cannot be seen";
    if (!environment.display || environment.display->empty()) return "no X display (DISPLAY is not set)";
    return std::nullopt;
}

std::unique_ptr<X11Connection> X11Connection::open(const X11Environment& environment, RunLoop& runLoop,
                                                   Logger& logger) {
    const std::string suffix = "; the workspace, the window list and idle times are unavailable";
    if (auto reason = unusableReason(environment)) {
        logger.log(LogLevel::info, kCategory, *reason + suffix);
        return nullptr;
    }
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(environment.display->c_str(), &screen);
    // xcb_connect returns an object even when it fails, so the error has to be asked for, and the
    // failed object still needs xcb_disconnect to free it.
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection) xcb_disconnect(connection);
        logger.log(LogLevel::warning, kCategory, "cannot connect to the X display " + *environment.display + suffix);
        return nullptr;
    }
    // From here the destructor owns the disconnect, also on the early return below.
    std::unique_ptr<X11Connection> result(new X11Connection(connection, screen, runLoop, logger));
    result->setUp();
    // setUp() has no return value: a root_ still at XCB_NONE means the screen was not found or the
    // EWMH atoms could not be read.
    if (!result->root_ || xcb_connection_has_error(connection)) {
        logger.log(LogLevel::warning, kCategory,
                   "the X display " + *environment.display + " broke while starting" + suffix);
        return nullptr;
    }
    return result;
}

X11Connection::X11Connection(xcb_connection_t* connection, int screenNumber, RunLoop& runLoop, Logger& logger)
    : connection_(connection), screenNumber_(screenNumber), runLoop_(runLoop), logger_(logger) {}

X11Connection::~X11Connection() {
    // The notifier watches the connection's descriptor, so it has to go before xcb_disconnect
    // closes that descriptor.
    notifier_.reset();
    if (ewmhReady_) xcb_ewmh_connection_wipe(&ewmh_);
    xcb_disconnect(connection_);
}

void X11Connection::setUp() {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    auto it = xcb_setup_roots_iterator(setup);
    // Screen 1 of two takes one step. If the server has only one screen, that step uses up the
    // iterator, rem is 0 and root_ stays unset.
    for (int i = 0; it.rem && i < screenNumber_; ++i) xcb_screen_next(&it);
    if (!it.rem) return;
    root_ = it.data->root;
    rootWidth_ = it.data->width_in_pixels;
    rootHeight_ = it.data->height_in_pixels;

    // The array starts zeroed and its last byte is never offered to gethostname, so a name cut to
    // fit still ends in a zero.
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) == 0) hostName_ = host;

    // Extensions: ask for all of them, then read the answers.
    xcb_prefetch_extension_data(connection_, &xcb_randr_id);
    xcb_prefetch_extension_data(connection_, &xcb_screensaver_id);
    xcb_prefetch_extension_data(connection_, &xcb_input_id);
    xcb_prefetch_extension_data(connection_, &xcb_res_id);
    auto atomsCookie = xcb_ewmh_init_atoms(connection_, &ewmh_);
    ewmhReady_ = xcb_ewmh_init_atoms_replies(&ewmh_, atomsCookie, nullptr) != 0;
    if (!ewmhReady_) {
        root_ = XCB_NONE;
        return;
    }
    wmState = internAtom(connection_, "WM_STATE");
    wmChangeState = internAtom(connection_, "WM_CHANGE_STATE");
    gtkApplicationID = internAtom(connection_, "_GTK_APPLICATION_ID");

    if (auto randr = xcb_get_extension_data(connection_, &xcb_randr_id); randr && randr->present) {
        XcbReply<xcb_randr_query_version_reply_t> version(
            xcb_randr_query_version_reply(connection_, xcb_randr_query_version(connection_, 1, 5), nullptr));
        // An answer of 1.4 leaves this false; 1.5, which brought monitor objects, or 2.0 sets it.
        hasRandrMonitors = version && (version->major_version > 1 || version->minor_version >= 5);
    }
    if (auto saver = xcb_get_extension_data(connection_, &xcb_screensaver_id); saver && saver->present) {
        XcbReply<xcb_screensaver_query_version_reply_t> version(xcb_screensaver_query_version_reply(
            connection_, xcb_screensaver_query_version(connection_, 1, 1), nullptr));
        hasScreenSaver = static_cast<bool>(version);
    }
    if (auto input = xcb_get_extension_data(connection_, &xcb_input_id); input && input->present) {
        XcbReply<xcb_input_xi_query_version_reply_t> version(
            xcb_input_xi_query_version_reply(connection_, xcb_input_xi_query_version(connection_, 2, 0), nullptr));
        hasXInput2 = version && version->major_version >= 2;
        // XInput2 events arrive as generic events marked with this opcode, which is how a handler
        // tells them apart. It is stored even when the version is too old, so check hasXInput2
        // first.
        xinputOpcode = input->major_opcode;
    }
    if (auto res = xcb_get_extension_data(connection_, &xcb_res_id); res && res->present) {
        XcbReply<xcb_res_query_version_reply_t> version(
            xcb_res_query_version_reply(connection_, xcb_res_query_version(connection_, 1, 2), nullptr));
        hasResource = version && (version->server_major > 1 || version->server_minor >= 2);
    }

    // Root changes: the client lists, the active window, desktops and the work area.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // This replaces the whole event mask this connection has on the root window, so a later call
    // that sets a mask there must include the property bit again.
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    // No reply is awaited here, so without the flush the request could stay in xcb's output
    // buffer.
    xcb_flush(connection_);

    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { drain(); });
}

bool X11Connection::isAlive() {
    if (lost_) return false;
    if (xcb_connection_has_error(connection_)) markLost();
    return !lost_;
}

// The flag is set before the handlers run, so one that calls isAlive() gets false instead of
// coming back in here.
void X11Connection::markLost() {
    if (lost_) return;
    lost_ = true;
    // A closed socket stays readable: stop listening, or the loop would spin.
    if (notifier_) notifier_->setEnabled(false);
    logger_.log(LogLevel::warning, kCategory,
                "lost the connection to the X display; the workspace, the window list and idle times are now "
                "unavailable");
    for (const auto& handler : lostHandlers_) handler();
}

void X11Connection::flush() {
    if (!lost_) xcb_flush(connection_);
}

void X11Connection::drain() {
    // A handler may itself ask for a drain. The nested call returns at once and the outer loop
    // reads on, which keeps events in server order.
    if (!isAlive() || draining_) return;
    draining_ = true;
    while (xcb_generic_event_t* raw = xcb_poll_for_event(connection_)) {
        XcbReply<xcb_generic_event_t> event(raw);
        handle(*event);
    }
    draining_ = false;
    // xcb_poll_for_event returns null both for an empty queue and for a broken connection; this
    // check tells them apart and reports a loss.
    isAlive();
}

void X11Connection::drainLater() {
    if (drainPosted_ || lost_) return;
    drainPosted_ = true;
    runLoop_.post(lifetime_.guard([this] {
        // Cleared before draining, so a handler that reads a property during this drain can post
        // another turn.
        drainPosted_ = false;
        drain();
    }));
}

void X11Connection::handle(const xcb_generic_event_t& event) {
    // Errors (response type 0) come from requests about windows that vanished meanwhile: the
    // request had no effect, and whoever asked reads the outcome from the next events.
    if (event.response_type == 0) return;
    // A handler must not call addHandler() from here: growing the vector would invalidate this
    // loop's iterators.
    for (const auto& handler : handlers_) handler(event);
}

// The length counts 32-bit units, so the default 1024 fetches at most 4096 bytes and the rest of a
// longer value is left out. The first 0 keeps the property on the window.
xcb_get_property_cookie_t X11Connection::requestProperty(xcb_window_t window, xcb_atom_t property,
                                                         std::uint32_t longLength) {
    return xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, longLength);
}

std::optional<std::vector<std::uint32_t>> X11Connection::values32(xcb_get_property_cookie_t cookie) {
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, cookie, &error));
    std::free(error);
    drainLater();
    // A missing property comes back as a valid reply of type XCB_NONE. One that exists but is
    // empty passes this test and gives an empty vector, not none.
    if (!reply || reply->format != 32 || reply->type == XCB_NONE) return std::nullopt;
    // The length is in bytes: 12 bytes make 3 values.
    const auto count = static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) / 4;
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<std::uint32_t>(data, data + count);
}

std::optional<std::string> X11Connection::bytes(xcb_get_property_cookie_t cookie) {
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, cookie, &error));
    std::free(error);
    drainLater();
    if (!reply || reply->format != 8 || reply->type == XCB_NONE) return std::nullopt;
    const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
    // Property data has no closing zero, so the length sets the end. Zero bytes inside are kept,
    // as in WM_CLASS, which separates its two strings with one.
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
}

} // namespace platform::linux_backend
