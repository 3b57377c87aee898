#pragma once

#include "platform/Platform.hpp"
#include "ui/view/View.hpp"

#include <functional>

namespace corve {

// The small screen before the system's notification prompt: a sample notice, what the app will
// announce, and "Turn on notifications" (Return) or "Not now". Either sets
// "corve.notifications.asked", then calls `done`.
struct NotificationPrimer {
    static constexpr double kWidth = 460;

    std::function<void()> done;

    ui::View body(ui::Context& ctx) const;

    // The main button's work: sets the flag, asks for alerts and sounds, plays the level-change
    // haptic when granted, then calls `done` whatever the answer.
    static void requestPermission(platform::Platform& platform, std::function<void()> done);
    static void decline(platform::Platform& platform, const std::function<void()>& done);
};

} // namespace corve
