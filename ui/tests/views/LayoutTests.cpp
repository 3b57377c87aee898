// Layout by the proposal model against worked examples.
#include "ViewTestSupport.hpp"

#include <functional>

using namespace ui;
using ui::testing::box;
using ui::testing::near;
using ui::testing::topLeading;

namespace {

// A view's id and the frame it should have, in the host's coordinates.
struct Expect {
    const char* id;
    Rect frame;
};

// The view is stored as a function, so it is built when its test runs and not while the table is
// filled. The frames may leave out views whose position does not matter to the case.
struct LayoutCase {
    const char* name;
    std::function<View()> view;
    Size size;
    std::vector<Expect> frames;
};

// Leaves the height limits unset. An empty width limit sets no bound, while an infinite maximum
// lets the frame take all the width it is offered.
FrameLimits flexible(std::optional<double> minWidth, std::optional<double> maxWidth,
                     Alignment alignment = Alignment::center()) {
    FrameLimits l;
    l.minWidth = minWidth;
    l.maxWidth = maxWidth;
    l.alignment = alignment;
    return l;
}

// The table is a local static because the suite below asks for it during static initialisation: it
// is built on the first call, whatever order the globals are set up in.
const std::vector<LayoutCase>& cases() {
    static const std::vector<LayoutCase> all = {
        {"spacer pushes fixed boxes to the ends",
         [] {
             // The spacer takes up the free width, so the second box ends at 200 and starts at 200
             // - 40 = 160.
             return topLeading(HStack({box(30, 10, "a"), Spacer(), box(40, 10, "b")}));
         },
         {200, 50},
         {{"a", {0, 0, 30, 10}}, {"b", {160, 0, 40, 10}}}},
        {"default spacing between views, centred column",
         [] {
             // The default gap is 8, which puts the second box at 20 + 8 = 28. Being 20 narrower
             // than the first, it is centred at x = 10.
             return topLeading(VStack({box(50, 20, "a"), box(30, 10, "b")}));
         },
         {200, 100},
         {{"a", {0, 0, 50, 20}}, {"b", {10, 28, 30, 10}}}},
        {"leading column with explicit spacing",
         [] {
             return topLeading(VStack(HorizontalAlignment::leading, 4, {box(50, 20, "a"), box(30, 10, "b")}));
         },
         {200, 100},
         {{"a", {0, 0, 50, 20}}, {"b", {0, 24, 30, 10}}}},
        {"spacer minimum length holds when space runs out",
         [] {
             // The row needs 100 + 20 + 100 = 220 but has 150. The spacer does not shrink below
             // 20, so the second box starts at 120 and runs past the frame. The leading alignment
             // keeps the overflow at that end.
             return topLeading(HStack(VerticalAlignment::top, 0, {box(100, 10, "a"), Spacer(20), box(100, 10, "b")})
                                   .frame(150, 10, Alignment::leading()));
         },
         {300, 50},
         {{"a", {0, 0, 100, 10}}, {"b", {120, 0, 100, 10}}}},
        {"least flexible child is offered its share first",
         [] {
             // The rectangle comes first in the row, yet the fixed box is settled before it; the
             // rectangle gets the 150 left of 200.
             return topLeading(
                 HStack(VerticalAlignment::top, 0, {Rectangle().frame(std::nullopt, 10).id("a"), box(50, 10, "b")}));
         },
         {200, 50},
         {{"a", {0, 0, 150, 10}}, {"b", {150, 0, 50, 10}}}},
        {"two flexible children split evenly",
         [] {
             // The gap comes off before the split: (210 - 10) / 2 = 100 each.
             return topLeading(
                 HStack(VerticalAlignment::top, 10,
                        {Rectangle().frame(std::nullopt, 10).id("a"), Rectangle().frame(std::nullopt, 10).id("b")}));
         },
         {210, 50},
         {{"a", {0, 0, 100, 10}}, {"b", {110, 0, 100, 10}}}},
        {"higher layout priority takes all but the others' minimum",
         [] {
             // The lower priority child is held to its minimum of 20, and the other is offered 200
             // - 20 = 180, well above its own minimum of 30.
             return topLeading(
                 HStack(VerticalAlignment::top, 0,
                        {Rectangle().frame(flexible(20, infinity)).frame(std::nullopt, 10).id("a"),
                         Rectangle().frame(flexible(30, infinity)).frame(std::nullopt, 10).layoutPriority(1).id("b")}));
         },
         {200, 50},
         {{"a", {0, 0, 20, 10}}, {"b", {20, 0, 180, 10}}}},
        {"padding grows the frame around its content",
         [] { return topLeading(box(100, 40, "a").padding(10).id("p")); },
         {300, 300},
         {{"p", {0, 0, 120, 60}}, {"a", {10, 10, 100, 40}}}},
        {"negative padding pulls neighbours over the content",
         [] {
             // Padding of -5 above and below makes the middle box count as 10 high. It is drawn
             // from 20 - 5 = 15, and the third box starts at 20 + 10 = 30, so both neighbours
             // overlap it by 5.
             return topLeading(
                 VStack(HorizontalAlignment::leading, 0,
                        {box(50, 20, "a"), box(50, 20, "b").padding(Edges::vertical(), -5), box(50, 20, "c")}));
         },
         {300, 300},
         {{"a", {0, 0, 50, 20}}, {"b", {0, 15, 50, 20}}, {"c", {0, 30, 50, 20}}}},
        {"fixed frame aligns its content",
         [] { return topLeading(box(20, 10, "a").frame(100, 50, Alignment::bottomTrailing()).id("f")); },
         {300, 300},
         {{"f", {0, 0, 100, 50}}, {"a", {80, 40, 20, 10}}}},
        {"infinite maximum width fills the proposal, content at the leading edge",
         [] {
             // Just the width is unbounded; the height stays that of the content, 10.
             return topLeading(box(20, 10, "a").frame(flexible(std::nullopt, infinity, Alignment::leading())).id("f"));
         },
         {300, 300},
         {{"f", {0, 0, 300, 10}}, {"a", {0, 0, 20, 10}}}},
        {"minimum width raises a small child's frame",
         [] { return topLeading(box(50, 10, "a").frame(flexible(100, std::nullopt)).id("f")); },
         {300, 300},
         {{"f", {0, 0, 100, 10}}, {"a", {25, 0, 50, 10}}}},
        {"aspect ratio fits the proposal",
         [] { return topLeading(Rectangle().aspectRatio(2.0).id("a")); },
         {300, 100},
         {{"a", {0, 0, 200, 100}}}},
        {"aspect ratio fills the proposal",
         [] {
             // Filling 300 by 100 at 2 to 1 takes the larger size, 300 by 150, where fitting would
             // give 200 by 100. The id is set inside the outer frame, so the overflowing size is
             // the one measured.
             return topLeading(
                 Rectangle().aspectRatio(2.0, ContentMode::fill).id("a").frame(300, 100, Alignment::topLeading()));
         },
         {300, 300},
         {{"a", {0, 0, 300, 150}}}},
        {"layered stack aligns to a corner",
         [] {
             // The stack is as large as its largest child, 100 by 50, so the small box lands at
             // (100 - 20, 50 - 20).
             return topLeading(ZStack(Alignment::bottomTrailing(), {box(100, 50, "a"), box(20, 20, "b")}));
         },
         {300, 300},
         {{"a", {0, 0, 100, 50}}, {"b", {80, 30, 20, 20}}}},
        {"background and overlay take the content's size",
         [] {
             // Padding comes before the other two, so both work with 70 by 30: the background
             // fills it and the overlay's left edge is at 70 - 10 = 60.
             return topLeading(box(60, 20, "a")
                                   .padding(5)
                                   .background(Rectangle().id("bg"))
                                   .overlay(box(10, 10, "ov"), Alignment::topTrailing()));
         },
         {300, 300},
         {{"bg", {0, 0, 70, 30}}, {"ov", {60, 0, 10, 10}}, {"a", {5, 5, 60, 20}}}},
        {"offset moves the view but not its neighbours",
         [] {
             // The second box stays at y = 10 and not 17, because the offset is left out of the
             // size the stack sees.
             return topLeading(
                 VStack(HorizontalAlignment::leading, 0, {box(10, 10, "a").offset(5, 7), box(10, 10, "b")}));
         },
         {300, 300},
         {{"a", {5, 7, 10, 10}}, {"b", {0, 10, 10, 10}}}},
        {"hidden views keep their space",
         [] {
             return topLeading(VStack(HorizontalAlignment::leading, 0, {box(10, 30, "a").hidden(), box(10, 10, "b")}));
         },
         {300, 300},
         {{"b", {0, 30, 10, 10}}}},
        {"grid columns as wide as their widest cell",
         [] {
             // The first column is as wide as its widest cell, 30, so the second starts at 30 + 5
             // = 35. The second row starts likewise at 10 + 5 = 15.
             return topLeading(Grid({{box(10, 10, "a"), box(40, 10, "b")}, {box(30, 20, "c"), box(20, 5, "d")}},
                                    Alignment::topLeading(), 5, 5));
         },
         {300, 300},
         {{"a", {0, 0, 10, 10}}, {"b", {35, 0, 40, 10}}, {"c", {0, 15, 30, 20}}, {"d", {35, 15, 20, 5}}}},
        {"grid gives extra width to flexible columns",
         [] {
             // The fixed column keeps 10 and the flexible one takes the other 90.
             return topLeading(
                 Grid({{box(10, 10, "a"), Rectangle().frame(std::nullopt, 10).id("f")}}, Alignment::topLeading(), 0, 0)
                     .frame(100, std::nullopt, Alignment::topLeading()));
         },
         {300, 300},
         {{"a", {0, 0, 10, 10}}, {"f", {10, 0, 90, 10}}}},
        {"horizontal scroll view lays its content out at its ideal width",
         [] {
             // The content is 300 wide in a window of 100. The second box still sits at 150,
             // outside the visible part, which shows that the content was not squeezed.
             return topLeading(
                 ScrollView(HStack(VerticalAlignment::top, 0, {box(150, 10, "w"), box(150, 10, "x")}), Axis::horizontal)
                     .frame(100, 10)
                     .id("s"));
         },
         {300, 300},
         {{"s", {0, 0, 100, 10}}, {"x", {150, 0, 150, 10}}}},
        {"dividers run across their stack",
         [] {
             // The width is chosen to come out even: 40 for the column, 1 for the upright divider
             // and 10 for the box. The divider in the column takes the column's width, the one in
             // the row the row's height.
             return topLeading(HStack(VerticalAlignment::top, 0,
                                      {VStack(HorizontalAlignment::leading, 0, {box(40, 10, "a"), Divider().id("h")}),
                                       Divider().id("v"), box(10, 30, "b")})
                                   .frame(51, 30, Alignment::topLeading()));
         },
         {300, 300},
         {{"h", {0, 10, 40, 1}}, {"v", {40, 0, 1, 30}}, {"b", {41, 0, 10, 30}}}},
        {"geometry reader builds for its size",
         [] {
             // The rectangle's size is worked out from the size the reader was given: 200 / 2 by
             // 80 / 4.
             return topLeading(GeometryReader([](const GeometryProxy& g) {
                                   return Rectangle().frame(g.size.width / 2, g.size.height / 4).id("half");
                               }).frame(200, 80));
         },
         {300, 300},
         {{"half", {0, 0, 100, 20}}}},
    };
    return all;
}

class LayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTable, framesMatch) {
    const auto& c = GetParam();
    ViewHarness h(c.view(), c.size);
    for (const auto& e : c.frames) {
        // Stops the case with its name and the absent id, so a view that was not built is not
        // reported as one in the wrong place.
        ASSERT_NE(h.findId(e.id), nullptr) << c.name << ": no view " << e.id;
        EXPECT_TRUE(near(h.frameOfId(e.id), e.frame)) << c.name << ": " << e.id;
    }
}

