/*
 * Checks which applications a set of rules blocks, how a blocked one is turned away, and which
 * application the user is sent back to. The verdict and action tests run independent rows through
 * a table. The refusal test instead plays its rows in order on one policy object, since what the
 * policy remembers from one step decides the next. The history tests fill an ActivationHistory,
 * then look at its entries or search it for a way back.
 */
#include "kit/enforcement/AppGuardPolicy.hpp"
#include "kit/enforcement/AppVerdict.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace corve;

namespace {

// Takes the ids by value so that each string can be moved into its AppRule. The rule has no
// websites, so an unsupported browser that it does not list stays open.
Rule appRule(std::vector<std::string> blockedApps, Difficulty difficulty = Difficulty::easy) {
    Rule rule;
    rule.difficulty = difficulty;
    for (auto& id : blockedApps) rule.targets.apps.push_back(AppRule{std::move(id), AppRule::Level::block});
    return rule;
}

// Names a website and no application, so a browser blocked under it is blocked for what it could
// show and not for being listed.
Rule siteRule(Difficulty difficulty) {
    Rule rule;
    rule.difficulty = difficulty;
    rule.targets.sites.push_back(SiteRule::wholeSite("news.example"));
    return rule;
}

// Under allowOnly the listed application is the one that stays open, although it carries the same
// block level as in an ordinary rule. Adding a website opens a readable browser too, while an
// unsupported one stays blocked.
Rule allowOnlyRule(bool withSites) {
    Rule rule;
    rule.allowOnly = true;
    rule.targets.apps.push_back(AppRule{"com.example.work", AppRule::Level::block});
    if (withSites) rule.targets.sites.push_back(SiteRule::wholeSite("docs.example"));
    return rule;
}

} // namespace

TEST(AppVerdict, DecidesInOrder) {
    // Lists this app itself and two essential ids next to a plain game, so that their exemption is
    // tested against an explicit listing.
    const Rule blocker =
        appRule({"com.example.game", "com.tembrook.corve.mac", "com.apple.accessibility.Zoom", "com.apple.finder"});
    const Rule unrelated = appRule({"com.example.other"});
    const Rule limitOnly = [] {
        Rule r;
        r.targets.apps.push_back(AppRule{"com.example.game", AppRule::Level::limit}); // a session ignores limits
        return r;
    }();
    const BrowserKind notBrowser = BrowserKind::notBrowser();
    const BrowserKind unsupported = BrowserKind::unsupported();
    const BrowserKind chromium = BrowserKind::supported(BrowserFamily::chromium);
    // The sets are named locals because a Case holds only a pointer to one; they have to outlive
    // the table.
    const std::unordered_set<std::string> none;
    const std::unordered_set<std::string> gameAllowed{"com.example.game"};
    const std::unordered_set<std::string> firefoxAllowed{"org.mozilla.firefox"};
    const std::unordered_set<std::string> calmAllowed{"com.example.calm"};

    struct Case {
        const char* label;
        const char* id;
        BrowserKind browser;
        std::vector<Rule> blocking;
        const std::unordered_set<std::string>* allowed;
        bool blocked;
    };
    // The rows that matter most come in pairs. An always allowed unsupported browser passes under
    // an easy website rule but is blocked once a hardcore one joins it. Essential ids pass in each
    // row that has them, even under a hardcore or an allow-only rule. A readable browser passes a
    // website block, since only an unsupported one has to be stopped as a whole.
    const Case cases[] = {
        {"listed app", "com.example.game", notBrowser, {blocker}, &none, true},
        {"no blocking rules", "com.example.game", notBrowser, {}, &none, false},
        {"later rule decides", "com.example.game", notBrowser, {unrelated, blocker}, &none, true},
        {"unlisted app", "com.example.calm", notBrowser, {blocker}, &none, false},
        {"limit level in a session", "com.example.game", notBrowser, {limitOnly}, &none, false},
        {"always allowed", "com.example.game", notBrowser, {blocker}, &gameAllowed, false},
        {"own app listed", "com.tembrook.corve.mac", notBrowser, {blocker}, &none, false},
        {"essential listed", "com.apple.finder", notBrowser, {blocker}, &none, false},
        {"essential prefix listed", "com.apple.accessibility.Zoom", notBrowser, {blocker}, &none, false},
        {"essential beats unsupported browser",
         "com.tembrook.corve.mac",
         unsupported,
         {siteRule(Difficulty::hardcore)},
         &none,
         false},
        {"unsupported browser, sites blocked",
         "org.mozilla.firefox",
         unsupported,
         {siteRule(Difficulty::easy)},
         &none,
         true},
        {"unsupported browser, always allowed",
         "org.mozilla.firefox",
         unsupported,
         {siteRule(Difficulty::easy)},
         &firefoxAllowed,
         false},
        {"unsupported browser, always allowed, hardcore",
         "org.mozilla.firefox",
         unsupported,
         {siteRule(Difficulty::easy), siteRule(Difficulty::hardcore)},
         &firefoxAllowed,
         true},
        {"unsupported browser, no website rule", "org.mozilla.firefox", unsupported, {blocker}, &none, false},
        {"readable browser, sites blocked",
         "com.google.Chrome",
         chromium,
         {siteRule(Difficulty::hardcore)},
         &none,
         false},
        {"allow-only: unlisted app", "com.example.calm", notBrowser, {allowOnlyRule(false)}, &none, true},
        {"allow-only: listed app", "com.example.work", notBrowser, {allowOnlyRule(false)}, &none, false},
        {"allow-only: unlisted but always allowed",
         "com.example.calm",
         notBrowser,
         {allowOnlyRule(false)},
         &calmAllowed,
         false},
        {"allow-only: essential", "com.apple.dock", notBrowser, {allowOnlyRule(false)}, &none, false},
        {"allow-only apps: readable browser", "com.google.Chrome", chromium, {allowOnlyRule(false)}, &none, true},
        {"allow-only sites: readable browser", "com.google.Chrome", chromium, {allowOnlyRule(true)}, &none, false},
        {"allow-only sites: unsupported browser",
         "org.mozilla.firefox",
         unsupported,
         {allowOnlyRule(true)},
         &none,
         true},
    };
    for (const Case& c : cases) {
        // The label is printed on failure, as the values alone would not tell the rows apart.
        EXPECT_EQ(AppVerdict::isBlocked(c.id, c.browser, c.blocking, *c.allowed), c.blocked) << c.label;
    }
}

