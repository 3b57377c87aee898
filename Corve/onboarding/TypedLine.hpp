#pragma once
// A line of onboarding copy typed word by word: a small markup ("**" bold, "^^" ember, a line feed
// forces a break) split into words, laid out in balanced lines by WordFlow and revealed on a fixed
// timeline on the run loop. The caller decides the phase; the line reports once it has typed.

#include "CorveDesign/CorveTypography.hpp"

#include "ui/draw/Paint.hpp"
#include "ui/view/View.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corve {

struct LineStyle {
    double size = 20;
    double lineHeight = 26;
    ui::Color color = ui::Color::white();
    std::optional<ui::Color> boldColor; // none: bold words take `color`
    bool center = false;
    double tracking = 0; // ems
    CorveWeight weight = CorveWeight::regular;
    friend bool operator==(const LineStyle&, const LineStyle&) = default;
};

struct LineWord {
    enum class Tone : std::uint8_t { plain, bold, ember };
    std::string text; // without markup; may be empty
    Tone tone = Tone::plain;
    bool breakAfter = false;
    friend bool operator==(const LineWord&, const LineWord&) = default;
};

// The timeline's pace, in seconds.
namespace TypingPace {
inline constexpr double kLead = 0.06;         // before the first word
inline constexpr double kPerWord = 0.045;     // between words
inline constexpr double kTail = 0.24;         // after the last word (or for a line without words)
inline constexpr double kReduced = 0.15;      // all words together under reduce motion
inline constexpr double kWordOffset = 6;      // a hidden word sits this far down
inline constexpr double kWordResponse = 0.42; // the spring each word appears with
inline constexpr double kWordDamping = 0.92;
} // namespace TypingPace

struct TypedLine {
    enum class Phase : std::uint8_t { waiting, typing, done };

    std::string copy;
    LineStyle style;
    Phase phase = Phase::waiting;
    std::function<void()> onTyped;

    // The markup grammar.
    static std::vector<LineWord> words(std::string_view copy);
    // The copy without markers, line feeds as spaces: what a reader hears.
    static std::string accessibilityLabel(std::string_view copy);
    // The width of one space in the style's face and size (tracking not included).
    static double spaceWidth(const LineStyle& style);
    // The font of a word of `tone` in `style`.
    static ui::Font font(const LineStyle& style, LineWord::Tone tone);
    static ui::Color color(const LineStyle& style, LineWord::Tone tone);

    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
