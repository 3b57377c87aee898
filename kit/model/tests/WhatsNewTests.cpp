/*
 * Checks which release notes count as pending for a pair of current and last-seen versions, and
 * that malformed JSON is refused with a decoding error.
 */
#include "kit/model/WhatsNew.hpp"

#include "kit/foundation/Errors.hpp"

#include <gtest/gtest.h>

using corve::WhatsNew;

TEST(WhatsNew, PendingHighlights) {
    const WhatsNew notes =
        WhatsNew::fromData(R"({"1.10": ["Faster start", "New sounds"], "1.9": ["Fixes"], "2.0": []})");
    using Lines = std::vector<std::string>;
    struct Case {
        const char* current;
        std::optional<std::string_view> lastSeen;
        // No value differs from an engaged but empty list, so the 2.0 row fails if `pending`
        // returns an empty `Lines`.
        std::optional<Lines> expected;
    };
    const Case cases[] = {
        {"1.10", std::nullopt, std::nullopt},                 // first installation
        {"1.10", "1.10", std::nullopt},                       // same version
        {"1.10", "1.9", Lines{"Faster start", "New sounds"}}, // numeric, not textual, order
        {"1.9", "1.10", std::nullopt},                        // downgrade
        {"1.11", "1.10", std::nullopt},                       // newer, no entry
        {"2.0", "1.10", std::nullopt},                        // newer, empty list
    };
    // The message prints only `current`, which three rows share as "1.10".
    for (const auto& c : cases) EXPECT_EQ(notes.pending(c.current, c.lastSeen), c.expected) << c.current;
    EXPECT_EQ(WhatsNew().pending("2.0", "1.0"), std::nullopt);
}

TEST(WhatsNew, RejectsOtherShapes) {
    // In order: a number for a list, a number inside one, an array or string at top level, and
    // unclosed JSON.
    for (const char* bad : {R"({"1.0": 3})", R"({"1.0": ["a", 2]})", R"(["1.0"])", R"("x")", "{"})
        EXPECT_THROW(WhatsNew::fromData(bad), corve::DecodingError) << bad;
    EXPECT_EQ(WhatsNew::fromData("{}"), WhatsNew());
}
