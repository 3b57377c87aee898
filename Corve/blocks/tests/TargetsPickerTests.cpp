/*
 * Checks the picker for blocked apps and sites and the small controls around it, first by direct
 * calls and then through a window's input. A PickerFixture holds the targets, the query, the
 * switches and the haptic log; a test sets those fields, gets a picker from f.picker(), calls it
 * and reads the same fields back. The level controls are tested the same way, with bindings to
 * local variables in place of the fixture. The last three tests draw a ViewWindowContent, find
 * elements by text, kind or id, and send pointer, scroll and key events, redrawing before they
 * read what is on screen.
 */
#include "Corve/blocks/BlockTargetsPicker.hpp"
#include "Corve/blocks/PickerRows.hpp"
#include "Corve/blocks/tests/PickerFixture.hpp"
#include "kit/model/FeedPresets.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/PopupMenu.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace corve::testing {
namespace {

using Level = AppRule::Level;
using platform::HapticPattern;

// Keeps the order of the input, so comparing the result with a literal list checks the order of
// the rows as well as which apps they hold.
std::vector<std::string> names(const std::vector<InstalledApp>& apps) {
    std::vector<std::string> out;
    for (const auto& a : apps) out.push_back(a.name);
    return out;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Every popular site must also be a known domain, because the site rows are built from both sets.
// The count of twelve matters further down: the sorting check on the extra domains starts at an
// index derived from it.
TEST(BlockTargetsPicker, PopularSitesAreTwelveKnownDomainsAndIncludeTheNamedOnes) {
    ASSERT_EQ(popularSites().size(), 12u);
    for (const auto& site : popularSites()) EXPECT_TRUE(BlockTargetsPicker::knownDomains().contains(site)) << site;
    EXPECT_FALSE(BlockTargetsPicker::knownDomains().contains("pornhub.com")) << "adult domains are not listed";
}

TEST(BlockTargetsPicker, SearchFoldsCaseAndTrimsTheQuery) {
    struct Case {
        std::string text, query;
        bool matches;
    };
    // Both sides are case-folded, not merely lowercased: "Straße" has to match "STRASSE", which
    // needs ß to fold to "ss". Trimming turns "   " into an empty query, and an empty query
    // matches any text. A match may start inside the text, as "flix" does in "netflix.com", while
    // "abcd" fails against "abc" because the whole query must be found.
    const Case cases[] = {
        {"netflix.com", "", true},       {"netflix.com", "   ", true},   {"netflix.com", "NETFLIX", true},
        {"netflix.com", " flix ", true}, {"netflix.com", "hulu", false}, {"Straße", "STRASSE", true},
        {"Éclair", "éCLAIR", true},      {"Ωmega", "ωMEGA", true},       {"abc", "abcd", false},
    };
    for (const auto& c : cases) EXPECT_EQ(searchMatches(c.text, c.query), c.matches) << c.text << " / " << c.query;
}

TEST(BlockTargetsPicker, AppRowsListChosenAppsFirstThenTheLibraryAndFilter) {
    PickerFixture f(3);
    f.installKnownApps();
    f.scan();
    // One chosen app is installed and one is not. The second has no library entry to take a name
    // from, so its row shows the bundle identifier itself.
    f.targets.apps = {AppRule{"com.spotify.client", Level::block}, AppRule{"com.gone.App", Level::limit}};
    // The two chosen apps lead in the order of their rules, then come the remaining installed
    // ones. Spotify is not repeated among them, and "instagram" stands before "Netflix", which a
    // plain byte comparison would reverse.
    EXPECT_EQ(names(f.picker().appRows()), (std::vector<std::string>{"Spotify", "com.gone.App", "instagram", "Netflix",
                                                                     "Tool 000", "Tool 001", "Tool 002"}));
    // The filter covers the chosen rows too: Spotify and com.gone.App vanish although their rules
    // are still held.
    f.query = "TOOL 00";
    EXPECT_EQ(names(f.picker().appRows()), (std::vector<std::string>{"Tool 000", "Tool 001", "Tool 002"}));
    // The shown name "instagram" does not contain this text, so the row can be found through its
    // identifier alone.
    f.query = "burbn";
    EXPECT_EQ(names(f.picker().appRows()), (std::vector<std::string>{"instagram"})) << "found by its bundle identifier";
    f.query = "zzz";
    EXPECT_TRUE(f.picker().appRows().empty());
}

TEST(BlockTargetsPicker, AppTogglesAndLevelsWriteTheTargetsWithTheirHaptics) {
    PickerFixture f;
    auto p = f.picker();
    // Switching an app on appends a rule at level block, so the rules end up in the order of the
    // toggles.
    p.toggleApp("org.a");
    p.toggleApp("org.b");
    EXPECT_EQ(f.targets.apps, (std::vector<AppRule>{{"org.a", Level::block}, {"org.b", Level::block}}));
    EXPECT_EQ(p.appLevel("org.c"), Level::block) << "an app without a rule reads block";
    // Setting a level never creates a rule. org.c has none, so the list stays at two entries and
    // no haptic plays, which the count at the end of the test relies on.
    p.setAppLevel(Level::limit, "org.c");
    EXPECT_EQ(f.targets.apps.size(), 2u) << "a level for an app not held changes nothing";
    p.setAppLevel(Level::linksOnly, "org.b");
    EXPECT_EQ(p.appLevel("org.b"), Level::linksOnly);
    // Plants a second rule for org.a behind the picker's back. Switching the app off must remove
    // both, or the row would still read as chosen after the click.
    f.targets.apps.push_back(AppRule{"org.a", Level::limit});
    p.toggleApp("org.a");
    EXPECT_EQ(f.targets.apps, (std::vector<AppRule>{{"org.b", Level::linksOnly}})) << "every rule of the app goes";
    // Four haptics for five calls before this point that could write: two toggles on, one level
    // for org.b and one toggle off. The level refused for org.c adds none.
    EXPECT_EQ(f.world.haptics.performed, std::vector<HapticPattern>(4, HapticPattern::alignment));
}

TEST(BlockTargetsPicker, SiteRowsFollowTheChosenPopularAndTypedSets) {
    PickerFixture f;
    // Asks the fixture for a new picker on each call, so the rows reflect the targets and query as
    // they stand at that moment.
    auto rows = [&] { return f.picker().siteRows(); };
    EXPECT_EQ(rows(), popularSites()) << "an empty query shows the popular sites only";

    // A mix of cases: a popular site, a domain the picker does not know, and two rules that share
    // the domain reddit.com.
    f.targets.sites = {SiteRule::wholeSite("cnn.com"), SiteRule::wholeSite("espn.example"),
                       SiteRule::page("reddit.com/r/all"), SiteRule::wholeSite("reddit.com")};
    auto shown = rows();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0], "cnn.com") << "chosen known sites first";
    EXPECT_EQ(shown[1], "reddit.com") << "several rules of one domain give one row";
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "cnn.com"), 1) << "a chosen popular site is not suggested again";
    // A chosen domain outside the known set gets no site row; it is listed by customPatterns
    // instead, so it appears in exactly one of the two places.
    EXPECT_FALSE(contains(shown, "espn.example"));
    EXPECT_EQ(f.picker().customPatterns(), (std::vector<std::string>{"espn.example"}));

    // Spaces and the empty string are different states here. Both match everything once trimmed,
    // but the empty query limits the rows to popular and chosen sites, while any typed character,
    // even a space, opens the full list.
    f.query = "   ";
    shown = rows();
    // The sizes agree because the chosen known sites are moved to the front, not added again, and
    // espn.example is left out.
    EXPECT_EQ(shown.size(), BlockTargetsPicker::knownDomains().size())
        << "spaces reveal every known domain, unfiltered";
    // Index 13 comes from the two chosen rows plus at most eleven popular sites, twelve less
    // cnn.com, which has moved up. Everything from there on is an extra domain.
    EXPECT_TRUE(std::is_sorted(shown.begin() + 13, shown.end())) << "the extra domains come sorted";
    EXPECT_FALSE(f.picker().typedSite());

    f.query = "STEAM";
    // The chosen cnn.com and reddit.com do not match and drop out, so the filter applies to chosen
    // sites as well. The second result matches in the middle of its name.
    EXPECT_EQ(rows(), (std::vector<std::string>{"steamcommunity.com", "store.steampowered.com"}));
}

