// The built-in views and modifiers: how each resolves, measures, places and draws.
#include "ui/motion/Presentation.hpp"
#include "ui/view/ViewInternals.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ui {

// Shadow layers animate channel by channel; a layer on one side only fades from or to clear.
template <>
struct Animatable<Shadow> {
    static void write(const Shadow& s, AnimatableData& out) {
        Animatable<Color>::write(s.color, out);
        detail::push(out, s.radius, s.x, s.y);
    }
    static Shadow read(const Shadow& like, const double*& p) {
        Shadow s;
        s.color = Animatable<Color>::read(like.color, p);
        s.radius = p[0];
        s.x = p[1];
        s.y = p[2];
        p += 3;
        return s;
    }
    static Shadow faded(Shadow s) {
        s.color = s.color.withAlpha(0);
        return s;
    }
};

namespace {

using detail::Elements;
using detail::Resolver;
using detail::Scope;
using NodePtr = std::shared_ptr<const Node>;

constexpr double kDefaultSpacing = 8;

std::uint64_t typeTag(const View& v) { return v.node() ? typeid(*v.node()).hash_code() : 0; }

Scope childScope(const Scope& scope, size_t index, const View& child, std::optional<Axis> axis) {
    Scope s = scope;
    s.identity = detail::mixIdentity(detail::mixIdentity(scope.identity, index + 1), typeTag(child));
    s.stackAxis = axis;
    return s;
}

void resolveChildren(Resolver& r, const Scope& scope, const std::vector<View>& children, Elements& out,
                     std::optional<Axis> axis) {
    for (size_t i = 0; i < children.size(); ++i) r.resolveView(children[i], childScope(scope, i, children[i], axis), out);
}

std::unique_ptr<Element> resolveOne(Resolver& r, const View& v, const Scope& scope, size_t slot) {
    Elements out;
    Scope s = scope;
    s.identity = detail::mixIdentity(scope.identity, slot + 101);
    r.resolveView(v, s, out);
    return detail::single(std::move(out), s, false);
}

double mainOf(Size s, Axis a) { return a == Axis::horizontal ? s.width : s.height; }
double crossOf(Size s, Axis a) { return a == Axis::horizontal ? s.height : s.width; }
std::optional<double> mainOf(const ProposedSize& p, Axis a) { return a == Axis::horizontal ? p.width : p.height; }
std::optional<double> crossOf(const ProposedSize& p, Axis a) { return a == Axis::horizontal ? p.height : p.width; }
ProposedSize make(Axis a, std::optional<double> main, std::optional<double> cross) {
    return a == Axis::horizontal ? ProposedSize{main, cross} : ProposedSize{cross, main};
}
Size makeSize(Axis a, double main, double cross) { return a == Axis::horizontal ? Size{main, cross} : Size{cross, main}; }

double alignX(HorizontalAlignment h, double outer, double inner) {
    switch (h) {
    case HorizontalAlignment::leading: return 0;
    case HorizontalAlignment::center: return (outer - inner) / 2;
    case HorizontalAlignment::trailing: return outer - inner;
    }
    return 0;
}

double alignY(VerticalAlignment v, double outer, double inner) {
    switch (v) {
    case VerticalAlignment::top: return 0;
    case VerticalAlignment::bottom: return outer - inner;
    default: return (outer - inner) / 2;  // baselines inside a frame fall back to centring
    }
}

Point aligned(Alignment a, const Rect& outer, Size inner) {
    return {outer.minX() + alignX(a.horizontal, outer.width(), inner.width),
            outer.minY() + alignY(a.vertical, outer.height(), inner.height)};
}

// ---- Leaves and containers ------------------------------------------------------------

class EmptyNode final : public Node {
public:
    void resolve(Resolver&, const Scope&, Elements&, const NodePtr&) const override {}
};

class GroupNode final : public Node {
public:
    explicit GroupNode(std::vector<View> children) : children_(std::move(children)) {}
    void resolve(Resolver& r, const Scope& scope, Elements& out, const NodePtr&) const override {
        resolveChildren(r, scope, children_, out, scope.stackAxis);
    }

private:
    std::vector<View> children_;
};

class ForEachNode final : public Node {
public:
    explicit ForEachNode(std::vector<std::pair<Identity, View>> children) : children_(std::move(children)) {}
    void resolve(Resolver& r, const Scope& scope, Elements& out, const NodePtr&) const override {
        for (const auto& [id, view] : children_) {
            Scope s = scope;
            s.identity = detail::mixIdentity(scope.identity, id.hash());
            size_t first = out.size();
            r.resolveView(view, s, out);
            for (size_t k = first; k < out.size(); ++k)
                if (!out[k]->explicitId) out[k]->explicitId = id;
        }
    }

private:
    std::vector<std::pair<Identity, View>> children_;
};

class SpacerNode final : public Node {
public:
    explicit SpacerNode(std::optional<double> minLength) : minLength_(minLength) {}
    void resolve(Resolver&, const Scope& scope, Elements& out, const NodePtr& self) const override {
        auto e = detail::makeElement(ViewKind::spacer, scope, self);
        e->isSpacer = true;
        out.push_back(std::move(e));
    }
    Size sizeThatFits(Element& e, ProposedSize p) const override {
        double min = minLength_.value_or(kDefaultSpacing);
        auto along = [&](std::optional<double> v) { return std::max(min, v.value_or(min)); };
        if (!e.stackAxis) return {along(p.width), along(p.height)};
        return makeSize(*e.stackAxis, along(mainOf(p, *e.stackAxis)), 0);
    }

private:
    std::optional<double> minLength_;
};

// A hairline across its stack: horizontal in a column, vertical in a row.
class DividerNode final : public Node {
public:
    void resolve(Resolver&, const Scope& scope, Elements& out, const NodePtr& self) const override {
        out.push_back(detail::makeElement(ViewKind::shape, scope, self));
    }
    Size sizeThatFits(Element& e, ProposedSize p) const override {
        if (e.stackAxis == Axis::horizontal) return {1, p.height.value_or(1)};
        return {p.width.value_or(1), 1};
    }
    void draw(const Element& e, DisplayList& list) const override {
        bool dark = e.environment->colorScheme == ColorScheme::dark;
        list.fill(Path::rect(e.frame), dark ? Color::rgb(1, 1, 1, 0.1) : Color::rgb(0, 0, 0, 0.1));
    }
};

// Stacks share their length by priority, then by flexibility: the least flexible child is
// offered its share first, and what it does not take goes to the others.
class StackNode final : public Node {
public:
    StackNode(std::optional<Axis> axis, Alignment alignment, std::optional<double> spacing, std::vector<View> children)
        : axis_(axis), alignment_(alignment), spacing_(spacing), children_(std::move(children)) {}