// The index serves as the test's name because GoogleTest accepts only letters, digits and
// underscores there, and the case names hold spaces and commas. The readable name appears in the
// failure messages.
INSTANTIATE_TEST_SUITE_P(WorkedExamples, LayoutTable, ::testing::ValuesIn(cases()),
                         [](const auto& param) { return "case" + std::to_string(param.index); });

TEST(Layout, rootIsCentredInTheHost) {
    ViewHarness h(box(40, 20, "a"), {100, 100});
    // Half the free space goes on each side: (100 - 40) / 2 = 30 and (100 - 20) / 2 = 40.
    EXPECT_TRUE(near(h.frameOfId("a"), {30, 40, 40, 20}));
}

// The item's value is its identity and, times ten, its height. The tops at 0, 30 and 40 therefore
// show both the order and that each id found its own view.
TEST(Layout, forEachGivesEachItemItsIdentityInOrder) {
    std::vector<size_t> items{3, 1, 2};
    auto list = ForEach(
        items, [](size_t i) { return i; },
        [](size_t i) { return Rectangle().frame(10, 10.0 * static_cast<double>(i)); });
    ViewHarness h(topLeading(VStack(HorizontalAlignment::leading, 0, {list})), {100, 100});
    EXPECT_TRUE(near(h.frameOfId(3), {0, 0, 10, 30}));
    EXPECT_TRUE(near(h.frameOfId(1), {0, 30, 10, 10}));
    EXPECT_TRUE(near(h.frameOfId(2), {0, 40, 10, 20}));
}

