#pragma once
// The application's switch (with its titled row), segmented picker and check box, all depth
// surfaces: a sunken track with a raised knob, a sunken well in which a raised segment slides
// to the chosen option, a small raised or sunken square with a check mark. The switch and the
// picker give one alignment haptic when the user changes them (through the platform entry of
// the environment) and animate the change with the quick motion.

#include "Corve/interface/Kit.hpp"

#include "platform/Platform.hpp"

#include "ui/motion/Transaction.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/View.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corve {

// One alignment haptic; nothing without a platform.
void hapticTap(platform::Platform* platform);

// The surface of `lit` for the environment's scheme, taking the size offered.
struct DepthSurfaceView {
    Lit lit;
    double radius = 0;
    ui::View body(ui::Context& ctx) const;
};

struct CorveSwitch {
    enum class Kind : std::uint8_t { ink, stillhold };

    ui::Binding<bool> isOn;
    Kind kind = Kind::stillhold;
    // From the environment when drawn.
    bool reduceMotion = false;
    bool isEnabled = true;
    platform::Platform* platform = nullptr;
    // What a screen reader calls it (the title of the row it sits in).
    std::string label{};

    // The track when on: ink inverts in the dark scheme, the green one brightens its rim.
    static Lit onTrack(Kind kind);

    // The tap: the haptic, then the flip inside the quick motion.
    void tapped() const;
    void flip() const;
    // Flips without haptic and without animation.
    void accessibilityToggle() const;

    ui::View body(ui::Context& ctx) const;
};

// A title (and an optional detail line) with the switch at the trailing edge.
struct SwitchRow {
    std::string title;
    std::optional<std::string> detail;
    ui::Binding<bool> isOn;
    CorveSwitch::Kind kind = CorveSwitch::Kind::stillhold;
    ui::View body(ui::Context& ctx) const;
};

namespace detail {

// The picker over option positions.
struct SegmentedCore {
    std::vector<std::string> titles;
    std::vector<ui::Identity> ids;
    std::optional<std::size_t> selected;
    double height = 32;
    double fontSize = 13;
    std::function<void(std::size_t)> select;
    ui::View body(ui::Context& ctx) const;
};

} // namespace detail

// Options side by side in a well, sharing its width; the chosen one on a raised segment that
// slides when another is chosen. Choosing the chosen one again does nothing.
template <class T>
struct Segmented {
    ui::Binding<T> selection;
    std::vector<T> options;
    double height = 32;
    double fontSize = 13;
    std::function<std::string(const T&)> title;
    // From the environment when drawn.
    bool reduceMotion = false;
    platform::Platform* platform = nullptr;

    // Nothing when `option` is already chosen; else the haptic, then assign() in the quick motion.
    void select(const T& option) const;
    void assign(const T& option) const { selection.set(option); }

    ui::View body(ui::Context& ctx) const;
};

// The quick motion for the reduce-motion flag: the critically damped spring or 0.15 s ease-in-out.
ui::Animation kitQuickMotion(bool reduceMotion);
platform::Platform* platformOf(const ui::Context& ctx);

template <class T>
void Segmented<T>::select(const T& option) const {
    if (selection.get() == option) return;
    hapticTap(platform);
    ui::withAnimation(kitQuickMotion(reduceMotion), [&] { assign(option); });
}

template <class T>
ui::View Segmented<T>::body(ui::Context& ctx) const {
    Segmented self = *this;
    self.reduceMotion = ctx.environment().reduceMotion;
    self.platform = platformOf(ctx);
    detail::SegmentedCore core;
    core.height = height;
    core.fontSize = fontSize;
    const T chosen = selection.get();
    for (std::size_t i = 0; i < options.size(); ++i) {
        core.titles.push_back(title ? title(options[i]) : std::string());
        core.ids.push_back(ui::Identity(static_cast<std::int64_t>(std::hash<T>{}(options[i]))));
        if (!core.selected && options[i] == chosen) core.selected = i;
    }
    core.select = [self](std::size_t i) {
        if (i < self.options.size()) self.select(self.options[i]);
    };
    return ui::View(std::move(core));
}

// A square box, raised with a check mark when on, sunken when off. The row around it takes
// the clicks.
struct Checkbox {
    bool isOn = false;
    double size = 18;
    ui::View body(ui::Context& ctx) const;
};

inline constexpr const char* kCheckMarkPathData = "M2 5.2l2 2 4-4.4";

// A scene's default action: Return or keypad Enter (pressed, without modifiers) runs `action`
// once per press while `ready` (if given) holds, else the key passes on. The scene holds the
// keyboard, since a key reaches only the focused view and those around it.
ui::View defaultAction(ui::View scene, std::function<void()> action, std::function<bool()> ready = {});

} // namespace corve
