/*
 * Pins the wording of the dashboard's short texts: durations, joined names, the phrase made from a
 * goal, and the names of sites and apps. The cases are mostly tables of input and expected text,
 * compared exactly, so a plain space in place of a no-break one fails. The name tests build on
 * each other: single sites first, then whole targets, where app names come from a library loaded
 * out of a simulated catalogue. The last test ties the naming of an app to whether it counts as
 * closed.
 */
#include "Corve/dashboard/DashboardTexts.hpp"
#include "Corve/shell/AppLibrary.hpp"
#include "platform/sim/SimWorld.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace corve;

namespace {

// A string rather than a char, since this character takes two bytes in UTF-8. unbroken steps over
// its full size after each replacement.
const std::string kNbsp = "\u00A0";

Rule ruleOf(RuleKind kind, bool allowOnly) {
    Rule rule;
    rule.kind = kind;
    rule.allowOnly = allowOnly;
    return rule;
}

// The text with a no-break space between each number and its unit, as durations are set.
std::string unbroken(std::string text) {
    // Only the space in front of a unit is replaced: in "1 hr 5 min" the one between "hr" and "5"
    // stays an ordinary space, where the line may break.
    for (const std::string unit : {" min", " hr"})
        for (auto at = text.find(unit); at != std::string::npos; at = text.find(unit, at + kNbsp.size()))
            text.replace(at, 1, kNbsp);
    return text;
}

} // namespace

// Rounding comes before the split into hours: 3570 s is 59.5 minutes, which becomes 60 and so "1
// hr", not "60 min". The sign is dropped, so -90 s reads like 90 s, and NaN counts as zero.
TEST(DurationText, WholeMinutesHalvesAwayFromZeroUnitsNeverPlural) {
    const struct {
        double seconds;
        std::string text;
    } cases[] = {
        {0, "0 min"},   {29, "0 min"},        {29.999, "0 min"},  {30, "1 min"},
        {60, "1 min"},  {90, "2 min"},        {2700, "45 min"},   {3570, "1 hr"},
        {3599, "1 hr"}, {3900, "1 hr 5 min"}, {7200, "2 hr"},     {45000, "12 hr 30 min"},
        {-90, "2 min"}, {-29, "0 min"},       {360000, "100 hr"}, {std::nan(""), "0 min"},
    };
    for (const auto& c : cases) EXPECT_EQ(durationText(c.seconds), unbroken(c.text)) << c.seconds;
}

TEST(DurationText, InfiniteAndHugeStayWithinTheIntegerRange) {
    // The minutes stop at the largest 64-bit integer, 9223372036854775807, which makes
    // 153722867280912930 hours. Seven minutes are left over, so only the front part is compared.
    const std::string largest = std::to_string(std::numeric_limits<std::int64_t>::max() / 60);
    EXPECT_EQ(durationParts(std::numeric_limits<double>::infinity()).front(), (DurationPart{largest, "hr"}));
    EXPECT_EQ(durationParts(-1e300).front(), (DurationPart{largest, "hr"}));
}

// minutesText does not carry into hours: 90 stays "90 min", where 5400 seconds as a duration would
// give an hour and a half. unitText takes its number as text, so the grouping comma survives.
TEST(DurationText, CountsInMinutesAndOtherUnitsKeepTheirNumber) {
    EXPECT_EQ(minutesText(90), "90\u00A0min");
    EXPECT_EQ(minutesText(0), "0\u00A0min");
    EXPECT_EQ(unitText("1,000", "hr"), "1,000\u00A0hr");
}

// A part that would be zero is left out, so a full hour has no minutes and a single minute has no
// hours.
TEST(DurationParts, HoursBeforeMinutes) {
    EXPECT_EQ(durationParts(5400), (std::vector<DurationPart>{{"1", "hr"}, {"30", "min"}}));
    EXPECT_EQ(durationParts(60), (std::vector<DurationPart>{{"1", "min"}}));
    EXPECT_EQ(durationParts(3600), (std::vector<DurationPart>{{"1", "hr"}}));
}

TEST(JoinedNames, EnglishListWithoutCommaBeforeAnd) {
    using Names = std::vector<std::string>;
    // Without a limit an empty list gives an empty text; the "Nothing picked yet" wording belongs
    // to the overload with a limit.
    EXPECT_EQ(joinedNames(Names{}), "");
    EXPECT_EQ(joinedNames(Names{"Mail"}), "Mail");
    EXPECT_EQ(joinedNames(Names{"Mail", "Slack"}), "Mail and Slack");
    EXPECT_EQ(joinedNames(Names{"Mail", "Slack", "News"}), "Mail, Slack and News");
    // Names are joined as they stand, without quoting, even when they contain a comma or "and"
    // themselves.
    EXPECT_EQ(joinedNames(Names{"Salt, Pepper", "Cats and Dogs"}), "Salt, Pepper and Cats and Dogs");
}