TEST(AppVerdict, UnsupportedBrowserReason) {
    EXPECT_EQ(AppVerdict::unsupportedBrowserReason("Firefox"),
              "Firefox is paused while websites are blocked, because Stillwend can't see its tabs.");
    // No other word stands in for an empty name, so the sentence keeps the space that would have
    // followed it.
    EXPECT_EQ(AppVerdict::unsupportedBrowserReason(""),
              " is paused while websites are blocked, because Stillwend can't see its tabs.");
}

TEST(AppGuardPolicy, ActionFromAgeAndWindows) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        bool blocked;
        std::optional<double> age;
        bool windows;
        AppGuardAction expected;
    };
    // With windows open the age decides, and the border is 3 s: 2.999 terminates, 3.0 covers, and
    // a negative age counts as young. Without windows a known age terminates even at 100 s. An
    // unknown age is covered either way. NaN acts like a long run: covered with windows,
    // terminated without.
    const Case cases[] = {
        {false, 0.1, false, AppGuardAction::allow},         {false, std::nullopt, true, AppGuardAction::allow},
        {true, std::nullopt, false, AppGuardAction::cover}, {true, std::nullopt, true, AppGuardAction::cover},
        {true, 2.999, true, AppGuardAction::terminate},     {true, -5.0, true, AppGuardAction::terminate},
        {true, 3.0, true, AppGuardAction::cover},           {true, 100.0, false, AppGuardAction::terminate},
        {true, nan, true, AppGuardAction::cover},           {true, nan, false, AppGuardAction::terminate},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppGuardPolicy::action(c.blocked, c.age, c.windows), c.expected)
            << c.blocked << " age " << (c.age ? std::to_string(*c.age) : "none") << " windows " << c.windows;
    }
}

