/*
 * Checks `wholeNumber` against a table of texts, each paired with the 64-bit value it must give,
 * or with no value where the text must be refused.
 */
#include <gtest/gtest.h>

#include "Corve/interface/Fields.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace corve {
namespace {

TEST(WholeNumber, TakesASignAndAsciiDigitsThatFitIn64Bits) {
    struct Case {
        std::string_view text;
        std::optional<std::int64_t> value;
    };
    // The pairs at the limits fix the edges: 9223372036854775807 is accepted, one more gives no
    // value rather than wrapping round, and likewise below the minimum.
    const std::vector<Case> cases{
        {"30", 30},
        {"+30", 30},
        {"-10", -10},
        {"007", 7},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {" 30", std::nullopt},
        {"30.5", std::nullopt},
        {"abc", std::nullopt},
        {"\xd9\xa3", std::nullopt}, // an Arabic-Indic digit is not an ASCII one
    };
    for (const auto& c : cases) EXPECT_EQ(wholeNumber(c.text), c.value) << c.text;
}

} // namespace
} // namespace corve
