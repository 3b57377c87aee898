// Reads arbitrary bytes as each record of the state folder that the application and the watchdog
// read back: guard.json, clock.json, holds.json, crashes.json and the raw crashes.log. Bad input
// must end in DecodingError, never in a crash or a sanitizer report; a record that decodes must
// write and read back to an equal one (or refuse to encode), and every decision over it must hold
// its promises.
#include "RoundTrip.hpp"
#include "kit/enforcement/ClockReading.hpp"
#include "kit/enforcement/CrashLedger.hpp"
#include "kit/enforcement/GuardPolicy.hpp"
#include "kit/enforcement/GuardState.hpp"
#include "kit/enforcement/HoldLedger.hpp"
#include "kit/enforcement/TrustedClock.hpp"
#include "kit/foundation/Errors.hpp"
#include "kit/foundation/Json.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace corve;

const ClockReading readings[] = {
    ClockReading(Date{800'000'000}, 5000, "boot-A"),
    ClockReading(Date{800'000'000}, 20, "boot-B"),
};

using fuzz::decodeAndRoundTrip;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto guard = decodeAndRoundTrip<GuardState>(text)) {
        for (const ClockReading& r : readings)
            for (const bool running : {false, true}) {
                const GuardDecision d = GuardPolicy::decide(guard, r, running);
                if (d.kind == GuardDecision::Kind::wait && !(d.seconds >= 1 && d.seconds <= GuardPolicy::maxSleep))
                    std::abort();
                if (running && d.kind == GuardDecision::Kind::relaunch) std::abort();
            }
    }

    if (auto clock = decodeAndRoundTrip<TrustedClock>(text)) {
        for (const ClockReading& r : readings) {
            (void)clock->hasJumped(r);
            (void)clock->tick(r, [](Date) { return true; });
        }
    }

    if (const auto ledger = decodeAndRoundTrip<HoldLedger>(text)) {
        const Engine engine(Calendar("UTC", "en_US"));
        (void)ledger->holdsKey();
        (void)HoldLedger::merged({*ledger, *ledger});
        for (const ClockReading& r : readings) {
            (void)ledger->ceiling(r);
            const auto restored = ledger->restore(AppState(), r.wall, r);
            // What was put back is settled: restoring again changes nothing.
            if (ledger->restore(restored.state, r.wall, r).repaired) std::abort();
            (void)HoldLedger::capture(restored.state, engine, r.wall, r);
        }
    }

    if (const auto crashes = decodeAndRoundTrip<CrashLedger>(text)) (void)crashes->shouldEnterSafeMode(Date{0});

    if (CrashLedger::entries(text).size() != size / 8) std::abort();
    (void)CrashLedger::crashed(text, readings[0].wall);
    return 0;
}