TEST(Layout, hiddenViewDrawsNothing) {
    ViewHarness shown(box(10, 10, "a"), {50, 50});
    ViewHarness hidden(box(10, 10, "a").hidden(), {50, 50});
    EXPECT_EQ(shown.displayList().size(), 1u);
    EXPECT_TRUE(hidden.displayList().empty());
}

TEST(Layout, scrollViewShowsContentAtItsIdealLengthMovedByTheOffset) {
    double offset = 50;
    // Reads and writes the local variable by reference. Assigning to that variable tells the host
    // nothing, which is why invalidate() and update() follow each change below.
    auto binding = Binding<double>([&] { return offset; }, [&](double v) { offset = v; });
    auto content = VStack(HorizontalAlignment::leading, 0, {box(100, 300, "tall")});
    ViewHarness h(topLeading(ScrollView(content, Axis::vertical, binding).frame(100, 100).id("scroll")), {200, 200});
    EXPECT_TRUE(near(h.frameOfId("scroll"), {0, 0, 100, 100}));
    EXPECT_TRUE(near(h.frameOfId("tall"), {0, -50, 100, 300}));

    // Offsets beyond either end are held at the ends.
    offset = 1000;
    h.invalidate();
    h.update();
    // The largest offset is the content's length less the visible part, 300 - 100 = 200.
    EXPECT_TRUE(near(h.frameOfId("tall"), {0, -200, 100, 300}));
    offset = -20;
    h.invalidate();
    h.update();
    EXPECT_TRUE(near(h.frameOfId("tall"), {0, 0, 100, 300}));

    // The drawing is clipped to the scroll view; over it, at the trailing edge, the indicator:
    // a third of the track long (100 of 300 shown), at the top while the offset is 0.
    auto list = h.displayList();
    ASSERT_EQ(list.size(), 2u);
    auto* layer = std::get_if<Layer>(&list.commands[0].variant());
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(layer->clip.has_value());
    EXPECT_EQ(layer->clip->path.bounds(), Rect(0, 0, 100, 100));
    auto* bar = std::get_if<FillPath>(&list.commands[1].variant());
    ASSERT_NE(bar, nullptr);
    // The track is 100 long less a margin of 3 at both ends, so 94, and a third of that is the
    // bar's length. Its x is 100 - 3 - 6 = 91.
    EXPECT_TRUE(near(bar->path.bounds(), {91, 3, 6, 94.0 / 3}));
    offset = 200;
    h.invalidate();
    h.update();
    // Assigning the new list leaves the earlier pointers into the old one unusable, so the bar is
    // fetched again before it is read.
    list = h.displayList();
    bar = std::get_if<FillPath>(&list.commands[1].variant());
    ASSERT_NE(bar, nullptr);
    // At the largest offset the bar reaches the end of its track, 100 - 3 = 97.
    EXPECT_NEAR(bar->path.bounds().maxY(), 97, 1e-6);

    // Content that fits shows no indicator.
    ViewHarness fits(topLeading(ScrollView(box(100, 80, "short")).frame(100, 100)), {200, 200});
    EXPECT_EQ(fits.displayList().size(), 1u);
}

