#include "kit/enforcement/ClockReading.hpp"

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

namespace {

// Replaces each ill-formed UTF-8 subsequence (its maximal subpart) with U+FFFD. Written here rather
// than taken from ICU so the watchdog, which reads the boot id, need not load ICU at all.
std::string repairedUtf8(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        const auto b0 = static_cast<unsigned char>(in[i]);
        if (b0 < 0x80) {
            out.push_back(static_cast<char>(b0));
            ++i;
            continue;
        }
        std::size_t need = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            need = 1;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            need = 2;
            if (b0 == 0xE0) lo = 0xA0;
            if (b0 == 0xED) hi = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            need = 3;
            if (b0 == 0xF0) lo = 0x90;
            if (b0 == 0xF4) hi = 0x8F;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        for (std::size_t k = 0; k < need; ++k, ++j) {
            if (j >= in.size()) { ok = false; break; }
            const auto b = static_cast<unsigned char>(in[j]);
            const unsigned char low = k == 0 ? lo : 0x80, high = k == 0 ? hi : 0xBF;
            if (b < low || b > high) { ok = false; break; }
        }
        if (ok) {
            out.append(in.substr(i, j - i));
        } else {
            out += "\xEF\xBF\xBD";
        }
        i = j;
    }
    return out;
}

} // namespace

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
    return repairedUtf8(bytes);
}

} // namespace corve
