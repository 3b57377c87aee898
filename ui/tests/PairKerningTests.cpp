// Pair kerning read from a GPOS table: the `kern` feature's lookups only, both subtable
// formats, extension lookups, the first matching subtable of a lookup, and damaged tables.
#include "ui/text/PairKerning.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using ui::detail::PairKerning;

namespace {

// Big-endian bytes with offsets patched in once their target is known.
struct Bytes {
    std::vector<unsigned char> data;
    std::size_t here() const { return data.size(); }
    void u16(int v) {
        data.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
        data.push_back(static_cast<unsigned char>(v & 0xFF));
    }
    void u32(std::uint32_t v) {
        u16(static_cast<int>(v >> 16));
        u16(static_cast<int>(v & 0xFFFF));
    }
    void tag(const char* t) { data.insert(data.end(), t, t + 4); }
    std::size_t slot() {
        const std::size_t at = here();
        u16(0);
        return at;
    }
    void set16(std::size_t at, std::size_t v) {
        data[at] = static_cast<unsigned char>((v >> 8) & 0xFF);
        data[at + 1] = static_cast<unsigned char>(v & 0xFF);
    }
};

// Format 1 pairs of one first glyph, value format XPlacement | XAdvance (the placement must be skipped).
void pairFormat1(Bytes& t, std::size_t subtable, std::uint16_t first, std::vector<std::pair<int, int>> seconds) {
    t.u16(1);
    const std::size_t coverage = t.slot();
    t.u16(0x0005);
    t.u16(0);
    t.u16(1);
    const std::size_t set = t.slot();
    t.set16(coverage, t.here() - subtable);
    t.u16(1);
    t.u16(1);
    t.u16(first);
    t.set16(set, t.here() - subtable);
    t.u16(static_cast<int>(seconds.size()));
    for (const auto& [second, advance] : seconds) {
        t.u16(second);
        t.u16(7); // XPlacement
        t.u16(advance);
    }
}

std::vector<unsigned char> sampleTable() {
    Bytes t;
    t.u16(1);
    t.u16(0);
    t.u16(0); // script list: not read
    const std::size_t featureListAt = t.slot(), lookupListAt = t.slot();

    const std::size_t featureList = t.here();
    t.set16(featureListAt, featureList);
    t.u16(2);
    t.tag("liga");
    const std::size_t liga = t.slot();
    t.tag("kern");
    const std::size_t kern = t.slot();
    t.set16(liga, t.here() - featureList);
    t.u16(0);
    t.u16(1);
    t.u16(1);
    t.set16(kern, t.here() - featureList);
    t.u16(0);
    t.u16(2);
    t.u16(2);
    t.u16(0);

    const std::size_t lookupList = t.here();
    t.set16(lookupListAt, lookupList);
    t.u16(3);
    const std::size_t lookupAt[3] = {t.slot(), t.slot(), t.slot()};

    // Lookup 0: pairs of glyph 10 (format 1), then classes of glyphs 10-11 (format 2).
    const std::size_t lookup0 = t.here();
    t.set16(lookupAt[0], lookup0 - lookupList);
    t.u16(2);
    t.u16(0);
    t.u16(2);
    const std::size_t sub0a = t.slot(), sub0b = t.slot();
    const std::size_t a = t.here();
    t.set16(sub0a, a - lookup0);
    pairFormat1(t, a, 10, {{20, -80}, {30, -40}});
    const std::size_t b = t.here();
    t.set16(sub0b, b - lookup0);
    t.u16(2);
    const std::size_t coverage = t.slot();
    t.u16(0x0004);
    t.u16(0);
    const std::size_t class1 = t.slot(), class2 = t.slot();
    t.u16(2); // class 0 and class 1 of first glyphs
    t.u16(3); // classes 0, 1 (glyph 20) and 2 (glyphs 40-41) of second glyphs
    for (int v : {0, 0, 0, 0, -25, -60}) t.u16(v);
    t.set16(coverage, t.here() - b);
    t.u16(2);
    t.u16(1);
    t.u16(10);
    t.u16(11);
    t.u16(0);
    t.set16(class1, t.here() - b);
    t.u16(2);
    t.u16(1);
    t.u16(10);
    t.u16(11);
    t.u16(1);
    t.set16(class2, t.here() - b);
    t.u16(2);
    t.u16(2);
    for (int v : {20, 20, 1, 40, 41, 2}) t.u16(v);

    // Lookup 1, under `liga` only: must not count.
    const std::size_t lookup1 = t.here();
    t.set16(lookupAt[1], lookup1 - lookupList);
    t.u16(2);
    t.u16(0);
    t.u16(1);
    const std::size_t sub1 = t.slot();
    t.set16(sub1, t.here() - lookup1);
    pairFormat1(t, t.here(), 10, {{40, -500}});

    // Lookup 2: an extension lookup whose pair subtable adds to lookup 0's.
    const std::size_t lookup2 = t.here();
    t.set16(lookupAt[2], lookup2 - lookupList);
    t.u16(9);
    t.u16(0);
    t.u16(1);
    const std::size_t sub2 = t.slot();
    const std::size_t extension = t.here();
    t.set16(sub2, extension - lookup2);
    t.u16(1);
    t.u16(2);
    t.u32(8);
    pairFormat1(t, t.here(), 10, {{20, -5}});
    return t.data;
}

TEST(PairKerning, kernFeatureLookupsBothFormatsAndExtensions) {
    const PairKerning kerning(sampleTable());
    ASSERT_FALSE(kerning.empty());
    struct Case {
        int left, right, expected;
    } cases[] = {
        {10, 20, -85}, // format 1 (the format 2 subtable after it is not consulted) plus the extension lookup
        {10, 30, -40}, // format 1 only
        {10, 40, -60}, // not among glyph 10's pairs: the next subtable's classes; the liga lookup does not count
        {11, 41, -60}, // classes
        {11, 20, -25}, {11, 30, 0}, // second glyph in class 0
        {12, 20, 0},                // first glyph not covered
    };
    for (const auto& c : cases)
        EXPECT_EQ(kerning.adjustment(static_cast<std::uint16_t>(c.left), static_cast<std::uint16_t>(c.right)),
                  c.expected)
            << c.left << "," << c.right;
}

TEST(PairKerning, damagedTablesGiveNoKerningAndNoStrayReads) {
    const PairKerning none(std::vector<unsigned char>{});
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.adjustment(10, 20), 0);
    const auto table = sampleTable();
    // Every truncation: whatever it still reads stays inside the bytes it has.
    for (std::size_t n = 0; n < table.size(); n += 3) {
        const PairKerning cut(
            std::vector<unsigned char>(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(n)));
        for (int right : {20, 30, 40}) (void)cut.adjustment(10, static_cast<std::uint16_t>(right));
    }
    auto wrongVersion = table;
    wrongVersion[1] = 2;
    EXPECT_TRUE(PairKerning(wrongVersion).empty());
}

} // namespace
