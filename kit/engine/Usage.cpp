/*
 * Keeps one day's seconds of use and answers questions about them. add writes the same seconds
 * into several views of the day (apps, hosts, hours, distracting time), so those views overlap and
 * must not be summed together. used reads the app and host views for one rule and subtracts the
 * baseline that resetBaseline stored, while totals merges both views over several days and feeds
 * mostUsed. The rest converts the hour slots to and from JSON and hashes a whole record.
 */
#include "kit/engine/Usage.hpp"

#include "kit/model/DomainInput.hpp"
#include "kit/model/Rule.hpp"

#include <algorithm>
#include <string_view>

namespace corve {

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The lower-cased host equals the pattern or ends with "." and the pattern.
bool hostCovers(std::string_view lowerHost, std::string_view pattern) {
    // Only the host has been lowered, so a pattern must already be in lower case to match.
    if (lowerHost.size() == pattern.size()) return lowerHost == pattern;
    // Leaves room for at least one dot before the pattern, which keeps cut - 1 from going below 0.
    if (lowerHost.size() < pattern.size() + 1) return false;
    // For the pattern "site.test", the host "m.site.test" has cut 2 and a dot at index 1, so it
    // counts; "mysite.test" has a "y" there and does not.
    const std::size_t cut = lowerHost.size() - pattern.size();
    return lowerHost[cut - 1] == '.' && lowerHost.substr(cut) == pattern;
}

} // namespace

// The whole amount goes to the single hour of the given moment: 3 s ending at 10:00:01 all land in
// hour 10. UsageLedger::record therefore cuts a tick at midnight before calling this.
void Usage::add(double seconds, const std::string& app, const std::optional<std::string>& host, bool isDistracting,
                Date at, const Calendar& calendar) {
    apps[app] += seconds;
    if (host) domains[*host] += seconds;
    // A moment the calendar cannot place (not finite) has no hour; the app time still counts.
    if (const auto c = calendar.components(at); c && c->hour >= 0 && c->hour < 24)
        hourly[static_cast<std::size_t>(c->hour)] += seconds;
    if (isDistracting) distracting += seconds;
}

// Sums the rule's apps and hosts, then takes off the baseline: 300 s of apps and 120 s of hosts
// with a baseline of 400 s leave 20 s.
double Usage::used(const Rule& rule) const {
    double raw = 0;

    // An identifier listed twice in one rule is still one app: its time counts once.
    std::vector<std::string> ids = rule.targets.bundleIDs();
    // unique removes only neighbouring duplicates, so the sort must come first.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (const auto& id : ids)
        if (const auto it = apps.find(id); it != apps.end()) raw += it->second;

    // In the browser's form of each name, as the hosts were recorded.
    std::vector<std::string> patterns = rule.targets.domains();
    // ASCII patterns are used as they stand; others are converted and copied into the list while
    // scratch is still alive.
    for (std::string& pattern : patterns) {
        std::string scratch;
        if (!DomainInput::isASCII(pattern)) pattern = std::string(DomainInput::storedForMatching(pattern, scratch));
    }
    if (!patterns.empty()) {
        std::string lower;
        for (const auto& [host, seconds] : domains) {
            lower.resize(host.size());
            std::transform(host.begin(), host.end(), lower.begin(), lowerAscii);
            // A host counts once even when several patterns cover it, such as a site and its own
            // subdomain.
            const bool counts = std::any_of(patterns.begin(), patterns.end(),
                                            [&](const std::string& p) { return hostCovers(lower, p); });
            if (counts) raw += seconds;
        }
    }

    if (const auto it = baselines.find(rule.id); it != baselines.end()) raw -= it->second;
    // The raw sum can fall below the baseline when the rule has lost targets since the reset. The
    // test is written so that a value that is not a number also gives 0.
    return raw >= 0 ? raw : 0;
}

void Usage::resetBaseline(const Rule& rule) {
    // used subtracts any stored baseline, so the old one has to go first. With 900 s raw and an
    // old baseline of 300 s, 600 s would be stored and used would then return 300 instead of 0.
    baselines.erase(rule.id);
    baselines[rule.id] = used(rule);
}

// Hosts are left out because add has already counted their seconds under an app.
double Usage::total() const {
    double sum = 0;
    for (const auto& [app, seconds] : apps) sum += seconds;
    return sum;
}

double Usage::screenTime(Date before, const Calendar& calendar) const {
    const auto c = calendar.components(before);
    if (!c) return 0;
    return screenTime(c->hour, c->minute, c->second);
}

