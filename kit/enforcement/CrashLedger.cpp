/*
 * Judges from recent crash times whether the application is in a crash loop, and separately
 * decodes the raw crash log. `isCrashLoop` copies this boot's crashes into a temporary ledger and
 * lets `shouldEnterSafeMode` count them, so both share one rule.
 */
#include "kit/enforcement/CrashLedger.hpp"

#include <algorithm>
#include <csignal>

namespace corve {

void CrashLedger::record(Date at) {
    crashes.push_back(at);
    // Crashes stamped later than `at` have a negative age and stay.
    std::erase_if(crashes, [&](Date c) { return !(at.timeIntervalSince(c) <= retention); });
}

bool CrashLedger::shouldEnterSafeMode(Date present) const {
    const auto recent = std::count_if(crashes.begin(), crashes.end(), [&](Date c) {
        // Both ends are inclusive: with `present` at 1000, crashes from 700 to 1001 count.
        return present.timeIntervalSince(c) <= window && c <= present.adding(1.0);
    });
    return recent >= limit;
}

bool CrashLedger::isCrashLoop(Date trustedNow, Date bootStart) const {
    CrashLedger thisBoot;
    for (const Date& c : crashes)
        if (c >= bootStart.adding(-1.0)) thisBoot.crashes.push_back(c);
    return thisBoot.shouldEnterSafeMode(trustedNow);
}

std::vector<double> CrashLedger::entries(std::span<const std::uint8_t> log) {
    std::vector<double> out;
    out.reserve(log.size() / 8);
    for (std::size_t offset = 0; offset + 8 <= log.size(); offset += 8) {
        std::uint64_t bits = 0;
        // Shifting byte by byte gives the same value on any host byte order: 2C 01 and six zero
        // bytes make 300.
        for (std::size_t i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(log[offset + i]) << (8 * i);
        out.push_back(static_cast<double>(static_cast<std::int64_t>(bits)));
    }
    return out;
}

std::vector<double> CrashLedger::entries(std::string_view log) {
    return entries(std::span(reinterpret_cast<const std::uint8_t*>(log.data()), log.size()));
}

bool CrashLedger::crashed(std::span<const std::uint8_t> log, Date since) {
    // Records hold whole seconds, so a crash at 100.7 may be logged as 100. With `since` at 100.5
    // the threshold of 99.5 still catches it.
    const double threshold = since.unixTime() - 1.0;
    const auto all = entries(log);
    return std::any_of(all.begin(), all.end(), [&](double entry) { return entry >= threshold; });
}

bool CrashLedger::crashed(std::string_view log, Date since) {
    return crashed(std::span(reinterpret_cast<const std::uint8_t*>(log.data()), log.size()), since);
}

bool CrashLedger::isOwnCrash(std::int32_t /*signal*/, std::int32_t code, std::int32_t sender,
                             std::int32_t ownPID) noexcept {
    const bool sentByProcess = code == SI_USER || code == SI_QUEUE || code == SI_TKILL;
    return !(sentByProcess && sender != 0 && sender != ownPID);
}

} // namespace corve
