#pragma once
// Small display and input pieces: the sunken text field, the capsule label, the progress bar,
// the section title row, the number-and-unit text, and the keyboard focus ring the block
// screen and the waiting room put around their actions.

#include "Corve/interface/Kit.hpp"

#include "ui/input/Input.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/View.hpp"
#include "ui/view/Views.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corve {

// A single-line field on a well that glows while it has focus; Return runs `onSubmit`.
struct WellField {
    std::string placeholder;
    ui::Binding<std::string> text;
    double height = 40;
    double fontSize = 15;
    bool mono = false;
    std::function<void()> onSubmit;
    ui::View body(ui::Context& ctx) const;
};

// Content in a row on a capsule: green tint, or the neutral surface colour.
struct Pill {
    bool stillwend = false;
    std::vector<ui::View> content;
    std::vector<ui::View> contentView() const { return content; }
    ui::View body(ui::Context& ctx) const;
};

// A capsule track with a capsule fill over `fraction` of its width (limited to 0…1; NaN fills). A
// screen reader reads it as `label` with the share filled in per cent.
struct Bar {
    double fraction = 0;
    double height = 6;
    ui::Style fill;
    ui::Style track;
    std::string label = "Progress";
    static double share(double fraction);
    ui::View body(ui::Context& ctx) const;
};

// A title with, when `trailing` is given, a small quiet button at the right end.
struct SectionHeader {
    std::string title;
    std::optional<std::string> trailing;
    std::optional<std::function<void()>> action;
    void runAction() const;
    ui::View body(ui::Context& ctx) const;
};

// Figures with their units in one text: «2 h 15 m», the figures large and tinted, the units
// small and muted; equal-width digits while `changing`; one line, shrinking to 60 % at most.
struct FigureText {
    struct Part {
        std::string value;
        std::string unit;
        friend bool operator==(const Part&, const Part&) = default;
    };
    std::vector<Part> parts;
    double size = 28;
    double unitSize = 15;
    ui::Style tint;
    std::string prefix;
    bool changing = false;

    std::vector<ui::Span> spans() const;
    ui::View body(ui::Context& ctx) const;
};

// Space runs the action and is used when enabled; otherwise it passes on to the next handler.
std::function<ui::KeyResult(const ui::KeyEvent&)> keyActivationHandler(bool enabled, std::function<void()> perform);

namespace detail {
// The ring: radius 13 over the frame grown by 4, a 3-point line inside its edge in the desktop's
// focus colour, taking no hits.
ui::View focusRingOverlay();
} // namespace detail

// Makes `content` a keyboard-focusable action (focused while `focus` holds `value`), drawn with
// the ring while `ring` is on and it has focus; Space runs `perform` when `enabled`.
template <class T>
ui::View focusRing(ui::View content, ui::Binding<std::optional<T>> focus, T value, bool ring, bool enabled,
                   std::function<void()> perform) {
    const bool showing = ring && focus.get() == std::optional<T>(value);
    ui::View v = content.focusable().focused(focus, value);
    if (showing) v = v.overlay(detail::focusRingOverlay());
    return v.onKeyPress(keyActivationHandler(enabled, std::move(perform)));
}

// For the container of such actions: a move of focus from one action to another turns the ring
// on; focus arriving from none (a screen's first focus) or leaving to none does not.
template <class T>
ui::View focusRingOnMove(ui::View content, ui::Binding<std::optional<T>> focus, ui::Binding<bool> ring) {
    return content.onChange(focus.get(), std::function<void(const std::optional<T>&, const std::optional<T>&)>(
                                             [ring](const std::optional<T>& before, const std::optional<T>& after) {
                                                 if (before && after) ring.set(true);
                                             }));
}

// A whole decimal number as typed into a field: an optional sign, then ASCII digits only; none for
// anything else or a number that does not fit in 64 bits.
std::optional<std::int64_t> wholeNumber(std::string_view text);

} // namespace corve
