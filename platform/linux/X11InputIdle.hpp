#pragma once

#include <optional>

#include "platform/Clocks.hpp"
#include "platform/InputIdle.hpp"
#include "platform/Lifetime.hpp"
#include "platform/linux/X11Connection.hpp"

namespace platform::linux_backend {

// Idle times of the X display: any input from the server's screen-saver clock; key presses
// from raw key events on the root, of which only the time of the last one is kept (never which
// key: this is not a key logger).
class X11InputIdle : public InputIdle {
public:
    X11InputIdle(X11Connection& connection, Clocks& clocks);

    std::optional<double> secondsSinceLastInput() const override;
    // Before the first press seen, the time since listening began or since any input, whichever
    // is longer: the last press was at least that long ago.
    std::optional<double> secondsSinceLastKeyDown() const override;

private:
    void onEvent(const xcb_generic_event_t& event);

    X11Connection& x_;
    Clocks& clocks_;
    bool listening_ = false;
    double listeningSince_ = 0;
    std::optional<double> lastKeyDown_; // monotonic seconds
    Lifetime lifetime_;
};

} // namespace platform::linux_backend