TEST(Layout, wheelScrollsTheInnermostScrollViewThatCanStillMoveAndHoldsItWithinItsContent) {
    // An outer vertical list holding a horizontal strip and a vertical list of its own.
    auto inner = ScrollView(VStack(HorizontalAlignment::leading, 0, {box(100, 200, "innerContent")})).frame(100, 100);
    auto strip =
        ScrollView(HStack(VerticalAlignment::top, 0, {box(300, 50, "stripContent")}), Axis::horizontal).frame(100, 50);
    // The strip covers 0 to 50, the inner list 50 to 150 and the rest 150 to 400. In a window of
    // 200 the outer list can thus move by 200.
    auto outer = ScrollView(VStack(HorizontalAlignment::leading, 0, {strip, inner, box(100, 250, "rest")}));
    ViewHarness h(topLeading(outer.frame(100, 200).id("outer")), {300, 300});
    // Looks the frame up afresh at each call, so it reflects the latest update().
    auto top = [&](const char* id) { return h.frameOfId(id).minY(); };

    // Over the inner list: it moves first, and up to its end only; then the outer one takes over.
    EXPECT_TRUE(h.host().scroll({50, 80}, {0, 70}));
    h.update();
    EXPECT_NEAR(top("innerContent"), 50 - 70, 1e-6);
    // The inner list has 100 - 70 = 30 left and stops there. The remaining 40 of this turn is not
    // passed on, so the outer list has not moved yet.
    EXPECT_TRUE(h.host().scroll({50, 80}, {0, 70}));
    h.update();
    EXPECT_NEAR(top("innerContent"), 50 - 100, 1e-6);
    EXPECT_NEAR(top("rest"), 150, 1e-6);
    // With the inner list at its end, the same point now drives the outer list: 150 - 30 = 120.
    EXPECT_TRUE(h.host().scroll({50, 80}, {0, 30}));
    h.update();
    EXPECT_NEAR(top("rest"), 120, 1e-6);

    // A vertical turn over the horizontal strip scrolls the list around it; a sideways one the strip.
    EXPECT_TRUE(h.host().scroll({50, 10}, {0, 1000}));
    h.update();
    EXPECT_NEAR(top("rest"), 200 - 250, 1e-6); // the outer list at its end: 400 long in 200
    // The outer list is at its end and nothing else lies under this point that could move down, so
    // the turn is refused. The opposite turn is accepted and stops at the start.
    EXPECT_FALSE(h.host().scroll({50, 190}, {0, 10}));
    EXPECT_TRUE(h.host().scroll({50, 190}, {0, -5000}));
    h.update();
    EXPECT_NEAR(top("rest"), 150, 1e-6);
    EXPECT_TRUE(h.host().scroll({50, 10}, {40, 0}));
    h.update();
    EXPECT_NEAR(h.frameOfId("stripContent").minX(), -40, 1e-6);

    // Outside every scroll view, or outside the part that holds the input, nothing moves.
    EXPECT_FALSE(h.host().scroll({250, 250}, {0, 10}));
    // The id names the frame around the list, so the scroll element itself is searched for beneath
    // it.
    const Element* outerScroll = h.findId("outer")->find([](const Element& e) { return e.kind == ViewKind::scroll; });
    ASSERT_NE(outerScroll, nullptr);
    // The outer list is back at its start with room to move, so the refusal comes from the
    // identity passed in and not from the range. The same turn with the identity of the frame
    // around the list is accepted.
    EXPECT_FALSE(h.host().scroll({50, 190}, {0, 10}, outerScroll->identity + 1));
    EXPECT_TRUE(h.host().scroll({50, 190}, {0, 10}, h.findId("outer")->identity));
}

