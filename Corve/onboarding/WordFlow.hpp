#pragma once
// The typed line's layout: words at their ideal sizes broken into lines (forced breaks, half a
// point of slack, an over-wide word alone on its line), the breaking width narrowed so that the
// lines come out even, each line centred or left-aligned and each word centred in its line box.

#include "ui/view/Layout.hpp"

#include <cstddef>
#include <vector>

namespace corve {

struct WordFlow final : ui::Layout {
    double space = 0;      // between two words of a line
    double lineHeight = 0; // of every line box
    bool center = false;
    bool balanced = false;
    // One per child: a line break is forced after that word. Children beyond the list have none.
    std::vector<bool> breaks;

    using Lines = std::vector<std::vector<std::size_t>>;
    static constexpr double kSlack = 0.5;

    // The words broken at `width` (forced breaks honoured); never an empty line.
    Lines lines(const std::vector<double>& widths, const std::vector<bool>& breakAfter, double width) const;
    double lineWidth(const std::vector<std::size_t>& line, const std::vector<double>& widths) const;
    // The narrowest width, to within one point, that keeps the line count of `width`; `width`
    // itself when not balanced, not finite, one line or less, or `width` ≤ 1.
    double balancedWidth(const std::vector<double>& widths, const std::vector<bool>& breakAfter, double width) const;

    ui::Size sizeThatFits(ui::ProposedSize proposal, const ui::LayoutSubviews& subviews) const override;
    void placeSubviews(const ui::Rect& bounds, ui::ProposedSize proposal,
                       const ui::LayoutSubviews& subviews) const override;

private:
    std::vector<double> idealWidths(const ui::LayoutSubviews& subviews) const;
    std::vector<bool> breaksFor(std::size_t count) const;
};

} // namespace corve
