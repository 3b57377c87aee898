#pragma once
// The insights screen's most-used card (the span's top apps and sites, browser time handed to the
// sites open in them, with an open allowance or the first week's time under a name) and the
// placeholder shown while the span has no recorded day.

#include "Corve/dashboard/InsightsData.hpp"
#include "kit/engine/Usage.hpp"
#include "kit/model/AppState.hpp"
#include "ui/view/View.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace corve {

// The known browsers among the apps of the days.
std::unordered_set<std::string> browserIDs(const std::vector<Usage>& days);

struct MostUsedWeek {
    static constexpr std::size_t kLimit = 7;
    static constexpr double kRowHeight = 40;

    // The span's entries of at least 60 s, most first, ties by name; at most kLimit.
    static std::vector<Usage::Entry> list(const InsightsData& data);
    // The line under a name: the first open-limit rule covering it ("5 opens a day"), else the first
    // week's time when that was more than a minute longer ("Down from 2 hr"), else none.
    static std::optional<std::string> rowNote(const std::string& name, double seconds, const InsightsData& data,
                                              const AppState& state);
    // A site is shown as recorded; an app by the library's name.
    static bool isSite(const std::string& name, const InsightsData& data);

    InsightsData data;
    ui::View body(ui::Context& ctx) const;
};

struct InsightsEmpty {
    ui::View body(ui::Context& ctx) const;
};

} // namespace corve
