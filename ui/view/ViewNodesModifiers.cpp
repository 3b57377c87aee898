// Modifiers: padding, frames, sizing, offsets, backgrounds and overlays, clips, effects
// (opacity, scale, rotation, shadows, blending), environment, identity and lifecycle.
#include "ui/motion/Presentation.hpp"
#include "ui/view/FrameRedraw.hpp"
#include "ui/view/NodeSupport.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ui {

using namespace nodes;

// Shadow layers animate channel by channel; a layer on one side only fades from or to clear.
template <>
struct Animatable<Shadow> {
    // Channel order is a contract with read: colour first, then radius, x, y. Changing one side
    // alone would make an animated radius land in an offset.
    static void write(const Shadow& s, AnimatableData& out) {
        Animatable<Color>::write(s.color, out);
        detail::push(out, s.radius, s.x, s.y);
    }
    // Consumes the data that write produced. The colour read moves p past its own channels, so
    // p[0] is the radius here, and p ends on the first value after this shadow so that several
    // layers can be read in a row. From like only the colour is used.
    static Shadow read(const Shadow& like, const double*& p) {
        Shadow s;
        s.color = Animatable<Color>::read(like.color, p);
        s.radius = p[0];
        s.x = p[1];
        s.y = p[2];
        p += 3;
        return s;
    }
    // Radius and offset are kept, so an unmatched layer fades where it stands instead of sliding
    // or shrinking.
    static Shadow faded(Shadow s) {
        s.color = s.color.withAlpha(0);
        return s;
    }
};

namespace {

// ---- Modifiers ------------------------------------------------------------------------------

// A modifier with one child that it may measure, place and draw differently.
class ModifierNode : public Node {
public:
    explicit ModifierNode(View child) : child_(std::move(child)) {}
    // Emits one element with the child at children[0], or nothing when the child resolves to
    // nothing; the child() accessor relies on this. The child's priority is copied up so that
    // wrapping a view doesn't lose it, and this happens before resolveExtra so that a subclass can
    // still replace it.
    void resolve(Resolver& r, const Scope& scope, Elements& out, const NodePtr& self) const override {
        auto child = resolveOne(r, child_, scope, 0);
        if (!child) return;
        auto e = detail::makeElement(ViewKind::modifier, scope, self);
        e->priority = child->priority;
        e->children.push_back(std::move(child));
        resolveExtra(r, scope, *e);
        out.push_back(std::move(e));
    }
    // Hook for subclasses, called once children[0] and the priority are set. Further children have
    // to be appended after the first one.
    virtual void resolveExtra(Resolver&, const Scope&, Element&) const {}
    static Element& child(Element& e) { return *e.children[0]; }
    // The default layout is transparent: the proposal, frame and baselines pass straight through,
    // so a subclass that overrides only draw leaves layout as it was.
    Size sizeThatFits(Element& e, ProposedSize p) const override { return child(e).measure(p); }
    void place(Element& e, const Rect& frame, ProposedSize p) const override { child(e).place(frame, p); }
    void draw(const Element& e, DisplayList& list) const override { e.children[0]->draw(list); }
    std::optional<double> firstBaseline(Element& e, Size s) const override { return child(e).firstBaseline(s); }
    std::optional<double> lastBaseline(Element& e, Size s) const override { return child(e).lastBaseline(s); }

protected:
    View child_;
};

class PaddingNode final : public ModifierNode {
public:
    PaddingNode(View c, EdgeInsets insets) : ModifierNode(std::move(c)), insets_(insets) {}
    // An unspecified length stays unspecified rather than becoming 0. The floor keeps the proposal
    // from going negative: 100 less 32 gives 68, but 20 less 32 gives 0. Negative insets enlarge
    // the proposal.
    static std::optional<double> shrink(std::optional<double> v, double by) {
        if (!v) return v;
        return std::max(0.0, *v - by);
    }
    ProposedSize inner(ProposedSize p) const {
        return {shrink(p.width, insets_.leading + insets_.trailing), shrink(p.height, insets_.top + insets_.bottom)};
    }
    // The insets are added to what the child took, not to what was proposed. With a width of 20
    // proposed and 32 of insets, a child that takes 0 yields 32, more than was offered. The floor
    // at 0 matters for negative insets larger than the child.
    Size sizeThatFits(Element& e, ProposedSize p) const override {
        Size s = child(e).measure(inner(p));
        return {std::max(0.0, s.width + insets_.leading + insets_.trailing),
                std::max(0.0, s.height + insets_.top + insets_.bottom)};
    }
    // Measures with the same reduced proposal as sizeThatFits, so the child is placed at the size
    // that was reported for it. Only the frame's origin is used, not its size.
    void place(Element& e, const Rect& frame, ProposedSize p) const override {
        ProposedSize ip = inner(p);
        Size s = child(e).measure(ip);
        child(e).place(Rect(frame.minX() + insets_.leading, frame.minY() + insets_.top, s.width, s.height), ip);
    }
    // Baselines count down from the top edge, so only the top inset shifts them. The final size s
    // stands in as the proposal when the child is measured again.
    std::optional<double> firstBaseline(Element& e, Size s) const override {
        auto b = child(e).firstBaseline(child(e).measure(inner(s)));
        return b ? std::optional(*b + insets_.top) : std::nullopt;
    }
    std::optional<double> lastBaseline(Element& e, Size s) const override {
        auto b = child(e).lastBaseline(child(e).measure(inner(s)));
        return b ? std::optional(*b + insets_.top) : std::nullopt;
    }

private:
    EdgeInsets insets_;
};

// Works in two modes. A fixed frame keeps its exact lengths in idealWidth and idealHeight and
// ignores the min and max fields; a flexible one treats them as real ideals, used when nothing is
// proposed on that axis.
class FrameNode final : public ModifierNode {
public:
    FrameNode(View c, FrameLimits limits, bool fixed) : ModifierNode(std::move(c)), l_(limits), fixed_(fixed) {}

