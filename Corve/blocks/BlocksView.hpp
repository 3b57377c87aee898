#pragma once
// The Blocks screen: the standing blocks in a column grouped by kind, the detail of one beside it,
// and "New block"; the empty state when there is none.

#include "kit/foundation/Uuid.hpp"
#include "kit/model/AppState.hpp"
#include "kit/model/Rule.hpp"
#include "ui/view/View.hpp"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace corve {

class Navigator;

struct BlocksView {
    static constexpr double kListWidth = 376;

    // The state's rules in stored order, without one-off blocks (those with an end).
    static std::vector<Rule> listedRules(const AppState& state);
    // The listed rule with the selected id, else the first listed rule.
    static std::optional<Rule> selectedRule(const std::vector<Rule>& listed, const std::optional<UUID>& selection);
    // A new weekday session block, 09:00-12:00, harder; not stored.
    static Rule defaultBlock();
    // Edits a new default block.
    static void newBlock(Navigator& nav);
    static std::string_view sectionTitle(RuleKind kind);

    ui::View body(ui::Context& ctx) const;
};

// One row of the list: name, when line and status pill; a plain button.
struct BlockRow {
    Rule rule;
    bool selected = false;
    std::function<void()> action; // selects the row's rule
    ui::View body(ui::Context& ctx) const;
    // Rows are equal when they show the same: the action of a row selects its rule, whichever
    // evaluation made it. A host keeps an equal row as it was.
    friend bool operator==(const BlockRow& a, const BlockRow& b) {
        return a.selected == b.selected && a.rule == b.rule;
    }
};

} // namespace corve
