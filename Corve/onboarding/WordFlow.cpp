/*
 * Lays words out in rows of fixed height, breaking greedily at a width and at forced breaks.
 * Measuring and placing each take the words' ideal widths, choose a breaking width and split the
 * lines afresh, with no result kept between them, so both must go on using the same steps or the
 * words would not match the reported size.
 */
#include "Corve/onboarding/WordFlow.hpp"

#include <algorithm>
#include <cmath>

namespace corve {

WordFlow::Lines WordFlow::lines(const std::vector<double>& widths, const std::vector<bool>& breakAfter,
                                double width) const {
    Lines out;
    std::vector<std::size_t> current;
    double running = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const double w = widths[i];
        // The first word of a line is taken whatever its width, so one that is too wide stands
        // alone and runs over instead of leaving an empty line before it.
        if (current.empty()) {
            current.push_back(i);
            running = w;
        } else if (running + space + w > width + kSlack) {
            out.push_back(std::move(current));
            current = {i};
            running = w;
        } else {
            current.push_back(i);
            running += space + w;
        }
        if (i < breakAfter.size() && breakAfter[i]) {
            out.push_back(std::move(current));
            current.clear();
            running = 0;
        }
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

double WordFlow::lineWidth(const std::vector<std::size_t>& line, const std::vector<double>& widths) const {
    double total = 0;
    for (const std::size_t i : line) total += widths[i];
    if (line.size() > 1) total += space * static_cast<double>(line.size() - 1);
    return total;
}

double WordFlow::balancedWidth(const std::vector<double>& widths, const std::vector<bool>& breakAfter,
                               double width) const {
    if (!balanced || !std::isfinite(width)) return width;
    const std::size_t n = lines(widths, breakAfter, width).size();
    if (n <= 1 || width <= 1) return width;
    // Halves the range to get close to the narrowest width that still gives n lines. Only `hi` is
    // known to keep to n, so it is the one returned. Four words of 40 with spaces of 10 in a width
    // of 150 break 3 + 1; kSlack aside, the search ends near 90.2 and breaks them 2 + 2.
    double lo = 0, hi = width;
    do {
        const double mid = (lo + hi) / 2;
        if (lines(widths, breakAfter, mid).size() > n)
            lo = mid;
        else
            hi = mid;
    } while (hi - lo > 1);
    return hi;
}

std::vector<double> WordFlow::idealWidths(const ui::LayoutSubviews& subviews) const {
    std::vector<double> widths;
    widths.reserve(subviews.size());
    for (const ui::LayoutSubview& s : subviews) widths.push_back(s.sizeThatFits(ui::ProposedSize{}).width);
    return widths;
}

std::vector<bool> WordFlow::breaksFor(std::size_t count) const {
    std::vector<bool> b = breaks;
    // Words without an entry get no forced break, and surplus entries are dropped.
    b.resize(count, false);
    return b;
}

ui::Size WordFlow::sizeThatFits(ui::ProposedSize proposal, const ui::LayoutSubviews& subviews) const {
    if (subviews.empty()) return {proposal.width && std::isfinite(*proposal.width) ? *proposal.width : 0, 0};
    const std::vector<double> widths = idealWidths(subviews);
    const std::vector<bool> b = breaksFor(subviews.size());
    const double given = proposal.width.value_or(ui::infinity);
    const Lines broken = lines(widths, b, balancedWidth(widths, b, given));
    double widest = 0;
    for (const auto& line : broken) widest = std::max(widest, lineWidth(line, widths));
    // A proposed width is the flow's width; an unlimited one (none or infinite) gives the widest line.
    const double width = std::isfinite(given) ? given : widest;
    return {width, static_cast<double>(broken.size()) * lineHeight};
}

void WordFlow::placeSubviews(const ui::Rect& bounds, ui::ProposedSize, const ui::LayoutSubviews& subviews) const {
    if (subviews.empty()) return;
    const std::vector<double> widths = idealWidths(subviews);
    const std::vector<bool> b = breaksFor(subviews.size());
    const Lines broken = lines(widths, b, balancedWidth(widths, b, bounds.width()));
    double y = bounds.minY();
    for (const auto& line : broken) {
        // Each line is centred by its own width: one of 300 in bounds from 0 to 740 starts at 370
        // - 150 = 220.
        double x = center ? bounds.midX() - lineWidth(line, widths) / 2 : bounds.minX();
        for (const std::size_t i : line) {
            const ui::Size ideal = subviews[i].sizeThatFits(ui::ProposedSize{});
            // A word is centred in the row's height, so one 20 high in a row of 26 starts 3 down.
            subviews[i].place({x, y + (lineHeight - ideal.height) / 2}, ui::UnitPoint::topLeading(),
                              ui::ProposedSize{});
            x += ideal.width + space;
        }
        y += lineHeight;
    }
}

} // namespace corve
