/*
 * Turns durations, target lists and goals into the short strings the screens show. Durations go
 * through durationParts, which durationText joins, and unitText puts the no-break space between
 * number and unit. Names come from targetNames, which asks the app library or siteName for them,
 * and joinedNames makes one phrase of the list. isNamedApp is the filter to apply before asking
 * for names, since targetNames takes its list as it comes. The one thing kept between calls is a
 * constant table of site names.
 */
#include "Corve/dashboard/DashboardTexts.hpp"

#include "Corve/shell/AppLibrary.hpp"
#include "kit/foundation/Json.hpp"
#include "kit/model/FeedPresets.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace corve {

namespace {

constexpr std::string_view kNoBreakSpace = "\u00A0";

} // namespace

std::vector<DurationPart> durationParts(double seconds) {
    // NaN and values past the int64 range never reach an unchecked conversion.
    const double rounded = std::round(std::fabs(seconds) / 60.0);
    const auto minutes = json::saturatingCast<std::int64_t>(rounded);
    if (minutes < 60) return {{std::to_string(minutes), "min"}};
    // Rounding comes before the split into hours, so 3570 seconds is 59.5 minutes, becomes 60 and
    // reads "1 hr", not "60 min". 3900 seconds is 65 minutes, which leaves 1 hr and 5 min.
    const std::int64_t hours = minutes / 60;
    const std::int64_t rest = minutes - 60 * hours;
    if (rest == 0) return {{std::to_string(hours), "hr"}};
    return {{std::to_string(hours), "hr"}, {std::to_string(rest), "min"}};
}

std::string durationText(double seconds) {
    std::string text;
    for (const DurationPart& part : durationParts(seconds)) {
        if (!text.empty()) text += ' ';
        text += unitText(part.value, part.unit);
    }
    return text;
}

std::string minutesText(std::int64_t minutes) { return unitText(std::to_string(minutes), "min"); }

std::string unitText(const std::string& number, std::string_view unit) {
    // A no-break space: a line never parts a number from its unit.
    std::string text = number;
    text += kNoBreakSpace;
    text += unit;
    return text;
}

std::string joinedNames(const std::vector<std::string>& names) {
    if (names.empty()) return "";
    if (names.size() == 1) return names.front();
    std::string joined;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        if (i > 0) joined += ", ";
        joined += names[i];
    }
    return joined + " and " + names.back();
}

std::string joinedNames(const std::vector<std::string>& names, int limit) {
    if (names.empty()) return "Nothing picked yet";
    // A negative limit would turn huge in the unsigned cast and show the full list, so it is
    // raised to 1 first. With five names and a limit of 2 the loop writes "a, b" and the tail
    // counts 5 - 2 = 3 more.
    const std::size_t shown = static_cast<std::size_t>(std::max(limit, 1));
    if (names.size() <= shown) return joinedNames(names);
    std::string joined;
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) joined += ", ";
        joined += names[i];
    }
    joined += " and";
    joined += kNoBreakSpace;
    joined += std::to_string(names.size() - shown);
    joined += kNoBreakSpace;
    return joined + "more";
}

const std::unordered_map<std::string, std::string>& popularSiteNames() {
    // Sites no feed preset names; a preset's name wins over this table.
    static const std::unordered_map<std::string, std::string> names{
        {"vimeo.com", "Vimeo"},     {"tiktok.com", "TikTok"}, {"pinterest.com", "Pinterest"},
        {"tumblr.com", "Tumblr"},   {"quora.com", "Quora"},   {"news.ycombinator.com", "Hacker News"},
        {"netflix.com", "Netflix"}, {"twitch.tv", "Twitch"},  {"xing.com", "XING"},
    };
    return names;
}

std::string siteName(const SiteRule& rule) {
    // A page returns before the lookup, because the site's name alone would not tell which page is
    // meant.
    if (rule.level.isPage()) return rule.pattern;
    const std::string domain = rule.domain();
    std::string name = domain;
    if (const FeedPreset* preset = FeedPresets::presetForDomain(domain)) {
        name = preset->site;
    } else if (const auto known = popularSiteNames().find(domain); known != popularSiteNames().end()) {
        name = known->second;
    }
    if (rule.level.isFeed()) return "the " + name + " feed";
    return name;
}

std::vector<std::string> targetNames(const BlockTargets& targets, const AppLibrary& library) {
    std::vector<std::string> names;
    names.reserve(targets.apps.size() + targets.sites.size());
    for (const AppRule& app : targets.apps) names.push_back(library.displayName(app.bundleID));
    for (const SiteRule& site : targets.sites) names.push_back(siteName(site));
    return names;
}

bool isNamedApp(const AppRule& app, const Rule& rule) {
    if (rule.allowOnly) return true;
    switch (app.level) {
    case AppRule::Level::block: return true;
    case AppRule::Level::limit: return rule.kind != RuleKind::session;
    case AppRule::Level::linksOnly: return false;
    }
    return false;
}

std::string goalPhrase(const std::optional<std::string>& goal) {
    const std::string fallback = "your goal";
    if (!goal) return fallback;
    std::vector<std::string> words;
    std::string_view rest = *goal;
    while (!rest.empty()) {
        const auto space = rest.find(' ');
        const std::string_view word = rest.substr(0, space);
        if (!word.empty()) words.emplace_back(word);
        // Without this break the last word would loop forever: npos + 1 wraps to 0, and removing
        // nothing leaves the rest as it was.
        if (space == std::string_view::npos) break;
        rest.remove_prefix(space + 1);
    }
    if (words.size() < 2) return fallback;
    std::string phrase;
    // Index 0 is dropped as the verb. "Write the report" leaves "the report", which passes the
    // check below; "Learn Spanish" leaves "Spanish", which does not, and gives the fallback.
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (i > 1) phrase += ' ';
        phrase += (words[i] == "my" || words[i] == "My") ? "your" : words[i];
    }
    const std::string_view p = phrase;
    if (p.starts_with("your") || p.starts_with("the") || p.starts_with("a ")) return phrase;
    return fallback;
}

ui::View sansText(ui::View content, double size, double lineHeight, double tracking, CorveWeight weight) {
    return corveText(std::move(content), CorveTextSpec(CorveTypeface::sans, size, lineHeight, tracking, weight));
}

} // namespace corve