    void resolve(Resolver& r, const Scope& scope, Elements& out, const NodePtr& self) const override {
        auto e = detail::makeElement(axis_ ? ViewKind::stack : ViewKind::zstack, scope, self);
        Scope inner = scope;
        inner.stackAxis = axis_;
        resolveChildren(r, inner, children_, e->children, axis_);
        out.push_back(std::move(e));
    }

    struct Plan {
        std::vector<Size> sizes;
        std::vector<ProposedSize> proposals;
        std::vector<Point> offsets;
        Size total;
    };

    std::optional<double> guide(Element& child, Size size) const {
        switch (alignment_.vertical) {
        case VerticalAlignment::firstTextBaseline: return child.firstBaseline(size).value_or(size.height);
        case VerticalAlignment::lastTextBaseline: return child.lastBaseline(size).value_or(size.height);
        default: return std::nullopt;
        }
    }

    Plan plan(Element& e, ProposedSize p) const {
        Plan plan;
        const size_t n = e.children.size();
        plan.sizes.resize(n);
        plan.proposals.resize(n);
        plan.offsets.resize(n);
        if (n == 0) return plan;
        if (!axis_) {
            for (size_t i = 0; i < n; ++i) {
                plan.proposals[i] = p;
                plan.sizes[i] = e.children[i]->measure(p);
            }
            // Children share one alignment point; the stack is their union around it.
            double left = 0, right = 0, up = 0, down = 0;
            std::vector<double> gx(n), gy(n);
            for (size_t i = 0; i < n; ++i) {
                Size s = plan.sizes[i];
                gx[i] = alignX(alignment_.horizontal, 0, -s.width);
                auto g = guide(*e.children[i], s);
                gy[i] = g ? *g : alignY(alignment_.vertical, 0, -s.height);
                left = std::max(left, gx[i]);
                right = std::max(right, s.width - gx[i]);
                up = std::max(up, gy[i]);
                down = std::max(down, s.height - gy[i]);
            }
            plan.total = {left + right, up + down};
            for (size_t i = 0; i < n; ++i) plan.offsets[i] = {left - gx[i], up - gy[i]};
            return plan;
        }
        const Axis a = *axis_;
        std::vector<double> gaps(n, 0);
        double totalSpacing = 0;
        for (size_t i = 1; i < n; ++i) {
            gaps[i] = spacing_ ? *spacing_
                               : (e.children[i - 1]->isSpacer || e.children[i]->isSpacer ? 0 : kDefaultSpacing);
            totalSpacing += gaps[i];
        }
        auto cross = crossOf(p, a);
        auto main = mainOf(p, a);
        if (!main) {
            for (size_t i = 0; i < n; ++i) {
                plan.proposals[i] = make(a, std::nullopt, cross);
                plan.sizes[i] = e.children[i]->measure(plan.proposals[i]);
            }
        } else if (std::isinf(*main) || *main == 0) {
            for (size_t i = 0; i < n; ++i) {
                plan.proposals[i] = make(a, *main, cross);
                plan.sizes[i] = e.children[i]->measure(plan.proposals[i]);
            }
        } else {
            std::vector<double> minimum(n), flexibility(n);
            for (size_t i = 0; i < n; ++i) {
                minimum[i] = mainOf(e.children[i]->measure(make(a, 0.0, cross)), a);
                flexibility[i] = mainOf(e.children[i]->measure(make(a, infinity, cross)), a) - minimum[i];
            }
            std::vector<size_t> order(n);
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
                if (e.children[x]->priority != e.children[y]->priority)
                    return e.children[x]->priority > e.children[y]->priority;
                return flexibility[x] < flexibility[y];
            });
            double remaining = *main - totalSpacing;
            size_t k = 0;
            while (k < n) {
                double priority = e.children[order[k]]->priority;
                size_t end = k;
                while (end < n && e.children[order[end]]->priority == priority) ++end;
                double reserved = 0;  // lower priorities keep at least their minimum
                for (size_t j = end; j < n; ++j) reserved += minimum[order[j]];
                double room = remaining - reserved;
                for (size_t j = k; j < end; ++j) {
                    size_t i = order[j];
                    double share = std::max(0.0, room / static_cast<double>(end - j));
                    plan.proposals[i] = make(a, share, cross);
                    plan.sizes[i] = e.children[i]->measure(plan.proposals[i]);
                    room -= mainOf(plan.sizes[i], a);
                    remaining -= mainOf(plan.sizes[i], a);
                }
                k = end;
            }
        }
        double length = totalSpacing;
        for (const auto& s : plan.sizes) length += mainOf(s, a);
        // Cross axis.
        double crossTotal = 0, above = 0, below = 0;
        std::vector<std::optional<double>> guides(n);
        if (a == Axis::horizontal) {
            for (size_t i = 0; i < n; ++i) {
                guides[i] = guide(*e.children[i], plan.sizes[i]);
                if (guides[i]) {
                    above = std::max(above, *guides[i]);
                    below = std::max(below, plan.sizes[i].height - *guides[i]);
                }
                crossTotal = std::max(crossTotal, plan.sizes[i].height);
            }
            if (alignment_.vertical == VerticalAlignment::firstTextBaseline ||
                alignment_.vertical == VerticalAlignment::lastTextBaseline)
                crossTotal = above + below;
        } else {
            for (const auto& s : plan.sizes) crossTotal = std::max(crossTotal, s.width);
        }
        double pos = 0;
        for (size_t i = 0; i < n; ++i) {
            pos += gaps[i];
            double c = a == Axis::horizontal
                           ? (guides[i] ? above - *guides[i] : alignY(alignment_.vertical, crossTotal, plan.sizes[i].height))
                           : alignX(alignment_.horizontal, crossTotal, plan.sizes[i].width);
            plan.offsets[i] = a == Axis::horizontal ? Point{pos, c} : Point{c, pos};
            pos += mainOf(plan.sizes[i], a);
        }
        plan.total = makeSize(a, length, crossTotal);
        return plan;
    }

    Size sizeThatFits(Element& e, ProposedSize p) const override { return plan(e, p).total; }

    void place(Element& e, const Rect& frame, ProposedSize p) const override {
        Plan pl = plan(e, p);
        Point origin = frame.origin;
        if (!axis_) origin = aligned(alignment_, frame, pl.total);
        for (size_t i = 0; i < e.children.size(); ++i)
            e.children[i]->place(Rect(origin + pl.offsets[i], pl.sizes[i]), pl.proposals[i]);
    }

    std::optional<double> baseline(Element& e, Size size, bool first) const {
        Plan pl = plan(e, size);
        size_t n = e.children.size();
        for (size_t k = 0; k < n; ++k) {
            size_t i = first ? k : n - 1 - k;
            auto b = first ? e.children[i]->firstBaseline(pl.sizes[i]) : e.children[i]->lastBaseline(pl.sizes[i]);
            if (b) return *b + pl.offsets[i].y;
        }
        return std::nullopt;
    }
    std::optional<double> firstBaseline(Element& e, Size size) const override { return baseline(e, size, true); }
    std::optional<double> lastBaseline(Element& e, Size size) const override { return baseline(e, size, false); }