    // The lower limit is applied last, so it wins when the limits cross: 50 with a minimum of 80
    // and a maximum of 60 gives 80.
    static std::optional<double> clampOpt(std::optional<double> v, std::optional<double> lo, std::optional<double> hi) {
        if (!v) return v;
        double r = *v;
        if (hi) r = std::min(r, *hi);
        if (lo) r = std::max(r, *lo);
        return r;
    }
    // What the child is offered. In a fixed frame a set length replaces the proposal and an unset
    // one lets it through. In a flexible frame the proposal is clamped, and a missing one becomes
    // the ideal, which may itself be unset.
    ProposedSize inner(ProposedSize p) const {
        if (fixed_) return {l_.idealWidth ? l_.idealWidth : p.width, l_.idealHeight ? l_.idealHeight : p.height};
        auto w = p.width ? clampOpt(p.width, l_.minWidth, l_.maxWidth) : l_.idealWidth;
        auto h = p.height ? clampOpt(p.height, l_.minHeight, l_.maxHeight) : l_.idealHeight;
        return {w, h};
    }
    // Length of a flexible frame on an axis with at least one limit; a missing limit falls back to
    // the child's length. With only a maximum of 200, a child of 40 and a proposal of 300, the
    // range is 40 to 200 and the result 200, so the frame grows towards the proposal. With only a
    // minimum of 100 and the same child and proposal, both ends become 100 and the result is 100.
    static double resolveLength(std::optional<double> proposal, std::optional<double> ideal, std::optional<double> min,
                                std::optional<double> max, double child) {
        double p = proposal ? *proposal : ideal.value_or(child);
        double lo = min.value_or(child), hi = max.value_or(child);
        if (!min) lo = std::min(lo, hi);
        if (!max) hi = std::max(hi, lo);
        // std::clamp requires its low bound not to exceed the high one. With both limits given and
        // crossed, the inner max raises the high bound to the minimum.
        return std::clamp(p, lo, std::max(lo, hi));
    }
    // The frame's own size, given the child's measured size c. On a flexible axis without limits
    // the frame takes the child's length whenever something was proposed, and the ideal counts
    // only when nothing was.
    Size outer(Size c, ProposedSize p) const {
        if (fixed_) return {l_.idealWidth.value_or(c.width), l_.idealHeight.value_or(c.height)};
        double w = (l_.minWidth || l_.maxWidth)
                       ? resolveLength(p.width, l_.idealWidth, l_.minWidth, l_.maxWidth, c.width)
                       : (p.width ? c.width : l_.idealWidth.value_or(c.width));
        double h = (l_.minHeight || l_.maxHeight)
                       ? resolveLength(p.height, l_.idealHeight, l_.minHeight, l_.maxHeight, c.height)
                       : (p.height ? c.height : l_.idealHeight.value_or(c.height));
        return {w, h};
    }
    Size sizeThatFits(Element& e, ProposedSize p) const override { return outer(child(e).measure(inner(p)), p); }
    // Where a child of size s goes inside the frame. Used for placing and for both baselines, so
    // that the reported baselines match the drawn position.
    Point childOrigin(Element& e, const Rect& frame, Size s) const {
        Point o = aligned(l_.alignment, frame, s);
        if (l_.alignment.vertical == VerticalAlignment::firstTextBaseline ||
            l_.alignment.vertical == VerticalAlignment::lastTextBaseline) {
            // Baselines of a frame: the child's baseline meets the frame's centre line.
            auto b = child(e).firstBaseline(s);
            // In a frame from 0 to 100, a child whose baseline is 15 down starts at y = 35. A
            // child without a baseline uses half its height and so ends up centred. The horizontal
            // position from aligned stays.
            o.y = frame.midY() - b.value_or(s.height / 2);
        }
        return o;
    }
    // The child keeps its measured size even if that is larger than the frame, and nothing here
    // clips the overhang.
    void place(Element& e, const Rect& frame, ProposedSize p) const override {
        ProposedSize ip = inner(p);
        Size s = child(e).measure(ip);
        child(e).place(Rect(childOrigin(e, frame, s), s), ip);
    }
    // Using a rectangle at the origin makes childOrigin return a y relative to the frame's top,
    // which is what callers of a baseline expect.
    std::optional<double> firstBaseline(Element& e, Size s) const override {
        Size c = child(e).measure(inner(s));
        auto b = child(e).firstBaseline(c);
        if (!b) return b;
        return *b + childOrigin(e, Rect({0, 0}, s), c).y;
    }
    std::optional<double> lastBaseline(Element& e, Size s) const override {
        Size c = child(e).measure(inner(s));
        auto b = child(e).lastBaseline(c);
        if (!b) return b;
        return *b + childOrigin(e, Rect({0, 0}, s), c).y;
    }

private:
    FrameLimits l_;
    bool fixed_;
};

// Withdraws the proposal on the chosen axes so that the child answers with the length it picks for
// itself, even if that exceeds the space on offer. The other axis passes through unchanged.
class FixedSizeNode final : public ModifierNode {
public:
    FixedSizeNode(View c, bool h, bool v) : ModifierNode(std::move(c)), h_(h), v_(v) {}
    ProposedSize inner(ProposedSize p) const { return {h_ ? std::nullopt : p.width, v_ ? std::nullopt : p.height}; }
    Size sizeThatFits(Element& e, ProposedSize p) const override { return child(e).measure(inner(p)); }
    // The measured child may be larger than the frame, so it is centred over it rather than
    // squeezed into it.
    void place(Element& e, const Rect& frame, ProposedSize p) const override {
        ProposedSize ip = inner(p);
        Size s = child(e).measure(ip);
        child(e).place(Rect(aligned(Alignment::center(), frame, s), s), ip);
    }

private:
    bool h_, v_;
};

class PriorityNode final : public ModifierNode {
public:
    PriorityNode(View c, double p) : ModifierNode(std::move(c)), priority_(p) {}
    // Runs after the base class has copied the child's priority and overwrites it. Modifiers
    // wrapped around this one copy the new value upwards in turn, so padding outside a priority
    // doesn't hide it.
    void resolveExtra(Resolver&, const Scope&, Element& e) const override { e.priority = priority_; }

private:
    double priority_;
};

// Turns the proposal into one with the wanted width to height ratio. It is only a proposal: a
// child that answers with another size keeps that size and is centred in the frame.
class AspectRatioNode final : public ModifierNode {
public:
    AspectRatioNode(View c, std::optional<double> r, ContentMode m) : ModifierNode(std::move(c)), ratio_(r), mode_(m) {}
    // The ratio is the given one if positive, else that of the child's size with nothing proposed.
    // The proposal is then shaped by what is known: both lengths, one length, or neither. An
    // infinite length counts as not known.
    ProposedSize inner(Element& e, ProposedSize p) const {
        double r = 1;
        if (ratio_ && *ratio_ > 0) {
            r = *ratio_;
        } else {
            Size ideal = child(e).measure({});
            r = ideal.height > 0 ? ideal.width / ideal.height : 1;
        }
        // Written as a negated test so that NaN is caught too. An ideal width of 0 gives a ratio
        // of 0, which would otherwise be a divisor below.
        if (!(r > 0) || !std::isfinite(r)) r = 1;
        if (p.width && p.height && std::isfinite(*p.width) && std::isfinite(*p.height)) {
            double w = *p.width, h = *p.height;
            // Width decides when it is the tighter side for fit, or the looser side for fill. For
            // 300 by 100 at ratio 2, full width would need a height of 150, which is too much: fit
            // therefore uses the height and gives 200 by 100, while fill uses the width and gives
            // 300 by 150.
            bool widthLimits = (w / r <= h) == (mode_ == ContentMode::fit);
            return widthLimits ? ProposedSize{w, w / r} : ProposedSize{h * r, h};
        }
        if (p.width && std::isfinite(*p.width)) return {*p.width, *p.width / r};
        if (p.height && std::isfinite(*p.height)) return {*p.height * r, *p.height};
        // With no usable length the child's own size is cut down to the ratio, whatever the mode:
        // at ratio 2, 300 by 100 becomes 200 by 100, and 100 by 100 becomes 100 by 50. If either
        // side is 0 there is nothing to shape and the proposal goes on unchanged.
        Size ideal = child(e).measure({});
        if (ideal.width > 0 && ideal.height > 0) {
            if (ideal.width / ideal.height > r) return {ideal.height * r, ideal.height};
            return {ideal.width, ideal.width / r};
        }
        return p;
    }
    Size sizeThatFits(Element& e, ProposedSize p) const override { return child(e).measure(inner(e, p)); }
    void place(Element& e, const Rect& frame, ProposedSize p) const override {
        ProposedSize ip = inner(e, p);
        Size s = child(e).measure(ip);
        child(e).place(Rect(aligned(Alignment::center(), frame, s), s), ip);
    }

private:
    std::optional<double> ratio_;
    ContentMode mode_;
};

// Moves the child at placement only. Size and baselines come unchanged from the base class, so the
// surrounding layout behaves as if the child had not moved.
class OffsetNode final : public ModifierNode {
public:
    OffsetNode(View c, double x, double y) : ModifierNode(std::move(c)), x_(x), y_(y) {}
    void place(Element& e, const Rect& frame, ProposedSize p) const override {
        child(e).place(frame.offsetBy(x_, y_), p);
    }

private:
    double x_, y_;
};

// Background, overlay and mask: a second view sized to the first and aligned over it.
class LayeredNode final : public ModifierNode {
public:
    enum class Kind : std::uint8_t { background, overlay, mask };
    LayeredNode(View c, View second, Alignment a, Kind k)
        : ModifierNode(std::move(c)), second_(std::move(second)), alignment_(a), kind_(k) {}
    // The second view is resolved with index 1, apart from the child's 0. It may resolve to
    // nothing, which leaves a single child, so place and draw both check for it.
    void resolveExtra(Resolver& r, const Scope& scope, Element& e) const override {
        if (auto s = resolveOne(r, second_, scope, 1)) e.children.push_back(std::move(s));
    }
    // The second view is offered the first one's final frame size, not the outer proposal, and has
    // no say in the size this node reports. It may still measure larger than the frame and stick
    // out.
    void place(Element& e, const Rect& frame, ProposedSize p) const override {
        child(e).place(frame, p);
        if (e.children.size() < 2) return;
        Size s = e.children[1]->measure(frame.size);
        e.children[1]->place(Rect(aligned(alignment_, frame, s), s), frame.size);
    }
    void draw(const Element& e, DisplayList& list) const override {
        const Element* second = e.children.size() > 1 ? e.children[1].get() : nullptr;
        switch (kind_) {
        case Kind::background:
            if (second) second->draw(list);
            e.children[0]->draw(list);
            break;
        case Kind::overlay:
            e.children[0]->draw(list);
            if (second) second->draw(list);
            break;
        case Kind::mask: {
            Layer layer;
            e.children[0]->draw(layer.content);
            // The mask is set before the second view is looked at. This makes the dereference
            // below valid, and a mask view that resolved to nothing leaves an empty mask rather
            // than no mask.
            layer.mask = DisplayList{};
            if (second) second->draw(*layer.mask);
            list.add(std::move(layer));
            break;
        }
        }
    }

private:
    View second_;
    Alignment alignment_;
    Kind kind_;
};

class BackgroundStyleNode final : public ModifierNode {
public:
    BackgroundStyleNode(View c, Style s) : ModifierNode(std::move(c)), style_(std::move(s)) {}
    void draw(const Element& e, DisplayList& list) const override {
        // The style is resolved while drawing, against the element's own environment and frame, so
        // it follows the colour scheme in force at this place in the tree. It is filled first so
        // that the child lies on top.
        list.fill(Path::rect(e.frame), style_.resolve(e.environment->colorScheme, e.frame));
        e.children[0]->draw(list);
    }

private:
    Style style_;
};

// Clips what the child draws to a shape computed from the element's frame. Layout is untouched,
// and a child that draws nothing adds no layer.
class ClipNode final : public ModifierNode {
public:
    ClipNode(View c, std::function<Path(const Rect&)> shape) : ModifierNode(std::move(c)), shape_(std::move(shape)) {}
    void draw(const Element& e, DisplayList& list) const override {
        Layer layer;
        layer.clip = ClipPath{shape_(e.frame), FillRule::nonZero};
        e.children[0]->draw(layer.content);
        if (!layer.content.empty()) list.add(std::move(layer));
    }
    // Lets detail::inputClip use the very shape that draw clips to, so the input area and the
    // visible area agree.
    Path shapeIn(const Rect& frame) const { return shape_(frame); }

private:
    std::function<Path(const Rect&)> shape_;
};

// Effects that change only the drawing.
class EffectNode final : public ModifierNode {
public:
    enum class Kind : std::uint8_t { hidden, opacity, scale, rotation, shadow, blur, blend, group, kept };
    Kind kind;
    // The meaning depends on kind: opacity and blur radius use a alone, scale uses a for x and b
    // for y, rotation keeps radians in a. The other kinds ignore both.
    double a = 0, b = 0;
    // A fraction of the frame, which scale and rotation turn into their fixed point.
    UnitPoint anchor;
    std::vector<Shadow> shadows;
    BlendMode mode = BlendMode::normal;
    EffectNode(View child, Kind k) : ModifierNode(std::move(child)), kind(k) {}

