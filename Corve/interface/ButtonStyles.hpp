#pragma once
// The application's own button styles: the raised key in three kinds (the most common), the
// quiet text button, the pressable tile, the key with fixed looks (three presets) and the ghost
// button. All shrink slightly while pressed; the key and the quiet button react to hovering.
//
//   ui::Button(ui::Text("Start"), start, KeyButtonStyle{KeyButtonStyle::Kind::primary, 44, 20, 15})

#include "Corve/interface/Kit.hpp"

#include "CorveDesign/CorveTypography.hpp"

#include "ui/view/Interaction.hpp"
#include "ui/view/View.hpp"

#include <cstdint>
#include <optional>

namespace corve {

// The label style of keys, look keys and ghost buttons: sans bold at `fontSize`, line height
// `fontSize` + 5, no tracking.
CorveTextSpec kitLabelSpec(double fontSize);

struct KeyButtonStyle {
    enum class Kind : std::uint8_t { ink, primary, secondary };
    Kind kind = Kind::secondary;
    double height = 40;
    double padding = 16;
    double fontSize = 15;

    ui::View makeBody(const ui::ButtonConfiguration& configuration) const;
    ui::View operator()(const ui::ButtonConfiguration& configuration) const { return makeBody(configuration); }

    // The surface for a kind and state (pressed wins over hovering; the secondary key has no
    // hover look).
    static const Lit& lit(Kind kind, bool isPressed, bool hovering);
    // The label's colour and its one-point text shadow (none: clear).
    static ui::Color labelColor(Kind kind, ui::ColorScheme scheme);
    static std::optional<ui::Color> textShadow(Kind kind, ui::ColorScheme scheme, bool isPressed);
};

// What the key style returns; `hovering` is its own view state.
struct KeyButtonBody {
    KeyButtonStyle::Kind kind = KeyButtonStyle::Kind::secondary;
    double height = 40;
    double padding = 16;
    double fontSize = 15;
    bool isPressed = false;
    ui::View label;
    ui::View body(ui::Context& ctx) const;
};

// A faint rounded tint behind the caller's own label: 5 % of the text colour under the pointer,
// 8 % while pressed, reaching 4 points beyond the label.
struct QuietButtonStyle {
    ui::View makeBody(const ui::ButtonConfiguration& configuration) const;
    ui::View operator()(const ui::ButtonConfiguration& configuration) const { return makeBody(configuration); }
};

struct QuietBody {
    ui::ButtonConfiguration configuration;
    ui::View body(ui::Context& ctx) const;
};

// A surface filling all the space offered, sinking while pressed.
struct TileButtonStyle {
    double radius = 10;
    ui::View makeBody(const ui::ButtonConfiguration& configuration) const;
    ui::View operator()(const ui::ButtonConfiguration& configuration) const { return makeBody(configuration); }
};

// A key with explicit looks that follow no colour scheme, hover, enabled flag or reduce motion.
struct LookButtonStyle {
    Look look;
    std::optional<Look> pressed; // none: `look` also while pressed
    ui::Style text;
    double height = 40;
    double padding = 20;
    double fontSize = 15;

    ui::View makeBody(const ui::ButtonConfiguration& configuration) const;
    ui::View operator()(const ui::ButtonConfiguration& configuration) const { return makeBody(configuration); }

    // Built once on first use: the block screen's two keys and the dark screens' glass key.
    static const LookButtonStyle& snow();
    static const LookButtonStyle& night();
    static const LookButtonStyle& ink();
};

// A label on a faint white tint while pressed; 16 points each side above size 13, else 12.
struct GhostButtonStyle {
    ui::Style color;
    double fontSize = 15;
    double height = 40;

    static double sidePadding(double fontSize) { return fontSize > 13 ? 16 : 12; }
    ui::View makeBody(const ui::ButtonConfiguration& configuration) const;
    ui::View operator()(const ui::ButtonConfiguration& configuration) const { return makeBody(configuration); }
};

} // namespace corve