private:
    std::optional<Axis> axis_;
    Alignment alignment_;
    std::optional<double> spacing_;
    std::vector<View> children_;
};

class GridNode final : public Node {
public:
    GridNode(std::vector<std::vector<View>> rows, Alignment alignment, std::optional<double> h, std::optional<double> v)
        : rows_(std::move(rows)), alignment_(alignment), hSpacing_(h.value_or(kDefaultSpacing)),
          vSpacing_(v.value_or(kDefaultSpacing)) {}

    struct Cells {
        std::vector<std::vector<Element*>> rows;
        size_t columns = 0;
    };

    void resolve(Resolver& r, const Scope& scope, Elements& out, const NodePtr& self) const override {
        auto e = detail::makeElement(ViewKind::grid, scope, self);
        auto counts = std::make_shared<std::vector<size_t>>();
        for (size_t row = 0; row < rows_.size(); ++row) {
            Scope rs = scope;
            rs.identity = detail::mixIdentity(scope.identity, row + 1);
            size_t before = e->children.size();
            for (size_t c = 0; c < rows_[row].size(); ++c) {
                Elements cell;
                Scope cs = childScope(rs, c, rows_[row][c], std::nullopt);
                r.resolveView(rows_[row][c], cs, cell);
                if (auto one = detail::single(std::move(cell), cs, false)) e->children.push_back(std::move(one));
            }
            counts->push_back(e->children.size() - before);
        }
        e->data = counts;
        out.push_back(std::move(e));
    }

    Cells cells(Element& e) const {
        Cells c;
        auto& counts = *std::static_pointer_cast<std::vector<size_t>>(e.data);
        size_t k = 0;
        for (size_t n : counts) {
            std::vector<Element*> row;
            for (size_t i = 0; i < n; ++i) row.push_back(e.children[k++].get());
            c.columns = std::max(c.columns, n);
            c.rows.push_back(std::move(row));
        }
        return c;
    }

    struct Plan {
        std::vector<double> widths, heights;
        Size total;
    };

    Plan plan(Element& e, ProposedSize p) const {
        Cells c = cells(e);
        Plan pl;
        pl.widths.assign(c.columns, 0);
        std::vector<bool> flexible(c.columns, false);
        for (auto& row : c.rows)
            for (size_t i = 0; i < row.size(); ++i) {
                pl.widths[i] = std::max(pl.widths[i], row[i]->measure({std::nullopt, std::nullopt}).width);
                if (row[i]->measure({infinity, std::nullopt}).width > pl.widths[i]) flexible[i] = true;
            }
        double spacing = c.columns > 1 ? hSpacing_ * static_cast<double>(c.columns - 1) : 0;
        double sum = std::accumulate(pl.widths.begin(), pl.widths.end(), 0.0) + spacing;
        size_t flexCount = static_cast<size_t>(std::count(flexible.begin(), flexible.end(), true));
        if (p.width && std::isfinite(*p.width) && *p.width > sum && flexCount > 0)
            for (size_t i = 0; i < c.columns; ++i)
                if (flexible[i]) pl.widths[i] += (*p.width - sum) / static_cast<double>(flexCount);
        for (auto& row : c.rows) {
            double h = 0;
            for (size_t i = 0; i < row.size(); ++i) h = std::max(h, row[i]->measure({pl.widths[i], std::nullopt}).height);
            pl.heights.push_back(h);
        }
        double width = std::accumulate(pl.widths.begin(), pl.widths.end(), 0.0) + spacing;
        double height = std::accumulate(pl.heights.begin(), pl.heights.end(), 0.0) +
                        (c.rows.size() > 1 ? vSpacing_ * static_cast<double>(c.rows.size() - 1) : 0);
        pl.total = {width, height};
        return pl;
    }

    Size sizeThatFits(Element& e, ProposedSize p) const override { return plan(e, p).total; }

    void place(Element& e, const Rect& frame, ProposedSize p) const override {
        Plan pl = plan(e, p);
        Cells c = cells(e);
        double y = frame.minY();
        for (size_t r = 0; r < c.rows.size(); ++r) {
            double x = frame.minX();
            for (size_t i = 0; i < c.rows[r].size(); ++i) {
                ProposedSize cp{pl.widths[i], std::nullopt};
                Size s = c.rows[r][i]->measure(cp);
                Rect cell(x, y, pl.widths[i], pl.heights[r]);
                c.rows[r][i]->place(Rect(aligned(alignment_, cell, s), s), cp);
                x += pl.widths[i] + hSpacing_;
            }
            y += pl.heights[r] + vSpacing_;
        }
    }

private:
    std::vector<std::vector<View>> rows_;
    Alignment alignment_;
    double hSpacing_, vSpacing_;
};

class LayoutNode final : public Node {
public:
    LayoutNode(std::shared_ptr<const Layout> layout, std::vector<View> children)
        : layout_(std::move(layout)), children_(std::move(children)) {}
    void resolve(Resolver& r, const Scope& scope, Elements& out, const NodePtr& self) const override {
        auto e = detail::makeElement(ViewKind::layout, scope, self);
        resolveChildren(r, scope, children_, e->children, std::nullopt);
        out.push_back(std::move(e));
    }
    static LayoutSubviews subviews(Element& e) {
        LayoutSubviews s;
        for (auto& c : e.children) s.emplace_back(*c);
        return s;
    }
    Size sizeThatFits(Element& e, ProposedSize p) const override { return layout_->sizeThatFits(p, subviews(e)); }
    void place(Element& e, const Rect& frame, ProposedSize p) const override {
        layout_->placeSubviews(frame, p, subviews(e));
    }

private:
    std::shared_ptr<const Layout> layout_;
    std::vector<View> children_;
};

// ---- Text ---------------------------------------------------------------------------------

class TextNode final : public Node {
public:
    explicit TextNode(std::vector<Span> spans) : spans_(std::move(spans)) {}

