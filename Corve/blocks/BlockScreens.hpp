#pragma once
// The block list and the rule editor. Not built yet: a plain view named "Blocks", and an editor
// sheet that shows the rule's name and closes.

#include "kit/model/Rule.hpp"
#include "ui/view/View.hpp"

#include <functional>

namespace corve {

struct BlocksView {
    ui::View body(ui::Context& ctx) const;
};

struct RuleEditorSheet {
    Rule rule;
    std::function<void()> onClose;
    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
