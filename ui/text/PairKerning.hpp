#pragma once
// Pair kerning from a font's OpenType GPOS table: the pair adjustments (lookup type 2, directly
// or through extension lookups) that the `kern` feature names. Many current faces kern only
// there and carry no legacy `kern` table. Read-only after construction.

#include <cstdint>
#include <vector>

namespace ui::detail {

class PairKerning {
public:
    PairKerning() = default;
    // `gpos`: the table's bytes. A table that is malformed where it is read gives no kerning
    // for the pairs it covers, never a read past its end.
    explicit PairKerning(std::vector<unsigned char> gpos);

    bool empty() const { return lookups_.empty(); }
    // The change to the first glyph's advance, in font units (negative: closer), summed over
    // the feature's lookups; in each lookup the first subtable that holds the pair applies.
    int adjustment(std::uint16_t left, std::uint16_t right) const;

private:
    std::vector<unsigned char> table_;
    std::vector<std::vector<std::size_t>> lookups_; // per lookup: its pair adjustment subtables
};

} // namespace ui::detail