double Usage::screenTime(std::int64_t hour, std::int64_t minute, std::int64_t second) const {
    // The clamp keeps the index inside the 24 slots.
    const std::int64_t h = std::clamp<std::int64_t>(hour, 0, 23);
    double sum = 0;
    for (std::int64_t i = 0; i < h; ++i) sum += hourly[static_cast<std::size_t>(i)];
    // Assumes use was spread evenly over the hour: at 09:30:00, 1200 s in slot 9 add 600 s.
    return sum + hourly[static_cast<std::size_t>(h)] * static_cast<double>(minute * 60 + second) / 3600.0;
}

// Works day by day, so one day's site time is never taken from another day's browser time. Apps
// and hosts end up as keys of the same map.
std::unordered_map<std::string, double> Usage::totals(const std::vector<Usage>& days,
                                                      const std::unordered_set<std::string>& browsers) {
    std::unordered_map<std::string, double> out;
    for (const Usage& u : days) {
        double siteTime = 0;
        for (const auto& [host, seconds] : u.domains) siteTime += seconds;
        double browserTime = 0;
        for (const auto& [app, seconds] : u.apps)
            if (browsers.count(app)) browserTime += seconds;

        for (const auto& [app, seconds] : u.apps) {
            double net = seconds;
            if (!browsers.empty() && browsers.count(app) && browserTime > 0)
                net = seconds - siteTime * seconds / browserTime;
            out[app] += std::max(net, 0.0);
        }
        for (const auto& [host, seconds] : u.domains) out[host] += seconds;
    }
    // Applied after all days are summed: 40 s on each of two days stays as 80 s.
    std::erase_if(out, [](const auto& entry) { return entry.second < 60; });
    return out;
}

std::vector<Usage::Entry> Usage::mostUsed(const std::unordered_map<std::string, double>& totals, std::size_t limit) {
    std::vector<Entry> entries;
    entries.reserve(totals.size());
    for (const auto& [name, seconds] : totals) entries.push_back({name, seconds});
    // The map has no fixed order, so the tie by name is what makes the list repeatable.
    const auto before = [](const Entry& a, const Entry& b) {
        if (a.seconds != b.seconds) return a.seconds > b.seconds;
        return a.name < b.name; // std::string compares bytes: "A" < "a"
    };
    // Keeps the sorted range within the list when the limit exceeds it.
    const std::size_t n = std::min(limit, entries.size());
    std::partial_sort(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(n), entries.end(), before);
    entries.resize(n);
    return entries;
}

std::vector<Usage::Entry> Usage::mostUsed(std::size_t limit, const std::unordered_set<std::string>& browsers) const {
    return mostUsed(totals({*this}, browsers), limit);
}

std::array<double, 24> Usage::HourSlots::decode(const json::Decoder& d) {
    std::array<double, 24> slots{};
    // Hour slots are positional: a list of another length cannot be placed, so it reads as empty.
    if (const auto hours = d.get<std::vector<double>>(); hours.size() == slots.size())
        std::copy(hours.begin(), hours.end(), slots.begin());
    return slots;
}

json::Json Usage::HourSlots::encode(const std::array<double, 24>& hours) {
    return json::encode(std::vector<double>(hours.begin(), hours.end()));
}

} // namespace corve

namespace {

// The result depends on the order of calls, so fields must be mixed in a fixed order.
template <class T>
void mix(std::size_t& seed, const T& value) {
    seed ^= std::hash<T>{}(value) + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
}

// Unordered maps hash the same whatever their iteration order: entries are hashed one by one and summed.
template <class Map>
std::size_t unorderedHash(const Map& map) {
    // Unsigned addition wraps and gives the same sum in any order, which suits maps that compare
    // equal but iterate differently.
    std::size_t sum = map.size();
    for (const auto& [key, value] : map) {
        std::size_t entry = std::hash<typename Map::key_type>{}(key);
        mix(entry, value);
        sum += entry;
    }
    return sum;
}

} // namespace

// Covers the same ten fields as the defaulted equality, so equal records hash equally. A field
// left out of equality must not be mixed in here.
std::size_t std::hash<corve::Usage>::operator()(const corve::Usage& u) const noexcept {
    std::size_t seed = std::hash<corve::DayKey>{}(u.day);
    mix(seed, unorderedHash(u.apps));
    mix(seed, unorderedHash(u.domains));
    mix(seed, unorderedHash(u.baselines));
    for (const double h : u.hourly) mix(seed, h);
    mix(seed, u.distracting);
    mix(seed, u.focus);
    mix(seed, u.blocksKept);
    mix(seed, u.blocksBroken);
    mix(seed, u.onVacation);
    return seed;
}