    void resolve(Resolver&, const Scope& scope, Elements& out, const NodePtr& self) const override {
        auto e = detail::makeElement(ViewKind::text, scope, self);
        const Environment& env = *scope.environment;
        auto data = std::make_shared<detail::TextData>();
        const double k = env.textScale > 0 ? env.textScale : 1;
        for (const auto& span : spans_) {
            TextAttributes a;
            if (auto* s = std::get_if<std::string>(&span.content))
                a.text = *s;
            else {
                const auto& key = std::get<LocalizedString>(span.content);
                a.text = env.localization ? env.localization->format(key) : formatIntegers(key.key, key.arguments);
            }
            Font f = span.font.value_or(env.font);
            if (span.weight) f.weight = *span.weight;
            a.face = f.resolve();
            a.size = f.size * k;
            a.tracking = span.tracking.value_or(env.tracking) * k;
            a.color = span.color.value_or(env.foregroundStyle()).color(env.colorScheme);
            a.monospacedDigits = span.monospacedDigits.value_or(env.monospacedDigits);
            data->content += a.text;
            data->runs.push_back(std::move(a));
        }
        data->options.lineLimit = env.lineLimit;
        data->options.minimumScaleFactor = env.minimumScaleFactor;
        data->options.truncation = env.truncation;
        data->options.lineSpacing = env.lineSpacing * k;
        if (env.lineHeight) data->options.lineHeight = *env.lineHeight * k;
        data->options.alignment = env.multilineTextAlignment;
        e->data = data;
        out.push_back(std::move(e));
    }

    static detail::TextData& text(const Element& e) { return *std::static_pointer_cast<detail::TextData>(e.data); }

    Size sizeThatFits(Element& e, ProposedSize p) const override { return text(e).layout(p.width, p.height)->size; }
    void place(Element& e, const Rect&, ProposedSize p) const override {
        auto& t = text(e);
        t.placed = t.layout(p.width, p.height, true);
    }
    std::optional<double> firstBaseline(Element& e, Size size) const override {
        const auto& l = *text(e).layout(size.width, size.height);
        if (l.lines.empty()) return std::nullopt;
        return l.firstBaseline;
    }
    std::optional<double> lastBaseline(Element& e, Size size) const override {
        const auto& l = *text(e).layout(size.width, size.height);
        if (l.lines.empty()) return std::nullopt;
        return l.lastBaseline;
    }
    void draw(const Element& e, DisplayList& list) const override {
        const auto& t = text(e);
        if (!t.placed) return;
        for (const auto& line : t.placed->lines)
            for (const auto& run : line.runs) {
                TextRun r = run;
                r.origin = r.origin + e.frame.origin;
                list.text(std::move(r));
            }
    }

private:
    std::vector<Span> spans_;
};

// ---- Shapes, images, canvases -------------------------------------------------------------

class ShapeNode final : public Node {
public:
    std::function<Path(const Rect&)> path;
    std::function<Path(const Rect&, const AnimatableData&)> dataPath;
    AnimatableData data;
    std::optional<Shape> shape;
    bool circle = false;
    std::optional<Style> fill;
    std::optional<Style> stroke;
    StrokeStyle strokeStyle;
    bool strokeInside = false;

    void resolve(Resolver&, const Scope& scope, Elements& out, const NodePtr& self) const override {
        out.push_back(detail::makeElement(ViewKind::shape, scope, self));
    }
    Size sizeThatFits(Element&, ProposedSize p) const override { return p.replacingUnspecified(10); }

    // `shown` is the shape's animatable data as on screen (corner radius and inset of a
    // built-in shape, or a custom shape's own numbers).
    Path pathIn(const Rect& r, const AnimatableData& shown) const {
        if (circle) {
            double d = std::min(r.width(), r.height());
            return Path::ellipse(Rect(r.midX() - d / 2, r.midY() - d / 2, d, d));
        }
        if (shape) {
            Shape s = *shape;
            if (shown.size() >= 2) {
                s.cornerRadius = std::max(0.0, shown[0]);
                s.insetAmount = shown[1];
            }
            return s.path(r);
        }
        if (dataPath) return dataPath(r, shown);
        return path ? path(r) : Path();
    }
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
        if (!shown.empty()) shown = presented(e.identity, Presentation::shapeData, shown);
        if (fill || !stroke)
            list.fill(pathIn(e.frame, shown),
                      shownPaint(e.identity, Presentation::fill,
                                 (fill ? *fill : env.foregroundStyle()).resolve(env.colorScheme, e.frame)));
        if (stroke) {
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
        layer.transform = AffineTransform::translation(e.frame.minX(), e.frame.minY());
        CanvasContext ctx{layer.content, e.frame.size, *e.environment};
        if (draw_) draw_(ctx);
        if (!layer.content.empty()) list.add(std::move(layer));
    }

private:
    std::function<void(CanvasContext&)> draw_;
};

// ---- Scroll views and geometry readers ------------------------------------------------------

class ScrollNode final : public Node {
public:
    ScrollNode(View content, Axis axis, std::shared_ptr<const Binding<double>> offset)
        : content_(std::move(content)), axis_(axis), offset_(std::move(offset)) {}

    struct Data {
        std::shared_ptr<detail::Slot<double>> hostOffset;
    };

    void resolve(Resolver& r, const Scope& scope, Elements& out, const NodePtr& self) const override {
        auto e = detail::makeElement(ViewKind::scroll, scope, self);
        if (auto child = resolveOne(r, content_, scope, 0)) e->children.push_back(std::move(child));
        auto data = std::make_shared<Data>();
        if (!offset_) {
            auto& slots = r.slots(scope.identity);
            if (slots.empty()) slots.push_back(std::make_shared<detail::Slot<double>>(0.0, r.invalidation()));
            data->hostOffset = std::static_pointer_cast<detail::Slot<double>>(slots[0]);
        }
        e->data = data;
        out.push_back(std::move(e));
    }
    ProposedSize contentProposal(ProposedSize p) const {
        return make(axis_, std::nullopt, crossOf(p, axis_));
    }
    Size sizeThatFits(Element& e, ProposedSize p) const override {
        Size c = e.children.empty() ? Size{} : e.children[0]->measure(contentProposal(p));
        return makeSize(axis_, mainOf(p, axis_).value_or(mainOf(c, axis_)), crossOf(p, axis_).value_or(crossOf(c, axis_)));
    }
    void place(Element& e, const Rect& frame, ProposedSize p) const override {
        if (e.children.empty()) return;
        ProposedSize cp = contentProposal(make(axis_, mainOf(frame.size, axis_), crossOf(p, axis_)));
        Size c = e.children[0]->measure(cp);
        auto& data = *std::static_pointer_cast<Data>(e.data);
        double wanted = offset_ ? offset_->get() : data.hostOffset->value;
        double limit = std::max(0.0, mainOf(c, axis_) - mainOf(frame.size, axis_));
        double offset = std::clamp(std::isfinite(wanted) ? wanted : 0.0, 0.0, limit);
        Point origin = axis_ == Axis::horizontal ? Point{frame.minX() - offset, frame.minY()}
                                                 : Point{frame.minX(), frame.minY() - offset};
        e.children[0]->place(Rect(origin, c), cp);
    }
    void draw(const Element& e, DisplayList& list) const override {
        Layer layer;
        layer.clip = ClipPath{Path::rect(e.frame), FillRule::nonZero};
        for (const auto& c : e.children) c->draw(layer.content);
        if (!layer.content.empty()) list.add(std::move(layer));
    }

private:
    View content_;
    Axis axis_;
    std::shared_ptr<const Binding<double>> offset_;
};