TEST(Layout, scrollViewWithoutBindingKeepsItsOffsetInTheHost) {
    auto content = VStack(HorizontalAlignment::leading, 0, {box(100, 300, "tall")});
    ViewHarness h(topLeading(ScrollView(content).frame(100, 100).id("scroll")), {200, 200});
    const Element* scroll = h.findId("scroll");
    ASSERT_NE(scroll, nullptr);
    // The offset is set on the scroll element, not on the frame that carries the id.
    const Element* view = scroll->find([](const Element& e) { return e.kind == ViewKind::scroll; });
    ASSERT_NE(view, nullptr);
    h.host().setScrollOffset(*view, 120);
    // No invalidate() here: setting the offset through the host has to be enough for update() to
    // report work done.
    EXPECT_TRUE(h.update());
    EXPECT_TRUE(near(h.frameOfId("tall"), {0, -120, 100, 300}));
}

TEST(Layout, fixedSizeKeepsIdealSizeAgainstASmallerProposal) {
    ui::testing::registerTestFonts();
    // The id is set on the text before the other modifiers, so both checks measure the text and
    // not the frame of 40 around it. Offered 40, this text wraps and grows taller; with a fixed
    // size it stays on one line and runs wider than the frame.
    ViewHarness wrapped(topLeading(Text("two words").id("t").frame(40, std::nullopt)), {300, 300});
    ViewHarness fixed(topLeading(Text("two words").id("t").fixedSize().frame(40, std::nullopt)), {300, 300});
    EXPECT_GT(wrapped.frameOfId("t").height(), fixed.frameOfId("t").height());
    EXPECT_GT(fixed.frameOfId("t").width(), 40);
}

