#pragma once
// Two custom layouts: FlowLayout wraps children at their ideal sizes into left-aligned rows,
// like words in a paragraph; FlexRow shares one row's width among its children by weight. Both
// keep no cache: each measurement and each placement recomputes from the children.

#include "ui/view/Layout.hpp"

#include <cstddef>
#include <vector>

namespace corve {

struct FlowLayout final : ui::Layout {
    struct Row {
        std::vector<std::size_t> indices;
        double width = 0;
        double height = 0;
        friend bool operator==(const Row&, const Row&) = default;
    };

    double spacing = 8;
    double lineSpacing = 8;

    FlowLayout() = default;
    FlowLayout(double spacingBetween, double lineSpacingBetween)
        : spacing(spacingBetween), lineSpacing(lineSpacingBetween) {}

    // Children at their ideal sizes, a new row whenever the next would pass `maxWidth`.
    std::vector<Row> rows(const ui::LayoutSubviews& subviews, double maxWidth) const;

    ui::Size sizeThatFits(ui::ProposedSize proposal, const ui::LayoutSubviews& subviews) const override;
    void placeSubviews(const ui::Rect& bounds, ui::ProposedSize proposal,
                       const ui::LayoutSubviews& subviews) const override;
};

struct FlexRow final : ui::Layout {
    std::vector<double> weights; // one per child; children without one weigh 1
    double spacing = 0;
    ui::VerticalAlignment alignment = ui::VerticalAlignment::center;

    FlexRow() = default;
    FlexRow(std::vector<double> childWeights, double spacingBetween,
            ui::VerticalAlignment rowAlignment = ui::VerticalAlignment::center)
        : weights(std::move(childWeights)), spacing(spacingBetween), alignment(rowAlignment) {}

    // One share of `width` per child, after the gaps between them.
    std::vector<double> widths(std::size_t count, double width) const;

    ui::Size sizeThatFits(ui::ProposedSize proposal, const ui::LayoutSubviews& subviews) const override;
    void placeSubviews(const ui::Rect& bounds, ui::ProposedSize proposal,
                       const ui::LayoutSubviews& subviews) const override;
};

} // namespace corve
