// Time to judge browser tabs against blocks: reading a tab's address once (ASCII and Unicode hosts),
// one rule with twenty sites and the adult lists over an address already read, and a tab against
// fifty rules with the address read once.
#include "kit/engine/DistractionCatalogue.hpp"
#include "kit/foundation/Url.hpp"
#include "kit/model/RuleMatching.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace corve;

namespace {

// Parsing is done here, ahead of a benchmark's timed loop. The ten tabs mix hosts that
// twentySiteRule() lists, such as youtube.com, with hosts it does not, such as stackoverflow.com.
std::vector<URL> tabs() {
    std::vector<URL> urls;
    for (const char* text : {
             "https://www.google.com/search?q=weather+tomorrow&hl=en",
             "https://github.com/torvalds/linux/pulls?q=is%3Aopen",
             "https://en.wikipedia.org/wiki/Distraction",
             "https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=42s",
             "https://www.youtube.com/shorts/abcdef",
             "https://mail.example.org/inbox/12345",
             "https://docs.python.org/3/library/functions.html",
             "https://youtu.be/dQw4w9WgXcQ",
             "https://news.ycombinator.com/item?id=1",
             "https://stackoverflow.com/questions/123/how-to",
         }) {
        // The result is dereferenced at once, so each literal in the list has to be a URL that
        // parse() accepts.
        urls.push_back(*URL::parse(text));
    }
    return urls;
}

// Twenty sites: whole sites, feeds and pages, as a typical rule built from the categories holds them.
Rule twentySiteRule() {
    // Six suggested sites, eleven whole sites and three pages make up the twenty. The benchmark
    // names state that number, so keep the sum when changing a list.
    Rule rule;
    rule.blockAdult = true;
    for (const char* domain : {"x.com", "instagram.com", "facebook.com", "reddit.com", "linkedin.com", "youtube.com"}) {
        rule.targets.sites.push_back(SiteRule::suggested(domain));
    }
    for (const char* domain : {"tiktok.com", "threads.com", "snapchat.com", "pinterest.com", "tumblr.com", "twitch.tv",
                               "netflix.com", "cnn.com", "nytimes.com", "amazon.com", "ebay.com"}) {
        rule.targets.sites.push_back(SiteRule::wholeSite(domain));
    }
    for (const char* page : {"github.com/trending", "*.medium.com/*", "en.wikipedia.org/wiki/special:random"}) {
        rule.targets.sites.push_back(SiteRule::page(page));
    }
    return rule;
}

void BM_MatchableURLAscii(benchmark::State& state) {
    const std::vector<URL> urls = tabs();
    std::size_t i = 0;
    for (auto _ : state) {
        // Handing over the text rather than the URL object makes each pass start from a string, as
        // the Unicode benchmark below does, so the two figures can be set side by side.
        const MatchableURL address(urls[i].string());
        benchmark::DoNotOptimize(address.original().host);
        // Wraps from the last tab to the first, so over many passes the figure averages the ten
        // addresses instead of timing one.
        i = (i + 1) % urls.size();
    }
}
BENCHMARK(BM_MatchableURLAscii);

void BM_MatchableURLUnicodeHost(benchmark::State& state) {
    // The first literal is split after \xBC because a hex escape takes in every hex digit that
    // follows, and the c of "cher" is one. Joined up, it would be a different, out-of-range
    // escape.
    const std::vector<std::string> texts = {
        "https://b\xC3\xBC"
        "cher.example/buch/42?seite=3",
        "https://fa\xC3\x9F.example/",
        "https://\xEF\xBD\x99\xEF\xBD\x8F\xEF\xBD\x95\xEF\xBD\x94\xEF\xBD\x95\xEF\xBD\x82\xEF\xBD\x85.com/shorts/x",
        "https://\xE4\xBE\x8B\xE3\x81\x88.\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88/",
    };
    std::size_t i = 0;
    for (auto _ : state) {
        const MatchableURL address(texts[i]);
        benchmark::DoNotOptimize(address.original().host);
        i = (i + 1) % texts.size();
    }
}
BENCHMARK(BM_MatchableURLUnicodeHost);

// The enforcement pass reads each tab once and asks every rule about it.
void BM_BlocksReadUrlTwentySitesAdult(benchmark::State& state) {
    const Rule rule = twentySiteRule();
    // The addresses are built before the timed loop, which leaves only the matching in the figure.
    std::vector<MatchableURL> addresses;
    for (const URL& url : tabs()) addresses.emplace_back(url);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(blocksUrl(rule, addresses[i]));
        i = (i + 1) % addresses.size();
    }
    // One item is one tab judged, so the items-per-second figure reads as tabs per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_BlocksReadUrlTwentySitesAdult);

// Same rule and tabs as the benchmark above, but blocksUrl() is given a plain URL on each pass.
// The gap between the two figures is what preparing the addresses beforehand saves.
void BM_BlocksUrlTwentySitesAdult(benchmark::State& state) {
    const Rule rule = twentySiteRule();
    const std::vector<URL> urls = tabs();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(blocksUrl(rule, urls[i]));
        i = (i + 1) % urls.size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_BlocksUrlTwentySitesAdult);

// Fifty rules: ten of twenty sites with the adult lists, ten allow-only, thirty of apps and a few sites.
void BM_TabAgainstFiftyRules(benchmark::State& state) {
    std::vector<Rule> rules;
    for (int i = 0; i < 10; ++i) rules.push_back(twentySiteRule());
    for (int i = 0; i < 10; ++i) {
        Rule allow;
        allow.allowOnly = true;
        allow.targets.sites = {SiteRule::wholeSite("docs.python.org"), SiteRule::page("github.com/torvalds"),
                               SiteRule::suggested("reddit.com")};
        rules.push_back(allow);
    }
    for (int i = 0; i < 30; ++i) {
        Rule apps;
        apps.targets.apps = {AppRule{"com.valvesoftware.steam"}, AppRule{"com.hnc.Discord", AppRule::Level::limit}};
        // The number gives each of the thirty rules a host of its own, example0.com to
        // example29.com, while youtube.com is common to them all and is also among the tabs.
        apps.targets.sites = {SiteRule::wholeSite("example" + std::to_string(i) + ".com"),
                              SiteRule::suggested("youtube.com")};
        rules.push_back(apps);
    }
    const std::vector<URL> urls = tabs();
    std::size_t i = 0;
    for (auto _ : state) {
        // Built once per pass, outside the loop over the rules, so its cost is shared by all fifty
        // verdicts.
        const MatchableURL tab(urls[i]);
        int blocked = 0;
        // Counts the blocks instead of stopping at the first one, so each pass asks all fifty
        // rules whichever tab is up.
        for (const Rule& rule : rules) blocked += blocksUrl(rule, tab) ? 1 : 0;
        benchmark::DoNotOptimize(blocked);
        i = (i + 1) % urls.size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_TabAgainstFiftyRules);

void BM_BlocksHostTwentySitesAdult(benchmark::State& state) {
    const Rule rule = twentySiteRule();
    // Bare host names without a path. Some relate to the rule only indirectly: m.youtube.com is a
    // subdomain of a listed site, and github.com is listed only through its page
    // github.com/trending.
    const std::vector<std::string> hosts = {"www.google.com", "github.com", "m.youtube.com", "twitter.com",
                                            "docs.python.org"};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(blocksHost(rule, hosts[i]));
        i = (i + 1) % hosts.size();
    }
}
BENCHMARK(BM_BlocksHostTwentySitesAdult);

} // namespace