class GeometryNode final : public Node {
public:
    explicit GeometryNode(std::function<View(const GeometryProxy&)> f) : content_(std::move(f)) {}
    void resolve(Resolver&, const Scope& scope, Elements& out, const NodePtr& self) const override {
        auto e = detail::makeElement(ViewKind::geometry, scope, self);
        e->data = std::make_shared<Scope>(scope);
        out.push_back(std::move(e));
    }
    Size sizeThatFits(Element&, ProposedSize p) const override { return p.replacingUnspecified(10); }
    void place(Element& e, const Rect& frame, ProposedSize) const override {
        e.children.clear();
        Resolver* r = detail::activeResolver();
        if (!r || !content_) return;
        const Scope& scope = *std::static_pointer_cast<Scope>(e.data);
        View v = content_(GeometryProxy{frame.size, frame});
        Scope inner = scope;
        inner.identity = detail::mixIdentity(scope.identity, 7);
        inner.stackAxis.reset();
        r->resolveView(v, inner, e.children);
        for (auto& c : e.children) {
            Size s = c->measure(frame.size);
            c->place(Rect(frame.origin, s), frame.size);
        }
    }

private:
    std::function<View(const GeometryProxy&)> content_;
};

// ---- Modifiers ------------------------------------------------------------------------------

// A modifier with one child that it may measure, place and draw differently.
class ModifierNode : public Node {
public:
    explicit ModifierNode(View child) : child_(std::move(child)) {}
    void resolve(Resolver& r, const Scope& scope, Elements& out, const NodePtr& self) const override {
        auto child = resolveOne(r, child_, scope, 0);
        if (!child) return;
        auto e = detail::makeElement(ViewKind::modifier, scope, self);
        e->priority = child->priority;
        e->children.push_back(std::move(child));
        resolveExtra(r, scope, *e);
        out.push_back(std::move(e));
    }
    virtual void resolveExtra(Resolver&, const Scope&, Element&) const {}
    static Element& child(Element& e) { return *e.children[0]; }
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
    static std::optional<double> shrink(std::optional<double> v, double by) {
        if (!v) return v;
        return std::max(0.0, *v - by);
    }
    ProposedSize inner(ProposedSize p) const {
        return {shrink(p.width, insets_.leading + insets_.trailing), shrink(p.height, insets_.top + insets_.bottom)};
    }
    Size sizeThatFits(Element& e, ProposedSize p) const override {
        Size s = child(e).measure(inner(p));
        return {std::max(0.0, s.width + insets_.leading + insets_.trailing),
                std::max(0.0, s.height + insets_.top + insets_.bottom)};
    }
    void place(Element& e, const Rect& frame, ProposedSize p) const override {
        ProposedSize ip = inner(p);
        Size s = child(e).measure(ip);
        child(e).place(Rect(frame.minX() + insets_.leading, frame.minY() + insets_.top, s.width, s.height), ip);
    }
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

class FrameNode final : public ModifierNode {
public:
    FrameNode(View c, FrameLimits limits, bool fixed) : ModifierNode(std::move(c)), l_(limits), fixed_(fixed) {}

