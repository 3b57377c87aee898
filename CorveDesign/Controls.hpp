#pragma once
// The design library's input controls on depth surfaces: the sunken well behind any content
// (another look while the content has focus), the switch toggle style (a track whose knob slides
// from end to end) and the segmented control (a raised knob gliding behind the chosen option).

#include "CorveDesign/CorveColors.hpp"

#include "ui/view/Interaction.hpp"
#include "ui/view/Toggle.hpp"
#include "ui/view/View.hpp"
#include "ui/view/Views.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corve {

// The well's look for the scheme, the focused one while `focused`, behind the content at its
// frame; a change of focus animates with the release motion.
struct CorveWellModifier {
    bool focused = false;
    double radius = 10;
    ui::View apply(ui::View content) const;
};
ui::View corveWell(ui::View content, bool focused, double radius);

// The raised knob, filling its frame.
struct CorveKnob {
    double radius = 7;
    ui::View body(ui::Context& ctx) const;
};

// The 40 × 24 track with its knob at the trailing end when on, the leading end when off.
struct CorveToggleTrack {
    bool isOn = false;
    ui::View body(ui::Context& ctx) const;
};

// The switch: the label, a spacer, and the track, which alone takes the tap. One accessibility
// element (a toggle, "On" or "Off", whose default action flips the value without animation).
struct CorveToggleBody {
    ui::ToggleConfiguration configuration;
    ui::View body(ui::Context& ctx) const;
};

struct CorveToggleStyle {
    ui::View makeBody(const ui::ToggleConfiguration& configuration) const {
        return ui::View(CorveToggleBody{configuration});
    }
    ui::View operator()(const ui::ToggleConfiguration& configuration) const { return makeBody(configuration); }
    static CorveToggleStyle corve() { return {}; }
};

namespace detail {

// The segmented control over option positions: titles in order, the chosen position (none:
// no knob), and what choosing a position does.
struct CorveSegments {
    std::vector<std::string> titles;
    std::vector<ui::Identity> ids;
    std::optional<std::size_t> selected;
    std::function<void(std::size_t)> choose;
    ui::View body(ui::Context& ctx) const;
};

template <class T>
ui::Identity optionIdentity(const T& option) {
    return ui::Identity(static_cast<std::int64_t>(std::hash<T>{}(option)));
}

} // namespace detail

// A row of options in a well with a knob behind the chosen one; choosing assigns the option
// (also the one already chosen) inside the quick motion, and the knob glides to it.
template <class T>
struct CorveSegmentedControl {
    ui::Binding<T> selection;
    std::vector<T> options;
    std::function<std::string(const T&)> title;

    ui::View body(ui::Context& ctx) const;
};

template <class T>
ui::View CorveSegmentedControl<T>::body(ui::Context&) const {
    detail::CorveSegments segments;
    const T chosen = selection.get();
    for (std::size_t i = 0; i < options.size(); ++i) {
        segments.titles.push_back(title ? title(options[i]) : std::string());
        segments.ids.push_back(detail::optionIdentity(options[i]));
        if (!segments.selected && options[i] == chosen) segments.selected = i;
    }
    auto binding = selection;
    auto all = options;
    segments.choose = [binding, all](std::size_t i) {
        if (i < all.size()) binding.set(all[i]);
    };
    return ui::View(std::move(segments));
}

} // namespace corve
