// What views put into the display list: shapes, images, canvases and drawing effects.
#include "ViewTestSupport.hpp"

#include <functional>

using namespace ui;
using ui::testing::near;
using ui::testing::topLeading;

namespace {

// Returns null unless the list is exactly one command and that command is a layer. The pointer
// leads into the list passed in, so callers hold the list in a local variable for as long as they
// use the layer.
const Layer* onlyLayer(const DisplayList& list) {
    if (list.size() != 1) return nullptr;
    return std::get_if<Layer>(&list.commands[0].variant());
}

StrokeStyle line(double width) {
    StrokeStyle s;
    s.width = width;
    return s;
}

TEST(Drawing, shapesFillWithTheForegroundUnlessFilledOrStroked) {
    Color red = Color::rgb(1, 0, 0), blue = Color::rgb(0, 0, 1);
    auto view = topLeading(VStack(HorizontalAlignment::leading, 0,
                                  {Rectangle().frame(10, 10), Circle().fill(red).stroke(blue, line(2)).frame(20, 10),
                                   RoundedRectangle(4).strokeBorder(blue, line(2)).frame(20, 20)})
                               .foregroundStyle(Color::black()));
    ViewHarness h(view, {100, 100});
    auto list = h.displayList();
    // One fill for the rectangle, a fill and a stroke for the circle, and one stroke for the
    // border. The checks below index by this order.
    ASSERT_EQ(list.size(), 4u);
    auto* plain = std::get_if<FillPath>(&list.commands[0].variant());
    ASSERT_NE(plain, nullptr);
    // The rectangle names no paint, so it takes the black set on the stack around it.
    EXPECT_EQ(std::get<Color>(plain->paint), Color::black());
    // The circle is the largest one centred in its 20 × 10 frame, filled, then stroked.
    auto* disc = std::get_if<FillPath>(&list.commands[1].variant());
    ASSERT_NE(disc, nullptr);
    EXPECT_TRUE(near(disc->path.bounds(), {5, 10, 10, 10}));
    EXPECT_EQ(std::get<Color>(disc->paint), red);
    auto* ring = std::get_if<StrokePath>(&list.commands[2].variant());
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->style.width, 2);
    // A border stroke lies inside the frame.
    auto* border = std::get_if<StrokePath>(&list.commands[3].variant());
    ASSERT_NE(border, nullptr);
    EXPECT_TRUE(near(border->path.bounds(), {1, 21, 18, 18}));
}

TEST(Drawing, effectsWrapTheContentInALayer) {
    // Pairs a modifier with a test of the layer it should yield; the name labels a failure.
    struct Case {
        const char* name;
        std::function<View(View)> apply;
        std::function<bool(const Layer&)> check;
    };
    // Must match the frame of the rectangle built in the loop below, because the clip case
    // compares its path with a capsule in this rectangle.
    const Rect frame{0, 0, 40, 20};
    const std::vector<Case> cases = {
        {"opacity", [](View v) { return v.opacity(0.4); }, [](const Layer& l) { return l.opacity == 0.4; }},
        {"blur is a Gaussian of half the radius", [](View v) { return v.blur(6); },
         [](const Layer& l) { return l.blurRadius == 3; }},
        {"blend mode", [](View v) { return v.blendMode(BlendMode::multiply); },
         [](const Layer& l) { return l.blendMode == BlendMode::multiply; }},
        {"compositing group", [](View v) { return v.compositingGroup(); },
         [](const Layer& l) { return l.compositingGroup; }},
        {"scale about the centre", [](View v) { return v.scaleEffect(2); },
         [](const Layer& l) {
             // The centre stays put, and the corner, 20 and 10 away from it, ends up twice as far
             // away, at (-20, -10).
             return l.transform.apply(Point{20, 10}) == Point{20, 10} &&
                    l.transform.apply(Point{0, 0}) == Point{-20, -10};
         }},
        {"scale about the top-leading corner", [](View v) { return v.scaleEffect(2, 2, UnitPoint::topLeading()); },
         [](const Layer& l) {
             return l.transform.apply(Point{0, 0}) == Point{0, 0} && l.transform.apply(Point{10, 5}) == Point{20, 10};
         }},
        {"rotation about the centre", [](View v) { return v.rotationEffect(Angle::degrees(90)); },
         [](const Layer& l) {
             // The middle of the trailing edge lies 20 to the right of the centre (20, 10). A
             // quarter turn takes it 20 below, to (20, 30). The tolerance absorbs the rounding in
             // the sine and cosine.
             Point p = l.transform.apply(Point{40, 10});
             return std::abs(p.x - 20) < 1e-9 && std::abs(p.y - 30) < 1e-9;
         }},
        {"clip shape", [](View v) { return v.clipShape(Shape::capsule()); },
         [frame](const Layer& l) { return l.clip && l.clip->path == Shape::capsule().path(frame); }},
        {"mask", [](View v) { return v.mask(Circle()); },
         [](const Layer& l) { return l.mask.has_value() && l.mask->size() == 1; }},
    };
    for (const auto& c : cases) {
        ViewHarness h(topLeading(c.apply(Rectangle().fill(Color::black()).frame(40, 20))), {100, 100});
        auto list = h.displayList();
        const Layer* layer = onlyLayer(list);
        ASSERT_NE(layer, nullptr) << c.name;
        EXPECT_TRUE(c.check(*layer)) << c.name;
        // The rectangle's single fill has to sit inside the layer, so the effect wraps the content
        // and does not draw it a second time.
        EXPECT_EQ(layer->content.size(), 1u) << c.name;
    }
}

