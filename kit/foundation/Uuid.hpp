#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corve {

// A 128-bit identifier. Text form: 36 characters, hyphenated 8-4-4-4-12, written upper case,
// read in either case.
struct UUID {
    std::array<std::uint8_t, 16> bytes{};

    // A new random identifier (version 4, RFC 4122 variant) from the kernel's random source.
    static UUID random();
    // The identifier of a 36-character hyphenated text, or nothing when the text is not one.
    static std::optional<UUID> fromString(std::string_view text);

    std::string uuidString() const;

    friend bool operator==(const UUID&, const UUID&) = default;
    friend auto operator<=>(const UUID&, const UUID&) = default;
};

} // namespace corve

template <>
struct std::hash<corve::UUID> {
    std::size_t operator()(const corve::UUID& id) const noexcept {
        // The bytes are random already; fold them into one word.
        std::uint64_t a = 0, b = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            a = (a << 8) | id.bytes[i];
            b = (b << 8) | id.bytes[8 + i];
        }
        return static_cast<std::size_t>(a ^ (b * 0x9E3779B97F4A7C15ull));
    }
};
