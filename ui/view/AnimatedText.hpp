#pragma once
// Texts whose content animates. Both are styled like Text by the environment (font, tracking,
// colour, line height and limit, shrinking, equal-width digits) and laid out as the text they
// end at, so their size and baselines do not move while they animate; the moving part is drawn
// each frame from the presentation.

#include "ui/motion/Animation.hpp"
#include "ui/view/View.hpp"
#include "ui/view/Views.hpp"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ui {

// A number drawn as text that passes through every value on its way: when `value` changes under
// an animation, each frame shows `format` of the value on screen at that moment, set against the
// trailing edge of the text of `value`.
View CountingText(double value, std::function<std::string(double)> format);

// A text whose changed characters roll when it changes, over `animation`; without one, over the
// animation of the change's transaction (withAnimation), else at once; a change made under
// withoutAnimation never rolls. Only the characters that change move, and a digit that is not in
// the same place in both texts changes: the digits of a clock keep their places, and in a sentence
// whose count changed the words around it stay (sliding aside if the count grew wider). Counting
// down, the old character falls out and fades while the new one drops in from above; counting up,
// the other way. Under reduce motion they only cross-fade. The roll keeps its own time on the window's frame clock,
// from the first frame that shows the change, so a text changed every second (a countdown) starts no animation of the
// window's presentation, and asks for frames only until it has settled.
//
// A sentence may be made of styled runs instead (a bold count among regular words), each styled as
// in Text(spans); a character stays only where it keeps its face as well.
struct NumericText {
    std::string text;
    bool countsDown = false;
    std::optional<Animation> animation;
    // When not empty, the text drawn instead of `text`.
    std::vector<Span> spans = {};

    static NumericText styled(std::vector<Span> sentence, bool down = false,
                              std::optional<Animation> roll = std::nullopt) {
        return NumericText{{}, down, std::move(roll), std::move(sentence)};
    }

    // How far a rolling character travels, as a fraction of the font's size.
    static constexpr double kTravel = 0.5;

    View body(Context& ctx) const;
};

} // namespace ui
