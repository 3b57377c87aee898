#pragma once
// What a block is doing now as a short text in a capsule (plain, or green while it holds), and the
// one line that says when a block applies. Both stand in the blocks list and the block detail.

#include "kit/engine/Engine.hpp"
#include "kit/engine/RuleStatus.hpp"
#include "kit/engine/Usage.hpp"
#include "kit/foundation/Date.hpp"
#include "kit/model/Rule.hpp"
#include "kit/model/RuleState.hpp"
#include "ui/view/Views.hpp"

#include <string>
#include <vector>

namespace corve {

// The green "on" look: a dot and bold green text on a tinted capsule.
struct RuleStatusPillLabel {
    std::vector<ui::Span> text;
    ui::View body(ui::Context& ctx) const;
};

struct RuleStatusPill {
    Rule rule;

    // One piece of the pill's text: plain words, a clock time (mono), or a figure (sans bold).
    struct Piece {
        enum class Kind { words, time, figure };
        Kind kind = Kind::words;
        std::string text;
        friend bool operator==(const Piece&, const Piece&) = default;
    };
    struct Content {
        bool on = false; // the green look
        std::vector<Piece> pieces;
        std::string text() const;
        friend bool operator==(const Content&, const Content&) = default;
    };

    // The text and look for a status; the engine, the rule's state, today's usage and `now` give
    // the opens left, the next start within a day and a time limit's minutes left.
    static Content content(const Rule& rule, const RuleStatus& status, const Engine& engine, const RuleState& state,
                           const Usage& usage, Date now);

    // Reads the model's now, state and usage only.
    ui::View body(ui::Context& ctx) const;
};

// The pill as a content shows it; the same content makes the same pill, so a host keeps it.
struct RuleStatusPillFace {
    RuleStatusPill::Content content;
    ui::View body(ui::Context& ctx) const;
    friend bool operator==(const RuleStatusPillFace&, const RuleStatusPillFace&) = default;
};

// When a block applies: "30 min a day", "3 opens a day, 5 min each", "Weekdays · 09:00–12:00",
// "Focus session". No style of its own but the times' mono face.
struct RuleWhen {
    Rule rule;

    static std::vector<ui::Span> runs(const Rule& rule);
    static std::string text(const Rule& rule);
    // "09:00–12:00" as stored, also across midnight.
    static std::string times(const Schedule& schedule);

    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