    // Works in three steps: read the current amounts, draw the child into a fresh layer, then set
    // the layer up by kind. Blur at 0 and shadow leave early because they append the content
    // directly instead of adding that layer.
    void draw(const Element& e, DisplayList& list) const override {
        // Hidden skips only the drawing. Measuring and placing are inherited, so the view still
        // takes up its room.
        if (kind == Kind::hidden) return;
        // Animatable amounts are read before anything is skipped, so the presentation keeps
        // them while the content is momentarily empty.
        double opacity = 1;
        Size scale{1, 1};
        Angle rotation;
        std::vector<Shadow> shownShadows;
        double blurRadius = 0;
        // A kind reads only its own amount, under the element's identity; the rest keep the
        // neutral values set above.
        switch (kind) {
        case Kind::opacity: opacity = presented(e.identity, Presentation::opacity, a); break;
        case Kind::scale: scale = presented(e.identity, Presentation::scale, Size{a, b}); break;
        case Kind::rotation: rotation = presented(e.identity, Presentation::rotation, Angle::fromRadians(a)); break;
        case Kind::shadow: shownShadows = presented(e.identity, Presentation::shadows, shadows); break;
        case Kind::blur: blurRadius = presented(e.identity, Presentation::blurRadius, a); break;
        default: break;
        }
        Layer layer;
        {
            // A visible shadow keeps a copy of the content as its mask.
            std::optional<FrameRedraw::Copied> copied;
            // Tests the presented shadows, not the target ones, so a layer still fading out counts
            // until its alpha reaches 0. The guard object ends with this block and so spans just
            // the child's drawing.
            if (std::any_of(shownShadows.begin(), shownShadows.end(),
                            [](const Shadow& s) { return s.color.alpha > 0; }))
                copied.emplace(FrameRedraw::Copied::Until::drawn);
            e.children[0]->draw(layer.content);
        }
        if (layer.content.empty()) return;
        // For a frame starting at x = 10 with width 200, an anchor x of 0.5 gives a pivot at 110.
        Point pivot{e.frame.minX() + anchor.x * e.frame.width(), e.frame.minY() + anchor.y * e.frame.height()};
        // Moves the pivot to the origin, applies t, and moves back, so the pivot itself stays put.
        // With a scale of 2 about 100, a point at 150 goes to 50, then 100, then 200.
        auto about = [&](const AffineTransform& t) {
            return AffineTransform::translation(-pivot.x, -pivot.y)
                .concatenating(t)
                .concatenating(AffineTransform::translation(pivot.x, pivot.y));
        };
        switch (kind) {
        case Kind::hidden: return;
        // The amount can lie outside the range, since the modifier accepts any number; 1.2 draws
        // as 1.
        case Kind::opacity: layer.opacity = std::clamp(opacity, 0.0, 1.0); break;
        case Kind::scale: layer.transform = about(AffineTransform::scale(scale.width, scale.height)); break;
        case Kind::rotation: layer.transform = about(AffineTransform::rotation(rotation)); break;
        case Kind::blur:
            // No layer at all at radius 0: the content draws as it would without the modifier.
            if (!(blurRadius > 0)) {
                list.append(std::move(layer.content));
                return;
            }
            // The layer takes half the modifier's radius, so blur(10) sets 5. Shadows halve theirs
            // in the same way, which keeps the two consistent.
            layer.blurRadius = blurRadius / 2;
            break;
        case Kind::blend: layer.blendMode = mode; break;
        case Kind::group: layer.compositingGroup = true; break;
        case Kind::kept: layer.cachesContent = true; break;
        case Kind::shadow: {
            // Shadows are added in list order and the content last, so a later shadow covers an
            // earlier one and the content covers them all.
            for (const auto& s : shownShadows) {
                if (!(s.color.alpha > 0)) continue; // a layer faded out entirely
                // The content's own shape, filled with the shadow colour, blurred and moved.
                Layer tint;
                // This has to be a copy: the content is needed again for the next shadow and for
                // the final append, which is the only place that moves it away.
                tint.mask = layer.content;
                Rect covered = drawnBounds(layer.content);
                // The bounds come from what was drawn, not from the frame, so content that sticks
                // out casts a shadow too. Growing them by 1 on each side keeps the edge of the
                // fill outside the edge of the mask.
                tint.content.fill(Path::rect(covered.insetBy(-1)), s.color);
                // The tinted shape sits in a layer of its own inside this one, so that blur and
                // offset act on the finished silhouette. In a single layer they would share it
                // with the mask.
                Layer shadow;
                shadow.transform = AffineTransform::translation(s.x, s.y);
                shadow.blurRadius = std::max(0.0, s.radius / 2);
                shadow.content.add(std::move(tint));
                list.add(std::move(shadow));
            }
            list.append(std::move(layer.content));
            return;
        }
        }
        list.add(std::move(layer));
    }
};

// Adds no element of its own: the child's elements go straight into out, however many there are.
// Only the scope passed down differs.
class EnvironmentNode final : public Node {
public:
    EnvironmentNode(View c, std::function<void(Environment&)> f) : child_(std::move(c)), change_(std::move(f)) {}
    void resolve(Resolver& r, const Scope& scope, Elements& out, const NodePtr&) const override {
        // Changes a copy, because the scope's environment is shared with views outside this
        // modifier. The change sees the inherited values, and a modifier nested further in runs
        // later and so wins for the same field.
        auto env = std::make_shared<Environment>(*scope.environment);
        change_(*env);
        Scope inner = scope;
        inner.environment = std::move(env);
        // Gives the child an identity distinct from this node's own. Identities below depend on
        // the constant, so altering it alters them all.
        inner.identity = detail::mixIdentity(scope.identity, 3);
        r.resolveView(child_, inner, out);
    }

private:
    View child_;
    std::function<void(Environment&)> change_;
};

// Ties the identity of the child's subtree to a caller's id: a different id hash gives the views
// below different identities. The id is also recorded on the resulting elements.
class IdNode final : public Node {
public:
    IdNode(View c, Identity id) : child_(std::move(c)), id_(std::move(id)) {}
    void resolve(Resolver& r, const Scope& scope, Elements& out, const NodePtr&) const override {
        Scope inner = scope;
        inner.identity = detail::mixIdentity(scope.identity, id_.hash());
        // out may already hold elements from earlier siblings, so only those added by this call
        // are tagged. With two ids stacked on one view, the outer loop runs last and its id is the
        // one that remains.
        size_t first = out.size();
        r.resolveView(child_, inner, out);
        for (size_t k = first; k < out.size(); ++k) out[k]->explicitId = id_;
    }

private:
    View child_;
    Identity id_;
};

class LifecycleNode final : public Node {
public:
    LifecycleNode(View c, std::function<void()> appear, std::function<void()> disappear)
        : child_(std::move(c)), appear_(std::move(appear)), disappear_(std::move(disappear)) {}
    // The callbacks are registered under this node's identity and the child gets a derived one.
    // Stacked onAppear and onDisappear modifiers therefore register under separate identities
    // instead of sharing one. Either callback may be empty, as those two methods set just one
    // each.
    void resolve(Resolver& r, const Scope& scope, Elements& out, const NodePtr&) const override {
        r.lifecycle(scope.identity, appear_, disappear_);
        Scope inner = scope;
        inner.identity = detail::mixIdentity(scope.identity, 5);
        r.resolveView(child_, inner, out);
    }

private:
    View child_;
    std::function<void()> appear_, disappear_;
};

// Builds the effects that need only numbers and an anchor. Shadows and blend mode fill in their
// own fields in their methods below.
View effect(const View& v, EffectNode::Kind k, double a, double b = 0, UnitPoint anchor = {}) {
    auto n = std::make_shared<EffectNode>(v, k);
    n->a = a;
    n->b = b;
    n->anchor = anchor;
    return View(n);
}

} // namespace

