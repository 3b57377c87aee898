#pragma once
// The paragraph under every difficulty choice (focus start, block detail, rule editor) that says
// what the difficulty means for leaving a block.

#include "kit/model/Rule.hpp"
#include "ui/view/Views.hpp"

#include <string>
#include <vector>

namespace corve {

struct DifficultyNote {
    Difficulty difficulty = Difficulty::harder;

    // The paragraph's runs: muted sans 13 on 18, the waits in mono medium and "No way out. " in sans
    // bold, both in the text colour.
    static std::vector<ui::Span> runs(Difficulty difficulty);
    // The paragraph as plain text.
    static std::string text(Difficulty difficulty);

    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
