#pragma once
// The small texts the dashboards, the menu bar, the block editor and the focus screens share, so a
// duration or a list of names reads the same everywhere: durations in "hr" and "min", English lists
// of names, a block's target names, the goal as a noun phrase, and the sans text style.

#include "CorveDesign/CorveTypography.hpp"
#include "kit/model/BlockTargets.hpp"
#include "kit/model/Rule.hpp"
#include "ui/view/View.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corve {

class AppLibrary;

// One part of a duration: a whole number without sign or grouping, and "hr" or "min".
struct DurationPart {
    std::string value;
    std::string unit;
    friend bool operator==(const DurationPart&, const DurationPart&) = default;
};

// |seconds| in whole minutes (halves away from zero): under an hour (minutes, "min"); from an hour
// (hours, "hr") and, when minutes remain, (minutes, "min"). NaN counts as 0; a count beyond the
// 64-bit range is held at its largest value.
std::vector<DurationPart> durationParts(double seconds);
// The parts as value, U+00A0 and unit, joined by single spaces: "0 min", "1 hr 5 min", where no line
// break parts a number from its unit.
std::string durationText(double seconds);
// A whole number of minutes where the text counts in minutes only ("90 min a day"): the number,
// U+00A0 and "min".
std::string minutesText(std::int64_t minutes);
// A number and its unit joined by U+00A0 ("12 hr", "25 minutes"), so that no line parts them.
std::string unitText(const std::string& number, std::string_view unit);

// "", "a", "a and b", "a, b and c".
std::string joinedNames(const std::vector<std::string>& names);
// "Nothing picked yet" for none; more than `limit` names: the first `limit` joined by ", ", then
// " and", U+00A0, the count left out, U+00A0, "more". A limit below 1 counts as 1.
std::string joinedNames(const std::vector<std::string>& names, int limit);

// The display names of the targets' apps (the library's name for each), then of its sites, in
// stored order, neither sorted nor merged. Main loop only.
std::vector<std::string> targetNames(const BlockTargets& targets, const AppLibrary& library);
// A site target's name: the feed preset's site, else our popular-site name, else the domain;
// a page target gives its pattern, a feed "the <name> feed".
std::string siteName(const SiteRule& rule);
// Nine popular sites' display names keyed by domain; built once.
const std::unordered_map<std::string, std::string>& popularSiteNames();

// Whether an app of a rule counts as named (and closed) by it: every app of an allow-only rule;
// else the block level, and the limit level outside sessions; never links-only.
bool isNamedApp(const AppRule& app, const Rule& rule);
// The menu bar's name for the same predicate.
inline bool appIsClosed(const AppRule& app, const Rule& rule) { return isNamedApp(app, rule); }

// The goal as a noun phrase for "Time back for …": "Finish my thesis" gives "your thesis"; anything
// that does not read as one gives "your goal".
std::string goalPhrase(const std::optional<std::string>& goal);

// `content` in the sans face at the given size, line height, tracking and weight.
ui::View sansText(ui::View content, double size, double lineHeight, double tracking, CorveWeight weight);

} // namespace corve