TEST(BlockTargetsPicker, EdgeCasesOfCategoriesAliasesAndSeveralRules) {
    // A category chosen before the scan holds only its sites; after the scan its installed apps make
    // the same chip read off until it is switched on again.
    {
        PickerFixture f;
        f.installKnownApps();
        auto p = f.picker();
        p.toggleCategory(DistractionCategory::streaming);
        EXPECT_TRUE(f.targets.apps.empty());
        EXPECT_TRUE(p.isCategoryOn(DistractionCategory::streaming));
        // Expected texts are computed from the catalogue, so adding a streaming domain does not
        // break this test.
        const auto sites = std::to_string(DistractionCatalog::domains(DistractionCategory::streaming).size());
        EXPECT_EQ(p.categoryCount(DistractionCategory::streaming), sites);
        f.scan();
        // Takes a new picker after the scan, so that the installed apps are counted from here on.
        p = f.picker();
        EXPECT_FALSE(p.isCategoryOn(DistractionCategory::streaming));
        // The 2 stands for the installed known apps that belong to streaming. With n domains held
        // and both apps missing, the chip reads "n of n+2"; once everything is held it shows the
        // total alone.
        const auto total = std::to_string(DistractionCatalog::domains(DistractionCategory::streaming).size() + 2);
        EXPECT_EQ(p.categoryCount(DistractionCategory::streaming), sites + " of " + total);
        // Toggling a partly held category fills it up instead of clearing it. Only the next
        // toggle, made when all of it is held, takes the sites and apps out again.
        p.toggleCategory(DistractionCategory::streaming);
        EXPECT_EQ(f.targets.apps.size(), 2u);
        EXPECT_EQ(p.categoryCount(DistractionCategory::streaming), total);
        p.toggleCategory(DistractionCategory::streaming);
        EXPECT_TRUE(f.targets.isEmpty());
    }
    // A category with nothing installed and no sites reads 0 and is not on.
    {
        PickerFixture f;
        auto p = f.picker();
        // Asserted first because the next check depends on an empty category. A rule of "on when
        // every member is held" would be true of an empty set, and the chip would wrongly read as
        // on.
        ASSERT_EQ(p.categoryCount(DistractionCategory::messaging), "0");
        EXPECT_FALSE(p.isCategoryOn(DistractionCategory::messaging));
    }
    // The adult chip flips only the switch and is absent without one.
    {
        PickerFixture f;
        auto p = f.picker();
        EXPECT_EQ(p.categoryCount(DistractionCategory::adult), "");
        p.toggleCategory(DistractionCategory::adult);
        EXPECT_TRUE(f.adult);
        EXPECT_EQ(p.categoryCount(DistractionCategory::adult), "On");
        // The adult switch is a value of its own beside the targets, so turning it on leaves them
        // empty.
        EXPECT_TRUE(f.targets.isEmpty());
        // f.adult is still true from the toggle above. Without the offer the stored value is
        // ignored: the chip disappears and the summary returns to its text for an empty selection.
        f.offersAdult = false;
        EXPECT_FALSE(f.picker().showsCategory(DistractionCategory::adult));
        EXPECT_EQ(f.picker().summary(), "Pick the apps and websites to keep out.") << "the adult value reads off";
    }
    // A link alias of a held site offers no typed row; Return adds nothing new but empties the query.
    {
        PickerFixture f;
        f.targets.sites = {SiteRule::suggested("x.com")};
        f.query = "twitter.com";
        EXPECT_FALSE(f.picker().typedSite());
        // Counts as accepted although nothing is added, since x.com already covers twitter.com.
        // That is why the query is cleared here, while a refused text would stay in the field.
        f.picker().addTypedSite();
        EXPECT_EQ(f.targets.sites.size(), 1u);
        EXPECT_EQ(f.query, "");
        EXPECT_TRUE(f.world.haptics.performed.empty()) << "no haptic for a site already held";
    }
    // A level chosen for a domain with several rules leaves one, at the first one's place.
    {
        PickerFixture f;
        f.targets.sites = {SiteRule::wholeSite("a.example"), SiteRule::page("reddit.com/r/a"),
                           SiteRule::wholeSite("b.example"), SiteRule::page("reddit.com/r/b"),
                           SiteRule::page("reddit.com/r/a")};
        // Trace: the first reddit.com rule, r/a at index 1, is replaced by the whole site. r/b is
        // dropped as another rule of the domain, and the last entry survives because it equals the
        // rule that was replaced. Five rules become four, and the others keep their order.
        f.picker().setSiteRule(SiteRule::wholeSite("reddit.com"), "reddit.com");
        EXPECT_EQ(f.targets.sites,
                  (std::vector<SiteRule>{SiteRule::wholeSite("a.example"), SiteRule::wholeSite("reddit.com"),
                                         SiteRule::wholeSite("b.example"), SiteRule::page("reddit.com/r/a")}))
            << "one rule at the first one's place; rules identical to that first one stay";
        // A missing rule is ignored and not taken as a request to delete, so clearing a level
        // cannot remove a site by accident.
        f.picker().setSiteRule(std::nullopt, "reddit.com");
        f.picker().setSiteRule(SiteRule::wholeSite("c.example"), "c.example");
        EXPECT_EQ(f.targets.sites.size(), 4u) << "no rule given, or none held: nothing changes";
        // Changing a site's level is silent, unlike changing an app's level, which plays the
        // alignment haptic.
        EXPECT_TRUE(f.world.haptics.performed.empty());
    }
}

