/*
 * Reads pair kerning out of a font's GPOS table held as raw bytes. The constructor walks the
 * feature list once, gathers the lookups that `kern` features name, and keeps the offsets of their
 * pair subtables, grouped by lookup. An adjustment then searches those subtables for the left and
 * right glyph and sums what the lookups give. The offsets are positions in the kept table, so its
 * bytes must not change after construction.
 */
#include "ui/text/PairKerning.hpp"

#include <algorithm>
#include <bit>
#include <optional>
#include <set>
#include <string_view>

namespace ui::detail {

namespace {

// Big-endian reads from the table. A read past the end gives 0, so a count cut off by the end of
// the data makes its loop run no times.
struct Reader {
    const std::vector<unsigned char>& t;
    // Comparing `at` first keeps the subtraction from wrapping below zero.
    bool has(std::size_t at, std::size_t n) const { return at <= t.size() && n <= t.size() - at; }
    std::uint16_t u16(std::size_t at) const {
        return has(at, 2) ? static_cast<std::uint16_t>(t[at] << 8 | t[at + 1]) : std::uint16_t{0};
    }
    std::uint32_t u32(std::size_t at) const { return static_cast<std::uint32_t>(u16(at)) << 16 | u16(at + 2); }
    std::int16_t s16(std::size_t at) const { return static_cast<std::int16_t>(u16(at)); }
};

// The glyph's index in a coverage table, if it is covered.
std::optional<std::size_t> coverageIndex(const Reader& r, std::size_t at, std::uint16_t glyph) {
    const std::uint16_t format = r.u16(at);
    const std::size_t count = r.u16(at + 2);
    if (format == 1) {
        std::size_t lo = 0, hi = count;
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            const std::uint16_t g = r.u16(at + 4 + 2 * mid);
            if (g == glyph) return mid;
            if (g < glyph)
                lo = mid + 1;
            else
                hi = mid;
        }
    } else if (format == 2) {
        // Six-byte records hold first glyph, last glyph and the index of the first: in a range 10
        // to 20 starting at index 5, glyph 12 has index 7.
        std::size_t lo = 0, hi = count;
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            const std::size_t rec = at + 4 + 6 * mid;
            const std::uint16_t first = r.u16(rec), last = r.u16(rec + 2);
            if (glyph < first)
                hi = mid;
            else if (glyph > last)
                lo = mid + 1;
            else
                return static_cast<std::size_t>(r.u16(rec + 4)) + (glyph - first);
        }
    }
    return std::nullopt;
}

// The class picks a glyph's row or column in a class-pair matrix. Format 1 is an array from a
// start glyph, format 2 sorted ranges searched by halves.
std::uint16_t glyphClass(const Reader& r, std::size_t at, std::uint16_t glyph) {
    const std::uint16_t format = r.u16(at);
    if (format == 1) {
        const std::uint16_t start = r.u16(at + 2), count = r.u16(at + 4);
        if (glyph >= start && glyph - start < count) return r.u16(at + 6 + 2 * static_cast<std::size_t>(glyph - start));
    } else if (format == 2) {
        std::size_t lo = 0, hi = r.u16(at + 2);
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            const std::size_t rec = at + 4 + 6 * mid;
            if (glyph < r.u16(rec))
                hi = mid;
            else if (glyph > r.u16(rec + 2))
                lo = mid + 1;
            else
                return r.u16(rec + 4);
        }
    }
    return 0; // glyphs not listed are in class 0
}

// Each set bit in the low byte stands for one two-byte field, so format 0x0005 takes 4 bytes.
std::size_t valueSize(std::uint16_t format) { return 2 * static_cast<std::size_t>(std::popcount(format & 0xFFu)); }

// The XAdvance of a value record (the fields before it are XPlacement and YPlacement).
int xAdvance(const Reader& r, std::size_t record, std::uint16_t format) {
    if (!(format & 0x0004u)) return 0;
    // With format 0x0005 one field precedes the advance, so it lies 2 bytes in; with 0x0004 it
    // comes first.
    return r.s16(record + 2 * static_cast<std::size_t>(std::popcount(format & 0x0003u)));
}

} // namespace

