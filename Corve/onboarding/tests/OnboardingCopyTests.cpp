/*
 * Compares the onboarding's exact wording with literals: catalogue texts, counts of what is kept
 * out, picker and plan sentences, goal phrases and joined lists. Two local builders supply input,
 * one making a BlockTargets from counts and the other a preset list of a requested length, and the
 * copy functions turn that input into the strings under test. The tests share no mutable state and
 * can run in any order. Many expected strings hold non-breaking spaces, curly quotes or en dashes,
 * so replacing those with plain characters makes a comparison fail.
 */
#include <gtest/gtest.h>

#include "Corve/onboarding/GoalPhrasing.hpp"
#include "Corve/onboarding/OnboardingCatalogue.hpp"

using namespace corve;

namespace {

// Ids come from a prefix per level plus the index, so apps within one call never collide:
// targets(3, 2, {}, 0) gives app.b0 to app.b2, then app.l0 and app.l1. A count of zero or less
// adds nothing.
BlockTargets targets(int blocked, int limited, std::vector<std::string> feeds, int sites, int linksOnly = 0) {
    BlockTargets t;
    for (int i = 0; i < blocked; ++i) t.apps.push_back({"app.b" + std::to_string(i), AppRule::Level::block});
    for (int i = 0; i < limited; ++i) t.apps.push_back({"app.l" + std::to_string(i), AppRule::Level::limit});
    for (int i = 0; i < linksOnly; ++i) t.apps.push_back({"app.k" + std::to_string(i), AppRule::Level::linksOnly});
    // One id serves twice: "youtube" becomes the site youtube.com with the feed level "youtube".
    for (const auto& id : feeds) t.sites.push_back({id + ".com", SiteRule::Level::feed(id)});
    for (int i = 0; i < sites; ++i) t.sites.push_back({"s" + std::to_string(i) + ".org", SiteRule::Level::wholeSite()});
    return t;
}

// Returns exactly n presets. When the catalogue holds fewer, its first entry is repeated to fill
// up, so the catalogue must not be empty in that case.
std::vector<FeedPreset> presets(std::size_t n) {
    const auto& all = FeedPresets::all();
    // The cap keeps the end iterator inside the catalogue; the cast is there because iterator
    // arithmetic takes a signed distance.
    std::vector<FeedPreset> out(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(n, all.size())));
    while (out.size() < n) out.push_back(all.front());
    return out;
}

} // namespace

TEST(OnboardingCopy, CatalogueOrderAndLookups) {
    EXPECT_EQ(OnboardingQuestion::catalogueIDs(),
              (std::vector<std::string>{"matters", "describes", "hours", "age", "lostTime", "pulls"}));
    EXPECT_EQ(OnboardingQuestion::find("nope"), nullptr);
    const auto* hours = OnboardingQuestion::find("hours");
    // Stops the test here on null, since the lines below dereference the pointer.
    ASSERT_NE(hours, nullptr);
    EXPECT_EQ(hours->kind, OnboardingQuestion::Kind::range);
    EXPECT_EQ(hours->hint, "Not sure? A rough guess is fine.");
    // Not knowing still carries a number, 4 hours, so later sums have something to work with.
    EXPECT_EQ(hours->option("unknown")->value, 4);
    EXPECT_EQ(hours->option("2-4")->label, "2–4 hr");
    EXPECT_EQ(hours->option("nope"), nullptr);
    EXPECT_EQ(OnboardingQuestion::find("age")->option("55plus")->value, 60);
    EXPECT_EQ(OnboardingQuestion::find("matters")->option("doomscroll")->icon, OnboardingIcon::chevrons);
    EXPECT_EQ(OnboardingQuestion::find("pulls")->kind, OnboardingQuestion::Kind::multiCompact);
    EXPECT_EQ(OnboardingQuestion::find("pulls")->options.size(), 7u);
}