TEST(AppGuardPolicy, RemembersRefusalsForTenSeconds) {
    using A = AppGuardAction;
    struct Step {
        const char* id;
        bool blocked;
        std::optional<double> age;
        double at;
        AppGuardPolicy::Decision expected;
    };
    // The second part of an expected Decision is true when the same application was already
    // refused in the last ten seconds. Each row builds on the ones before it, so moving or
    // removing one changes what the later ones should expect.
    const Step steps[] = {
        {"game", true, 100.0, 0.0, {A::cover, false}},
        {"game", true, 100.0, 10.0, {A::cover, true}},        // exactly 10 s later: still remembered
        {"game", true, 100.0, 20.01, {A::cover, false}},      // 10.01 s later: forgotten
        {"game", false, 100.0, 21.0, {A::allow, false}},      // allowed now: forgotten at once
        {"game", true, 1.0, 22.0, {A::terminate, false}},     // so this is a first refusal
        {"game", true, std::nullopt, 23.0, {A::cover, true}}, // terminate and cover both count
        {"chat", true, 100.0, 24.0, {A::cover, false}},       // per application
    };
    AppGuardPolicy policy;
    for (const Step& s : steps) {
        EXPECT_EQ(policy.decide(s.id, s.blocked, s.age, true, s.at), s.expected) << s.id << " at " << s.at;
    }
    // The entry for game is 23.0 and not 22.0, the time of its first refusal after being allowed:
    // a repeated refusal renews the moment.
    EXPECT_EQ(policy.turnedAway, (std::unordered_map<std::string, double>{{"game", 23.0}, {"chat", 24.0}}));

    // Pruning happens on every call, also for an allowed app, and drops old and future moments.
    policy.turnedAway["future"] = 100.0;
    // At 33.5 the refusal of game is 10.5 s old and is dropped, while that of chat is 9.5 s old
    // and stays. The calm app is allowed and so gains no entry.
    EXPECT_EQ(policy.decide("calm", false, std::nullopt, true, 33.5), (AppGuardPolicy::Decision{A::allow, false}));
    EXPECT_EQ(policy.turnedAway, (std::unordered_map<std::string, double>{{"chat", 24.0}}));

    policy.turnedAway["future"] = 100.0;
    // The stored 100.0 lies ahead of this call at 40.0, so it must not pass for a recent refusal:
    // the decision reports a first one, and 40.0 replaces the old moment.
    EXPECT_EQ(policy.decide("future", true, 50.0, false, 40.0), (AppGuardPolicy::Decision{A::terminate, false}));
    EXPECT_EQ(policy.turnedAway.at("future"), 40.0);
}

TEST(ActivationHistory, KeepsOneEntryPerProcessNewestFirst) {
    ActivationHistory history;
    history.activated("com.example.a", 10);
    history.activated("com.example.b", 11);
    history.activated("com.example.a", 12); // a second process of the same app
    history.activated("com.example.c", 10); // pid reused: moves to the front under the new id
    // Four activations leave three entries because the pid identifies an entry, not the
    // application id: com.example.a loses pid 10 to com.example.c and keeps its other process, 12.
    EXPECT_EQ(history.entries, (std::vector<ActivationHistory::Entry>{
                                   {"com.example.c", 10}, {"com.example.a", 12}, {"com.example.b", 11}}));

    history.terminated(12);
    // This pid was never activated; ending it must leave the list as it is.
    history.terminated(99);
    EXPECT_EQ(history.entries, (std::vector<ActivationHistory::Entry>{{"com.example.c", 10}, {"com.example.b", 11}}));

    ActivationHistory full;
    // One activation more than fits: pids 2 to 21 remain, which makes 20 entries.
    for (std::int32_t pid = 1; pid <= 21; ++pid) full.activated("app" + std::to_string(pid), pid);
    // ASSERT stops the test here on a wrong size, before front and back are called on a list that
    // might be empty.
    ASSERT_EQ(full.entries.size(), ActivationHistory::capacity);
    EXPECT_EQ(full.entries.front(), (ActivationHistory::Entry{"app21", 21}));
    EXPECT_EQ(full.entries.back(), (ActivationHistory::Entry{"app2", 2})); // the oldest, pid 1, went
    full.activated("app5", 5);                                             // an existing pid does not push anything out
    EXPECT_EQ(full.entries.size(), ActivationHistory::capacity);
    EXPECT_EQ(full.entries.back(), (ActivationHistory::Entry{"app2", 2}));
}

TEST(ActivationHistory, BackTargetSkipsSelfEndedAndBlocked) {
    const std::string corve = "com.tembrook.corve.mac";
    ActivationHistory history;
    history.activated("com.example.editor", 1);
    history.activated("com.example.ended", 2);
    history.activated("com.example.game", 3);
    // Newest first, the list now reads this app, game, ended, editor, so the search has to pass
    // three unfit entries before it reaches the oldest.
    history.activated(corve, 4);

    std::vector<std::string> askedBlocked;
    // Records each id it is asked about, so that the test can also check which entries were ruled
    // out without asking, and in what order the rest came.
    const auto isBlocked = [&](std::string_view id) {
        askedBlocked.emplace_back(id);
        return id == "com.example.game";
    };
    const auto isRunning = [](std::int32_t pid) { return pid != 2; };

    EXPECT_EQ(history.backTarget(corve, isBlocked, isRunning), (ActivationHistory::Entry{"com.example.editor", 1}));
    // Not asked for this app itself, nor for the process that ended.
    EXPECT_EQ(askedBlocked, (std::vector<std::string>{"com.example.game", "com.example.editor"}));

    // When each candidate is blocked there is no target at all; a blocked application is not
    // offered as a last resort.
    EXPECT_EQ(history.backTarget(
                  corve, [](std::string_view) { return true; }, isRunning),
              std::nullopt);
    EXPECT_EQ(ActivationHistory{}.backTarget(corve, isBlocked, isRunning), std::nullopt);
}
