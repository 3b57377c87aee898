#include "kit/enforcement/ClockReading.hpp"

#include <unicode/unistr.h>

#include <cstdint>
#include <ctime>
#include <fstream>
#include <iterator>

namespace corve {

namespace {

double secondsOf(clockid_t clock) {
    timespec ts{};
    if (clock_gettime(clock, &ts) != 0) return 0;
    const auto ns = static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(ts.tv_nsec);
    return static_cast<double>(ns) / 1e9;
}

} // namespace

ClockReading ClockReading::current() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const Date wall = Date::fromUnix(static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9);
    return ClockReading(wall, monotonicNow(), bootSession());
}

double ClockReading::monotonicNow() { return secondsOf(CLOCK_BOOTTIME); }

const std::string& ClockReading::bootSession() {
    static const std::string session = bootSessionFromFile("/proc/sys/kernel/random/boot_id");
    return session;
}

std::string ClockReading::bootSessionFromFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "unknown";
    // The identifier is a few dozen bytes; never read more than a page of whatever the file is.
    std::string bytes(4096, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) return "unknown";
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (const auto nul = bytes.find('\0'); nul != std::string::npos) bytes.resize(nul);
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.pop_back();
    std::string utf8;
    icu::UnicodeString::fromUTF8(bytes).toUTF8String(utf8);
    return utf8;
}

} // namespace corve