TEST(OnboardingCopy, TargetCountsAndKeepOut) {
    struct Case {
        BlockTargets t;
        bool adult;
        const char* counts;
        const char* keepOut;
    };
    // Blocked items come before limited ones and empty groups are left out. Links-only apps appear
    // in neither text: 1 limited and 2 links-only apps give just "1 app limited". The adult flag
    // is passed only to the summary here, which is why the fourth row's counts do not mention
    // adult sites.
    for (const Case& c : std::vector<Case>{{targets(0, 0, {}, 0), false, "Nothing yet", "Nothing to keep out yet."},
                                           {targets(1, 0, {}, 0), false, "1 app", "Keeps out 1 app."},
                                           {targets(3, 2, {"youtube"}, 0), false, "3 apps, 1 feed, 2 apps limited",
                                            "Keeps out 3 apps and 1 feed. Limits 2 apps."},
                                           {targets(2, 1, {"youtube"}, 0), true, "2 apps, 1 feed, 1 app limited",
                                            "Keeps out 2 apps, 1 feed and adult sites. Limits 1 app."},
                                           {targets(0, 1, {}, 0, 2), false, "1 app limited", "Limits 1 app."},
                                           {targets(0, 0, {}, 2), false, "2 websites", "Keeps out 2 websites."}}) {
        SCOPED_TRACE(c.counts);
        EXPECT_EQ(targetCounts(c.t), c.counts);
        EXPECT_EQ(keepOutSummary(c.t, c.adult), c.keepOut);
    }
    // Limited apps yield no part, so the 3 passed here are absent from the result. Adult sites
    // come last and have no number, hence the nullopt.
    EXPECT_EQ(targetCountParts(targets(1, 3, {"a", "b"}, 1), true),
              (std::vector<TargetCountPart>{{1, "app"}, {2, "feeds"}, {1, "site"}, {std::nullopt, "adult sites"}}));
}

TEST(OnboardingCopy, PickerIntroByFoundAppsAndPresets) {
    const auto all = presets(5);
    // The two lines are chosen separately, the first by the apps found and the second by the
    // presets, and each has its own wording for an empty list.
    EXPECT_EQ(pickerIntro({}, {}),
              "Here's what I'd keep out, from what pulls you in.\nThese are the ones I'd keep out.");
    // A single preset uses its phrase, while several are listed by site.
    EXPECT_EQ(pickerIntro({"Discord", "Steam"}, presets(1)),
              "I found Discord and Steam on this computer.\nI'll keep out " + all[0].phrase + ", not the whole site.");
    EXPECT_EQ(pickerIntro({"A", "B", "C"}, presets(3)),
              "I found A, B and C on this computer.\nI'll keep out just the feed on " + all[0].site + ", " +
                  all[1].site + " and " + all[2].site + ".");
    // With five presets the first two are named and the rest counted: 5 − 2 = 3 more.
    EXPECT_EQ(pickerIntro({}, presets(5)),
              "Here's what I'd keep out, from what pulls you in.\nI'll keep out just the "
              "feed on " +
                  all[0].site + ", " + all[1].site + " and 3 more.");
}

TEST(OnboardingCopy, Sentences) {
    EXPECT_EQ(welcomeBackLine(std::nullopt), "Welcome back.");
    // An empty name reads like a missing one, so no comma is left hanging.
    EXPECT_EQ(welcomeBackLine(std::string()), "Welcome back.");
    EXPECT_EQ(welcomeBackLine(std::string("Ana")), "Welcome back, Ana.");
    EXPECT_TRUE(planActiveLine("Ana").ends_with(", Ana.\nLet's set Stillwend up for you."));
    EXPECT_TRUE(planActiveLine("").ends_with(".\nLet's set Stillwend up for you."));
    // The check above would also accept ", ." before the line break, because that ends in the same
    // text; this one rules it out.
    EXPECT_FALSE(planActiveLine("").ends_with(", .\nLet's set Stillwend up for you."));
    EXPECT_EQ(yearsBackLine("Ana", 4), "Ana, here's how Stillwend gets you back ^^4^^ years.");
    // Fractions of an hour become minutes: 2.5 is written as 2 hr 30 min.
    EXPECT_EQ(startWindowPhrase(PlanSession::Kind::evening, 4, 2.5),
              "From 4\u00A0hr to 2\u00A0hr 30\u00A0min, starting with evenings.");
    EXPECT_EQ(startWindowPhrase(PlanSession::Kind::work, 1, 0.5),
              "From 1\u00A0hr to 30\u00A0min, starting with work hours.");

    const std::string tail = ",\nso it blocks the feed, not the whole browser. Nothing leaves this computer.";
    const std::string head = "Accessibility lets Stillwend see which page is open in ";
    const OnboardingBrowser a{"a", "Firefox"}, b{"b", "Chromium"}, c{"c", "Brave"}, d{"d", "Vivaldi"};
    EXPECT_EQ(accessibilityReason({}), head + "every browser" + tail);
    EXPECT_EQ(accessibilityReason({a, b}), head + "Firefox and Chromium" + tail);
    // Four browsers get the same general wording as none, whereas two are named.
    EXPECT_EQ(accessibilityReason({a, b, c, d}), head + "every browser" + tail);
}

