#pragma once
// The design library's push buttons: one style in four kinds, each a depth surface behind a
// bold body label, its look chosen by kind, scheme and interaction state (disabled, pressed,
// hover, focused, rest; first that applies), every change of state animated with the press or
// release motion.
//
//   ui::Button(ui::Text("Save"), save, CorveButtonStyle::corvePrimary())

#include "CorveDesign/CorveDepth.hpp"

#include "ui/view/Interaction.hpp"
#include "ui/view/View.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace corve {

class CorveButtonStyle {
public:
    enum class Kind : std::uint8_t { primary, secondary, quiet, destructive };
    static constexpr std::array<Kind, 4> allCases{Kind::primary, Kind::secondary, Kind::quiet, Kind::destructive};
    static std::string_view rawValue(Kind kind);
    // Exact, case-sensitive.
    static std::optional<Kind> fromRawValue(std::string_view raw);

    explicit CorveButtonStyle(Kind kind) : kind_(kind) {}
    Kind kind() const { return kind_; }

    static CorveButtonStyle corvePrimary() { return CorveButtonStyle(Kind::primary); }
    static CorveButtonStyle corveSecondary() { return CorveButtonStyle(Kind::secondary); }
    static CorveButtonStyle corveQuiet() { return CorveButtonStyle(Kind::quiet); }
    static CorveButtonStyle corveDestructive() { return CorveButtonStyle(Kind::destructive); }

    ui::View makeBody(const ui::ButtonConfiguration& configuration) const;
    // As a ui::ButtonStyle.
    ui::View operator()(const ui::ButtonConfiguration& configuration) const { return makeBody(configuration); }

private:
    Kind kind_;
};

// The state a button shows: disabled > pressed > hover > focused > rest.
CorveControlState corveButtonState(bool isEnabled, bool isPressed, bool isHovering, bool isFocused);
// The kind's looks for the scheme.
const CorveButtonLooks& corveButtonLooks(CorveButtonStyle::Kind kind, ui::ColorScheme scheme);

// What the style returns: derives the state, draws the chrome, animates state changes and
// tracks the pointer hovering over it.
struct CorveButtonBody {
    CorveButtonStyle::Kind kind;
    bool isPressed = false;
    ui::View label;
    ui::View body(ui::Context& ctx) const;
};

// One kind in one state, without interaction (the showcase draws every state with it).
struct CorveButtonChrome {
    CorveButtonStyle::Kind kind;
    CorveControlState state = CorveControlState::rest;
    ui::View label;
    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
