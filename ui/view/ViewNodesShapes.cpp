// Shapes, images and canvases, and the modifiers that fill, stroke and size them.
#include "ui/motion/Presentation.hpp"
#include "ui/view/FrameRedraw.hpp"
#include "ui/view/NodeSupport.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ui {

using namespace nodes;

namespace {

// ---- Shapes, images, canvases -------------------------------------------------------------

class ShapeNode final : public Node {
public:
    // pathIn tries its sources in a fixed order: circle, then shape, then dataPath, then path. The
    // first one set wins, and with none set the path is empty.
    std::function<Path(const Rect&)> path;
    std::function<Path(const Rect&, const AnimatableData&)> dataPath;
    AnimatableData data;
    std::optional<Shape> shape;
    bool circle = false;
    // With neither fill nor stroke the shape is filled with the environment's foreground style. A
    // stroke alone leaves the inside unpainted, and with both the stroke is drawn over the fill.
    std::optional<Style> fill;
    std::optional<Style> stroke;
    StrokeStyle strokeStyle;
    bool strokeInside = false;

    void resolve(Resolver&, const Scope& scope, Elements& out, const NodePtr& self) const override {
        out.push_back(detail::makeElement(ViewKind::shape, scope, self));
    }
    // A shape has no size of its own: it takes what is proposed, and 10 along an axis left
    // unspecified.
    Size sizeThatFits(Element&, ProposedSize p) const override { return p.replacingUnspecified(10); }

    // `shown` is the shape's animatable data as on screen (corner radius and inset of a
    // built-in shape, or a custom shape's own numbers).
    Path pathIn(const Rect& r, const AnimatableData& shown) const {
        // The diameter is the shorter side, centred in the rectangle: in a 100 by 40 frame the
        // circle is 40 wide and starts 30 from the left edge.
        if (circle) {
            double d = std::min(r.width(), r.height());
            return Path::ellipse(Rect(r.midX() - d / 2, r.midY() - d / 2, d, d));
        }
        if (shape) {
            Shape s = *shape;
            // The order of the numbers is the one ownData writes: radius first, inset second. Only
            // the radius is clamped, since a value in motion could pass below zero; the inset
            // keeps its sign.
            if (shown.size() >= 2) {
                s.cornerRadius = std::max(0.0, shown[0]);
                s.insetAmount = shown[1];
            }
            return s.path(r);
        }
        if (dataPath) return dataPath(r, shown);
        return path ? path(r) : Path();
    }
    // The target values handed to the presentation. A built-in shape derives them from its own
    // fields, so data matters only to shapes made with dataPath.
    AnimatableData ownData() const {
        if (shape) return {shape->cornerRadius, shape->insetAmount};
        return data;
    }
    // Solid colours move through the presentation; other paints change at once.
    static Paint shownPaint(std::uint64_t identity, std::uint32_t property, Paint paint) {
        if (const auto* c = std::get_if<Color>(&paint)) return presented(identity, property, *c);
        return paint;
    }
    void draw(const Element& e, DisplayList& list) const override {
        const Environment& env = *e.environment;
        AnimatableData shown = ownData();
        // Circles and plain paths have no numbers to animate, so they skip the presentation and
        // pathIn gets an empty list.
        if (!shown.empty()) shown = presented(e.identity, Presentation::shapeData, shown);
        if (fill || !stroke)
            list.fill(pathIn(e.frame, shown),
                      shownPaint(e.identity, Presentation::fill,
                                 (fill ? *fill : env.foregroundStyle()).resolve(env.colorScheme, e.frame)));
        if (stroke) {
            // A stroke straddles its path, half on each side. Insetting by half the width keeps
            // its outer edge on the frame: a width of 4 in a frame 100 wide runs the path from 2
            // to 98. The fill above still covers the whole frame.
            Rect r = strokeInside ? e.frame.insetBy(strokeStyle.width / 2) : e.frame;
            list.stroke(pathIn(r, shown),
                        shownPaint(e.identity, Presentation::stroke, stroke->resolve(env.colorScheme, e.frame)),
                        strokeStyle);
        }
    }
};

class ImageNode final : public Node {
public:
    Image image;
    bool resizable = false;
    void resolve(Resolver&, const Scope& scope, Elements& out, const NodePtr& self) const override {
        out.push_back(detail::makeElement(ViewKind::image, scope, self));
    }
    Size sizeThatFits(Element&, ProposedSize p) const override {
        Size own{static_cast<double>(image.width()), static_cast<double>(image.height())};
        if (!resizable) return own;
        // Each axis is settled separately, so proportions are not kept: a 40 by 20 image offered a
        // width of 100 and no height becomes 100 by 20.
        return {p.width.value_or(own.width), p.height.value_or(own.height)};
    }
    void draw(const Element& e, DisplayList& list) const override {
        if (!image.isNull()) list.image(image, e.frame);
    }
};

class CanvasNode final : public Node {
public:
    explicit CanvasNode(std::function<void(CanvasContext&)> f) : draw_(std::move(f)) {}
    void resolve(Resolver&, const Scope& scope, Elements& out, const NodePtr& self) const override {
        out.push_back(detail::makeElement(ViewKind::canvas, scope, self));
    }
    Size sizeThatFits(Element&, ProposedSize p) const override { return p.replacingUnspecified(10); }
    void draw(const Element& e, DisplayList& list) const override {
        Layer layer;
        // The drawing function works in coordinates that start at 0, 0 in the canvas's corner; the
        // layer's transform carries them to the frame.
        layer.transform = AffineTransform::translation(e.frame.minX(), e.frame.minY());
        CanvasContext ctx{layer.content, e.frame.size, *e.environment};
        // What it draws is the content of its one layer: it can be drawn again alone.
        FrameRedraw::Alone alone(e);
        if (draw_) draw_(ctx);
        // A canvas that drew nothing adds no layer, and alone is told so with a null pointer.
        if (layer.content.empty()) {
            alone.drew(nullptr);
            return;
        }
        list.add(std::move(layer));
        // The local layer has been moved from by now, so the pointer must be taken from the copy
        // that lives in the list.
        alone.drew(&std::get<Layer>(list.commands.back().variant()));
    }

private:
    std::function<void(CanvasContext&)> draw_;
};

} // namespace