TEST(BlockTargetsPicker, AddingAndRemovingSites) {
    PickerFixture f;
    auto p = f.picker();
    // Two separate answers are checked: whether the text was accepted as a site, and which rule,
    // if any, was appended. They differ for a duplicate, which is accepted but adds nothing.
    struct Case {
        std::string text;
        bool accepted;
        std::optional<SiteRule> added;
    };
    const Case cases[] = {
        {"", false, std::nullopt},
        {"not a site", false, std::nullopt},
        {"Example.ORG", true, SiteRule::wholeSite("example.org")},
        {"https://www.example.net/", true, SiteRule::wholeSite("example.net")},
        {"example.org/path#top", true, SiteRule::page("example.org/path")},
        {"youtube.com", true, SiteRule::suggested("youtube.com")},
        {"example.org", true, std::nullopt}, // the same rule again adds nothing
    };
    for (const auto& c : cases) {
        // A copy of the list, so a refused or duplicate entry can be shown to leave the rules
        // exactly as they were, order included.
        const auto before = f.targets.sites;
        EXPECT_EQ(p.addSite(c.text), c.accepted) << c.text;
        if (c.added) {
            ASSERT_EQ(f.targets.sites.size(), before.size() + 1) << c.text;
            EXPECT_EQ(f.targets.sites.back(), *c.added) << c.text;
        } else {
            EXPECT_EQ(f.targets.sites, before) << c.text;
        }
    }
    // One haptic for each row with a rule in its last column, which is four. Refused texts and the
    // duplicate play none.
    EXPECT_EQ(f.world.haptics.performed, std::vector<HapticPattern>(4, HapticPattern::generic));
    EXPECT_TRUE(SiteRule::suggested("youtube.com").level.isFeed());

    // Removing by domain takes every rule of it; by pattern only that pattern's.
    p.removeSite("example.org");
    // Four rules were held; the whole site example.org and its page example.org/path both go,
    // leaving example.net and youtube.com.
    EXPECT_EQ(f.targets.sites.size(), 2u);
    p.removeSite(f.targets.sites.front().pattern);
    EXPECT_EQ(f.targets.sites.size(), 1u);

    // The typed-site row and Return add the host's suggestion, a path makes a page rule.
    f.query = "news.example/today";
    // The row offers the bare host, yet adding works from the full query, so the path is kept and
    // the result is a page rule.
    EXPECT_EQ(f.picker().typedSite(), "news.example");
    f.picker().addTypedSite();
    EXPECT_EQ(f.targets.sites.back(), SiteRule::page("news.example/today"));
    EXPECT_EQ(f.query, "");
    f.query = "no site";
    f.picker().addTypedSite();
    EXPECT_EQ(f.query, "no site") << "a refused text stays";

    // A site row toggles the suggested rule, or every rule of its domain.
    f.targets = {};
    f.picker().toggleSite("tiktok.com");
    EXPECT_EQ(f.targets.sites, (std::vector<SiteRule>{SiteRule::suggested("tiktok.com")}));
    // A second rule of the same domain, planted directly, so that switching off has more than the
    // suggested rule to remove.
    f.targets.sites.push_back(SiteRule::page("tiktok.com/foryou"));
    f.picker().toggleSite("tiktok.com");
    EXPECT_TRUE(f.targets.sites.empty());
}