TEST(Drawing, modifiersApplyInOrderEachWrappingAllBefore) {
    // Padding before the background: the background covers the padding.
    ViewHarness inner(topLeading(Rectangle().frame(10, 10).padding(5).background(Color::white())), {100, 100});
    auto a = inner.displayList();
    ASSERT_EQ(a.size(), 2u);
    // The content of 10 plus padding of 5 on both sides gives 20, and the background comes first
    // in the list because it lies underneath.
    EXPECT_EQ(std::get<FillPath>(a.commands[0].variant()).path.bounds(), Rect(0, 0, 20, 20));
    // Background before the padding: only the content's frame.
    ViewHarness outer(topLeading(Rectangle().frame(10, 10).background(Color::white()).padding(5)), {100, 100});
    auto b = outer.displayList();
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(std::get<FillPath>(b.commands[0].variant()).path.bounds(), Rect(5, 5, 10, 10));
    // Opacity after a blur dims the blurred layer.
    ViewHarness both(topLeading(Rectangle().frame(10, 10).blur(4).opacity(0.5)), {100, 100});
    auto faded = both.displayList();
    // The outer layer belongs to the modifier applied last. Its content is in turn a list with one
    // layer, the blur, whose radius of 4 is stored as 2.
    const Layer* fade = onlyLayer(faded);
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->opacity, 0.5);
    const Layer* blur = onlyLayer(fade->content);
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->blurRadius, 2);
}

TEST(Drawing, shadowIsTheContentShapeInTheShadowColourBlurredAndMovedBehindIt) {
    Color shade = Color::rgb(0, 0, 0, 0.3);
    ViewHarness h(topLeading(Rectangle().fill(Color::white()).frame(40, 20).shadow(shade, 8, 0, 4)), {100, 100});
    auto list = h.displayList();
    // The shadow is the first command and the content the second, which is what puts the shadow
    // behind.
    ASSERT_EQ(list.size(), 2u);
    const auto* shadow = std::get_if<Layer>(&list.commands[0].variant());
    ASSERT_NE(shadow, nullptr);
    // As with the plain blur, the stored radius is half the one asked for: 8 becomes 4.
    EXPECT_EQ(shadow->blurRadius, 4);
    EXPECT_EQ(shadow->transform, AffineTransform::translation(0, 4));
    ASSERT_EQ(shadow->content.size(), 1u);
    // The shadow's own layer blurs and moves; the layer inside it is filled with the shadow colour
    // and masked, so the white of the content does not reach the shadow.
    const auto& tint = std::get<Layer>(shadow->content.commands[0].variant());
    ASSERT_TRUE(tint.mask.has_value());
    EXPECT_EQ(std::get<Color>(std::get<FillPath>(tint.content.commands[0].variant()).paint), shade);
    EXPECT_NE(std::get_if<FillPath>(&list.commands[1].variant()), nullptr); // the content on top

    // The shadow shows below the rectangle.
    Bitmap px = h.render();
    // The rectangle ends at y = 20 and its shadow, moved down by 4, at 24 before blurring. The
    // pixel at 22 is therefore outside the content but inside the shadow.
    EXPECT_LT(px.colorAt(20, 22).red, 0.95);
    EXPECT_EQ(px.colorAt(20, 10), Color::white());
}

TEST(Drawing, canvasDrawsInItsOwnCoordinates) {
    // Written by the canvas callback through a reference, so it is compared after displayList(),
    // when the callback must have run.
    Size seen;
    auto canvas = Canvas([&](CanvasContext& ctx) {
        seen = ctx.size;
        ctx.list.fill(Path::rect({0, 0, ctx.size.width / 2, ctx.size.height}), Color::black());
    });
    ViewHarness h(topLeading(canvas.frame(40, 30).padding(10)), {100, 100});
    auto list = h.displayList();
    EXPECT_EQ(seen, (Size{40, 30}));
    const Layer* layer = onlyLayer(list);
    ASSERT_NE(layer, nullptr);
    // The callback draws from (0, 0), and the layer's translation carries the drawing past the
    // padding.
    EXPECT_EQ(layer->transform, AffineTransform::translation(10, 10));
    Bitmap px = h.render();
    // The canvas covers x from 10 to 50 and its left half is filled up to 30, so 15 is black and
    // 45 still shows the white behind.
    EXPECT_EQ(px.colorAt(15, 20), Color::black());
    EXPECT_EQ(px.colorAt(45, 20), Color::white());
}

TEST(Drawing, imagesTakeTheirPixelSizeUnlessResizable) {
    Image image(Bitmap(8, 4, Color::black().premultipliedArgb()));
    ViewHarness own(topLeading(ImageView(image).id("i")), {100, 100});
    EXPECT_TRUE(near(own.frameOfId("i"), {0, 0, 8, 4}));
    // Without a ratio given, the image keeps that of its pixels, 8 to 4. In a square of 40 it
    // becomes 40 by 20 and is centred at y = 10.
    ViewHarness fitted(topLeading(ImageView(image).resizable().aspectRatio(std::nullopt).frame(40, 40).id("f")),
                       {100, 100});
    const Element* f = fitted.findId("f");
    ASSERT_NE(f, nullptr);
    // The id sits on the square frame, so the image's own element has to be looked up beneath it.
    const Element* img = f->find([](const Element& e) { return e.kind == ViewKind::image; });
    ASSERT_NE(img, nullptr);
    EXPECT_TRUE(near(img->frame, {0, 10, 40, 20}));
    auto list = fitted.displayList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(std::get<DrawImage>(list.commands[0].variant()).rect, img->frame);
}

} // namespace
