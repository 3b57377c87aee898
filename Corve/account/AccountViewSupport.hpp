#pragma once
// Small helpers shared by the account screens: accessibility values, the onboarding's ink colours
// the light screens draw with, and a redraw of a view whenever observed values change.

#include "platform/Cancellation.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/View.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corve::account {

inline constexpr std::uint32_t kInk = 0x10201A;
inline constexpr std::uint32_t kInkMuted = 0x5C6B63;
inline constexpr std::uint32_t kLine = 0xE2E7E1;

inline ui::Color ink(double opacity = 1) { return ui::Color::hex(kInk, opacity); }
inline ui::Color inkMuted() { return ui::Color::hex(kInkMuted); }

inline ui::StrokeStyle lineOf(double width, ui::LineCap cap = ui::LineCap::butt) {
    ui::StrokeStyle style;
    style.width = width;
    style.cap = cap;
    return style;
}

inline ui::AccessibilityInfo hiddenFromAccessibility() {
    ui::AccessibilityInfo info;
    info.hidden = true;
    return info;
}
inline ui::AccessibilityInfo labelled(std::string label) {
    ui::AccessibilityInfo info;
    info.label = std::move(label);
    return info;
}
inline ui::AccessibilityInfo grouped(ui::AccessibilityChildren children,
                                     ui::AccessibilityTraits traits = ui::AccessibilityTraits()) {
    ui::AccessibilityInfo info;
    info.children = children;
    info.addTraits = traits;
    return info;
}

// Subscriptions kept with a view's state: `subscribe` runs once per `key` (the observed object),
// and every report redraws the view.
template <class Key, class Subscribe>
void redrawOnChange(ui::Context& ctx, const Key* key, Subscribe subscribe) {
    struct Watch {
        const void* key = nullptr;
        std::vector<::platform::Subscription> subscriptions;
    };
    const auto holder = ctx.state<std::shared_ptr<Watch>>(std::make_shared<Watch>());
    const auto version = ctx.state<std::uint64_t>(0);
    Watch& w = *holder.get();
    if (w.key == key) return;
    w.subscriptions.clear();
    w.key = key;
    if (!key) return;
    auto bump = [version] { version.set(*version + 1); };
    subscribe(w.subscriptions, bump);
}

} // namespace corve::account
