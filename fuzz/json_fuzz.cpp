// Feeds arbitrary bytes through the strict JSON decoders of stored records: nothing may crash, and
// whatever decodes must encode and decode back to the same value.
#include "kit/foundation/Calendar.hpp"
#include "kit/foundation/Json.hpp"
#include "kit/model/DayKey.hpp"
#include "kit/model/Schedule.hpp"
#include "kit/model/WhatsNew.hpp"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

using namespace corve;

struct Sample {
    std::string name;
    std::optional<std::int32_t> count;
    std::optional<double> weight;
    std::optional<Date> when;
    std::optional<UUID> id;
    std::vector<bool> flags;
    friend bool operator==(const Sample&, const Sample&) = default;
    static constexpr auto jsonFields() {
        return std::tuple{json::field("name", &Sample::name),        json::optional("count", &Sample::count),
                          json::optional("weight", &Sample::weight), json::optional("when", &Sample::when),
                          json::optional("id", &Sample::id),         json::field("flags", &Sample::flags)};
    }
};

template <class T>
void roundTrip(const json::Json& document) {
    T value;
    try {
        value = json::decode<T>(document);
    } catch (const DecodingError&) {
        return;
    }
    // Decoded values are finite, so they always encode.
    const std::string text = json::encodeText(value);
    if (!(json::decodeText<T>(text) == value)) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    json::Json document;
    try {
        document = json::parse(text);
    } catch (const DecodingError&) {
        return 0;
    }
    roundTrip<Schedule>(document);
    roundTrip<DayKey>(document);
    roundTrip<Sample>(document);
    roundTrip<std::map<std::string, std::vector<std::string>>>(document);
    roundTrip<std::unordered_map<UUID, std::int64_t>>(document);
    roundTrip<std::set<std::int64_t>>(document);

    // Whatever a stored schedule holds, the window searches stay bounded and sane.
    try {
        const auto schedule = json::decode<Schedule>(document);
        static const Calendar calendar("Europe/Berlin");
        const Date now{818'708'400.0}; // Friday 2026-12-11, 20:00 in Berlin
        if (const auto w = schedule.windowContaining(now, calendar); w && !(w->start <= now && now < w->end))
            std::abort();
        if (const auto w = schedule.nextWindow(now, calendar); w && !(w->start > now)) std::abort();
    } catch (const DecodingError&) {
    }
    try {
        (void)WhatsNew::fromData(text).pending("1.10", "1.9");
    } catch (const DecodingError&) {
    }
    return 0;
}
