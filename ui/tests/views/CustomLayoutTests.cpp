// The custom layout protocol, exercised by a wrapping flow and a weighted row of the kind
// the app's kit builds on it.
#include "ViewTestSupport.hpp"

#include <numeric>

using namespace ui;
using ui::testing::box;
using ui::testing::near;
using ui::testing::topLeading;

namespace {

// Neither protocol method keeps anything between calls: both run rows() afresh, so the measured
// height and the placed rows agree as long as both see the same width. A change to the wrapping
// rule belongs in rows(), where both pick it up.
struct Flow final : Layout {
    double spacing = 8, lineSpacing = 8;
    struct Row {
        std::vector<size_t> indices;
        double width = 0, height = 0;
    };
    // Fills rows greedily in child order. With a limit of 100 and three children 40 wide, the
    // second brings the row to 40 + 8 + 40 = 88 and stays, while the third would bring it to 136
    // and starts a new row.
    std::vector<Row> rows(const LayoutSubviews& subviews, double maxWidth) const {
        std::vector<Row> out;
        Row row;
        for (size_t i = 0; i < subviews.size(); ++i) {
            Size s = subviews[i].sizeThatFits({});
            double candidate = row.indices.empty() ? s.width : row.width + spacing + s.width;
            // The comparison is strict, so a row exactly as wide as the limit is kept. The second
            // condition lets a child wider than the limit open a row without first pushing an
            // empty one.
            if (candidate > maxWidth && !row.indices.empty()) {
                out.push_back(row);
                row = {};
            }
            // Worked out again instead of reusing candidate, because the row may just have been
            // reset, and then the child starts at its own width with no gap before it.
            row.width = row.indices.empty() ? s.width : row.width + spacing + s.width;
            row.height = std::max(row.height, s.height);
            row.indices.push_back(i);
        }
        // The loop pushes a row when the next one begins, so the last row is still pending here.
        // With no children nothing is pushed and the result is empty.
        if (!row.indices.empty()) out.push_back(row);
        return out;
    }
    Size sizeThatFits(ProposedSize p, const LayoutSubviews& s) const override {
        // Without a proposed width the limit is infinite, so all children land in one row.
        auto r = rows(s, p.width.value_or(infinity));
        double width = 0, height = 0;
        for (const auto& row : r) {
            width = std::max(width, row.width);
            height += row.height;
        }
        // The guard matters because size() is unsigned: for no rows, size() - 1 would wrap around
        // to a huge number instead of -1.
        if (!r.empty()) height += lineSpacing * static_cast<double>(r.size() - 1);
        // A proposed width is reported back as it is, even when the rows are narrower or an
        // overwide child sticks out. The widest row counts when no width is proposed.
        return {p.width.value_or(width), height};
    }
    // Wraps by the width of the bounds and ignores the proposal, so the rows follow the space
    // actually given.
    void placeSubviews(const Rect& bounds, ProposedSize, const LayoutSubviews& s) const override {
        double y = bounds.minY();
        for (const auto& row : rows(s, bounds.width())) {
            double x = bounds.minX();
            for (size_t i : row.indices) {
                Size size = s[i].sizeThatFits({});
                // Centres the child in its row: a child 20 high in a row 30 high moves down by 5.
                s[i].place({x, y + (row.height - size.height) / 2});
                x += size.width + spacing;
            }
            y += row.height + lineSpacing;
        }
    }
};

struct WeightedRow final : Layout {
    std::vector<double> weights;
    double spacing = 0;
    VerticalAlignment alignment = VerticalAlignment::top;
    // Splits what remains after the gaps in proportion to the weights. For weights 2 and 1,
    // spacing 10 and width 310, 300 remains and the shares are 200 and 100.
    std::vector<double> widths(size_t n, double width) const {
        // Fewer than two children have no gap, and for n = 0 the unsigned n - 1 would wrap around.
        double available = n >= 2 ? width - static_cast<double>(n - 1) * spacing : width;
        // Gaps wider than the row would leave a negative remainder, such as 30 - 40 = -10, and so
        // negative shares.
        available = std::max(0.0, available);
        std::vector<double> w(n);
        // Children beyond the end of the list weigh 1, and surplus weights are ignored.
        for (size_t i = 0; i < n; ++i) w[i] = i < weights.size() ? weights[i] : 1;
        double total = std::accumulate(w.begin(), w.end(), 0.0);
        // The lower bound on the total keeps weights that are all zero from dividing by zero; the
        // shares are then 0.
        for (auto& x : w) x = x * available / std::max(total, 0.001);
        return w;
    }
    Size sizeThatFits(ProposedSize p, const LayoutSubviews& s) const override {
        auto shares = widths(s.size(), p.width.value_or(800));
        double height = 0;
        for (size_t i = 0; i < s.size(); ++i)
            height = std::max(height, s[i].sizeThatFits({shares[i], p.height}).height);
        // The fallback width adds up the shares without the gaps between them.
        return {p.width.value_or(std::accumulate(shares.begin(), shares.end(), 0.0)), p.height.value_or(height)};
    }
    void placeSubviews(const Rect& bounds, ProposedSize, const LayoutSubviews& s) const override {
        auto shares = widths(s.size(), bounds.width());
        double x = bounds.minX();
        for (size_t i = 0; i < s.size(); ++i) {
            // The height is measured at the child's share of the width, since a child's height can
            // depend on it, and serves to work out the offset for bottom and centre alignment.
            double h = s[i].sizeThatFits({shares[i], bounds.height()}).height;
            double y = alignment == VerticalAlignment::bottom   ? bounds.maxY() - h
                       : alignment == VerticalAlignment::center ? bounds.midY() - h / 2
                                                                : bounds.minY();
            s[i].place({x, y}, UnitPoint::topLeading(), {shares[i], bounds.height()});
            x += shares[i] + spacing;
        }
    }
};

View flow(std::vector<View> children) { return CustomLayout(Flow{}, std::move(children)).id("flow"); }

TEST(FlowLayout, wrapsWhenTheNextChildWouldPassTheWidth) {
    ViewHarness h(topLeading(flow({box(40, 20, "c0"), box(40, 20, "c1"), box(40, 20, "c2")})
                                 .frame(100, std::nullopt, Alignment::topLeading())),
                  {300, 300});
    // Two rows of 20 and one gap of 8 make 48, which puts the third child at 28.
    EXPECT_TRUE(near(h.frameOfId("flow"), {0, 0, 100, 48}));
    EXPECT_TRUE(near(h.frameOfId("c1"), {48, 0, 40, 20}));
    EXPECT_TRUE(near(h.frameOfId("c2"), {0, 28, 40, 20}));
}

TEST(FlowLayout, aRowExactlyAsWideAsTheBoundsStillFits) {
    struct Case {
        double width;
        double thirdY;
    };
    // Three children need 3 × 40 + 2 × 8 = 136. At 136 the third stays in the first row; at 128 it
    // wraps to 20 + 8 = 28.
    for (Case c : {Case{128, 28}, Case{136, 0}}) {
        ViewHarness h(topLeading(flow({box(40, 20, "c0"), box(40, 20, "c1"), box(40, 20, "c2")})
                                     .frame(c.width, std::nullopt, Alignment::topLeading())),
                      {300, 300});
        EXPECT_NEAR(h.frameOfId("c2").minY(), c.thirdY, 0.01) << "width " << c.width;
    }
}

TEST(FlowLayout, overwideChildSitsAloneAndOverflows) {
    ViewHarness h(
        topLeading(flow({box(150, 20, "wide"), box(40, 20, "next")}).frame(100, std::nullopt, Alignment::topLeading())),
        {300, 300});
    EXPECT_TRUE(near(h.frameOfId("wide"), {0, 0, 150, 20}));
    EXPECT_TRUE(near(h.frameOfId("next"), {0, 28, 40, 20}));
}

TEST(FlowLayout, idealSizeIsOneRowAndShorterChildrenAreCentredInTheirRow) {
    ViewHarness h(topLeading(flow({box(40, 30, "c0"), box(40, 20, "c1"), box(40, 20, "c2")}).fixedSize()), {300, 300});
    // The fixed size leaves the width open, so the flow reports its single row: 136 wide and as
    // high as the tallest child.
    EXPECT_TRUE(near(h.frameOfId("flow"), {0, 0, 136, 30}));
    EXPECT_TRUE(near(h.frameOfId("c1"), {48, 5, 40, 20}));
}

View weighted(std::vector<double> weights, double spacing, VerticalAlignment alignment, std::vector<View> children) {
    WeightedRow row;
    row.weights = std::move(weights);
    row.spacing = spacing;
    row.alignment = alignment;
    return CustomLayout(row, std::move(children)).id("row");
}

// Fixes the height and leaves the width open, so the frame found under the id shows the share the
// row handed out.
View bar(const char* id) { return Rectangle().frame(std::nullopt, 20).id(id); }

TEST(WeightedRow, sharesTheWidthByWeight) {
    struct Case {
        std::vector<double> weights;
        int children;
        double width;
        std::vector<Rect> frames;
    };
    // In turn: weights 2 and 1 over 300; one weight for three children, the missing ones counting
    // as 1; and gaps of 40 in a width of 30, where the shares drop to 0 but the gaps still step
    // the children along.
    const std::vector<Case> cases = {
        {{2, 1}, 2, 310, {{0, 0, 200, 20}, {210, 0, 100, 20}}},
        {{1}, 3, 320, {{0, 0, 100, 20}, {110, 0, 100, 20}, {220, 0, 100, 20}}},
        {{}, 5, 30, {{0, 0, 0, 20}, {10, 0, 0, 20}, {20, 0, 0, 20}, {30, 0, 0, 20}, {40, 0, 0, 20}}},
    };
    const char* ids[] = {"b0", "b1", "b2", "b3", "b4"};
    for (const auto& c : cases) {
        std::vector<View> children;
        for (int i = 0; i < c.children; ++i) children.push_back(bar(ids[i]));
        ViewHarness h(
            topLeading(
                weighted(c.weights, 10, VerticalAlignment::top, children).frame(c.width, 20, Alignment::topLeading())),
            {600, 100});
        for (int i = 0; i < c.children; ++i)
            EXPECT_TRUE(near(h.frameOfId(ids[i]), c.frames[i])) << c.width << " child " << i;
    }
}

TEST(WeightedRow, idealWidthLeavesOutTheGaps) {
    ViewHarness h(topLeading(weighted({}, 10, VerticalAlignment::top, {bar("b0"), bar("b1"), bar("b2")}).fixedSize()),
                  {900, 100});
    // With no width proposed the row starts from 800, takes off two gaps of 10 and reports the sum
    // of the shares, 780.
    EXPECT_TRUE(near(h.frameOfId("row"), {0, 0, 780, 20}));
}

TEST(WeightedRow, placesShortChildrenByAlignment) {
    struct Case {
        VerticalAlignment alignment;
        double y;
    };
    // In a row 50 high, a child of 20 sits at 50 - 20 = 30 or at 25 - 10 = 15. A baseline
    // alignment has no branch of its own in the layout and falls through to the top.
    for (Case c : {Case{VerticalAlignment::bottom, 30}, Case{VerticalAlignment::center, 15},
                   Case{VerticalAlignment::firstTextBaseline, 0}}) {
        ViewHarness h(
            topLeading(weighted({}, 0, c.alignment, {box(10, 20, "child")}).frame(100, 50, Alignment::topLeading())),
            {200, 100});
        EXPECT_NEAR(h.frameOfId("child").minY(), c.y, 0.01);
    }
}

} // namespace
