/*
 * Covers the usage record of one day, first its JSON form and then its arithmetic. The JSON tests
 * fix the exact keys written, what is forgiven on reading and what is refused in either direction.
 * The arithmetic tests add time to a record, measure it against a limit rule, restart that measure
 * through a baseline, and build totals and rankings over days. A rule and its baseline are tied
 * together by the rule's id, which is why the helpers share one fixed id.
 */
#include "kit/engine/Usage.hpp"
#include "kit/engine/tests/UsageFixtures.hpp"
#include "kit/foundation/Errors.hpp"
#include "kit/foundation/Json.hpp"
#include "kit/model/Rule.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace corve;
using namespace corve::usagetest;

namespace {

// A fixed id, because its text form appears literally in the expected JSON below. Parsing is
// dereferenced directly, so the text must remain a valid UUID.
const UUID kRule = *UUID::fromString("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");

// Every rule made here has the same id, so a baseline stored under kRule applies to whichever rule
// is passed.
Rule limitRule(std::vector<AppRule> apps, std::vector<SiteRule> sites) {
    Rule r;
    r.id = kRule;
    r.kind = RuleKind::timeLimit;
    r.targets.apps = std::move(apps);
    r.targets.sites = std::move(sites);
    return r;
}

// Takes the pattern as given; a path in it does not change the level, so page patterns must pass
// their level explicitly.
SiteRule site(std::string pattern, SiteRule::Level level = SiteRule::Level::wholeSite()) {
    SiteRule s;
    s.pattern = std::move(pattern);
    s.level = std::move(level);
    return s;
}

} // namespace

TEST(UsageJson, NewRecordWritesAllTenKeys) {
    const json::Json written = json::encode(Usage(DayKey{2026, 12, 14}));
    // Baselines are an array even when empty, unlike the two string-keyed maps, which are objects.
    const json::Json expected = json::parse(R"({
        "day": {"year": 2026, "month": 12, "day": 14},
        "apps": {}, "domains": {}, "baselines": [],
        "hourly": [0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],
        "distracting": 0, "focus": 0, "blocksKept": 0, "blocksBroken": 0, "onVacation": false})");
    EXPECT_EQ(written, expected);
}

TEST(UsageJson, RoundTripKeepsEveryField) {
    Usage u(DayKey{2026, 3, 1});
    u.apps = {{"com.example.Editor", 1200.5}, {"org.mozilla.firefox", 60}};
    u.domains = {{"News.Example.com", 40}};
    // 99.25 has an exact binary form, so comparing after the round trip needs no tolerance.
    u.baselines = {{kRule, 99.25}};
    u.hourly[9] = 1000;
    u.hourly[23] = 260.5;
    u.distracting = 40;
    u.focus = 1800;
    u.blocksKept = 2;
    u.blocksBroken = 1;
    u.onVacation = true;

    const json::Json written = json::encode(u);
    // The map is written as one flat list of key, value, key, value.
    EXPECT_EQ(written["baselines"], json::parse(R"(["0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", 99.25])"));
    const Usage read = json::decode<Usage>(written);
    EXPECT_EQ(read, u);
    // Equal records must hash alike, or a lookup in a hashed container would miss the copy read
    // back.
    EXPECT_EQ(std::hash<Usage>{}(read), std::hash<Usage>{}(u));
}

TEST(UsageJson, LenientDefaultsAndHourlyOfAnotherLength) {
    const Usage empty(DayKey{2026, 1, 2});
    // A missing or null field takes its default. An hourly list of any length but 24 is replaced
    // by 24 zeros instead of being cut or filled up. Unknown keys are skipped, and 0.0 passes as
    // an integer because it has no fraction.
    const std::vector<std::string> readAsEmpty = {
        R"({"day":{"year":2026,"month":1,"day":2}})",
        R"({"day":{"year":2026,"month":1,"day":2},"hourly":[1,2,3]})", // not padded to 24
        R"({"day":{"year":2026,"month":1,"day":2},"hourly":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1]})",
        R"({"day":{"year":2026,"month":1,"day":2},"hourly":[]})",
        R"({"day":{"year":2026,"month":1,"day":2},"focus":null,"apps":null,"baselines":null,"hourly":null})",
        R"({"day":{"year":2026,"month":1,"day":2},"unknown":"ignored","blocksKept":0.0})",
    };
    for (const auto& text : readAsEmpty) EXPECT_EQ(json::decodeText<Usage>(text), empty) << text;
}

