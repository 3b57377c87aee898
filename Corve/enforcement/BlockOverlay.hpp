#pragma once
// The block screen's view: a dark card over the night background that says what is blocked and
// why, and offers at most two ways out: back to the previous application (always), and one of
// opening the thing for a few minutes, the emergency-pass line or the break, which replaces the
// card with the waiting room. Return, Escape and keypad Enter go back, Tab moves between the
// buttons, Space presses the focused one.

#include "Corve/shell/BlockNotice.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "kit/model/Rule.hpp"
#include "ui/draw/Geometry.hpp"
#include "ui/view/View.hpp"

#include <functional>
#include <optional>
#include <string>

namespace corve {

class MacModel;

// Reads the model from the environment (`ModelKey`; none: a screen that can only go back).
struct BlockOverlay {
    enum class Action { back, open, takeBreak };
    enum class Fit { regular, compact, tight };

    BlockNotice notice;
    // Closes the block screen.
    std::function<void()> close;
    // Receives what Space should run (the panel's focused action); an empty function: nothing.
    std::function<void(std::function<void()>)> setFocusedAction;

    static Fit fit(ui::Size size);

    // The texts, for a notice (the model gives the break rule and the stored line).
    static std::string headline(const BlockNotice& notice);
    // The status line's runs; emphasised runs are counts (`isCount`) or times.
    struct StatusRun {
        std::string text;
        enum class Kind { plain, count, time } kind = Kind::plain;
        friend bool operator==(const StatusRun&, const StatusRun&) = default;
    };
    static std::vector<StatusRun> statusLine(const BlockNotice& notice);
    static std::string statusText(const BlockNotice& notice);
    static std::string backLabel(const BlockNotice& notice);
    // The hardcore pass line: when the weekly pass is back, in British English.
    static std::string passLine(const BlockNotice& notice);
    // The rule that may offer a break: the notice's, when it is a running easy or harder session.
    static std::optional<Rule> breakRule(const BlockNotice& notice, const MacModel* model);

    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
