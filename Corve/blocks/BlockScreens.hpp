#pragma once
// The blocks screen (BlocksView.hpp) and the rule editor. The editor is not built yet: a sheet
// that shows the rule's name and closes.

#include "Corve/blocks/BlocksView.hpp"
#include "kit/model/Rule.hpp"
#include "ui/view/View.hpp"

#include <functional>

namespace corve {

struct RuleEditorSheet {
    Rule rule;
    std::function<void()> onClose;
    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
