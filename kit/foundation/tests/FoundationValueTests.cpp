/*
 * Checks small value helpers: UUID text, Base64, and text trimming, lowercasing, host matching and
 * numeric comparison. Parsers are tested in both directions, with round trips for good input and
 * lists of near misses that must be refused. The text cases spell non-ASCII characters as UTF-8
 * bytes, so results do not depend on how the source is read.
 */
#include "kit/foundation/Base64.hpp"
#include "kit/foundation/Text.hpp"
#include "kit/foundation/Uuid.hpp"

#include <gtest/gtest.h>

#include <compare>
#include <optional>
#include <string>
#include <unordered_set>

using namespace corve;

TEST(Uuid, RandomVersion4TextRoundTrip) {
    std::unordered_set<UUID> seen;
    for (int i = 0; i < 64; ++i) {
        const UUID id = UUID::random();
        const std::string text = id.uuidString();
        // A fatal check, because the lines below index into the text. Position 14 holds the
        // version digit, and position 19 the variant, whose top bits 10 leave only 8, 9, A or B.
        ASSERT_EQ(text.size(), 36u);
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
        EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos);
        EXPECT_EQ(UUID::fromString(text), id);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 64u);
}

TEST(Uuid, ParsesEitherCaseAndRejectsMalformedText) {
    const auto lower = UUID::fromString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->uuidString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(UUID::fromString("E621E1F8-c36c-495A-93fc-0C247A3E6E5F"), lower);
    // The rows with "_" and "G" have the right length of 36, so only a check of the separators and
    // digits themselves can refuse them.
    for (const char* bad : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
                            "{E621E1F8-C36C-495A-93FC-0C247A3E6E5}", "E621E1F8-C36C-495A-93FC_0C247A3E6E5F",
                            "G621E1F8-C36C-495A-93FC-0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F "})
        EXPECT_FALSE(UUID::fromString(bad)) << bad;
}

TEST(Base64, RoundTripAndStrictDecoding) {
    // Lengths 0 to 6 cover each remainder modulo 3 at least twice, and with it no padding, one "="
    // and two.
    for (const char* plain : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
        const std::string encoded = base64Encode(std::string_view(plain));
        const auto decoded = base64Decode(encoded);
        ASSERT_TRUE(decoded) << plain;
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), plain);
    }
    EXPECT_EQ(base64Encode(std::string_view("foobar")), "Zm9vYmFy");
    EXPECT_EQ(base64Encode(std::string_view("fo")), "Zm8=");
    // "Zm9=" and "Zh==" look well formed but leave non-zero bits after the last whole byte.
    // Accepting them would let several texts decode to the same bytes. The other rows have
    // missing, extra or misplaced padding, white space, or the URL-safe "-" and "_".
    for (const char* bad :
         {"Zm8", "Zm9=", "Zg==Zg==", "Zm 9v", "Zm9v\n", "Z===", "====", "Zm-v", "Zm_v", "Zh==", "Zm9vYmE=="})
        EXPECT_FALSE(base64Decode(bad)) << bad;
}

// Only the ends are trimmed, so the space inside "a b" stays. White space of two or three bytes
// must go as a whole character.
TEST(Text, TrimsUnicodeWhiteSpaceAndNewlines) {
    const std::pair<const char*, const char*> cases[] = {
        {"  a b \t\n", "a b"},
        {"\xC2\xA0\xE2\x80\x83x\xE3\x80\x80", "x"}, // no-break space, em space, ideographic space
        {"\xE2\x80\xA8line\xC2\x85", "line"},       // line separator, next line
        {"\r\n", ""},
        {"\xE2\x80\x8Bzw\xE2\x80\x8B", "\xE2\x80\x8Bzw\xE2\x80\x8B"}, // zero-width space is not white space
        {" \xFF ", "\xFF"},                                           // ill-formed bytes are content
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(text::trimmed(in), out) << in;
}

TEST(Text, LowercasesWithoutLocale) {
    EXPECT_EQ(text::lowercased("YouTube.COM"), "youtube.com");
    // The literal is split because "C" is a hex digit and would otherwise be read as part of the
    // escape before it.
    EXPECT_EQ(text::lowercased("\xC3\x89"
                               "COLE"),
              "\xC3\xA9"
              "cole");                                                   // ÉCOLE
    EXPECT_EQ(text::lowercased("TITLE"), "title");                       // no Turkish dotless i, whatever the locale
    EXPECT_EQ(text::lowercased("\xCE\xA3\xCE\x9F"), "\xCF\x83\xCE\xBF"); // ΣΟ
}

// A domain covers itself and names that end in it after a dot. "notreddit.com" ends in the same
// letters but not at a label boundary, and the relation does not hold the other way round.
TEST(Text, HostCoversDomain) {
    EXPECT_TRUE(text::hostCoversDomain("reddit.com", "reddit.com"));
    EXPECT_TRUE(text::hostCoversDomain("old.reddit.com", "reddit.com"));
    EXPECT_FALSE(text::hostCoversDomain("notreddit.com", "reddit.com"));
    EXPECT_FALSE(text::hostCoversDomain("reddit.com", "old.reddit.com"));
    EXPECT_FALSE(text::hostCoversDomain(".com", "reddit.com"));
}

// Runs of digits compare by value, so 10 is greater than 9 and 01 equals 1. Different texts can
// thus be equivalent, which is why the ordering is weak. Runs of 23 and 24 digits must still
// compare correctly, without passing through a 64-bit integer.
TEST(Text, NumericComparison) {
    struct Case {
        const char* a;
        const char* b;
        std::weak_ordering expected;
    };
    const Case cases[] = {
        {"1.10", "1.9", std::weak_ordering::greater},
        {"1.9", "1.10", std::weak_ordering::less},
        {"2.0", "2.0", std::weak_ordering::equivalent},
        {"1.01", "1.1", std::weak_ordering::equivalent},
        {"1.0", "1.0.1", std::weak_ordering::less},
        {"99999999999999999999999", "100000000000000000000000", std::weak_ordering::less}, // beyond 64 bits
        {"1.0b", "1.0a", std::weak_ordering::greater},
        {"1.0B", "1.0a", std::weak_ordering::less}, // case-sensitive, by code point
        {"a2", "a10", std::weak_ordering::less},
        {"", "0", std::weak_ordering::less},
    };
    for (const auto& c : cases) EXPECT_EQ(text::compareNumeric(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}
