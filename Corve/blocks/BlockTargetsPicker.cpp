/*
 * Lets the user choose the apps, sites and categories a block covers, in one searchable list with
 * category chips above it. The targets binding is the single source of truth: edits copy the
 * targets, change the copy and set it back whole, and queries read the binding afresh. Body first
 * makes a copy of the picker and fills in the platform, the app library, the search text and the
 * means to clear it; the rows and their closures then work through that copy. Library updates bump
 * a version number, which redraws the list and refreshes the chips. Only list lines near the
 * visible part are built, from expected heights kept in this code.
 */
#include "Corve/blocks/BlockTargetsPicker.hpp"

#include "Corve/blocks/PickerRows.hpp"
#include "Corve/blocks/TargetsSummary.hpp"
#include "Corve/interface/Controls.hpp"
#include "Corve/interface/FlowLayout.hpp"
#include "Corve/interface/Icons.hpp"
#include "Corve/interface/Kit.hpp"
#include "Corve/interface/LinuxWords.hpp"
#include "Corve/shell/AppLibrary.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "kit/foundation/Text.hpp"
#include "kit/model/DomainInput.hpp"
#include "kit/model/URLPattern.hpp"
#include "ui/view/AnimatedText.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/TextField.hpp"
#include "ui/view/Views.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <unordered_set>