// ---- Modifier methods -------------------------------------------------------------------------

std::optional<Path> detail::inputClip(const Element& e) {
    // The region an element limits input to, or nullopt when it sets no limit. Scroll views are
    // recognised by kind and clips by node type; a mask shapes the drawing but is not counted
    // here.
    if (e.kind == ViewKind::scroll) return Path::rect(e.frame);
    if (const auto* clip = dynamic_cast<const ClipNode*>(e.node)) return clip->shapeIn(e.frame);
    return std::nullopt;
}

// True just for the hidden effect. A view with opacity 0 is not reported, although it can't be
// seen either.
bool detail::hidesContent(const Element& e) {
    const auto* effect = dynamic_cast<const EffectNode*>(e.node);
    return effect && effect->kind == EffectNode::Kind::hidden;
}

// Edges outside the set get an inset of 0. The values are positional: top, leading, bottom,
// trailing.
View View::padding(Edges edges, double length) const {
    EdgeInsets e{edges.has(Edge::top) ? length : 0, edges.has(Edge::leading) ? length : 0,
                 edges.has(Edge::bottom) ? length : 0, edges.has(Edge::trailing) ? length : 0};
    return padding(e);
}
View View::padding(EdgeInsets insets) const { return wrap<PaddingNode>(*this, insets); }
// Exact lengths travel in the ideal fields, and the true flag makes FrameNode read them as fixed.
// A missing length leaves that axis to the child.
View View::frame(std::optional<double> width, std::optional<double> height, Alignment alignment) const {
    FrameLimits l;
    l.idealWidth = width;
    l.idealHeight = height;
    l.alignment = alignment;
    return wrap<FrameNode>(*this, l, true);
}
View View::frame(const FrameLimits& limits) const { return wrap<FrameNode>(*this, limits, false); }
View View::fixedSize(bool h, bool v) const { return wrap<FixedSizeNode>(*this, h, v); }
View View::layoutPriority(double p) const { return wrap<PriorityNode>(*this, p); }
View View::aspectRatio(std::optional<double> r, ContentMode m) const { return wrap<AspectRatioNode>(*this, r, m); }
View View::offset(double x, double y) const { return wrap<OffsetNode>(*this, x, y); }