TEST(BlockTargetsPicker, SummaryFollowsTheTargets) {
    PickerFixture f;
    EXPECT_EQ(f.picker().summary(), "Pick the apps and websites to keep out.");
    // The four apps cover each level: two block, one limit and one linksOnly. The last is counted
    // neither as blocked nor as limited in the text below.
    f.targets.apps = {{"a", Level::block}, {"b", Level::block}, {"c", Level::limit}, {"d", Level::linksOnly}};
    f.targets.sites = {SiteRule::suggested("youtube.com"), SiteRule::wholeSite("a.example")};
    f.adult = true;
    // A rule at feed level counts as a feed and not as a website, so the two site rules read "1
    // feed, 1 website". Nouns follow their numbers: "2 apps" but "1 app".
    EXPECT_EQ(f.picker().summary(), "Blocking 2 apps, 1 feed, 1 website and adult sites. Limiting 1 app.");
    f.allowOnly = true;
    // In this mode levels no longer matter: all four apps count together, the feed rule counts as
    // a website, and the adult switch is not mentioned although it is still on.
    EXPECT_EQ(f.picker().summary(), "Allowing only 4 apps and 2 websites. Everything else stays closed.");
}

// MARK: - Rows and level controls

TEST(SiteLevelControl, ChoicesReadAndWriteTheRule) {
    std::optional<SiteRule> rule;
    // The binding captures the local by reference, so the control reads and writes the variable
    // itself. Assigning to it directly, as done below, is seen by the control at its next call.
    SiteLevelControl control{"youtube.com", ui::Binding<std::optional<SiteRule>>(
                                                [&] { return rule; }, [&](std::optional<SiteRule> r) { rule = r; })};
    using C = SiteLevelControl::Choice;
    // With no rule held yet the control reads as the whole site.
    EXPECT_EQ(control.choice(), C::whole);
    EXPECT_EQ(control.options(), (std::vector<C>{C::whole, C::feed, C::pages}));
    control.setChoice(C::pages);
    // Choosing pages without a page yet writes the domain followed by a slash, a starting pattern
    // the user can then extend.
    EXPECT_EQ(rule, SiteRule::page("youtube.com/"));
    EXPECT_EQ(control.pattern(), "youtube.com/");
    rule = SiteRule::page("youtube.com/watch?v=1");
    control.setChoice(C::whole);
    // The page's path and query are discarded, so returning to the whole site covers the domain
    // again and not just the former page.
    EXPECT_EQ(rule, SiteRule::wholeSite("youtube.com"));
    control.setChoice(C::feed);
    ASSERT_TRUE(rule && rule->level.isFeed());
    // The feed rule takes the first domain of the preset as its pattern instead of echoing the
    // domain given to the control.
    EXPECT_EQ(rule->pattern, FeedPresets::presetForDomain("youtube.com")->domains.front());
    EXPECT_EQ(control.choice(), C::feed);

    std::optional<SiteRule> other = SiteRule::wholeSite("example.org");
    SiteLevelControl plain{"example.org", ui::Binding<std::optional<SiteRule>>(
                                              [&] { return other; }, [&](std::optional<SiteRule> r) { other = r; })};
    // The feed choice appears just for domains that have a preset.
    EXPECT_EQ(plain.options(), (std::vector<C>{C::whole, C::pages}));
    plain.setChoice(C::feed);
    EXPECT_EQ(other, SiteRule::wholeSite("example.org")) << "no preset: nothing written";
    EXPECT_EQ(SiteLevelControl::rawValue(C::feed), "Just the feed");
}