    static std::optional<double> clampOpt(std::optional<double> v, std::optional<double> lo, std::optional<double> hi) {
        if (!v) return v;
        double r = *v;
        if (hi) r = std::min(r, *hi);
        if (lo) r = std::max(r, *lo);
        return r;
    }
    ProposedSize inner(ProposedSize p) const {
        if (fixed_) return {l_.idealWidth ? l_.idealWidth : p.width, l_.idealHeight ? l_.idealHeight : p.height};
        auto w = p.width ? clampOpt(p.width, l_.minWidth, l_.maxWidth) : l_.idealWidth;
        auto h = p.height ? clampOpt(p.height, l_.minHeight, l_.maxHeight) : l_.idealHeight;
        return {w, h};
    }
    static double resolveLength(std::optional<double> proposal, std::optional<double> ideal, std::optional<double> min,
                                std::optional<double> max, double child) {
        double p = proposal ? *proposal : ideal.value_or(child);
        double lo = min.value_or(child), hi = max.value_or(child);
        if (!min) lo = std::min(lo, hi);
        if (!max) hi = std::max(hi, lo);
        return std::clamp(p, lo, std::max(lo, hi));
    }
    Size outer(Size c, ProposedSize p) const {
        if (fixed_) return {l_.idealWidth.value_or(c.width), l_.idealHeight.value_or(c.height)};
        double w = (l_.minWidth || l_.maxWidth) ? resolveLength(p.width, l_.idealWidth, l_.minWidth, l_.maxWidth, c.width)
                                                : (p.width ? c.width : l_.idealWidth.value_or(c.width));
        double h = (l_.minHeight || l_.maxHeight)
                       ? resolveLength(p.height, l_.idealHeight, l_.minHeight, l_.maxHeight, c.height)
                       : (p.height ? c.height : l_.idealHeight.value_or(c.height));
        return {w, h};
    }
    Size sizeThatFits(Element& e, ProposedSize p) const override { return outer(child(e).measure(inner(p)), p); }
    Point childOrigin(Element& e, const Rect& frame, Size s) const {
        Point o = aligned(l_.alignment, frame, s);
        if (l_.alignment.vertical == VerticalAlignment::firstTextBaseline ||
            l_.alignment.vertical == VerticalAlignment::lastTextBaseline) {
            // Baselines of a frame: the child's baseline meets the frame's centre line.
            auto b = child(e).firstBaseline(s);
            o.y = frame.midY() - b.value_or(s.height / 2);
        }
        return o;
    }
    void place(Element& e, const Rect& frame, ProposedSize p) const override {
        ProposedSize ip = inner(p);
        Size s = child(e).measure(ip);
        child(e).place(Rect(childOrigin(e, frame, s), s), ip);
    }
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

class FixedSizeNode final : public ModifierNode {
public:
    FixedSizeNode(View c, bool h, bool v) : ModifierNode(std::move(c)), h_(h), v_(v) {}
    ProposedSize inner(ProposedSize p) const {
        return {h_ ? std::nullopt : p.width, v_ ? std::nullopt : p.height};
    }
    Size sizeThatFits(Element& e, ProposedSize p) const override { return child(e).measure(inner(p)); }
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
    void resolveExtra(Resolver&, const Scope&, Element& e) const override { e.priority = priority_; }

private:
    double priority_;
};

class AspectRatioNode final : public ModifierNode {
public:
    AspectRatioNode(View c, std::optional<double> r, ContentMode m) : ModifierNode(std::move(c)), ratio_(r), mode_(m) {}
    ProposedSize inner(Element& e, ProposedSize p) const {
        double r = 1;
        if (ratio_ && *ratio_ > 0) {
            r = *ratio_;
        } else {
            Size ideal = child(e).measure({});
            r = ideal.height > 0 ? ideal.width / ideal.height : 1;
        }
        if (!(r > 0) || !std::isfinite(r)) r = 1;
        if (p.width && p.height && std::isfinite(*p.width) && std::isfinite(*p.height)) {
            double w = *p.width, h = *p.height;
            bool widthLimits = (w / r <= h) == (mode_ == ContentMode::fit);
            return widthLimits ? ProposedSize{w, w / r} : ProposedSize{h * r, h};
        }
        if (p.width && std::isfinite(*p.width)) return {*p.width, *p.width / r};
        if (p.height && std::isfinite(*p.height)) return {*p.height * r, *p.height};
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

class OffsetNode final : public ModifierNode {
public:
    OffsetNode(View c, double x, double y) : ModifierNode(std::move(c)), x_(x), y_(y) {}
    void place(Element& e, const Rect& frame, ProposedSize p) const override { child(e).place(frame.offsetBy(x_, y_), p); }

private:
    double x_, y_;
};

// Background, overlay and mask: a second view sized to the first and aligned over it.
class LayeredNode final : public ModifierNode {
public:
    enum class Kind : std::uint8_t { background, overlay, mask };
    LayeredNode(View c, View second, Alignment a, Kind k)
        : ModifierNode(std::move(c)), second_(std::move(second)), alignment_(a), kind_(k) {}
    void resolveExtra(Resolver& r, const Scope& scope, Element& e) const override {
        if (auto s = resolveOne(r, second_, scope, 1)) e.children.push_back(std::move(s));
    }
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
        list.fill(Path::rect(e.frame), style_.resolve(e.environment->colorScheme, e.frame));
        e.children[0]->draw(list);
    }

private:
    Style style_;
};

class ClipNode final : public ModifierNode {
public:
    ClipNode(View c, std::function<Path(const Rect&)> shape) : ModifierNode(std::move(c)), shape_(std::move(shape)) {}
    void draw(const Element& e, DisplayList& list) const override {
        Layer layer;
        layer.clip = ClipPath{shape_(e.frame), FillRule::nonZero};
        e.children[0]->draw(layer.content);
        if (!layer.content.empty()) list.add(std::move(layer));
    }

private:
    std::function<Path(const Rect&)> shape_;
};

// Effects that change only the drawing.
class EffectNode final : public ModifierNode {
public:
    enum class Kind : std::uint8_t { hidden, opacity, scale, rotation, shadow, blur, blend, group };
    Kind kind;
    double a = 0, b = 0;
    UnitPoint anchor;
    std::vector<Shadow> shadows;
    BlendMode mode = BlendMode::normal;
    EffectNode(View child, Kind k) : ModifierNode(std::move(child)), kind(k) {}