View View::background(View content, Alignment a) const {
    return wrap<LayeredNode>(*this, std::move(content), a, LayeredNode::Kind::background);
}
View View::background(Style style) const { return wrap<BackgroundStyleNode>(*this, std::move(style)); }
View View::overlay(View content, Alignment a) const {
    return wrap<LayeredNode>(*this, std::move(content), a, LayeredNode::Kind::overlay);
}
View View::mask(View content, Alignment a) const {
    return wrap<LayeredNode>(*this, std::move(content), a, LayeredNode::Kind::mask);
}
// The shape is captured by value because the path is computed later, whenever the view is drawn or
// its input area is asked for.
View View::clipShape(Shape shape) const {
    return wrap<ClipNode>(*this, [shape](const Rect& r) { return shape.path(r); });
}
View View::clipShape(std::function<Path(const Rect&)> shape) const { return wrap<ClipNode>(*this, std::move(shape)); }

// With false the view itself is returned, without an extra node around it.
View View::hidden(bool isHidden) const { return isHidden ? effect(*this, EffectNode::Kind::hidden, 0) : *this; }
View View::opacity(double v) const { return effect(*this, EffectNode::Kind::opacity, v); }
View View::scaleEffect(double x, double y, UnitPoint anchor) const {
    return effect(*this, EffectNode::Kind::scale, x, y, anchor);
}
View View::rotationEffect(Angle angle, UnitPoint anchor) const {
    return effect(*this, EffectNode::Kind::rotation, angle.radians, 0, anchor);
}
// Goes through the list form, so one shadow and several take the same drawing path.
View View::shadow(Color color, double radius, double x, double y) const {
    return shadows({Shadow{color, radius, x, y}});
}
View View::shadows(std::vector<Shadow> layers) const {
    auto n = std::make_shared<EffectNode>(*this, EffectNode::Kind::shadow);
    n->shadows = std::move(layers);
    return View(n);
}
View View::blur(double radius) const { return effect(*this, EffectNode::Kind::blur, radius); }
View View::blendMode(BlendMode mode) const {
    auto n = std::make_shared<EffectNode>(*this, EffectNode::Kind::blend);
    n->mode = mode;
    return View(n);
}
View View::compositingGroup() const { return effect(*this, EffectNode::Kind::group, 0); }
View View::drawingGroup() const { return effect(*this, EffectNode::Kind::kept, 0); }

View View::environment(std::function<void(Environment&)> change) const {
    return wrap<EnvironmentNode>(*this, std::move(change));
}

View View::colorScheme(ColorScheme scheme) const {
    return environment([scheme](Environment& e) { e.colorScheme = scheme; });
}
// Passing false changes nothing, so it doesn't enable a view again inside a disabled parent.
View View::disabled(bool isDisabled) const {
    if (!isDisabled) return *this;
    return environment([](Environment& e) { e.isEnabled = false; });
}

View View::id(Identity identity) const { return wrap<IdNode>(*this, std::move(identity)); }
View View::onAppear(std::function<void()> action) const {
    return wrap<LifecycleNode>(*this, std::move(action), nullptr);
}
View View::onDisappear(std::function<void()> action) const {
    return wrap<LifecycleNode>(*this, nullptr, std::move(action));
}

} // namespace ui
