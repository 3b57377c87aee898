/*
 * Answers how long the user has been idle. Time since any input is asked of the server on each
 * call, while key presses arrive as raw events at the handler the constructor registers, which
 * stamps lastKeyDown_ for secondsSinceLastKeyDown to subtract from the same clock. Both queries
 * give nullopt once the connection is lost.
 */
#include "platform/linux/X11InputIdle.hpp"

#include <xcb/screensaver.h>
#include <xcb/xinput.h>

#include <algorithm>

namespace platform::linux_backend {

X11InputIdle::X11InputIdle(X11Connection& connection, Clocks& clocks) : x_(connection), clocks_(clocks) {
    if (!x_.hasXInput2) return;
    // The request reads the mask words from the memory directly behind the head, so the two must
    // stay adjacent and the 1 in the head must match the single word.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS};
    auto cookie = xcb_input_xi_select_events_checked(x_.xcb(), x_.root(), 1, &selection.head);
    if (auto* error = xcb_request_check(x_.xcb(), cookie)) {
        std::free(error);
        return;
    }
    listening_ = true;
    listeningSince_ = clocks_.awakeUptime();
    x_.addHandler(lifetime_.guard([this](const xcb_generic_event_t& event) { onEvent(event); }));
}

void X11InputIdle::onEvent(const xcb_generic_event_t& event) {
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    if ((event.response_type & 0x7f) != XCB_GE_GENERIC) return;
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    if (generic.extension != x_.xinputOpcode || generic.event_type != XCB_INPUT_RAW_KEY_PRESS) return;
    lastKeyDown_ = clocks_.awakeUptime();
}

std::optional<double> X11InputIdle::secondsSinceLastInput() const {
    if (!x_.isAlive() || !x_.hasScreenSaver) return std::nullopt;
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_screensaver_query_info_reply_t> reply(
        xcb_screensaver_query_info_reply(x_.xcb(), xcb_screensaver_query_info(x_.xcb(), x_.root()), &error));
    std::free(error);
    x_.drainLater();
    if (!reply) return std::nullopt;
    return static_cast<double>(reply->ms_since_user_input) / 1000.0;
}

std::optional<double> X11InputIdle::secondsSinceLastKeyDown() const {
    if (!listening_ || !x_.isAlive()) return std::nullopt;
    // The round trip makes the server send every press it handled before; then read them.
    const auto sinceInput = secondsSinceLastInput();
    x_.drain();
    if (!x_.isAlive()) return std::nullopt;
    const double now = clocks_.awakeUptime();
    if (lastKeyDown_) return std::max(0.0, now - *lastKeyDown_);
    // Listening for 40 s with the last input 100 s ago gives 100; with input 5 s ago it gives 40.
    return std::max(now - listeningSince_, sinceInput.value_or(0.0));
}

} // namespace platform::linux_backend