TEST(OnboardingCopy, PlanMathLine) {
    // The sum is 4 ÷ 16 × (80 − 34) = 11.5, rounded to 12.
    EXPECT_EQ(planMathLine("4–6 hr", "25–34", 4, 34),
              "4 hours a day ÷ 16 waking hours × 46 years (age 34 to 80) = 12 years.\n"
              "From your answers: 4–6 hr a day (we used 4) and age 25–34 (we used 34).");
    // "No idea" cannot stand before "a day", so the sentence switches to "not sure of your hours"
    // and still names the 4 used.
    EXPECT_EQ(planMathLine("No idea", "55+", 4, 60),
              "4 hours a day ÷ 16 waking hours × 20 years (age 60 to 80) = 5 years.\n"
              "From your answers: not sure of your hours (we used 4) and age 55+ (we used 60).");
    // Past 80 the years left stop at 0 instead of becoming −5, while the age itself is still
    // printed as given.
    EXPECT_TRUE(planMathLine("8 hr or more", "old", 8, 85)
                    .starts_with("8 hours a day ÷ 16 waking hours × 0 years "
                                 "(age 85 to 80) = 0 years.\n"));
}

TEST(GoalPhrasing, Phrases) {
    struct Case {
        const char* goal;
        const char* line;
        const char* forPhrase;
    };
    // Both functions trim the ends, then differ. The line keeps the goal as typed, with its
    // punctuation and inner spaces, unless it matches a known goal; "Ship my app!" does not match
    // because of its mark. The phrase drops the final mark, collapses spaces, turns a leading verb
    // into its -ing form and swaps my, me and myself for your, you and yourself in either case.
    // Without a known verb in front, as in "My novel", it quotes the goal.
    for (const Case& c : std::vector<Case>{
             {"  Ship my app \n", "An app that's waiting to ship.", "for shipping your app"},
             {"Ship my app!", "“Ship my app!”, still waiting.", "for shipping your app"},
             {"Ship my app.", "“Ship my app.”, still waiting.", "for shipping your app"},
             {"Teach me Spanish", "“Teach me Spanish”, still waiting.", "for teaching you Spanish"},
             {"My novel", "“My novel”, still waiting.", "for “My novel”"},
             {"Run   a half marathon", "“Run   a half marathon”, still waiting.", "for running a half marathon"},
             {"Run", "“Run”, still waiting.", "for running"},
             {"", "“”, still waiting.", "for “”"},
             {"   ", "“”, still waiting.", "for “”"},
             {"learn to paint", "Paintings that are waiting to be made.", "for learning to paint"},
             {"Finish MY book by myself", "“Finish MY book by myself”, still waiting.",
              "for finishing your book by yourself"}}) {
        SCOPED_TRACE(c.goal);
        EXPECT_EQ(goalLine(c.goal), c.line);
        EXPECT_EQ(goalForPhrase(c.goal), c.forPhrase);
    }
}

TEST(GoalPhrasing, Gerunds) {
    // Covers the spelling rules: a short vowel doubles the last consonant (ship, knit), a silent e
    // drops (write), x, w and y stay single (fix, sew, play), and so do endings after an
    // unstressed syllable (open, visit) or a vowel pair (sleep, read).
    const std::vector<std::pair<const char*, const char*>> table{
        {"ship", "shipping"},  {"run", "running"},         {"get", "getting"},    {"plan", "planning"},
        {"swim", "swimming"},  {"knit", "knitting"},       {"write", "writing"},  {"make", "making"},
        {"code", "coding"},    {"practise", "practising"}, {"fix", "fixing"},     {"sew", "sewing"},
        {"draw", "drawing"},   {"play", "playing"},        {"open", "opening"},   {"edit", "editing"},
        {"visit", "visiting"}, {"travel", "traveling"},    {"sleep", "sleeping"}, {"read", "reading"}};
    for (const auto& [verb, ing] : table) EXPECT_EQ(gerund(verb), std::optional<std::string>(ing)) << verb;
    EXPECT_EQ(gerund("see"), std::nullopt) << "irregular forms apply only to goal verbs";
    EXPECT_EQ(gerund("Ship"), std::nullopt) << "words come lower-cased";
    EXPECT_EQ(gerund("novel"), std::nullopt);
}

TEST(GoalPhrasing, ListJoiners) {
    EXPECT_EQ(joinedList({}), "");
    EXPECT_EQ(joinedList({"A"}), "A");
    EXPECT_EQ(joinedList({"A", "B"}), "A and B");
    EXPECT_EQ(joinedList({"A", "B", "C"}), "A, B and C");
    EXPECT_EQ(echoList({}), "");
    EXPECT_EQ(echoList({"Short videos"}), "Short videos");
    // Later items start in lower case while the first keeps its capital.
    EXPECT_EQ(echoList({"Short videos", "Group chats"}), "Short videos, group chats");
    // The accented capital must be lowered too, which a conversion limited to ASCII would miss.
    EXPECT_EQ(echoList({"Short videos", "Élan"}), "Short videos, élan");
}