namespace corve {

namespace {

// Case folding as the user's locale does it: Turkic locales fold the dotted and dotless i apart.
std::string folded(std::string_view text) {
    // Plain ASCII outside the Turkic locales takes the cheap path below, which matters because the
    // filter folds the names of the listed apps and sites on each redraw. A single byte of 0x80 or
    // above sends the whole text through ICU.
    bool ascii = true;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    // Worked out once, on first use, so a change of the default locale while the program runs is
    // not picked up.
    static const bool turkic = [] {
        const std::string language = icu::Locale::getDefault().getLanguage();
        return language == "tr" || language == "az";
    }();
    if (ascii && !turkic) return text::asciiLowercased(text);
    icu::UnicodeString s =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    s.foldCase(turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT);
    std::string out;
    s.toUTF8String(out);
    return out;
}

} // namespace

// The order is the order in which unchosen suggestions are listed. Every domain here is also part
// of knownDomains, so adding one moves a site the user had entered by hand from the custom entries
// at the bottom into the rows above.
const std::vector<std::string>& popularSites() {
    // A video-sharing site, a microblogging network, a photo-sharing network, a discussion forum, a
    // short-video network, a social network, film and series streaming, live streaming, a
    // professional network, a technology news forum, a news site and an online shop.
    static const std::vector<std::string> sites{
        "vimeo.com", "tumblr.com", "pinterest.com",        "quora.com", "tiktok.com", "facebook.com", "netflix.com",
        "twitch.tv", "xing.com",   "news.ycombinator.com", "cnn.com",   "amazon.com",
    };
    return sites;
}

// A query of nothing but spaces matches everything. Otherwise the match is a substring anywhere in
// the text, so "tube" would find "YouTube" once both sides are folded.
bool searchMatches(std::string_view text, std::string_view query) {
    const std::string trimmedQuery = text::trimmed(query);
    if (trimmedQuery.empty()) return true;
    return folded(text).find(folded(trimmedQuery)) != std::string::npos;
}

// MARK: - Chips

std::string_view BlockTargetsPicker::categoryTitle(DistractionCategory category) { return title(category); }

// The adult category hangs on a separate on/off binding instead of the targets. Where the caller
// supplies none, the chip is left out altogether.
bool BlockTargetsPicker::showsCategory(DistractionCategory category) const {
    return category != DistractionCategory::adult || adult.has_value();
}

// Shows a fraction only for a partly chosen category. With 12 entries, 3 picked gives "3 of 12",
// while 0 picked and 12 picked both give "12"; the chip's on state tells those two apart.
std::string BlockTargetsPicker::categoryCount(DistractionCategory category) const {
    if (category == DistractionCategory::adult) return adult && adult->get() ? "On" : "";
    const auto coverage = DistractionCatalog::count(targets.get(), category, installed());
    if (coverage.picked > 0 && coverage.picked < coverage.total)
        return std::to_string(coverage.picked) + " of " + std::to_string(coverage.total);
    return std::to_string(coverage.total);
}

bool BlockTargetsPicker::isCategoryOn(DistractionCategory category) const {
    if (category == DistractionCategory::adult) return adult && adult->get();
    // A category with nothing on this computer and no sites has nothing to be on for.
    const auto coverage = DistractionCatalog::count(targets.get(), category, installed());
    // The test on the total is needed because an empty category has 0 picked of 0, which would
    // otherwise count as fully on.
    return coverage.total > 0 && coverage.picked == coverage.total;
}

void BlockTargetsPicker::toggleCategory(DistractionCategory category) const {
    haptic(platform::HapticPattern::alignment);
    if (category == DistractionCategory::adult) {
        if (adult) adult->set(!adult->get());
        return;
    }
    // The edit is made on a copy and set once at the end, so the owner of the binding sees one
    // change however many apps and sites the category brings in or takes out.
    BlockTargets copy = targets.get();
    if (DistractionCatalog::contains(copy, category, installed()))
        DistractionCatalog::remove(copy, category, installed());
    else
        DistractionCatalog::insert(copy, category, installed());
    targets.set(std::move(copy));
}

// MARK: - Apps

const std::vector<InstalledApp>& BlockTargetsPicker::installed() const {
    // The function returns a reference, so the case without a library needs an empty list that
    // outlives the call.
    static const std::vector<InstalledApp> none;
    return library ? library->apps() : none;
}

void BlockTargetsPicker::haptic(platform::HapticPattern pattern) const {
    // The platform is filled in by body on its working copy. A picker used without that step still
    // changes the targets, just without haptics.
    if (platform) platform->haptics.perform(pattern);
}

// A chosen app the library does not list still gets an entry, with the best name available: the
// library's display name, or the bundle ID when there is no library. Its row therefore stays in
// the list and can be unticked.
InstalledApp BlockTargetsPicker::appEntry(const std::string& bundleID) const {
    if (library)
        if (const InstalledApp* app = library->app(bundleID)) return *app;
    return InstalledApp{bundleID, library ? library->displayName(bundleID) : bundleID, std::nullopt, std::nullopt};
}

bool BlockTargetsPicker::isUnchosenApp(const InstalledApp& app) const {
    return !DistractionCatalog::hasApp(targets.get(), app.bundleID);
}

bool BlockTargetsPicker::matchesQuery(const InstalledApp& app) const {
    return matches(app.name) || matches(app.bundleID);
}

// Chosen apps come first, in the order of their rules, followed by the rest in the library's
// order. The search filters both groups by name or bundle ID, and may well leave nothing; body
// then decides between a loading line and no app section.
std::vector<InstalledApp> BlockTargetsPicker::appRows() const {
    const BlockTargets current = targets.get();
    const std::string trimmedQuery = text::trimmed(query);
    // Folded once here rather than through searchMatches, which would trim and fold the query
    // again for each app.
    const std::string needle = folded(trimmedQuery);
    auto keep = [&](const InstalledApp& app) {
        return needle.empty() || folded(app.name).find(needle) != std::string::npos ||
               folded(app.bundleID).find(needle) != std::string::npos;
    };
    std::vector<InstalledApp> rows;
    std::unordered_set<std::string> chosen;
    for (const AppRule& rule : current.apps) {
        // Recorded before the filter is applied, so the set covers the chosen apps whether or not
        // they match the search, and the second loop cannot list one of them again.
        chosen.insert(rule.bundleID);
        InstalledApp entry = appEntry(rule.bundleID);
        if (keep(entry)) rows.push_back(std::move(entry));
    }
    for (const InstalledApp& app : installed())
        if (!chosen.contains(app.bundleID) && keep(app)) rows.push_back(app);
    return rows;
}

void BlockTargetsPicker::toggleApp(const std::string& bundleID) const {
    haptic(platform::HapticPattern::alignment);
    BlockTargets copy = targets.get();
    // Unticking drops the app's rule along with its level, so ticking it again starts over at
    // block rather than at the level it had before.
    if (DistractionCatalog::hasApp(copy, bundleID))
        std::erase_if(copy.apps, [&](const AppRule& rule) { return rule.bundleID == bundleID; });
    else
        copy.apps.push_back(AppRule{bundleID, AppRule::Level::block});
    targets.set(std::move(copy));
}

AppRule::Level BlockTargetsPicker::appLevel(const std::string& bundleID) const {
    for (const AppRule& rule : targets.get().apps)
        if (rule.bundleID == bundleID) return rule.level;
    // An app without a rule reports the level that toggleApp would give it, so its level control
    // has a value to show before the app is ticked.
    return AppRule::Level::block;
}

void BlockTargetsPicker::setAppLevel(AppRule::Level level, const std::string& bundleID) const {
    BlockTargets copy = targets.get();
    const auto found = std::find_if(copy.apps.begin(), copy.apps.end(),
                                    [&](const AppRule& rule) { return rule.bundleID == bundleID; });
    // Setting a level never adds an app. The check comes before the haptic, so a change that has
    // no effect gives no feedback either.
    if (found == copy.apps.end()) return;
    haptic(platform::HapticPattern::alignment);
    found->level = level;
    targets.set(std::move(copy));
}

// MARK: - Sites

const std::set<std::string, std::less<>>& BlockTargetsPicker::knownDomains() {
    // Built on first use and kept for the life of the process. The popular sites and the
    // catalogue's domains may overlap, and the set merges them; its sorting also gives siteRows
    // the order of the extra catalogue rows. The adult domains are left out, so they are not
    // offered one by one in the list.
    static const std::set<std::string, std::less<>> known = [] {
        std::set<std::string, std::less<>> all(popularSites().begin(), popularSites().end());
        for (const DistractionCategory category : allDistractionCategories)
            if (category != DistractionCategory::adult)
                for (const std::string& domain : DistractionCatalog::domains(category)) all.insert(domain);
        return all;
    }();
    return known;
}

// Several rules can share a domain, for instance two pages of one site. The domain is returned
// once, at the place of its first rule, because the list has one row per domain.
std::vector<std::string> BlockTargetsPicker::chosenDomains() const {
    std::vector<std::string> chosen;
    std::unordered_set<std::string> seen;
    for (const SiteRule& rule : targets.get().sites) {
        std::string domain = rule.domain();
        if (seen.insert(domain).second) chosen.push_back(std::move(domain));
    }
    return chosen;
}

bool BlockTargetsPicker::isUnchosenSuggestion(const std::string& domain) const {
    return DistractionCatalog::site(targets.get(), domain) == nullptr;
}

// Decides where a chosen site appears: known domains get a row in the list, others go to the
// website entry below it. siteRows and customPatterns test the same set, so a chosen site shows up
// in exactly one of the two.
bool BlockTargetsPicker::isUnlistedSite(const SiteRule& rule) { return !knownDomains().contains(rule.domain()); }

// Builds the site rows in three groups: chosen sites that are known, popular sites not yet chosen,
// and, while the field holds anything, the rest of the known domains. The search filters each
// group without reordering it.
std::vector<std::string> BlockTargetsPicker::siteRows() const {
    const auto& known = knownDomains();
    std::vector<std::string> listed;
    // The list being walked is a temporary of this loop, so its strings can be moved out. The
    // lookup has to come before the move, which leaves the string without a dependable value.
    for (std::string& domain : chosenDomains())
        if (known.contains(domain)) listed.push_back(std::move(domain));
    std::vector<std::string> suggestions;
    for (const std::string& domain : popularSites())
        if (isUnchosenSuggestion(domain)) suggestions.push_back(domain);

    const std::string trimmedQuery = text::trimmed(query);
    const std::string needle = folded(trimmedQuery);
    std::vector<std::string> rows;
    auto add = [&](const std::string& domain) {
        // With only spaces typed the needle is empty and everything passes, so the whole catalogue
        // is listed.
        if (needle.empty() || folded(domain).find(needle) != std::string::npos) rows.push_back(domain);
    };
    for (const std::string& domain : listed) add(domain);
    for (const std::string& domain : suggestions) add(domain);
    // The rest of the catalogue only while something is typed (spaces too); the set is sorted.
    if (!query.empty()) {
        // Holds the first two groups before filtering, so the catalogue pass skips their domains
        // and no row identity appears twice.
        std::unordered_set<std::string> shown(listed.begin(), listed.end());
        shown.insert(suggestions.begin(), suggestions.end());
        for (const std::string& domain : known)
            if (!shown.contains(domain)) add(domain);
    }
    return rows;
}

// Returns patterns rather than domains, so that two pages of the same site stay separate entries.
// Handing one of them to removeSite then takes away that page and leaves the other.
std::vector<std::string> BlockTargetsPicker::customPatterns() const {
    std::vector<std::string> patterns;
    for (const SiteRule& rule : targets.get().sites)
        if (isUnlistedSite(rule)) patterns.push_back(rule.pattern);
    return patterns;
}

// The host to offer in the "Add" row, or nothing when the text does not normalize to a host or the
// targets already have a rule for it. In the second case the site is already chosen and the row
// would be redundant.
std::optional<std::string> BlockTargetsPicker::typedSite() const {
    auto host = DomainInput::normalize(query);
    if (!host || DistractionCatalog::site(targets.get(), *host)) return std::nullopt;
    return host;
}

// Returns false only when the text holds no usable host. A rule that is already present counts as
// success without a second copy being added, so the caller can clear the field in both cases.
bool BlockTargetsPicker::addSite(std::string_view text) const {
    const auto host = DomainInput::normalize(text);
    if (!host) return false;
    const std::string pattern = URLPattern::normalize(text);
    // A slash in the pattern means a page, unless it is just the one that ends the host. For host
    // example.com, the pattern "example.com/news" becomes a page rule, while "example.com/" and
    // "example.com" become a rule for the site with its suggested level.
    const SiteRule rule = pattern.find('/') != std::string::npos && pattern != *host + "/" ? SiteRule::page(pattern)
                                                                                           : SiteRule::suggested(*host);
    BlockTargets copy = targets.get();
    if (std::find(copy.sites.begin(), copy.sites.end(), rule) != copy.sites.end()) return true;
    haptic(platform::HapticPattern::generic);
    copy.sites.push_back(rule);
    targets.set(std::move(copy));
    return true;
}

void BlockTargetsPicker::addTypedSite() const {
    // The field is cleared only after the text was accepted, so text that is not a site stays
    // there for the user to correct.
    if (addSite(query) && setQuery) setQuery("");
}

// Accepts either form. Given "example.com" it removes every rule on that domain, pages included;
// given "example.com/news" it removes the rules with that pattern and keeps the others. An
// argument that matches nothing leaves the sites as they were.
void BlockTargetsPicker::removeSite(std::string_view domainOrPattern) const {
    BlockTargets copy = targets.get();
    std::erase_if(copy.sites, [&](const SiteRule& rule) {
        return rule.domain() == domainOrPattern || rule.pattern == domainOrPattern;
    });
    targets.set(std::move(copy));
}

void BlockTargetsPicker::toggleSite(const std::string& domain) const {
    haptic(platform::HapticPattern::alignment);
    // Held in a local because the rule pointer found below points into it.
    const BlockTargets current = targets.get();
    if (const SiteRule* rule = DistractionCatalog::site(current, domain)) {
        // Removes by the domain of the rule that was found instead of the one passed in, since
        // removeSite compares exactly and the catalogue lookup decides for itself which rule
        // answers for a domain.
        removeSite(rule->domain());
        return;
    }
    BlockTargets copy = current;
    copy.sites.push_back(SiteRule::suggested(domain));
    targets.set(std::move(copy));
}

// Returns a copy, because the pointer from the lookup points into the local targets and would
// dangle after the return.
std::optional<SiteRule> BlockTargetsPicker::siteRule(const std::string& domain) const {
    const BlockTargets current = targets.get();
    if (const SiteRule* rule = DistractionCatalog::site(current, domain)) return *rule;
    return std::nullopt;
}

bool BlockTargetsPicker::siteRuleMatches(const SiteRule& rule, std::string_view key, std::size_t kept) const {
    const BlockTargets current = targets.get();
    if (kept >= current.sites.size()) return false;
    return rule.domain() == key && rule.id() != current.sites[kept].id();
}

// Replaces the rules of a domain with one new rule, in the place of the first. A missing rule is
// ignored: this setter only changes how a chosen site is treated, and taking a site out is the job
// of toggleSite or removeSite.
void BlockTargetsPicker::setSiteRule(const std::optional<SiteRule>& rule, const std::string& domain) const {
    if (!rule) return;
    BlockTargets copy = targets.get();
    const SiteRule* found = DistractionCatalog::site(copy, domain);
    // Copied out before the sites are touched, since found points into the very list that is about
    // to be edited.
    const std::string key = found ? found->domain() : domain;
    // A function rather than a stored iterator, because it is needed twice: once to find the rule
    // to keep, and again after the erase, which may shift elements and invalidate iterators.
    auto first = [&] {
        return std::find_if(copy.sites.begin(), copy.sites.end(),
                            [&](const SiteRule& site) { return site.domain() == key; });
    };
    auto kept = first();
    if (kept == copy.sites.end()) return;
    const std::string keptID = kept->id();
    // Removes the domain's other rules and spares the kept one, recognised by its ID. With rules
    // for example.com/a, other.org and example.com/b, the first stays to be overwritten, the third
    // goes, and other.org is untouched.
    std::erase_if(copy.sites, [&](const SiteRule& site) { return site.domain() == key && site.id() != keptID; });
    *first() = *rule;
    targets.set(std::move(copy));
}

// MARK: - Summary

std::string BlockTargetsPicker::summary() const {
    return targetsSummary(targets.get(), allowOnly.get(), adult && adult->get());
}

// MARK: - The view

namespace {

ui::View sansText(std::string text, double size, double lineHeight, CorveWeight weight, const CorveColorPair& color) {
    return corveText(ui::Text(std::move(text)), CorveTextSpec(CorveTypeface::sans, size, lineHeight, 0, weight))
        .foregroundStyle(color.color());
}

ui::View sectionHeader(std::string text) {
    return sansText(std::move(text), 13, 18, CorveWeight::medium, CorvePalette::textMuted)
        .padding(ui::EdgeInsets{10, 12, 4, 12})
        .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}, ui::Alignment::leading()});
}