TEST(UsageJson, MalformedRecordsAreRefused) {
    // Leniency ends at wrong types: a present value must have the right kind, and a number in
    // quotes is not a number. The day is required in full. A baseline list needs a value after
    // each key, so a lone id is refused.
    const std::vector<std::string> refused = {
        R"({})", // no day
        R"({"day":null})",
        R"({"day":{"year":2026,"month":1}})",
        R"({"day":{"year":2026,"month":1,"day":2},"apps":[]})", // wrong type
        R"({"day":{"year":2026,"month":1,"day":2},"apps":{"a":"10"}})",
        R"({"day":{"year":2026,"month":1,"day":2},"hourly":"24 zeros"})",
        R"({"day":{"year":2026,"month":1,"day":2},"hourly":[1,2,"3"]})",
        R"({"day":{"year":2026,"month":1,"day":2},"blocksKept":1.5})", // not an integer
        R"({"day":{"year":2026,"month":1,"day":2},"onVacation":0})",
        R"({"day":{"year":2026,"month":1,"day":2},"baselines":["0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"]})",
        R"({"day":{"year":2026,"month":1,"day":2},"baselines":["not-a-uuid",5]})",
        R"({"day":{"year":2026,"month":1,"day":2},"baselines":{"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0":5}})",
    };
    for (const auto& text : refused) EXPECT_THROW(json::decodeText<Usage>(text), DecodingError) << text;
}

TEST(UsageJson, NonFiniteNumberRefusesToEncode) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // JSON has no form for infinity or not-a-number. Each function spoils a different
    // floating-point field, so a field that skipped the check would show up by its case number.
    const std::vector<std::function<void(Usage&)>> spoil = {
        [&](Usage& u) { u.apps["a"] = nan; },         [&](Usage& u) { u.domains["h"] = inf; },
        [&](Usage& u) { u.baselines[kRule] = -inf; }, [&](Usage& u) { u.hourly[5] = nan; },
        [&](Usage& u) { u.distracting = inf; },       [&](Usage& u) { u.focus = nan; },
    };
    for (std::size_t i = 0; i < spoil.size(); ++i) {
        // A fresh record per case, so that just one field is bad at a time.
        Usage u(DayKey{2026, 1, 2});
        spoil[i](u);
        EXPECT_THROW(json::encodeText(u), EncodingError) << "case " << i;
    }
}

TEST(Usage, AddGoesToAppHourHostAndDistracting) {
    Usage u(DayKey{2026, 12, 14});
    // The instant picks the hour slot and the amount is not spread: 30 s at 13:59:59 go wholly to
    // hour 13.
    u.add(30, "com.example.Editor", std::nullopt, false, local(berlin(), 2026, 12, 14, 13, 59, 59), berlin());
    EXPECT_EQ(u.apps.at("com.example.Editor"), 30);
    EXPECT_EQ(u.hourly[13], 30);
    EXPECT_EQ(u.hourly[14], 0);
    EXPECT_TRUE(u.domains.empty());
    EXPECT_EQ(u.distracting, 0);

    u.add(5, "org.mozilla.firefox", std::string("News.Example.com"), true, local(berlin(), 2026, 12, 14, 0, 0, 0),
          berlin());
    EXPECT_EQ(u.domains.at("News.Example.com"), 5); // case kept
    EXPECT_EQ(u.hourly[0], 5);
    EXPECT_EQ(u.distracting, 5);
    // The total is 30 + 5 from the apps. The host's 5 s are part of the browser's time and are not
    // added again.
    EXPECT_EQ(u.total(), 35);
}

TEST(Usage, UsedCountsBlockAndLimitAppsAndWholeSiteHosts) {
    // Apps at block or limit level count, links-only apps do not; a site counts as a whole site
    // but not as a page.
    const Rule rule = limitRule(
        {{"com.a", AppRule::Level::block}, {"com.b", AppRule::Level::limit}, {"com.c", AppRule::Level::linksOnly}},
        {site("example.com"), site("example.com/feed", SiteRule::Level::page())});
    Usage u(DayKey{2026, 12, 14});
    u.apps = {{"com.a", 200}, {"com.b", 100}, {"com.c", 1000}, {"com.other", 50}};
    u.domains = {{"News.EXAMPLE.com", 120},    // subdomain, capitals
                 {"example.com", 60},          // the pattern itself
                 {"notexample.com", 7},        // ends with the letters only
                 {"example.com.evil.net", 11}, // pattern followed by more labels
                 {"other.org", 13}};
    u.baselines[kRule] = 100;
    // Hosts give 120 + 60 and apps 200 + 100; the baseline then takes off 100, leaving 380. A host
    // matches if it equals the pattern or ends in a dot plus the pattern, ignoring case.
    EXPECT_EQ(u.used(rule), 120 + 60 + 300 - 100);

    u.baselines[kRule] = 10'000;
    // A baseline above the use gives zero, not a negative time.
    EXPECT_EQ(u.used(rule), 0);

    const Rule nothingCounted =
        limitRule({{"com.c", AppRule::Level::linksOnly}}, {site("example.com/x", SiteRule::Level::page())});
    EXPECT_EQ(u.used(nothingCounted), 0);
}

TEST(Usage, UsedCountsHostsOfANameKeptInUnicode) {
    // Hosts are recorded as the browser reports them; the target keeps the name as typed.
    const Rule rule = limitRule({}, {SiteRule::wholeSite("Caf\xC3\xA9.fr")});
    Usage u(DayKey{2026, 12, 14});
    // The second host has the same first label under another ending, so its 5 s must stay out.
    u.domains = {{"www.xn--caf-dma.fr", 90}, {"xn--caf-dma.example", 5}};
    EXPECT_EQ(u.used(rule), 90);
}

