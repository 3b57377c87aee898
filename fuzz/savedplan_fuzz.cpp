// Reads arbitrary bytes as an account profile from the server and walks what the onboarding takes
// from it: the saved plan's rules, the web quiz's hand-over and the clock times. Bad input must end
// in DecodingError or in no rules, never in a crash, a hang or a sanitizer report; every rule made
// must have a time of day within a day and weekdays 1 to 7.
#include "Corve/account/AccountRecords.hpp"
#include "Corve/onboarding/OnboardingPlan.hpp"
#include "Corve/onboarding/OnboardingSteps.hpp"
#include "kit/foundation/Errors.hpp"
#include "kit/foundation/Json.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace corve;

bool withinADay(const TimeOfDay& t) { return t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59; }

void check(const std::vector<Rule>& rules) {
    if (rules.empty()) std::abort();
    for (const Rule& rule : rules) {
        if (!rule.schedule || !withinADay(rule.schedule->start) || !withinADay(rule.schedule->end)) std::abort();
        if (rule.schedule->days.empty()) std::abort();
        for (const auto day : rule.schedule->days)
            if (day < 1 || day > 7) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)timeOfDay(text);
    AccountProfile profile;
    try {
        profile = json::decodeText<AccountProfile>(text);
    } catch (const DecodingError&) {
        return 0;
    }
    if (const auto rules = savedPlanRules(profile.plan)) check(*rules);

    ProfileAnswerValues values;
    for (const auto& [key, value] : profile.answers) {
        if (value.kind() == JSONValue::Kind::string) values.strings[key] = value.stringValue();
        if (value.kind() == JSONValue::Kind::number) values.numbers[key] = value.numberValue();
        if (value.kind() == JSONValue::Kind::array)
            for (const auto& element : value.arrayValue())
                if (element.kind() == JSONValue::Kind::string) values.lists[key].push_back(element.stringValue());
    }
    const AnswerSeed seed = OnboardingSetup::webQuizSeed(values, profile.goal, profile.name);
    if ((seed.name && seed.name->empty()) || (seed.goal && seed.goal->empty())) std::abort();
    return 0;
}