TEST(PagePatternField, CommitsOnlyPagesOfItsDomain) {
    struct Case {
        std::string typed;
        std::optional<std::string> committed;
    };
    const Case cases[] = {
        {"HTTPS://www.Example.com/News#top", "example.com/news"},
        {"example.com?tab=1", "example.com?tab=1"},
        {"  example.com/a/*/b ", "example.com/a/*/b"},
        {"example.com/", std::nullopt}, // the pattern already
        {"example.community/x", std::nullopt},
        {"other.org/example.com", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PagePatternField::committed(c.typed, "example.com", "example.com/"), c.committed) << c.typed;
}

TEST(WebsiteEntry, RefusedAndNormalStates) {
    WebsiteEntryState entry;
    std::vector<std::string> asked;
    // Stands in for the picker's addSite: it logs each text it is asked about and accepts whatever
    // contains a dot.
    auto add = [&](const std::string& t) {
        asked.push_back(t);
        return t.find('.') != std::string::npos;
    };
    EXPECT_EQ(entry.helpLine(), "Subdomains come along: blocking youtube.com also blocks m.youtube.com.");
    entry.submit(add);
    EXPECT_TRUE(entry.invalid) << "an empty submit is asked and refused";
    EXPECT_EQ(entry.helpLine(), "That doesn't look like a website. Try youtube.com.");
    entry.edit("example");
    // One edit is enough to clear the refusal, before the new text has been judged.
    EXPECT_FALSE(entry.invalid) << "the first keystroke brings the note back";
    entry.submit(add);
    EXPECT_TRUE(entry.invalid);
    EXPECT_EQ(entry.text, "example") << "the refused text stays for correcting";
    entry.edit("example.org");
    entry.submit(add);
    EXPECT_FALSE(entry.invalid);
    EXPECT_EQ(entry.text, "");
    // Each submit asked exactly once, in order, the empty one included. The entry does no
    // filtering of its own and leaves the decision to the callback.
    EXPECT_EQ(asked, (std::vector<std::string>{"", "example", "example.org"}));
}

} // namespace
} // namespace corve::testing