// The count is what the limit leaves out: five names at limit 3 end in "2 more". A list exactly as
// long as its limit is written in full, and a limit of 0 still shows one name.
TEST(JoinedNames, LimitCutsWithNoBreakCountOfTheRest) {
    using Names = std::vector<std::string>;
    const struct {
        Names names;
        int limit;
        std::string text;
    } cases[] = {
        {{}, 3, "Nothing picked yet"},
        {{}, 1, "Nothing picked yet"},
        {{"Mail"}, 1, "Mail"},
        {{"Mail", "Slack", "News"}, 3, "Mail, Slack and News"},
        {{"Mail", "Slack", "News", "Music"}, 2, "Mail, Slack and" + kNbsp + "2" + kNbsp + "more"},
        {{"Mail", "Slack", "News", "Music", "Photos"}, 3, "Mail, Slack, News and" + kNbsp + "2" + kNbsp + "more"},
        {{"Mail", "Slack"}, 1, "Mail and" + kNbsp + "1" + kNbsp + "more"},
        {{"Mail", "Slack"}, 0, "Mail and" + kNbsp + "1" + kNbsp + "more"},
    };
    for (const auto& c : cases) EXPECT_EQ(joinedNames(c.names, c.limit), c.text) << c.limit << " " << c.names.size();
}

// The first word is dropped whatever it is, and runs of spaces count as one. "my" and "My" turn
// into "your" but "MY" does not, and "mystery" is not taken for "my". An article with nothing
// behind it falls back to "your goal".
TEST(GoalPhrase, DropsTheVerbAndKeepsOnlyNounPhrases) {
    const struct {
        std::optional<std::string> goal;
        std::string phrase;
    } cases[] = {
        {std::nullopt, "your goal"},
        {"", "your goal"},
        {"Write", "your goal"},
        {"Finish my thesis", "your thesis"},
        {"Finish My thesis", "your thesis"},
        {"Finish    my     book", "your book"},
        {"  Finish my book  ", "your book"},
        {"Write the novel", "the novel"},
        {"Learn a language", "a language"},
        {"Run daily", "your goal"},
        {"finish MY book", "your goal"},
        {"Ship a", "your goal"},
        {"Study theory", "theory"},
        {"Love yourself", "yourself"},
        {"Read The book", "your goal"},
        {"Fix mystery bugs", "your goal"},
        // Only U+0020 splits: a tab stays inside the word.
        {"Finish\tmy book", "your goal"},
    };
    for (const auto& c : cases) EXPECT_EQ(goalPhrase(c.goal), c.phrase) << c.goal.value_or("(none)");
}

TEST(SiteName, PresetThenPopularThenDomainByLevel) {
    EXPECT_EQ(siteName(SiteRule::wholeSite("youtube.com")), "YouTube");
    EXPECT_EQ(siteName(SiteRule::wholeSite("netflix.com")), "Netflix");
    EXPECT_EQ(siteName(SiteRule::wholeSite("example.org")), "example.org");
    EXPECT_EQ(siteName(SiteRule("reddit.com", SiteRule::Level::feed("reddit"))), "the Reddit feed");
    // The feed's name comes from the domain, not from the id given to the feed level.
    EXPECT_EQ(siteName(SiteRule("example.org", SiteRule::Level::feed("reddit"))), "the example.org feed");
    SiteRule page;
    // A page keeps its whole pattern, path and query included, even though its domain has a
    // popular name.
    page.pattern = "netflix.com/browse?x=1";
    page.level = SiteRule::Level::page();
    EXPECT_EQ(siteName(page), "netflix.com/browse?x=1");
}

TEST(PopularSiteNames, NineEntriesBuiltOnce) {
    EXPECT_EQ(popularSiteNames().size(), 9u);
    // Equal addresses show that both calls return a reference to the same object, not a fresh
    // list.
    EXPECT_EQ(&popularSiteNames(), &popularSiteNames());
}

TEST(TargetNames, AppsFirstInStoredOrderThenSitesUnsortedUnmerged) {
    platform::sim::SimWorld world;
    world.catalogue.apps = {{"org.example.mail", "Mail", std::nullopt, "/usr/share/applications/mail.desktop"}};
    AppLibrary library(world.platform());
    // The catalogue has to be filled before the load, and the load settled before names are asked
    // for. An app missing from it appears under its identifier.
    library.load();
    world.settle();
    BlockTargets targets;
    targets.sites = {SiteRule::wholeSite("twitch.tv"), SiteRule::wholeSite("twitch.tv")};
    targets.apps = {{"org.example.unknown", AppRule::Level::block}, {"org.example.mail", AppRule::Level::linksOnly}};
    EXPECT_EQ(targetNames(targets, library),
              (std::vector<std::string>{"org.example.unknown", "Mail", "Twitch", "Twitch"}));
}

// Outside allow-only, a blocked app is named in both kinds tried, a limited one only where the
// rule is not a session, and a links-only one not at all. With allow-only the level no longer
// matters.
TEST(IsNamedApp, LevelKindAndAllowOnly) {
    using L = AppRule::Level;
    const struct {
        L level;
        RuleKind kind;
        bool allowOnly;
        bool named;
    } cases[] = {
        {L::block, RuleKind::session, false, true},    {L::block, RuleKind::timeLimit, false, true},
        {L::limit, RuleKind::session, false, false},   {L::limit, RuleKind::timeLimit, false, true},
        {L::limit, RuleKind::openLimit, false, true},  {L::linksOnly, RuleKind::timeLimit, false, false},
        {L::linksOnly, RuleKind::session, true, true}, {L::limit, RuleKind::session, true, true},
    };
    for (const auto& c : cases) {
        const AppRule app{"org.example.a", c.level};
        EXPECT_EQ(isNamedApp(app, ruleOf(c.kind, c.allowOnly)), c.named) << rawValue(c.level);
        EXPECT_EQ(appIsClosed(app, ruleOf(c.kind, c.allowOnly)), c.named);
    }
}