// Gives the one colour that stands for an element: a modifier asks its first child, text answers
// with its first run, and a shape follows the same fill-before-stroke rule as ShapeNode::draw. It
// reads the declared styles, not the colours in mid-animation. Other kinds, and text without runs,
// give nullopt.
std::optional<Color> Element::color() const {
    if (kind == ViewKind::modifier && !children.empty()) return children.front()->color();
    if (kind == ViewKind::text && data) {
        auto& t = *std::static_pointer_cast<detail::TextData>(data);
        if (!t.runs.empty()) return t.runs.front().color;
    }
    if (auto* s = kind == ViewKind::shape ? dynamic_cast<const ShapeNode*>(node) : nullptr) {
        if (s->fill || !s->stroke)
            return (s->fill ? *s->fill : environment->foregroundStyle()).color(environment->colorScheme);
        return s->stroke->color(environment->colorScheme);
    }
    return std::nullopt;
}

View ShapeView(Shape shape) {
    auto n = std::make_shared<ShapeNode>();
    n->shape = shape;
    return View(n);
}
View Rectangle() { return ShapeView(Shape::rectangle()); }
View RoundedRectangle(double r, CornerStyle style) { return ShapeView(Shape::roundedRectangle(r, style)); }
View Capsule() { return ShapeView(Shape::capsule()); }
View Ellipse() { return ShapeView(Shape::ellipse()); }
// Uses the flag rather than a Shape, so ownData stays empty and only the frame and the paints
// animate.
View Circle() {
    auto n = std::make_shared<ShapeNode>();
    n->circle = true;
    return View(n);
}
View PathShape(std::function<Path(const Rect&)> path) {
    auto n = std::make_shared<ShapeNode>();
    n->path = std::move(path);
    return View(n);
}
// The data given here is the target; the function receives the values on screen, so it is called
// with in-between numbers while they animate and must cope with them.
View PathShape(std::vector<double> data, std::function<Path(const Rect&, const std::vector<double>&)> path) {
    auto n = std::make_shared<ShapeNode>();
    n->data = std::move(data);
    n->dataPath = std::move(path);
    return View(n);
}

View ImageView(Image image) {
    auto n = std::make_shared<ImageNode>();
    n->image = std::move(image);
    return View(n);
}

View Canvas(std::function<void(CanvasContext&)> draw) { return wrap<CanvasNode>(std::move(draw)); }

// Nodes are shared between views, so the change goes to a copy and views holding the old node keep
// their look. A view whose own node is not a ShapeNode comes back unchanged, so this has to be
// called before a modifier that wraps the shape.
View View::fill(Style style) const {
    auto* s = dynamic_cast<const ShapeNode*>(node_.get());
    if (!s) return *this;
    auto n = std::make_shared<ShapeNode>(*s);
    n->fill = std::move(style);
    return View(n);
}
// Copies the node as fill does, so an earlier fill survives. A second stroke replaces the first,
// along with its style and its inside flag.
static View stroked(const View& v, Style style, StrokeStyle stroke, bool inside) {
    auto* s = dynamic_cast<const ShapeNode*>(v.node().get());
    if (!s) return v;
    auto n = std::make_shared<ShapeNode>(*s);
    n->stroke = std::move(style);
    n->strokeStyle = std::move(stroke);
    n->strokeInside = inside;
    return View(n);
}
View View::stroke(Style style, StrokeStyle stroke) const {
    return stroked(*this, std::move(style), std::move(stroke), false);
}
View View::strokeBorder(Style style, StrokeStyle stroke) const {
    return stroked(*this, std::move(style), std::move(stroke), true);
}
// Acts only on a view that is directly an ImageNode; others are returned as they are.
View View::resizable() const {
    auto* s = dynamic_cast<const ImageNode*>(node_.get());
    if (!s) return *this;
    auto n = std::make_shared<ImageNode>(*s);
    n->resizable = true;
    return View(n);
}

} // namespace ui