    void draw(const Element& e, DisplayList& list) const override {
        if (kind == Kind::hidden) return;
        // Animatable amounts are read before anything is skipped, so the presentation keeps
        // them while the content is momentarily empty.
        double opacity = 1;
        Size scale{1, 1};
        Angle rotation;
        std::vector<Shadow> shownShadows;
        switch (kind) {
        case Kind::opacity: opacity = presented(e.identity, Presentation::opacity, a); break;
        case Kind::scale: scale = presented(e.identity, Presentation::scale, Size{a, b}); break;
        case Kind::rotation: rotation = presented(e.identity, Presentation::rotation, Angle::fromRadians(a)); break;
        case Kind::shadow: shownShadows = presented(e.identity, Presentation::shadows, shadows); break;
        default: break;
        }
        Layer layer;
        e.children[0]->draw(layer.content);
        if (layer.content.empty()) return;
        Point pivot{e.frame.minX() + anchor.x * e.frame.width(), e.frame.minY() + anchor.y * e.frame.height()};
        auto about = [&](const AffineTransform& t) {
            return AffineTransform::translation(-pivot.x, -pivot.y)
                .concatenating(t)
                .concatenating(AffineTransform::translation(pivot.x, pivot.y));
        };
        switch (kind) {
        case Kind::hidden: return;
        case Kind::opacity: layer.opacity = std::clamp(opacity, 0.0, 1.0); break;
        case Kind::scale: layer.transform = about(AffineTransform::scale(scale.width, scale.height)); break;
        case Kind::rotation: layer.transform = about(AffineTransform::rotation(rotation)); break;
        case Kind::blur: layer.blurRadius = std::max(0.0, a / 2); break;
        case Kind::blend: layer.blendMode = mode; break;
        case Kind::group: layer.compositingGroup = true; break;
        case Kind::shadow: {
            for (const auto& s : shownShadows) {
                if (!(s.color.alpha > 0)) continue;  // a layer faded out entirely
                // The content's own shape, filled with the shadow colour, blurred and moved.
                Layer tint;
                tint.mask = layer.content;
                Rect covered = drawnBounds(layer.content);
                tint.content.fill(Path::rect(covered.insetBy(-1)), s.color);
                Layer shadow;
                shadow.transform = AffineTransform::translation(s.x, s.y);
                shadow.blurRadius = std::max(0.0, s.radius / 2);
                shadow.content.add(std::move(tint));
                list.add(std::move(shadow));
            }
            list.append(layer.content);
            return;
        }
        }
        list.add(std::move(layer));
    }
};

class EnvironmentNode final : public Node {
public:
    EnvironmentNode(View c, std::function<void(Environment&)> f) : child_(std::move(c)), change_(std::move(f)) {}
    void resolve(Resolver& r, const Scope& scope, Elements& out, const NodePtr&) const override {
        auto env = std::make_shared<Environment>(*scope.environment);
        change_(*env);
        Scope inner = scope;
        inner.environment = std::move(env);
        inner.identity = detail::mixIdentity(scope.identity, 3);
        r.resolveView(child_, inner, out);
    }

private:
    View child_;
    std::function<void(Environment&)> change_;
};

class IdNode final : public Node {
public:
    IdNode(View c, Identity id) : child_(std::move(c)), id_(std::move(id)) {}
    void resolve(Resolver& r, const Scope& scope, Elements& out, const NodePtr&) const override {
        Scope inner = scope;
        inner.identity = detail::mixIdentity(scope.identity, id_.hash());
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

template <class N, class... A>
View wrap(A&&... args) {
    return View(std::make_shared<N>(std::forward<A>(args)...));
}

View effect(const View& v, EffectNode::Kind k, double a, double b = 0, UnitPoint anchor = {}) {
    auto n = std::make_shared<EffectNode>(v, k);
    n->a = a;
    n->b = b;
    n->anchor = anchor;
    return View(n);
}

}  // namespace

// ---- Shared pieces -----------------------------------------------------------------------------

namespace detail {

std::uint64_t mixIdentity(std::uint64_t a, std::uint64_t b) {
    std::uint64_t z = a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

std::unique_ptr<Element> makeElement(ViewKind kind, const Scope& scope, const std::shared_ptr<const Node>& self) {
    auto e = std::make_unique<Element>();
    e->kind = kind;
    e->node = self.get();
    e->keep = self;
    e->environment = scope.environment;
    e->identity = scope.identity;
    e->stackAxis = scope.stackAxis;
    return e;
}

std::unique_ptr<Element> single(Elements elements, const Scope& scope, bool layered) {
    if (elements.empty()) return nullptr;
    if (elements.size() == 1) return std::move(elements.front());
    static const auto column = std::make_shared<const StackNode>(Axis::vertical, Alignment::center(), std::nullopt,
                                                                 std::vector<View>{});
    static const auto layers = std::make_shared<const StackNode>(std::nullopt, Alignment::center(), std::nullopt,
                                                                 std::vector<View>{});
    const auto& node = layered ? layers : column;
    auto e = makeElement(layered ? ViewKind::zstack : ViewKind::stack, scope, node);
    for (auto& c : elements) c->stackAxis = layered ? std::nullopt : std::optional(Axis::vertical);
    e->children = std::move(elements);
    return e;
}

namespace {
Resolver* gActive = nullptr;
}
Resolver* activeResolver() { return gActive; }
void setActiveResolver(Resolver* r) { gActive = r; }

const std::shared_ptr<TextLayoutResult>& TextData::layout(std::optional<double> width, std::optional<double> height,
                                                          bool withRuns) {
    for (auto& entry : layouts)
        if (entry.width == width && entry.height == height && (entry.withRuns || !withRuns)) return entry.result;
    if (layouts.size() >= 8) layouts.erase(layouts.begin());
    layouts.push_back({width, height, withRuns,
                       std::make_shared<TextLayoutResult>(layoutText(runs, width, height, options, withRuns))});
    return layouts.back().result;
}

}  // namespace detail

// ---- Element --------------------------------------------------------------------------------

Size Node::sizeThatFits(Element&, ProposedSize) const { return {}; }
void Node::place(Element&, const Rect&, ProposedSize) const {}
void Node::draw(const Element& e, DisplayList& list) const {
    for (const auto& c : e.children) c->draw(list);
}
std::optional<double> Node::firstBaseline(Element&, Size) const { return std::nullopt; }
std::optional<double> Node::lastBaseline(Element&, Size) const { return std::nullopt; }

Size Element::measure(ProposedSize proposal) {
    for (int i = 0; i < cached_; ++i)
        if (cache_[i].proposal == proposal) return cache_[i].size;
    Size s = node ? node->sizeThatFits(*this, proposal) : Size{};
    int slot = cached_ < 6 ? cached_++ : 5;
    cache_[slot] = {proposal, s};
    return s;
}

void Element::place(const Rect& rect, ProposedSize proposal) {
    frame = rect;
    if (node) node->place(*this, rect, proposal);
}

std::string Element::text() const {
    if (kind != ViewKind::text || !data) return {};
    auto& t = *std::static_pointer_cast<detail::TextData>(data);
    return t.placed ? t.placed->displayed : t.content;
}

std::string Element::textAsSet() const {
    if (kind != ViewKind::text || !data) return {};
    return std::static_pointer_cast<detail::TextData>(data)->content;
}

std::optional<Color> Element::color() const {
    if (kind == ViewKind::modifier && !children.empty()) return children.front()->color();
    if (kind == ViewKind::text && data) {
        auto& t = *std::static_pointer_cast<detail::TextData>(data);
        if (!t.runs.empty()) return t.runs.front().color;
    }
    if (auto* s = kind == ViewKind::shape ? dynamic_cast<const ShapeNode*>(node) : nullptr) {
        if (s->fill || !s->stroke) return (s->fill ? *s->fill : environment->foregroundStyle()).color(environment->colorScheme);
        return s->stroke->color(environment->colorScheme);
    }
    return std::nullopt;
}

const Element* Element::find(const std::function<bool(const Element&)>& match) const {
    if (match(*this)) return this;
    for (const auto& c : children)
        if (auto* f = c->find(match)) return f;
    return nullptr;
}

void LayoutSubview::place(Point position, UnitPoint anchor, ProposedSize proposal) const {
    Size s = element_->measure(proposal);
    element_->place(Rect(position.x - anchor.x * s.width, position.y - anchor.y * s.height, s.width, s.height), proposal);
}

std::uint64_t Identity::hash() const {
    if (auto* i = std::get_if<std::int64_t>(&value)) return detail::mixIdentity(0x1d, static_cast<std::uint64_t>(*i));
    return detail::mixIdentity(0x2e, std::hash<std::string>{}(std::get<std::string>(value)));
}

std::string Identity::text() const {
    if (auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
    return std::get<std::string>(value);
}

// ---- Factories ------------------------------------------------------------------------------

View::View() {
    static const auto empty = std::make_shared<const EmptyNode>();  // every empty view shares one node
    node_ = empty;
}

View EmptyView() { return View(); }
View Group(std::vector<View> children) { return wrap<GroupNode>(std::move(children)); }

View VStack(std::vector<View> children) { return VStack(HorizontalAlignment::center, std::nullopt, std::move(children)); }
View VStack(HorizontalAlignment a, std::vector<View> children) { return VStack(a, std::nullopt, std::move(children)); }
View VStack(HorizontalAlignment a, std::optional<double> spacing, std::vector<View> children) {
    return wrap<StackNode>(Axis::vertical, Alignment{a, VerticalAlignment::center}, spacing, std::move(children));
}
View HStack(std::vector<View> children) { return HStack(VerticalAlignment::center, std::nullopt, std::move(children)); }
View HStack(VerticalAlignment a, std::vector<View> children) { return HStack(a, std::nullopt, std::move(children)); }
View HStack(VerticalAlignment a, std::optional<double> spacing, std::vector<View> children) {
    return wrap<StackNode>(Axis::horizontal, Alignment{HorizontalAlignment::center, a}, spacing, std::move(children));
}
View ZStack(std::vector<View> children) { return ZStack(Alignment::center(), std::move(children)); }
View ZStack(Alignment a, std::vector<View> children) {
    return wrap<StackNode>(std::nullopt, a, std::nullopt, std::move(children));
}

View Grid(std::vector<std::vector<View>> rows, Alignment alignment, std::optional<double> h, std::optional<double> v) {
    return wrap<GridNode>(std::move(rows), alignment, h, v);
}

View Spacer(std::optional<double> minLength) { return wrap<SpacerNode>(minLength); }
View Divider() { return wrap<DividerNode>(); }

View Text(LocalizedString key) { return wrap<TextNode>(std::vector<Span>{Span::localized(std::move(key))}); }
View Text(std::string verbatim) { return wrap<TextNode>(std::vector<Span>{Span::verbatim(std::move(verbatim))}); }
View Text(std::vector<Span> runs) { return wrap<TextNode>(std::move(runs)); }

View ShapeView(Shape shape) {
    auto n = std::make_shared<ShapeNode>();
    n->shape = shape;
    return View(n);
}
View Rectangle() { return ShapeView(Shape::rectangle()); }
View RoundedRectangle(double r, CornerStyle style) { return ShapeView(Shape::roundedRectangle(r, style)); }
View Capsule() { return ShapeView(Shape::capsule()); }
View Ellipse() { return ShapeView(Shape::ellipse()); }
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

View ScrollView(View content, Axis axis) { return wrap<ScrollNode>(std::move(content), axis, nullptr); }
View ScrollView(View content, Axis axis, Binding<double> offset) {
    return wrap<ScrollNode>(std::move(content), axis, std::make_shared<const Binding<double>>(std::move(offset)));
}

View GeometryReader(std::function<View(const GeometryProxy&)> content) { return wrap<GeometryNode>(std::move(content)); }

View ForEachIdentified(std::vector<std::pair<Identity, View>> children) { return wrap<ForEachNode>(std::move(children)); }

View CustomLayout(std::shared_ptr<const Layout> layout, std::vector<View> children) {
    return wrap<LayoutNode>(std::move(layout), std::move(children));
}

// ---- Modifier methods -------------------------------------------------------------------------

View View::padding(Edges edges, double length) const {
    EdgeInsets e{edges.has(Edge::top) ? length : 0, edges.has(Edge::leading) ? length : 0,
                 edges.has(Edge::bottom) ? length : 0, edges.has(Edge::trailing) ? length : 0};
    return padding(e);
}
View View::padding(EdgeInsets insets) const { return wrap<PaddingNode>(*this, insets); }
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
View View::clipShape(Shape shape) const {
    return wrap<ClipNode>(*this, [shape](const Rect& r) { return shape.path(r); });
}
View View::clipShape(std::function<Path(const Rect&)> shape) const { return wrap<ClipNode>(*this, std::move(shape)); }

View View::hidden(bool isHidden) const { return isHidden ? effect(*this, EffectNode::Kind::hidden, 0) : *this; }
View View::opacity(double v) const { return effect(*this, EffectNode::Kind::opacity, v); }
View View::scaleEffect(double x, double y, UnitPoint anchor) const {
    return effect(*this, EffectNode::Kind::scale, x, y, anchor);
}
View View::rotationEffect(Angle angle, UnitPoint anchor) const {
    return effect(*this, EffectNode::Kind::rotation, angle.radians, 0, anchor);
}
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

View View::fill(Style style) const {
    auto* s = dynamic_cast<const ShapeNode*>(node_.get());
    if (!s) return *this;
    auto n = std::make_shared<ShapeNode>(*s);
    n->fill = std::move(style);
    return View(n);
}
static View stroked(const View& v, Style style, StrokeStyle stroke, bool inside) {
    auto* s = dynamic_cast<const ShapeNode*>(v.node().get());
    if (!s) return v;
    auto n = std::make_shared<ShapeNode>(*s);
    n->stroke = std::move(style);
    n->strokeStyle = std::move(stroke);
    n->strokeInside = inside;
    return View(n);
}
View View::stroke(Style style, StrokeStyle stroke) const { return stroked(*this, std::move(style), std::move(stroke), false); }
View View::strokeBorder(Style style, StrokeStyle stroke) const {
    return stroked(*this, std::move(style), std::move(stroke), true);
}
View View::resizable() const {
    auto* s = dynamic_cast<const ImageNode*>(node_.get());
    if (!s) return *this;
    auto n = std::make_shared<ImageNode>(*s);
    n->resizable = true;
    return View(n);
}

View View::environment(std::function<void(Environment&)> change) const {
    return wrap<EnvironmentNode>(*this, std::move(change));
}
View View::foregroundStyle(Style style) const {
    return environment([style](Environment& e) { e.foreground = style; });
}
View View::font(Font f) const {
    return environment([f](Environment& e) { e.font = f; });
}
View View::fontWeight(FontWeight w) const {
    return environment([w](Environment& e) { e.font.weight = w; });
}
View View::tracking(double points) const {
    return environment([points](Environment& e) { e.tracking = points; });
}
View View::lineLimit(std::optional<int> lines) const {
    return environment([lines](Environment& e) { e.lineLimit = lines; });
}
View View::lineSpacing(double points) const {
    return environment([points](Environment& e) { e.lineSpacing = points; });
}
View View::lineHeight(std::optional<double> points) const {
    return environment([points](Environment& e) { e.lineHeight = points; });
}
View View::minimumScaleFactor(double factor) const {
    return environment([factor](Environment& e) { e.minimumScaleFactor = factor; });
}
View View::monospacedDigit(bool on) const {
    return environment([on](Environment& e) { e.monospacedDigits = on; });
}
View View::truncationMode(TruncationMode mode) const {
    return environment([mode](Environment& e) { e.truncation = mode; });
}
View View::multilineTextAlignment(TextAlignment alignment) const {
    return environment([alignment](Environment& e) { e.multilineTextAlignment = alignment; });
}
View View::colorScheme(ColorScheme scheme) const {
    return environment([scheme](Environment& e) { e.colorScheme = scheme; });
}
View View::disabled(bool isDisabled) const {
    if (!isDisabled) return *this;
    return environment([](Environment& e) { e.isEnabled = false; });
}

View View::id(Identity identity) const { return wrap<IdNode>(*this, std::move(identity)); }
View View::onAppear(std::function<void()> action) const { return wrap<LifecycleNode>(*this, std::move(action), nullptr); }
View View::onDisappear(std::function<void()> action) const {
    return wrap<LifecycleNode>(*this, nullptr, std::move(action));
}

}  // namespace ui