TEST(Layout, firstTextBaselineAlignsTextsOfDifferentSizes) {
    ui::testing::registerTestFonts();
    // The padding above the small text makes its view taller and shifts its baseline within it, so
    // the row has to count the padding when lining the two up.
    auto row = HStack(VerticalAlignment::firstTextBaseline,
                      {Text("Big").font(Font::system(40)).id("big"),
                       Text("small").font(Font::system(12)).padding(Edge::top, 10).id("small"), box(10, 10, "box")});
    ViewHarness h(topLeading(row), {400, 200});
    // The box adds no text run, so the two runs are the large and the small text, in the row's
    // order.
    auto runs = ui::testing::runsOf(h.displayList());
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NEAR(runs[0].origin.y, runs[1].origin.y, 0.01);
    // A view without text sits with its bottom on the baseline.
    EXPECT_NEAR(h.frameOfId("box").maxY(), runs[0].origin.y, 0.01);
    // The larger text decides the row's top.
    EXPECT_NEAR(h.frameOfId("big").minY(), 0, 0.01);
}

TEST(Layout, firstBaselineOfAStackIsItsFirstText) {
    ui::testing::registerTestFonts();
    // The column opens with a box that has no text, so its first baseline must come from further
    // down, past that box.
    auto column = VStack(HorizontalAlignment::leading, 0, {box(10, 30, "top"), Text("A"), Text("B")});
    auto row = HStack(VerticalAlignment::firstTextBaseline, {column, Text("C").font(Font::system(30))});
    ViewHarness h(topLeading(row), {400, 200});
    auto runs = ui::testing::runsOf(h.displayList());
    // Drawn column first: "A", "B", then "C".
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_NEAR(runs[0].origin.y, runs[2].origin.y, 0.01); // "A" with "C", not "B"
    EXPECT_LT(runs[0].origin.y, runs[1].origin.y);
}

} // namespace

// Text in a row with a spacer takes the width it needs, up to all that is free, before it wraps
// or truncates. Each case lays its row out at a width that leaves `slack` points beyond what the
// row needs on one line; the text under test must then be on one line at its own width. A
// negative slack leaves too little: the text wraps (or truncates) within the width it is given.
namespace {

struct SpacerTextCase {
    const char* name;
    std::function<View(View text)> row; // the row around the text under test
    std::string text;
    double fixed; // what the rest of the row needs at its ideal width
    double slack;
};

// Measures the text on one line: the fixed size ignores the proposal, and the host is far wider
// than the texts used here. The test fonts must be registered before the call, or the widths would
// belong to other fonts.
double idealWidth(const View& text) {
    ViewHarness h(topLeading(text.fixedSize().id("t")), {4000, 400});
    return h.frameOfId("t").width();
}

} // namespace