PairKerning::PairKerning(std::vector<unsigned char> gpos) : table_(std::move(gpos)) {
    const Reader r{table_};
    // A table that is too short or of another major version leaves no lookups, and every
    // adjustment is then 0.
    if (!r.has(0, 10) || r.u16(0) != 1) return;
    const std::size_t featureList = r.u16(6), lookupList = r.u16(8);
    std::set<std::uint16_t> indices; // in lookup-list order, each once
    const std::size_t features = r.u16(featureList);
    for (std::size_t i = 0; i < features; ++i) {
        const std::size_t rec = featureList + 2 + 6 * i;
        if (!r.has(rec, 6)) break;
        if (std::string_view(reinterpret_cast<const char*>(&table_[rec]), 4) != "kern") continue;
        const std::size_t feature = featureList + r.u16(rec + 4);
        const std::size_t count = r.u16(feature + 2);
        for (std::size_t k = 0; k < count; ++k) indices.insert(r.u16(feature + 4 + 2 * k));
    }
    const std::size_t lookupCount = r.u16(lookupList);
    for (std::uint16_t index : indices) {
        if (index >= lookupCount) continue;
        const std::size_t lookup = lookupList + r.u16(lookupList + 2 + 2 * static_cast<std::size_t>(index));
        const std::uint16_t type = r.u16(lookup);
        const std::size_t subtables = r.u16(lookup + 4);
        std::vector<std::size_t> pairs;
        for (std::size_t s = 0; s < subtables; ++s) {
            std::size_t sub = lookup + r.u16(lookup + 6 + 2 * s);
            if (type == 9) { // extension: the real subtable lies further on
                if (r.u16(sub) != 1 || r.u16(sub + 2) != 2) continue;
                // The 32-bit offset counts from the extension subtable itself, not from the
                // lookup.
                sub += r.u32(sub + 4);
            } else if (type != 2) {
                continue;
            }
            if (r.has(sub, 10)) pairs.push_back(sub);
        }
        // The grouping matters: a match ends the search of its own lookup, while other lookups
        // still add to the total.
        if (!pairs.empty()) lookups_.push_back(std::move(pairs));
    }
}

int PairKerning::adjustment(std::uint16_t left, std::uint16_t right) const {
    const Reader r{table_};
    int total = 0;
    for (const auto& subtables : lookups_) {
        for (std::size_t sub : subtables) {
            if (!coverageIndex(r, sub + r.u16(sub + 2), left)) continue;
            const std::uint16_t format = r.u16(sub), format1 = r.u16(sub + 4), format2 = r.u16(sub + 6);
            const std::size_t size1 = valueSize(format1), size2 = valueSize(format2);
            if (format == 1) {
                const auto set = coverageIndex(r, sub + r.u16(sub + 2), left);
                if (*set >= r.u16(sub + 8)) continue;
                const std::size_t pairSet = sub + r.u16(sub + 10 + 2 * *set);
                // The second glyph's id and both value records: formats 0x0004 and 0x0000 give 4
                // bytes.
                const std::size_t record = 2 + size1 + size2;
                std::size_t lo = 0, hi = r.u16(pairSet);
                std::optional<std::size_t> found;
                while (lo < hi) {
                    const std::size_t mid = (lo + hi) / 2;
                    const std::uint16_t second = r.u16(pairSet + 2 + record * mid);
                    if (second == right) {
                        found = pairSet + 2 + record * mid + 2;
                        break;
                    }
                    if (second < right)
                        lo = mid + 1;
                    else
                        hi = mid;
                }
                if (!found) continue; // not this subtable's pair: the next may hold it
                total += xAdvance(r, *found, format1);
                break;
            }
            if (format == 2) {
                // Class 0 is an ordinary row or column here, so unlisted glyphs can kern too.
                const std::size_t class1 = glyphClass(r, sub + r.u16(sub + 8), left);
                const std::size_t class2 = glyphClass(r, sub + r.u16(sub + 10), right);
                const std::size_t class1Count = r.u16(sub + 12), class2Count = r.u16(sub + 14);
                if (class1 >= class1Count || class2 >= class2Count) continue;
                // Rows are first classes, columns second classes: for classes 1 and 2, with 3
                // second classes and 2-byte cells, the record is number 5, at sub + 26.
                const std::size_t record = sub + 16 + (class1 * class2Count + class2) * (size1 + size2);
                total += xAdvance(r, record, format1);
                // An in-range class pair settles the lookup even when its advance is 0, so later
                // subtables are not tried.
                break;
            }
        }
    }
    return total;
}

} // namespace ui::detail