TEST(Usage, ResetBaselineRestartsTheCount) {
    const Rule rule = limitRule({{"com.a", AppRule::Level::block}}, {site("example.com")});
    Usage u(DayKey{2026, 12, 14});
    const Date t = local(berlin(), 2026, 12, 14, 9);
    u.add(300, "com.a", std::nullopt, true, t, berlin());
    u.add(40, "com.browser", std::string("www.example.com"), true, t, berlin());
    u.baselines[kRule] = 1000; // above the use: reset must not keep a negative offset
    u.resetBaseline(rule);
    EXPECT_EQ(u.used(rule), 0);
    // The baseline is set to the raw use, 300 + 40, not to the old baseline plus a difference.
    EXPECT_EQ(u.baselines.at(kRule), 340);
    u.add(25, "com.a", std::nullopt, true, t, berlin());
    u.add(5, "com.unrelated", std::nullopt, false, t, berlin());
    // The raw use is now 365, less the baseline of 340. The unrelated app is not a target and adds
    // nothing.
    EXPECT_EQ(u.used(rule), 25);
}

TEST(Usage, ScreenTimeProratesTheCurrentHour) {
    Usage u(DayKey{2026, 12, 14});
    // Distinct values per hour, 100 up to 2400, so that reading a wrong slot changes the sum.
    for (std::size_t h = 0; h < 24; ++h) u.hourly[h] = 100.0 * static_cast<double>(h + 1);
    // At 00:00:00 no part of hour 0 has passed, so its 100 s do not show yet.
    EXPECT_EQ(u.screenTime(local(berlin(), 2026, 12, 14, 0, 0, 0), berlin()), 0);
    // Hours 0-9 give 100 + … + 1000 = 5500, half of hour 10 gives 550.
    EXPECT_DOUBLE_EQ(u.screenTime(local(berlin(), 2026, 12, 14, 10, 30, 0), berlin()), 6050);
    // Only the time of day matters, not the date.
    EXPECT_DOUBLE_EQ(u.screenTime(local(berlin(), 2027, 5, 1, 10, 30, 0), berlin()), 6050);
}

TEST(Usage, TotalsNetBrowserTimeOfSiteTimeAndDropShortEntries) {
    const std::unordered_set<std::string> browsers{"org.mozilla.firefox"};
    Usage a(DayKey{2026, 12, 14});
    a.apps = {{"org.mozilla.firefox", 600}, {"com.example.Editor", 100}};
    a.domains = {{"example.com", 300}};
    // The site's 300 s were spent inside the browser, so they are taken from its 600 s and the
    // same time is not listed twice.
    const auto t = Usage::totals({a}, browsers);
    EXPECT_EQ(t, (std::unordered_map<std::string, double>{
                     {"org.mozilla.firefox", 300}, {"com.example.Editor", 100}, {"example.com", 300}}));

    // Site time above browser time floors the browser at 0, and the 60 s rule then drops it.
    Usage b(DayKey{2026, 12, 15});
    b.apps = {{"org.mozilla.firefox", 100}, {"short", 59.9}, {"edge", 60}};
    b.domains = {{"example.com", 400}};
    // The limit is inclusive: 60 s stays and 59.9 s goes.
    const auto u = Usage::totals({b}, browsers);
    EXPECT_EQ(u, (std::unordered_map<std::string, double>{{"example.com", 400}, {"edge", 60}}));

    // Without a browser set browser time is not netted; days add up.
    const auto both = Usage::totals({a, b}, {});
    EXPECT_EQ(both.at("org.mozilla.firefox"), 700);
    EXPECT_EQ(both.at("example.com"), 700);
}

TEST(Usage, MostUsedOrdersBySecondsThenName) {
    // Three equal times force the tie rule. Names compare by character code, which puts the
    // capital in "Alpha" before "alpha".
    const std::unordered_map<std::string, double> totals{
        {"beta", 100}, {"alpha", 100}, {"Alpha", 100}, {"big", 500}, {"small", 70}};
    // A limit larger than the list returns the whole list.
    const std::vector<Usage::Entry> all = Usage::mostUsed(totals, 99);
    std::vector<std::string> names;
    for (const auto& e : all) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"big", "Alpha", "alpha", "beta", "small"}));
    EXPECT_EQ(Usage::mostUsed(totals, 2), (std::vector<Usage::Entry>{{"big", 500}, {"Alpha", 100}}));
    EXPECT_TRUE(Usage::mostUsed(totals, 0).empty());

    Usage u(DayKey{2026, 12, 14});
    u.apps = {{"com.x", 90}, {"com.y", 120}, {"com.tiny", 10}};
    // The 10 s entry is missing although seven were allowed, since short entries are dropped
    // before ranking.
    EXPECT_EQ(u.mostUsed(7, {}), (std::vector<Usage::Entry>{{"com.y", 120}, {"com.x", 90}}));
}
