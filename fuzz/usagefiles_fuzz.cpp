// Reads arbitrary bytes as the usage files of the state folder: usage.json (one day), history.json
// and limit-alerts.json. Bad input must end in DecodingError, never in a crash, a hang or a
// sanitizer report; a record that decodes must write and read back to an equal one (or refuse to
// encode), and every question the dashboard asks of it must return, whatever day keys it holds.
#include "RoundTrip.hpp"
#include "kit/enforcement/LimitAlerts.hpp"
#include "kit/engine/History.hpp"
#include "kit/engine/Milestones.hpp"
#include "kit/engine/Usage.hpp"
#include "kit/engine/UsageLedger.hpp"
#include "kit/foundation/Errors.hpp"
#include "kit/foundation/Json.hpp"
#include "kit/model/Rule.hpp"
#include "kit/model/RuleState.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace corve;

using fuzz::decodeAndRoundTrip;

const Calendar& calendar() {
    static const Calendar berlin("Europe/Berlin", "en_US");
    return berlin;
}

Rule limitRule() {
    Rule r;
    r.kind = RuleKind::timeLimit;
    r.targets.apps = {{"com.example.app", AppRule::Level::block}};
    r.targets.sites = {SiteRule::wholeSite("example.com")};
    return r;
}

void ask(const History& history, const Usage& today) {
    const Date now = today.day.date(calendar()).adding(10 * 3600);
    (void)history.day(today.day);
    (void)history.givenBack(today, now, calendar());
    (void)history.daysUntilUsual(today.day);
    const auto current = history.currentStreak(today, calendar());
    if (current < 0 || current > static_cast<std::int64_t>(history.days().size()) + 1) std::abort();
    (void)history.bestStreak(today, calendar());
    if (history.week(now, today, calendar()).size() != 7) std::abort();
    (void)history.focus(now, today, calendar());
    (void)Milestones::streaks(history, today, calendar());
    (void)Milestones::focus(history, today);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Rule rule = limitRule();

    if (auto usage = decodeAndRoundTrip<Usage>(text)) {
        if (usage->used(rule) < 0 && !std::isnan(usage->used(rule))) std::abort();
        (void)CorveScore::score(*usage);
        (void)usage->mostUsed(7, {"org.mozilla.firefox"});
        // The ledger over a stored day: a step the same day, and one a day later.
        UsageLedger ledger(*usage);
        const ActivitySample sample{std::string("com.example.app"), std::string("example.com"), false, 1, false};
        const Date start = usage->day.date(calendar());
        (void)ledger.record(sample, 1, start.adding(3600), calendar(), nullptr);
        (void)ledger.record(sample, 5, calendar().endOfDay(start).adding(2), calendar(), nullptr);
        ask(History(), *usage);
    }

    if (auto history = decodeAndRoundTrip<History>(text)) {
        const Usage today = history->days().empty() ? Usage(DayKey{2026, 12, 14}) : history->days().back();
        ask(*history, today);
        History recorded = *history;
        recorded.record(today, calendar());
        if (recorded.day(today.day) == nullptr) std::abort();
        ask(recorded, Usage(today.day.adding(1, calendar())));
    }

    if (auto alerts = decodeAndRoundTrip<LimitAlertLedger>(text)) {
        const DayKey today = alerts->day().value_or(DayKey{2026, 12, 14});
        (void)alerts->due(rule, RuleState(), Usage(today), today);
        (void)alerts->due(rule, 1500, 1800, today);
    }
    return 0;
}
