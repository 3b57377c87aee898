/*
 * Measures and places children for two layouts, one that wraps them into rows and one that divides
 * a single row by weight. In each, sizeThatFits and placeSubviews go through the same helper, rows
 * or widths, so what was measured matches what is placed as long as the width is the same. Nothing
 * is carried from the first call to the second; placement starts again from the bounds it is
 * given.
 */
#include "Corve/interface/FlowLayout.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace corve {

namespace {

// An infinite proposal asks for the largest size; a layout that takes the width it is offered
// answers with its own width then, never an infinite one.
std::optional<double> finiteWidth(const ui::ProposedSize& p) {
    if (p.width && std::isfinite(*p.width)) return *p.width;
    return std::nullopt;
}

} // namespace

// With spacing 8 and a limit of 100, children 50, 40 and 30 wide give two rows: 50 + 8 + 40 = 98
// fits, 98 + 8 + 30 = 136 does not.
std::vector<FlowLayout::Row> FlowLayout::rows(const ui::LayoutSubviews& subviews, double maxWidth) const {
    std::vector<Row> out;
    Row row;
    for (std::size_t i = 0; i < subviews.size(); ++i) {
        const ui::Size size = subviews[i].sizeThatFits(ui::ProposedSize::unspecified());
        const double candidate = row.indices.empty() ? size.width : row.width + spacing + size.width;
        // Only a row that already has a child can be closed, so a child wider than the limit gets
        // a row of its own and no empty row arises.
        if (candidate > maxWidth && !row.indices.empty()) {
            out.push_back(std::move(row));
            // The moved-from row has to be reset before reuse; its width and height would
            // otherwise count toward the next one.
            row = {};
        }
        row.width = row.indices.empty() ? size.width : row.width + spacing + size.width;
        row.height = std::max(row.height, size.height);
        row.indices.push_back(i);
    }
    if (!row.indices.empty()) out.push_back(std::move(row));
    return out;
}

ui::Size FlowLayout::sizeThatFits(ui::ProposedSize proposal, const ui::LayoutSubviews& subviews) const {
    // Without a proposed width the limit is infinite and all the children land in one row.
    const std::vector<Row> all = rows(subviews, proposal.width.value_or(ui::infinity));
    double widest = 0, height = 0;
    for (const Row& row : all) {
        widest = std::max(widest, row.width);
        height += row.height;
    }
    // The test also guards the unsigned subtraction, which would wrap to a huge number for no
    // rows.
    if (!all.empty()) height += lineSpacing * static_cast<double>(all.size() - 1);
    return {std::max(0.0, finiteWidth(proposal).value_or(widest)), height};
}

void FlowLayout::placeSubviews(const ui::Rect& bounds, ui::ProposedSize, const ui::LayoutSubviews& subviews) const {
    double y = bounds.minY();
    for (const Row& row : rows(subviews, bounds.width())) {
        double x = bounds.minX();
        for (std::size_t i : row.indices) {
            const ui::Size size = subviews[i].sizeThatFits(ui::ProposedSize::unspecified());
            // Shorter children are centred in the height of their row: 20 points in a row of 30
            // starts 5 below its top.
            subviews[i].place({x, y + (row.height - size.height) / 2}, ui::UnitPoint::topLeading(),
                              ui::ProposedSize::unspecified());
            x += size.width + spacing;
        }
        y += row.height + lineSpacing;
    }
}

// With weights 1 and 2, spacing 10 and width 310, the gap leaves 300 and the shares are 100 and
// 200. If the gaps need more than the width, the shares are 0.
std::vector<double> FlexRow::widths(std::size_t count, double width) const {
    double available = count >= 2 ? width - static_cast<double>(count - 1) * spacing : width;
    available = std::max(0.0, available);
    std::vector<double> shares(count);
    for (std::size_t i = 0; i < count; ++i) shares[i] = i < weights.size() ? weights[i] : 1;
    const double total = std::accumulate(shares.begin(), shares.end(), 0.0);
    // The lower bound on the total avoids dividing by zero; weights that are all 0 give shares of
    // 0.
    for (double& share : shares) share = share * available / std::max(total, 0.001);
    return shares;
}

ui::Size FlexRow::sizeThatFits(ui::ProposedSize proposal, const ui::LayoutSubviews& subviews) const {
    const std::optional<double> proposed = finiteWidth(proposal);
    // Without a finite width the shares are worked out as if 800 points were offered.
    const std::vector<double> shares = widths(subviews.size(), proposed.value_or(800));
    double tallest = 0;
    for (std::size_t i = 0; i < subviews.size(); ++i)
        tallest = std::max(
            tallest, subviews[i].sizeThatFits(ui::ProposedSize(std::max(0.0, shares[i]), proposal.height)).height);
    const double sum = std::accumulate(shares.begin(), shares.end(), 0.0);
    return {std::max(0.0, proposed.value_or(sum)), proposal.height.value_or(tallest)};
}

void FlexRow::placeSubviews(const ui::Rect& bounds, ui::ProposedSize, const ui::LayoutSubviews& subviews) const {
    const std::vector<double> shares = widths(subviews.size(), bounds.width());
    double x = bounds.minX();
    for (std::size_t i = 0; i < subviews.size(); ++i) {
        // A negative weight gives a negative share; the child is offered no width rather than less.
        const ui::ProposedSize offer(std::max(0.0, shares[i]), bounds.height());
        const double h = subviews[i].sizeThatFits(offer).height;
        // Alignments other than bottom and center, text baselines included, keep this top
        // position.
        double y = bounds.minY();
        if (alignment == ui::VerticalAlignment::bottom)
            y = bounds.maxY() - h;
        else if (alignment == ui::VerticalAlignment::center)
            y = bounds.midY() - h / 2;
        subviews[i].place({x, y}, ui::UnitPoint::topLeading(), offer);
        x += shares[i] + spacing;
    }
}

} // namespace corve