namespace corve::testing {
namespace {

// Keys reach the field before the window redraws when they come fast (a quick typist, a busy
// machine): Return then adds the text typed up to it, not the text of the last redraw.
TEST(BlockTargetsPicker, ReturnAddsTheSiteTypedSinceTheLastRedraw) {
    // Must outlive the window content below, whose environment holds plain pointers into it; being
    // declared first, it is destroyed last.
    PickerFixture f;
    platform::Platform* platform = &f.platformStorage();
    AppLibrary* library = f.library.get();
    ui::ViewWindowContent content(
        ui::View(f.picker()).frame(600, 500).environment([platform, library](ui::Environment& e) {
            e.set<ui::PlatformKey>(platform);
            e.set<AppLibraryKey>(library);
        }));
    double time = 0;
    // Draws three frames, 0.1 s apart, so that a change which takes more than one pass to reach
    // the screen has arrived before the test reads it.
    auto draw = [&] {
        for (int i = 0; i < 3; ++i) content.draw({600, 500}, time += 0.1);
    };
    draw();
    // The field is located by its placeholder text, which is there as long as the query is empty.
    // Clicking its centre gives it the keyboard.
    const ui::Element* prompt = content.host().root()->find([](const ui::Element& e) {
        return e.kind == ui::ViewKind::text && e.textAsSet() == "Find an app or type a site";
    });
    ASSERT_NE(prompt, nullptr);
    const ui::Point at{prompt->frame.midX(), prompt->frame.midY()};
    content.pointer(ui::PointerEvent{ui::PointerEvent::Kind::down, at, ui::PointerButton::primary, {}, time});
    content.pointer(ui::PointerEvent{ui::PointerEvent::Kind::up, at, ui::PointerButton::primary, {}, time});
    draw();
    // No draw may come between this key and Return. The view still holds the empty query of the
    // last frame, and a redraw here would hide the very case under test.
    EXPECT_EQ(content.key(ui::KeyEvent::typed("127.0.0.1")), ui::KeyResult::handled);
    EXPECT_EQ(content.key(ui::KeyEvent::down(ui::Key::returnKey)), ui::KeyResult::handled);
    draw();
    EXPECT_EQ(f.targets.sites, (std::vector<SiteRule>{SiteRule::suggested("127.0.0.1")}));
}

// With the list scrolled, the rows built above and below its frame are not on screen: clicks there
// reach what is drawn there (the search field, the chips' gaps, the lines under the box) and tick
// nothing.
TEST(BlockTargetsPicker, ClicksOutsideTheScrolledListTickNothing) {
    // Sixty apps make the list longer than its frame, so there are rows beyond both edges once it
    // is scrolled.
    PickerFixture f(60);
    f.scan();
    platform::Platform* platform = &f.platformStorage();
    AppLibrary* library = f.library.get();
    ui::ViewWindowContent content(
        ui::View(f.picker()).frame(600, 640, ui::Alignment::top()).environment([platform, library](ui::Environment& e) {
            e.set<ui::PlatformKey>(platform);
            e.set<AppLibraryKey>(library);
        }));
    double time = 0;
    auto draw = [&] {
        for (int i = 0; i < 3; ++i) content.draw({600, 640}, time += 0.1);
    };
    // Matches by prefix, so the long lines can be named by their first words. A missing text fails
    // the test but yields an empty rectangle, letting the remaining checks run.
    auto frameOf = [&](const std::string& text) {
        const ui::Element* e = content.host().root()->find(
            [&](const ui::Element& el) { return el.kind == ui::ViewKind::text && el.textAsSet().starts_with(text); });
        EXPECT_NE(e, nullptr) << text;
        return e ? e->frame : ui::Rect{};
    };
    auto click = [&](ui::Point at) {
        content.pointer(ui::PointerEvent{ui::PointerEvent::Kind::down, at, ui::PointerButton::primary, {}, time});
        content.pointer(ui::PointerEvent{ui::PointerEvent::Kind::up, at, ui::PointerButton::primary, {}, time});
        draw();
    };
    draw();
    const ui::Rect list =
        content.host().root()->find([](const ui::Element& e) { return e.kind == ui::ViewKind::scroll; })->frame;
    // The event is placed at the centre of the list because scrolling goes to what lies under the
    // pointer.
    content.scroll(ui::ScrollEvent{{list.midX(), list.midY()}, {0, 400}, false, {}});
    draw();
    // Measured after the scroll and redraw, so the points clicked below belong to the layout that
    // is on screen at that time.
    const ui::Rect works = frameOf("Works in");
    const ui::Rect flip = frameOf("Flip it:");
    const ui::Rect search = frameOf("Find an app or type a site");
    const ui::Rect summary = frameOf("Pick the apps");
    // Rows are built around what shows, so some lie under each of these places.
    const struct {
        const char* what;
        ui::Point at;
    } cases[] = {
        {"just below the list", {list.midX(), list.maxY() + 3}},
        {"the browsers line", {works.midX(), works.midY()}},
        {"the Allow Only line", {flip.minX() + 20, flip.midY()}},
        {"the summary under the box", {summary.minX() + 20, summary.midY()}},
        {"just above the list", {list.midX(), list.minY() - 3}},
        {"the search field", {search.midX(), search.midY()}},
    };
    // The targets are not reset between the places, so one stray tick fails its own case and the
    // ones after it. The two points beside the list lie 3 units outside its edges, where a hidden
    // row would be hit first.
    for (const auto& c : cases) {
        click(c.at);
        EXPECT_TRUE(f.targets.isEmpty()) << c.what;
        // Clicking the line that describes Allow Only must not switch the mode either.
        EXPECT_FALSE(f.allowOnly) << c.what;
    }
    // The counter-check: without it, a window that ignored clicks altogether would pass every case
    // above.
    click({list.midX(), list.midY()});
    EXPECT_EQ(f.targets.apps.size(), 1u) << "a row that shows still ticks";
}

// The level menu through the window's input: it opens under its label with the check on the current
// level, arrows and Return choose, Escape and a click outside close it.
TEST(AppLevelControl, MenuOpensChoosesAndCloses) {
    AppRule::Level level = AppRule::Level::block;
    // Counts the calls of the setter, since the value alone cannot show that the current level was
    // written again.
    int writes = 0;
    AppLevelControl control{ui::Binding<AppRule::Level>([&] { return level; },
                                                        [&](AppRule::Level l) {
                                                            level = l;
                                                            ++writes;
                                                        })};
    // The layer puts the open menu into the same element tree as the label, which is how texts()
    // sees its items. Leading alignment holds the label's left edge in place, so a point measured
    // on it still hits after its text grows longer.
    ui::ViewWindowContent content(ui::popupMenuLayer(
        ui::VStack(ui::HorizontalAlignment::leading, 0, {ui::View(control).id("menu"), ui::Spacer()}).frame(400, 300)));
    double time = 0;
    auto draw = [&] {
        for (int i = 0; i < 3; ++i) content.draw({400, 300}, time += 0.1);
    };
    auto texts = [&] {
        std::vector<std::string> all;
        // The predicate always returns false, which makes find visit the whole tree; it serves as
        // a walk that gathers the texts in tree order.
        content.host().root()->find([&](const ui::Element& e) {
            if (e.kind == ui::ViewKind::text) all.push_back(e.textAsSet());
            return false;
        });
        return all;
    };
    auto click = [&](ui::Point at) {
        content.pointer(ui::PointerEvent{ui::PointerEvent::Kind::down, at, ui::PointerButton::primary, {}, time});
        content.pointer(ui::PointerEvent{ui::PointerEvent::Kind::up, at, ui::PointerButton::primary, {}, time});
        draw();
    };
    draw();
    EXPECT_EQ(texts(), (std::vector<std::string>{"Block the app"}));
    const ui::Element* label =
        content.host().root()->find([](const ui::Element& e) { return e.explicitId == ui::Identity("menu"); });
    ASSERT_NE(label, nullptr);
    const ui::Point labelCentre{label->frame.midX(), label->frame.midY()};
    click(labelCentre);
    // The first text is the label itself and the other three are the menu's items, so the current
    // level shows twice while the menu is open.
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"Block the app", "Block the app", "Limit it", "Keep it, block its links"}));
    // The highlight starts on the current level: two steps down go from block past limit to
    // linksOnly. Starting with nothing highlighted, they would end on limit.
    content.key(ui::KeyEvent::down(ui::Key::down));
    content.key(ui::KeyEvent::down(ui::Key::down));
    content.key(ui::KeyEvent::down(ui::Key::returnKey));
    draw();
    EXPECT_EQ(level, AppRule::Level::linksOnly);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Keep it, block its links"})) << "choosing closes the menu";

    click(labelCentre);
    content.key(ui::KeyEvent::down(ui::Key::escape));
    draw();
    EXPECT_EQ(texts().size(), 1u) << "Escape closes it";
    click(labelCentre);
    // A point near the bottom right corner of the 400 by 300 window, well away from the menu under
    // its label.
    click({380, 280});
    EXPECT_EQ(texts().size(), 1u) << "a click outside closes it";
    click(labelCentre);
    content.key(ui::KeyEvent::down(ui::Key::returnKey));
    draw();
    // Return without arrows picks the highlighted current level. The two writes are this one and
    // the earlier choice; closing by Escape or by a click outside wrote nothing.
    EXPECT_EQ(writes, 2) << "choosing the current level writes it again";
}

} // namespace
} // namespace corve::testing
