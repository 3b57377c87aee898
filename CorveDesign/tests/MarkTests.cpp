// The brand mark: arch and sun geometry in the design box, its colours by scheme, and the arch
// drawn at in-between values of an animated `drawn`.
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveMark.hpp"

#include "ui/view/Interaction.hpp"
#include "ui/view/ViewHarness.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace corve;

namespace {

constexpr double kHalfLength = 16 + 4.5 * std::numbers::pi; // leg plus quarter circle
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const ui::Rect kBox{0, 0, 34, 34};

std::vector<const ui::FillPath*> fills(const ui::DisplayList& list) {
    std::vector<const ui::FillPath*> out;
    for (const auto& c : list.commands) {
        if (const auto* f = std::get_if<ui::FillPath>(&c.variant())) out.push_back(f);
        if (const auto* l = std::get_if<ui::Layer>(&c.variant()))
            for (const auto* f : fills(l->content)) out.push_back(f);
    }
    return out;
}

TEST(CorveMark, archGeometry) {
    struct Case {
        double drawn;
        ui::Rect rect;
        std::optional<ui::Rect> bounds; // none: empty path
    };
    const double legTop = 31 - 0.5 * kHalfLength;
    const Case cases[] = {
        {0, kBox, std::nullopt},
        {-1, kBox, std::nullopt},
        {kNaN, kBox, std::nullopt},
        // Round caps reach 1.8 beyond the feet; the semicircle's top is at y 6.
        {1, kBox, ui::Rect::fromEdges(6.2, 4.2, 27.8, 32.8)},
        {1.5, kBox, ui::Rect::fromEdges(6.2, 4.2, 27.8, 32.8)},
        // Half of each half stays on the legs.
        {0.5, kBox, ui::Rect::fromEdges(6.2, legTop - 1.8, 27.8, 32.8)},
        // Just the legs: up to y 15.
        {16 / kHalfLength, kBox, ui::Rect::fromEdges(6.2, 13.2, 27.8, 32.8)},
        // 68 × 34: scale 1, the box 17 in from the left.
        {1, {0, 0, 68, 34}, ui::Rect::fromEdges(23.2, 4.2, 44.8, 32.8)},
        // Twice the size, centred in a tall rectangle.
        {1, {0, 0, 68, 100}, ui::Rect::fromEdges(12.4, 16 + 8.4, 55.6, 16 + 65.6)},
    };
    for (const Case& c : cases) {
        const ui::Path p = CorveArchShape{c.drawn}.path(c.rect);
        if (!c.bounds) {
            EXPECT_TRUE(p.isEmpty()) << c.drawn;
            continue;
        }
        const ui::Rect b = p.bounds();
        EXPECT_NEAR(b.minX(), c.bounds->minX(), 0.01) << c.drawn;
        EXPECT_NEAR(b.minY(), c.bounds->minY(), 0.01) << c.drawn;
        EXPECT_NEAR(b.maxX(), c.bounds->maxX(), 0.01) << c.drawn;
        EXPECT_NEAR(b.maxY(), c.bounds->maxY(), 0.01) << c.drawn;
    }
    // Each leg's stroke is 3.6 wide at scale 1.
    EXPECT_TRUE(CorveArchShape{0.3}.path({0, 0, 68, 34}).contains({17 + 8 + 1.7, 29}));
    EXPECT_FALSE(CorveArchShape{0.3}.path({0, 0, 68, 34}).contains({17 + 8 + 1.9, 29}));
}

TEST(CorveMark, sunRisesOntoTheGround) {
    struct Case {
        double rise;
        double height; // of the part above the ground line; 0 for none
    };
    for (Case c : {Case{0, 0}, Case{-2, 0}, Case{kNaN, 0}, Case{0.5, 2.75}, Case{1, 5.5}, Case{3, 5.5}}) {
        const ui::Path p = CorveSunShape{c.rise}.path(kBox);
        if (c.height == 0) {
            EXPECT_LT(p.area(), 1e-6) << c.rise;
            continue;
        }
        const ui::Rect b = p.bounds();
        EXPECT_NEAR(b.maxY(), 31, 0.01) << c.rise;
        EXPECT_NEAR(b.height(), c.height, 0.01) << c.rise;
        EXPECT_NEAR(b.midX(), 17, 0.01) << c.rise;
    }
}

TEST(CorveMark, colorsFollowTheScheme) {
    struct Case {
        ui::ColorScheme scheme;
        std::uint32_t arch;
    };
    for (Case c : {Case{ui::ColorScheme::light, 0x1E5B43}, Case{ui::ColorScheme::dark, 0x7FC8A2}}) {
        ui::ViewHarness h(ui::View(CorveMark{1, 1}).colorScheme(c.scheme), {68, 68});
        const auto list = h.displayList();
        const auto all = fills(list);
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(std::get<ui::Color>(all[0]->paint), CorveRGBA(0xE5642E, 1).color()); // the sun, behind
        EXPECT_EQ(std::get<ui::Color>(all[1]->paint), CorveRGBA(c.arch, 1).color());
    }
    ui::ViewHarness h(ui::View(CorveMark{1, 1}), {68, 68});
    const auto tree = ui::buildAccessibilityTree(ui::accessibilityNodes(h.root()));
    bool labelled = false;
    for (const auto* e : tree.all()) labelled = labelled || e->label == "Stillwend";
    EXPECT_TRUE(labelled);
}

struct AnimatedArch {
    std::shared_ptr<std::function<void()>> draw;
    ui::View body(ui::Context& ctx) const {
        auto drawn = ctx.state<double>(0.2);
        *draw = [drawn] { ui::withAnimation(ui::Animation::linear(1), [&] { drawn.set(1.0); }); };
        return ui::View(CorveArchShape{*drawn}).frame(34, 34);
    }
};

TEST(CorveMark, animatedDrawnIsDrawnAtInBetweenValues) {
    auto draw = std::make_shared<std::function<void()>>();
    ui::ViewWindowContent content(AnimatedArch{draw});
    auto top = [&](double t) {
        const ui::DisplayList list = content.draw({34, 34}, t);
        const auto all = fills(list);
        return all.empty() ? -1.0 : all.front()->path.bounds().minY();
    };
    EXPECT_NEAR(top(0), 31 - 0.2 * kHalfLength - 1.8, 0.01);
    (*draw)();
    top(1);
    // Half way: drawn 0.6, past the legs onto the arc, where the top is no longer a straight cut.
    const ui::Path halfway = CorveArchShape{0.6}.path({0, 0, 34, 34});
    EXPECT_NEAR(top(1.5), halfway.bounds().minY(), 0.01);
    EXPECT_NEAR(top(2.1), 4.2, 0.01);
}

} // namespace