// These heights are estimates that body adds up to decide which lines to build and how much blank
// space stands in for the others. If a row's real height changes, its number here must follow, or
// the content shifts as lines are swapped for blank space during scrolling.
constexpr double kHeaderHeight = 32;
constexpr double kRowHeight = 36;
// A chosen row with its level control: an app's menu, a site's segments (and what is under them).
constexpr double kAppControlHeight = 36;
constexpr double kSiteControlHeight = 38;
constexpr double kSiteNoteHeight = 42;
constexpr double kPageFieldHeight = 60;

// One line of the list, with the height it is expected to take, so that only those in view are built.
struct ListEntry {
    ui::Identity id;
    double height;
    // Makes the view on demand. Lines out of range cost an entry in the list but no view.
    std::function<ui::View()> make;
    bool alwaysBuilt = false; // holds controls found nowhere else: Tab and screen readers reach them anywhere
};

} // namespace

ui::View BlockTargetsPicker::body(ui::Context& ctx) const {
    const auto queryState = ctx.state<std::string>("");
    const auto searching = ctx.state<bool>(false);
    const auto offset = ctx.state<double>(0);
    const auto version = ctx.state<int>(0);
    // Holds the library subscriptions in state that outlasts a single draw, so they are set up
    // once and stay alive between redraws.
    struct Watch {
        platform::Subscription apps, loaded;
    };
    const auto watch = ctx.state<std::shared_ptr<Watch>>(std::make_shared<Watch>());

    // Body is const and the environment is known only during a draw, so the missing members are
    // filled in on a copy. The closures below capture that copy by value, and the methods they
    // call find the library, platform and query already in place.
    BlockTargetsPicker self = *this;
    self.platform = ctx.env<ui::PlatformKey>();
    self.library = ctx.env<AppLibraryKey>();
    if (!self.library && self.platform) self.library = &AppLibrary::shared(*self.platform);
    self.query = *queryState;
    auto queryBinding = queryState.binding();
    // Goes through the binding, so clearing the text after a site is added changes the state and
    // redraws the list without the old search.
    self.setQuery = [queryBinding](std::string q) { queryBinding.set(std::move(q)); };
    // Redrawn when the library publishes its apps.
    if (self.library && !watch.get()->apps) {
        auto versionBinding = version.binding();
        // The number itself has no meaning; its change triggers the redraw and tells the chip memo
        // below that its counts are out of date.
        auto bump = [versionBinding] { versionBinding.set(versionBinding.get() + 1); };
        watch.get()->apps = self.library->observe(AppLibrary::Property::apps, bump);
        watch.get()->loaded = self.library->observe(AppLibrary::Property::isLoaded, bump);
    }
    AppLibrary* lib = self.library;

    const CorveTextSpec fieldSpec(CorveTypeface::sans, 15, 20, 0, CorveWeight::regular);
    const bool focused = *searching;

    // 1. The box: search row, chips, rule, list.
    std::vector<ui::View> searchRow{
        ui::View(Glyph{GlyphLayer::search(), 14, 14, ui::Color::clear()})
            .foregroundStyle(focused ? CorvePalette::text.color() : CorvePalette::textMuted.color()),
        ui::TextField(
            queryBinding, "Find an app or type a site",
            [self, queryBinding] {
                // What the field holds now: keys handled since the last redraw (a fast typist, a
                // busy machine) are in the binding, not yet in this redraw's copy.
                BlockTargetsPicker now = self;
                // With "exam" in this draw's copy and "example.com" already in the binding, Return
                // adds the full address.
                now.query = queryBinding.get();
                now.addTypedSite();
            },
            CorvePalette::textMuted.color())
            .font(fieldSpec.font())
            .foregroundStyle(CorvePalette::text.color())
            .focused(searching.binding())
            .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}, ui::Alignment::leading()})
            .id("search")};
    if (!self.query.empty()) {
        ui::AccessibilityInfo clearInfo;
        clearInfo.label = "Clear search";
        searchRow.push_back(
            ui::Button(ui::ZStack({ui::Circle().fill(CorvePalette::line.color()).frame(14, 14),
                                   ui::View(Glyph{{GlyphLayer{"M5 5l6 6M11 5l-6 6", GlyphLayer::Style::stroke(1.5)}},
                                                  16,
                                                  12,
                                                  ui::Color::clear()})
                                       .foregroundStyle(CorvePalette::textMuted.color())})
                           .frame(24, 24)
                           .contentShape(ui::Shape::rectangle()),
                       [queryBinding] { queryBinding.set(""); })
                .accessibility(clearInfo)
                .id("clear"));
    }
    ui::View search =
        ui::HStack(ui::VerticalAlignment::center, 8, std::move(searchRow))
            .padding(ui::Edges::horizontal(), 12)
            .frame(std::nullopt, 40)
            .overlay(ui::Rectangle().fill(CorvePalette::line.color()).frame(std::nullopt, 1), ui::Alignment::bottom());

    // The chips' counts and states change only with the targets, the adult switch and the library,
    // not with the query: kept between keystrokes.
    struct ChipFacts {
        BlockTargets targets;
        bool adult = false;
        // The version state starts at 0, so -1 can never match it, and the first draw always fills
        // in the counts.
        int libraryVersion = -1;
        std::vector<std::pair<std::string, bool>> counts; // per shown category: count text, on
    };
    const auto chipMemo = ctx.state<std::shared_ptr<ChipFacts>>(std::make_shared<ChipFacts>());
    ChipFacts& facts = **chipMemo;
    const bool adultOn = self.adult && self.adult->get();
    // The two cheap comparisons come first, and the targets are compared in full only when both
    // agree. Anything new that affects a chip's count or state has to be added to this test, or
    // the chip would keep showing an old value.
    if (facts.libraryVersion != *version || facts.adult != adultOn || !(facts.targets == targets.get())) {
        facts.targets = targets.get();
        facts.adult = adultOn;
        facts.libraryVersion = *version;
        facts.counts.clear();
        for (const DistractionCategory category : allDistractionCategories)
            if (self.showsCategory(category))
                facts.counts.emplace_back(self.categoryCount(category), self.isCategoryOn(category));
    }
    std::vector<ui::View> chips;
    // Counts are read by position, so this loop must go through the categories in the same order
    // and skip the same ones as the loop that filled them.
    std::size_t shown = 0;
    for (const DistractionCategory category : allDistractionCategories) {
        if (!self.showsCategory(category)) continue;
        const auto& [count, on] = facts.counts[shown++];
        chips.push_back(ui::View(CategoryChip{std::string(categoryTitle(category)), count, on,
                                              [self, category] { self.toggleCategory(category); }})
                            .id(std::string(rawValue(category))));
    }
    ui::View chipFlow = ui::CustomLayout(FlowLayout(6, 6), std::move(chips))
                            .padding(10)
                            .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}, ui::Alignment::leading()});

    // The list's lines, in order, each with its expected height.
    const BlockTargets current = targets.get();
    std::vector<ListEntry> entries;
    if (const auto typed = self.typedSite()) {
        // The host is copied into the closure under its own name, because typed ends with this
        // block while the closure runs later, when the visible lines are built.
        entries.push_back({ui::Identity("typed"), kRowHeight, [self, host = *typed] {
                               return ui::View(PickerRow{"Add " + host, "Site", false, PickerRow::IconKind::site(),
                                                         std::nullopt, [self] { self.addTypedSite(); }});
                           }});
    }
    const auto apps = self.appRows();
    if (!apps.empty()) {
        entries.push_back({ui::Identity("appsHeader"), kHeaderHeight,
                           [] { return sectionHeader(std::string(words::kOnThisComputer)); }});
        for (const InstalledApp& app : apps) {
            const bool on = DistractionCatalog::hasApp(current, app.bundleID);
            // A ticked app shows its level control under the name, so its line counts as 36 + 36 =
            // 72 instead of 36.
            entries.push_back({ui::Identity("app:" + app.bundleID), on ? kRowHeight + kAppControlHeight : kRowHeight,
                               [self, app, on] {
                                   const std::string id = app.bundleID;
                                   ui::View level(AppLevelControl{ui::Binding<AppRule::Level>(
                                       [self, id] { return self.appLevel(id); },
                                       [self, id](AppRule::Level l) { self.setAppLevel(l, id); })});
                                   return ui::View(PickerRow{app.name, "App", on, PickerRow::IconKind::app(id), level,
                                                             [self, id] { self.toggleApp(id); }});
                               }});
        }
    } else if (!lib || !lib->isLoaded()) {
        // Shown only while the library is missing or still loading and no app row has come up.
        // Once it has loaded, a search that matches no app simply leaves the app section out.
        entries.push_back({ui::Identity("loading"), kHeaderHeight,
                           [] { return sectionHeader(std::string(words::kLookingForApps)); }});
    }
    entries.push_back({ui::Identity("sitesHeader"), kHeaderHeight, [] { return sectionHeader("Websites"); }});
    for (const std::string& domain : self.siteRows()) {
        // Points into current, which lives until body returns. The closure below captures the
        // domain and a flag instead of this pointer and looks the rule up again when it needs it.
        const auto rule = DistractionCatalog::site(current, domain);
        double height = kRowHeight;
        if (rule) {
            // A chosen site adds its segments to the row, and some levels add more below them. A
            // page rule comes to 36 + 38 + 60 = 134, a feed rule to 36 + 38 + 42 = 116.
            height += kSiteControlHeight;
            if (rule->level.isPage()) height += kPageFieldHeight;
            if (rule->level.isFeed()) height += kSiteNoteHeight;
        }
        const bool on = rule != nullptr;
        entries.push_back(
            {ui::Identity("site:" + domain), height, [self, domain, on] {
                 ui::View level(SiteLevelControl{
                     domain, ui::Binding<std::optional<SiteRule>>(
                                 [self, domain] { return self.siteRule(domain); },
                                 [self, domain](std::optional<SiteRule> r) { self.setSiteRule(r, domain); })});
                 return ui::View(PickerRow{domain, "Site", on, PickerRow::IconKind::site(), level,
                                           [self, domain] { self.toggleSite(domain); }});
             }});
    }
    // Collects the sites outside the known set and takes new ones. It is built wherever the list
    // is scrolled to, so its 120 only helps place the lines around it and never decides whether it
    // is built.
    entries.push_back({ui::Identity("websites"), 120,
                       [self] {
                           return ui::View(WebsiteEntry{self.customPatterns(),
                                                        [self](const std::string& t) { return self.addSite(t); },
                                                        [self](const std::string& t) { self.removeSite(t); }})
                               .padding(ui::EdgeInsets{8, 12, 8, 12});
                       },
                       true});

    // Only the lines near the visible part are built; the others are stood in for by empty space.
    const double top = *offset - listHeight, bottom = *offset + 2 * listHeight;
    std::vector<std::pair<ui::Identity, ui::View>> lines;
    // Starts at 4 to match the column's top padding, so y is measured from the same origin as the
    // scroll offset.
    double y = 4, gap = 0;
    int gaps = 0;
    // Turns a run of skipped lines into one blank block of their combined height. It does nothing
    // when no line has been skipped, so neighbouring built lines get no empty block between them.
    auto flushGap = [&] {
        if (gap <= 0) return;
        lines.emplace_back(ui::Identity("gap" + std::to_string(gaps++)),
                           ui::Rectangle().fill(ui::Color::clear()).frame(std::nullopt, gap));
        gap = 0;
    };
    for (const ListEntry& entry : entries) {
        // A line is built if any part of it lies between one list height above the visible part
        // and one below it. With a list height of 200 and an offset of 600, that is from 400 to
        // 1000; a line of 36 at 370 reaches 406 and is built, while one at 350 ends at 386 and is
        // not.
        const bool near = entry.alwaysBuilt || (y + entry.height >= top && y <= bottom);
        if (near) {
            // The pending space must go in before the line, or the line would move up by the
            // height of everything skipped above it.
            flushGap();
            lines.emplace_back(entry.id, entry.make());
        } else {
            gap += entry.height;
        }
        y += entry.height;
    }
    // Adds the space for lines skipped at the end, so the content keeps its full height and the
    // list can be scrolled all the way down.
    flushGap();
    ui::View column = ui::VStack(ui::HorizontalAlignment::leading, 0, {ui::ForEachIdentified(std::move(lines))})
                          .padding(ui::Edges::vertical(), 4)
                          .frame(ui::FrameLimits{{}, {}, ui::infinity, {}, {}, {}, ui::Alignment::topLeading()});
    // Scrolling writes to the offset state, which draws again and moves the range of built lines
    // along. The spring is tied to the targets, so rows glide when something is ticked or removed,
    // but not because of scrolling or typing.
    ui::View list = ui::ScrollView(column, ui::Axis::vertical, offset.binding())
                        .frame(std::nullopt, listHeight)
                        .animation(ui::Animation::spring(0.22, 1), current);

    ui::View box = depth(
        ui::VStack(ui::HorizontalAlignment::leading, 0,
                   {search, chipFlow, ui::Rectangle().fill(CorvePalette::line.color()).frame(std::nullopt, 1), list})
            .clipShape(ui::Shape::roundedRectangle(10)),
        focused ? Lit::wellFocused() : Lit::well(), 10);

    // Read from the bindings at this draw, so the sentence follows the same targets, Allow Only
    // switch and adult setting as the controls above it.
    const std::string sentence = self.summary();
    ui::View picker = ui::VStack(
        ui::HorizontalAlignment::leading, 8,
        {box,
         sansText(std::string(words::kWorksInBrowsersShort), 13, 18, CorveWeight::regular, CorvePalette::textMuted),
         ui::View(SwitchRow{"Allow Only", std::string("Flip it: block everything except what you tick."), allowOnly,
                            CorveSwitch::Kind::ink})
             .padding(ui::Edges(ui::Edge::top), 6),
         // A new count rolls in under the list's spring, counting up, while the words around it stay.
         corveText(ui::View(ui::NumericText{sentence, false, ui::Animation::spring(0.22, 1)}),
                   CorveTextSpec(CorveTypeface::sans, 13, 18, 0, CorveWeight::medium))
             .foregroundStyle(CorvePalette::text.color())
             .fixedSize(false, true)});
    if (night) picker = picker.colorScheme(ui::ColorScheme::dark);
    // Loading starts when the picker appears rather than while it is being drawn. The
    // subscriptions set up above then redraw the list once the apps arrive.
    return picker.onAppear([lib] {
        if (lib) lib->load();
    });
}

} // namespace corve