TEST(Layout, textBesideASpacerTakesTheWidthItNeedsBeforeItWraps) {
    ui::testing::registerTestFonts();
    // Measured rather than written down, so the checks follow the metrics of the test font.
    const double lineHeight = [] {
        ViewHarness h(topLeading(Text("Ag").fixedSize().id("t")), {400, 400});
        return h.frameOfId("t").height();
    }();
    const double insights = idealWidth(Text("Insights"));
    const double goal = idealWidth(Text("Your goal"));
    // Unlike the table of worked examples, this one is built inside the test, because its widths
    // are measured with the fonts registered above.
    const std::vector<SpacerTextCase> cases{
        {"section title before a trailing link",
         [](View t) {
             // The stack's spacing is 0, so the 8 added to the link's width is the spacer's
             // default minimum length.
             return HStack(VerticalAlignment::firstTextBaseline, 0, {t, Spacer(), Text("Insights")});
         },
         "Most used today", insights + 8, 2},
        {"trailing figure after a leading label",
         [](View t) {
             return HStack(VerticalAlignment::firstTextBaseline, 0, {Text("Your goal"), Spacer(), t});
         },
         "25 min of 10 hr this week", goal + 8, 1},
        {"sidebar item: icon, name, spacer",
         [](View t) {
             // The fixed part is the icon of 20 and two gaps of 12, together 44; the spacer may
             // shrink to 0.
             return HStack(VerticalAlignment::center, 12, {box(20, 20, "icon"), t, Spacer(0)});
         },
         "Milestones", 44, 0.5},
        {"card heading truncated only when it must",
         [](View t) {
             // With a limit of one line the height cannot betray a lack of room, so the width
             // check is what would catch a truncated text here.
             return HStack({t.lineLimit(1), Spacer()});
         },
         "Given back, compared with your usual", 8, 1},
        {"summary in a column, beside a spacer",
         [](View t) {
             // The row sits inside a column here, so the width has to reach the text through two
             // stacks. The box below is narrower than the text and does not set the width.
             return VStack(HorizontalAlignment::leading, 4, {HStack({t, Spacer()}), box(40, 10, "under")});
         },
         "Blocking 2 apps, 1 feed and 3 sites.", 8, 1},
        {"two texts and a spacer: the short one whole, the long one the rest",
         [](View t) {
             return HStack(VerticalAlignment::top, 0, {t, Spacer(), Text("Tonight")});
         },
         "Deep work · Session, Harder", idealWidth(Text("Tonight")) + 8, 1},
        {"too long for the row: wraps within what is free",
         [](View t) {
             // Used with a slack of -60, so the text has 60 less than its one line needs.
             return HStack(VerticalAlignment::top, 0, {t, Spacer(), Text("Insights")});
         },
         "Given back, compared with your usual this week", insights + 8, -60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const View text = Text(c.text).id("t");
        // Measured by itself, outside the row, so the expected width does not depend on the layout
        // under test.
        const double need = idealWidth(Text(c.text));
        // For the sidebar item this is the text's width + 44 + 0.5, half a point more than the row
        // needs.
        const double width = need + c.fixed + c.slack;
        // The frame sets the row's width; the host is 100 wider so that it does not limit the row
        // as well.
        ViewHarness h(topLeading(c.row(text).frame(width, std::nullopt, Alignment::topLeading())), {width + 100, 400});
        const Rect r = h.frameOfId("t");
        if (c.slack >= 0) {
            EXPECT_NEAR(r.width(), need, 0.5);
            EXPECT_NEAR(r.height(), lineHeight, 0.5) << "wrapped with room to spare";
        } else {
            // What the text may take is the row's width less the fixed part, which for a slack of
            // -60 is its one-line width less 60. It may come out narrower, since lines break
            // between words, so this is an upper bound.
            EXPECT_LE(r.width(), width - c.fixed + 0.5);
            EXPECT_GT(r.height(), lineHeight + 0.5) << "a text that cannot fit wraps";
        }
    }
}
