// Containers and layout: empty views, groups, stacks, grids, custom layouts, spacers, dividers,
// scroll views and geometry readers.
#include "ui/view/NodeSupport.hpp"
#include "ui/view/ScrollIndicators.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ui {

using namespace nodes;

namespace {

// ---- Leaves and containers ------------------------------------------------------------

class EmptyNode final : public Node {
public:
    // Adds no element, so an empty view takes no place in a stack and causes no spacing there.
    void resolve(Resolver&, const Scope&, Elements&, const NodePtr&) const override {}
};

// Makes no element of its own: the children go straight into the surrounding container's list,
// with its stack axis, so a stack spaces and sizes them as if they had been written there
// directly.
class GroupNode final : public Node {
public:
    explicit GroupNode(std::vector<View> children) : children_(std::move(children)) {}
    void resolve(Resolver& r, const Scope& scope, Elements& out, const NodePtr&) const override {
        resolveChildren(r, scope, children_, out, scope.stackAxis);
    }

private:
    std::vector<View> children_;
};

// Gives children their place by identity instead of by position, so an item that moves in the list
// keeps its state. Identities must differ within one list, since equal ones lead to the same place
// and the same state.
class ForEachNode final : public Node {
public:
    explicit ForEachNode(std::vector<std::pair<Identity, View>> children) : children_(std::move(children)) {}
    void resolve(Resolver& r, const Scope& scope, Elements& out, const NodePtr&) const override {
        for (const auto& [id, view] : children_) {
            Scope s = scope;
            s.identity = detail::mixIdentity(scope.identity, id.hash());
            // One view may resolve to several elements or to none, so the range it added is found
            // by the list's length before and after. An element that already carries an explicit
            // id keeps it.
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
        // StackNode reads this flag to leave out the default spacing beside a spacer and to size
        // it after its neighbours of the same priority.
        e->isSpacer = true;
        out.push_back(std::move(e));
    }
    // Takes the whole length offered but never less than its minimum: with a minimum of 20, an
    // offer of 100 gives 100, and an offer of 5 or none gives 20. In a stack it has no thickness;
    // without a stack axis it grows both ways.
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
    // One point thick, and as long as the offer across the stack, or one point when nothing is
    // offered. Without a stack axis it lies horizontally, as in a column.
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

    // An empty axis means a layered stack. The children's scope takes this stack's axis in place
    // of the outer one, or a spacer in a row inside a column would still grow downwards.
    void resolve(Resolver& r, const Scope& scope, Elements& out, const NodePtr& self) const override {
        auto e = detail::makeElement(axis_ ? ViewKind::stack : ViewKind::zstack, scope, self);
        Scope inner = scope;
        inner.stackAxis = axis_;
        resolveChildren(r, inner, children_, e->children, axis_);
        out.push_back(std::move(e));
    }

    // Indexed like the element's children. Offsets count from the top left corner of the box
    // `total`, and the proposals are kept so that place() hands each child the one it was measured
    // with.
    struct Plan {
        std::vector<Size> sizes;
        std::vector<ProposedSize> proposals;
        std::vector<Point> offsets;
        Size total;
    };

    // Distance from the child's top to the baseline the stack aligns by. A child without a
    // baseline counts its bottom edge as one; for the other alignments there is no guide and the
    // caller aligns by edges or centre.
    std::optional<double> guide(Element& child, Size size) const {
        switch (alignment_.vertical) {
        case VerticalAlignment::firstTextBaseline: return child.firstBaseline(size).value_or(size.height);
        case VerticalAlignment::lastTextBaseline: return child.lastBaseline(size).value_or(size.height);
        default: return std::nullopt;
        }
    }

    // Works out sizes and offsets without storing anything in the element. Measuring, placing and
    // baselines each run it again and must get the same plan from the same proposal; the
    // children's measure caches keep the repeats cheap.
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
                // Aligning a box of negative width in an empty one gives the distance from the
                // child's left edge to its alignment point: 0 for leading, 20 for the centre of a
                // child 40 wide, 40 for trailing.
                gx[i] = alignX(alignment_.horizontal, 0, -s.width);
                auto g = guide(*e.children[i], s);
                gy[i] = g ? *g : alignY(alignment_.vertical, 0, -s.height);
                left = std::max(left, gx[i]);
                right = std::max(right, s.width - gx[i]);
                up = std::max(up, gy[i]);
                down = std::max(down, s.height - gy[i]);
            }
            // With centred children 40 and 100 wide, the alignment points lie 20 and 50 from their
            // left edges, so `left` and `right` are both 50, the total is 100 and the offsets are
            // 30 and 0.
            plan.total = {left + right, up + down};
            for (size_t i = 0; i < n; ++i) plan.offsets[i] = {left - gx[i], up - gy[i]};
            return plan;
        }
        const Axis a = *axis_;
        std::vector<double> gaps(n, 0);
        double totalSpacing = 0;
        for (size_t i = 1; i < n; ++i) {
            // gaps[i] is the space before child i, and the first child has none. A spacing set by
            // the user also applies beside spacers; only the default one is dropped there.
            gaps[i] =
                spacing_ ? *spacing_ : (e.children[i - 1]->isSpacer || e.children[i]->isSpacer ? 0 : kDefaultSpacing);
            totalSpacing += gaps[i];
        }
        auto cross = crossOf(p, a);
        auto main = mainOf(p, a);
        if (!main) {
            for (size_t i = 0; i < n; ++i) {
                // No length was offered, so there is nothing to share and each child takes its
                // ideal length.
                plan.proposals[i] = make(a, std::nullopt, cross);
                plan.sizes[i] = e.children[i]->measure(plan.proposals[i]);
            }
        } else if (std::isinf(*main) || *main == 0) {
            // An outer stack proposes zero and infinity to learn how short and how long this one
            // can be. Both are passed on unshared, so the answer is the sum of what the children
            // say, plus spacing.
            for (size_t i = 0; i < n; ++i) {
                plan.proposals[i] = make(a, *main, cross);
                plan.sizes[i] = e.children[i]->measure(plan.proposals[i]);
            }
        } else {
            std::vector<double> minimum(n), flexibility(n);
            for (size_t i = 0; i < n; ++i) {
                // A child's range is found by offering it nothing and then everything. A child
                // fixed at 50 has a minimum of 50 and a flexibility of 0; one that fills what it
                // gets has infinite flexibility.
                minimum[i] = mainOf(e.children[i]->measure(make(a, 0.0, cross)), a);
                flexibility[i] = mainOf(e.children[i]->measure(make(a, infinity, cross)), a) - minimum[i];
            }
            // Only indices are sorted; the children keep their order on screen. The sort is
            // stable, so equally flexible children are served in that order, and children of one
            // priority end up side by side for the loop below.
            std::vector<size_t> order(n);
            std::iota(order.begin(), order.end(), 0);
            // Spacers come last in their priority: they take only what the others leave.
            std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
                if (e.children[x]->priority != e.children[y]->priority)
                    return e.children[x]->priority > e.children[y]->priority;
                if (e.children[x]->isSpacer != e.children[y]->isSpacer) return !e.children[x]->isSpacer;
                return flexibility[x] < flexibility[y];
            });
            // Turns negative when spacing or earlier children use more than the stack was offered;
            // the shares below are then held at zero.
            double remaining = *main - totalSpacing;
            size_t k = 0;
            while (k < n) {
                double priority = e.children[order[k]]->priority;
                size_t end = k;
                while (end < n && e.children[order[end]]->priority == priority) ++end;
                // With 200 to share and no spacing, a greedy child of high priority beside one of
                // lower priority with a minimum of 30 is offered 170, and the other still gets its
                // 30.
                double reserved = 0; // lower priorities keep at least their minimum
                for (size_t j = end; j < n; ++j) reserved += minimum[order[j]];
                double room = remaining - reserved;
                size_t spacers = 0; // the group's spacers keep their minimum until the others are sized
                double spacerMinimum = 0;
                for (size_t j = k; j < end; ++j)
                    if (e.children[order[j]]->isSpacer) {
                        ++spacers;
                        spacerMinimum += minimum[order[j]];
                    }
                // Take 300 with no spacing for a child fixed at 50, one that fills and a spacer of
                // minimum 20. The first is offered (300 - 20) / 2 = 140 and takes 50, the second
                // is offered 250 - 20 = 230 and takes it, and the spacer gets the last 20.
                for (size_t j = k; j < end; ++j) {
                    size_t i = order[j];
                    const bool spacer = e.children[i]->isSpacer;
                    // Spacers are sorted to the end of their group, so from a spacer on only
                    // spacers are left to count, while the others leave them out. The child itself
                    // is counted, so the divisor is at least one.
                    const size_t sharing = spacer ? end - j : end - j - spacers;
                    const double available = spacer ? room : room - spacerMinimum;
                    double share = std::max(0.0, available / static_cast<double>(sharing));
                    plan.proposals[i] = make(a, share, cross);
                    plan.sizes[i] = e.children[i]->measure(plan.proposals[i]);
                    // What the child took is subtracted, not what it was offered, so an unused
                    // part raises the later shares and an overrun lowers them. `room` serves this
                    // group; `remaining` carries over to the next priority.
                    room -= mainOf(plan.sizes[i], a);
                    remaining -= mainOf(plan.sizes[i], a);
                }
                k = end;
            }
        }
        // The length is what the children took, which may be less or more than the offer.
        double length = totalSpacing;
        for (const auto& s : plan.sizes) length += mainOf(s, a);
        // Cross axis.
        double crossTotal = 0, above = 0, below = 0;
        std::vector<std::optional<double>> guides(n);
        if (a == Axis::horizontal) {
            for (size_t i = 0; i < n; ++i) {
                guides[i] = guide(*e.children[i], plan.sizes[i]);
                if (guides[i]) {
                    // The row must hold the longest part above the baseline and the longest below
                    // it, which can be more than its tallest child. Heights 20 and 30 with
                    // baselines at 12 and 25 give 25 above and 8 below: a row of 33 with offsets
                    // 13 and 0.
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
            double c =
                a == Axis::horizontal
                    ? (guides[i] ? above - *guides[i] : alignY(alignment_.vertical, crossTotal, plan.sizes[i].height))
                    : alignX(alignment_.horizontal, crossTotal, plan.sizes[i].width);
            plan.offsets[i] = a == Axis::horizontal ? Point{pos, c} : Point{c, pos};
            pos += mainOf(plan.sizes[i], a);
        }
        plan.total = makeSize(a, length, crossTotal);
        return plan;
    }

    Size sizeThatFits(Element& e, ProposedSize p) const override { return plan(e, p).total; }

    // Plans again from the proposal, not from the frame's size, so the children get the sizes the
    // stack was measured with.
    void place(Element& e, const Rect& frame, ProposedSize p) const override {
        Plan pl = plan(e, p);
        Point origin = frame.origin;
        // A layered stack aligns its union within a frame of another size; a row or column starts
        // at the frame's origin.
        if (!axis_) origin = aligned(alignment_, frame, pl.total);
        for (size_t i = 0; i < e.children.size(); ++i)
            e.children[i]->place(Rect(origin + pl.offsets[i], pl.sizes[i]), pl.proposals[i]);
    }

    // Takes the first child that has a baseline, searching from the front for the first baseline
    // and from the back for the last, and moves it by that child's offset. Without such a child
    // the stack has none either.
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

// Cells in rows that share column widths. A column is as wide as its widest cell's ideal width,
// spare width goes evenly to the columns that can grow, and each row is as high as its highest
// cell.
class GridNode final : public Node {
public:
    GridNode(std::vector<std::vector<View>> rows, Alignment alignment, std::optional<double> h, std::optional<double> v)
        : rows_(std::move(rows)),
          alignment_(alignment),
          hSpacing_(h.value_or(kDefaultSpacing)),
          vSpacing_(v.value_or(kDefaultSpacing)) {}

    // A view of the element's flat child list as rows. The pointers are borrowed and hold only
    // while the children stay as they are; rows may be shorter than `columns`.
    struct Cells {
        std::vector<std::vector<Element*>> rows;
        size_t columns = 0;
    };

    void resolve(Resolver& r, const Scope& scope, Elements& out, const NodePtr& self) const override {
        auto e = detail::makeElement(ViewKind::grid, scope, self);
        auto counts = std::make_shared<std::vector<size_t>>();
        for (size_t row = 0; row < rows_.size(); ++row) {
            Scope rs = scope;
            // The row enters the identity before the column does, so row 0, column 1 and row 1,
            // column 0 keep separate state.
            rs.identity = detail::mixIdentity(scope.identity, row + 1);
            size_t before = e->children.size();
            for (size_t c = 0; c < rows_[row].size(); ++c) {
                Elements cell;
                Scope cs = childScope(rs, c, rows_[row][c], std::nullopt);
                r.resolveView(rows_[row][c], cs, cell);
                if (auto one = detail::single(std::move(cell), cs, false)) e->children.push_back(std::move(one));
            }
            // Counts the elements made and not the views given, since a cell that resolves to
            // nothing adds none. cells() cuts the flat child list into rows by these counts, so
            // the two must stay in step.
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
                // Without a proposal the cell reports its ideal width, which is the least its
                // column gets.
                pl.widths[i] = std::max(pl.widths[i], row[i]->measure({std::nullopt, std::nullopt}).width);
                // A cell that outgrows the column's width so far when offered endless width makes
                // the whole column flexible.
                if (row[i]->measure({infinity, std::nullopt}).width > pl.widths[i]) flexible[i] = true;
            }
        // The guard also covers a grid without columns, where the unsigned 0 - 1 would wrap to a
        // huge count.
        double spacing = c.columns > 1 ? hSpacing_ * static_cast<double>(c.columns - 1) : 0;
        double sum = std::accumulate(pl.widths.begin(), pl.widths.end(), 0.0) + spacing;
        size_t flexCount = static_cast<size_t>(std::count(flexible.begin(), flexible.end(), true));
        // Ideal widths of 50 and 100 with spacing 10 need 160; an offer of 220 leaves 60, so two
        // flexible columns become 80 and 130. A smaller, infinite or missing offer leaves the
        // ideal widths, and the grid may then be wider than what it was offered.
        if (p.width && std::isfinite(*p.width) && *p.width > sum && flexCount > 0)
            for (size_t i = 0; i < c.columns; ++i)
                if (flexible[i]) pl.widths[i] += (*p.width - sum) / static_cast<double>(flexCount);
        // Heights come after the widths are final, because a wrapping text's height depends on the
        // width it gets.
        for (auto& row : c.rows) {
            double h = 0;
            for (size_t i = 0; i < row.size(); ++i)
                h = std::max(h, row[i]->measure({pl.widths[i], std::nullopt}).height);
            pl.heights.push_back(h);
        }
        double width = std::accumulate(pl.widths.begin(), pl.widths.end(), 0.0) + spacing;
        double height = std::accumulate(pl.heights.begin(), pl.heights.end(), 0.0) +
                        (c.rows.size() > 1 ? vSpacing_ * static_cast<double>(c.rows.size() - 1) : 0);
        pl.total = {width, height};
        return pl;
    }

    Size sizeThatFits(Element& e, ProposedSize p) const override { return plan(e, p).total; }

    // Measures each cell with the proposal that gave its row's height, then aligns it at its own
    // size within the cell's box; it is not stretched to fill it.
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

// Leaves measuring and placing to a custom layout. The children are resolved without a stack axis,
// so a spacer among them grows both ways.
class LayoutNode final : public Node {
public:
    LayoutNode(std::shared_ptr<const Layout> layout, std::vector<View> children)
        : layout_(std::move(layout)), children_(std::move(children)) {}
    void resolve(Resolver& r, const Scope& scope, Elements& out, const NodePtr& self) const override {
        auto e = detail::makeElement(ViewKind::layout, scope, self);
        resolveChildren(r, scope, children_, e->children, std::nullopt);
        out.push_back(std::move(e));
    }
    // The subviews refer to the elements without owning them and are made anew for each call, so a
    // layout must not keep them beyond it.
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

// ---- Scroll views and geometry readers ------------------------------------------------------

class ScrollNode final : public Node {
public:
    ScrollNode(View content, Axis axis, std::shared_ptr<const Binding<double>> offset,
               ScrollIndicators indicators = ScrollIndicators::visible)
        : content_(std::move(content)), axis_(axis), offset_(std::move(offset)), indicators_(indicators) {}

    // What resolving and placing leave behind for draw() and scrollBy(), which get no proposal to
    // work it out from. Of the two offsets just one is set: the view's binding or the slot kept by
    // the host.
    struct Data {
        std::shared_ptr<detail::Slot<double>> hostOffset;
        std::shared_ptr<const Binding<double>> offset;
        Axis axis = Axis::vertical;
        // As last placed: the offset held within the content, and the largest it may be.
        double shown = 0;
        double limit = 0;
        Size content;
    };

    void resolve(Resolver& r, const Scope& scope, Elements& out, const NodePtr& self) const override {
        auto e = detail::makeElement(ViewKind::scroll, scope, self);
        if (auto child = resolveOne(r, content_, scope, 0)) e->children.push_back(std::move(child));
        auto data = std::make_shared<Data>();
        data->offset = offset_;
        data->axis = axis_;
        if (!offset_) {
            // The slot is filed under the view's identity and made only the first time, so the
            // scroll position survives a new evaluation that replaces the element. The cast relies
            // on this node being the one that filled the identity's first slot.
            auto& slots = r.slots(scope.identity);
            if (slots.empty()) slots.push_back(std::make_shared<detail::Slot<double>>(0.0, r.invalidation()));
            data->hostOffset = std::static_pointer_cast<detail::Slot<double>>(slots[0]);
        }
        e->data = data;
        out.push_back(std::move(e));
    }
    // Leaves the length along the axis open, so the content takes its ideal length however short
    // the view is; across the axis it gets the view's own offer.
    ProposedSize contentProposal(ProposedSize p) const { return make(axis_, std::nullopt, crossOf(p, axis_)); }
    // Takes the length it is offered, whatever the content needs: content 900 long in an offer of
    // 300 gives 300. Only without an offer does the view become as long as its content.
    Size sizeThatFits(Element& e, ProposedSize p) const override {
        Size c = e.children.empty() ? Size{} : e.children[0]->measure(contentProposal(p));
        return makeSize(axis_, mainOf(p, axis_).value_or(mainOf(c, axis_)),
                        crossOf(p, axis_).value_or(crossOf(c, axis_)));
    }
    void place(Element& e, const Rect& frame, ProposedSize p) const override {
        if (e.children.empty()) return;
        // The cross size comes from the proposal and not from the frame, so the content is
        // measured as it was in sizeThatFits().
        ProposedSize cp = contentProposal(make(axis_, mainOf(frame.size, axis_), crossOf(p, axis_)));
        Size c = e.children[0]->measure(cp);
        auto& data = *std::static_pointer_cast<Data>(e.data);
        double wanted = offset_ ? offset_->get() : data.hostOffset->value;
        // Content 900 long in a frame of 300 can move by 600, so a wanted offset of 700 is shown
        // as 600. Content shorter than the frame gives a limit of zero and stays at the start.
        double limit = std::max(0.0, mainOf(c, axis_) - mainOf(frame.size, axis_));
        // std::clamp would let a NaN through, so an offset that is not finite counts as zero
        // first. Only the shown offset is held in range; the binding keeps the value it has.
        double offset = std::clamp(std::isfinite(wanted) ? wanted : 0.0, 0.0, limit);
        data.shown = offset;
        data.limit = limit;
        data.content = c;
        Point origin = axis_ == Axis::horizontal ? Point{frame.minX() - offset, frame.minY()}
                                                 : Point{frame.minX(), frame.minY() - offset};
        e.children[0]->place(Rect(origin, c), cp);
    }
    void draw(const Element& e, DisplayList& list) const override {
        // The content goes into a layer clipped to the frame. The indicator is added to the outer
        // list afterwards, so it lies on top of the content and outside that layer.
        Layer layer;
        layer.clip = ClipPath{Path::rect(e.frame), FillRule::nonZero};
        for (const auto& c : e.children) c->draw(layer.content);
        if (!layer.content.empty()) list.add(std::move(layer));
        if (e.data && indicators_ == ScrollIndicators::visible)
            drawIndicator(e, *std::static_pointer_cast<const Data>(e.data), list);
    }

    // Moves the offset by `delta` along the axis, held within the content; whether it moved.
    static bool scrollBy(Element& e, Point delta) {
        // The data may be cast only if this class made it, so the node's type is checked along
        // with the element's kind.
        if (e.kind != ViewKind::scroll || !e.data || !dynamic_cast<const ScrollNode*>(e.node)) return false;
        auto& data = *std::static_pointer_cast<Data>(e.data);
        const double amount = data.axis == Axis::horizontal ? delta.x : delta.y;
        // Counts from the offset shown, not from the binding's value. With a binding at 700 and a
        // limit of 600, a move of -10 leads to 590 at once instead of being lost in the part
        // beyond the end.
        const double next = std::clamp(data.shown + amount, 0.0, data.limit);
        // False at the end of the content is what lets the caller offer the same movement to a
        // scroll view further out.
        if (!std::isfinite(amount) || std::abs(next - data.shown) < 1e-9) return false;
        // Updated at once, so that several moves before the next layout add up. The content's
        // frames change only when the view is placed again.
        data.shown = next;
        if (data.offset)
            data.offset->set(next);
        else if (data.hostOffset)
            data.hostOffset->assign(next);
        return true;
    }

private:
    // An overlay indicator: a thin rounded bar over the trailing (or bottom) edge while the
    // content is longer than the view, its length the share shown and its place the offset.
    static void drawIndicator(const Element& e, const Data& data, DisplayList& list) {
        const double viewLength = mainOf(e.frame.size, data.axis);
        const double contentLength = mainOf(data.content, data.axis);
        // No bar for an overflow under half a point or a view shorter than 2 * 3 + 24 = 30. This
        // also keeps the divisions below away from zero and the track at least as long as the
        // shortest bar, as std::clamp requires.
        if (data.limit < 0.5 || viewLength < 2 * kIndicatorInset + kIndicatorMinimum || contentLength <= 0) return;
        const double track = viewLength - 2 * kIndicatorInset;
        // A view of 306 over content of 900 has a track of 300 and a bar of 300 * 306 / 900 = 102.
        // The limit is 594, so at an offset of 297 the bar starts at 3 + 198 / 2 = 102, halfway
        // along its free way.
        const double length = std::clamp(track * viewLength / contentLength, kIndicatorMinimum, track);
        const double along = kIndicatorInset + (track - length) * (data.shown / data.limit);
        Rect bar = data.axis == Axis::vertical
                       ? Rect(e.frame.maxX() - kIndicatorInset - kIndicatorThickness, e.frame.minY() + along,
                              kIndicatorThickness, length)
                       : Rect(e.frame.minX() + along, e.frame.maxY() - kIndicatorInset - kIndicatorThickness, length,
                              kIndicatorThickness);
        const bool dark = e.environment && e.environment->colorScheme == ColorScheme::dark;
        list.fill(Path::roundedRect(bar, kIndicatorThickness / 2),
                  dark ? Color::rgb(1, 1, 1, 0.38) : Color::rgb(0, 0, 0, 0.32));
    }

    static constexpr double kIndicatorThickness = 6;
    static constexpr double kIndicatorInset = 3;
    static constexpr double kIndicatorMinimum = 24;

private:
    View content_;
    Axis axis_;
    std::shared_ptr<const Binding<double>> offset_;
    ScrollIndicators indicators_;
};

// Builds its content while being placed, since the size that the content function receives is not
// known earlier. Until then the element has no children.
class GeometryNode final : public Node {
public:
    explicit GeometryNode(std::function<View(const GeometryProxy&)> f) : content_(std::move(f)) {}
    void resolve(Resolver& r, const Scope& scope, Elements& out, const NodePtr& self) const override {
        auto e = detail::makeElement(ViewKind::geometry, scope, self);
        // Kept as a copy, because the scope passed in belongs to the resolving pass and place()
        // needs it later.
        e->data = std::make_shared<Scope>(scope);
        r.adoptContent(scope.identity);
        out.push_back(std::move(e));
    }
    // Fills what it is offered, with 10 for a dimension left open. The content has no say, as it
    // does not exist yet.
    Size sizeThatFits(Element&, ProposedSize p) const override { return p.replacingUnspecified(10); }
    void place(Element& e, const Rect& frame, ProposedSize) const override {
        // Placing may happen more than once for the same element; without this the content of the
        // earlier run would stay beside the new one.
        e.children.clear();
        Resolver* r = detail::activeResolver();
        if (!r || !content_) return;
        const Scope& scope = *std::static_pointer_cast<Scope>(e.data);
        View v = content_(GeometryProxy{frame.size, frame});
        Scope inner = scope;
        // A fixed step below the reader's own identity: the content's state stays apart from the
        // reader's, and each placing finds it again.
        inner.identity = detail::mixIdentity(scope.identity, 7);
        // The content is laid out in the reader's frame and not in the stack around it, so its
        // spacers and dividers must not follow that stack's axis.
        inner.stackAxis.reset();
        // Entering and leaving must stay paired around the resolving, so that the resolver assigns
        // just these views to this reader.
        r->enterContent(scope.identity);
        r->resolveView(v, inner, e.children);
        r->leaveContent();
        // Each child starts at the frame's top left corner at its own size, so several children
        // lie over one another.
        for (auto& c : e.children) {
            Size s = c->measure(frame.size);
            c->place(Rect(frame.origin, s), frame.size);
        }
    }

private:
    std::function<View(const GeometryProxy&)> content_;
};

} // namespace

namespace detail {

// The way in for the other sources of the engine, as ScrollNode itself is visible only here.
bool scrollBy(Element& scrollView, Point delta) { return ScrollNode::scrollBy(scrollView, delta); }

// Gives null for no elements, which callers have to check, and hands a lone element back without a
// wrapper. The order of the elements is kept in the stack made for several.
std::unique_ptr<Element> single(Elements elements, const Scope& scope, bool layered) {
    if (elements.empty()) return nullptr;
    if (elements.size() == 1) return std::move(elements.front());
    // The stack nodes are shared and have no views of their own: the elements are already resolved
    // and go directly into the new element, and a node does its layout from the element's
    // children.
    static const auto column =
        std::make_shared<const StackNode>(Axis::vertical, Alignment::center(), std::nullopt, std::vector<View>{});
    static const auto layers =
        std::make_shared<const StackNode>(std::nullopt, Alignment::center(), std::nullopt, std::vector<View>{});
    const auto& node = layered ? layers : column;
    auto e = makeElement(layered ? ViewKind::zstack : ViewKind::stack, scope, node);
    // The elements were resolved for another surrounding, so a spacer or divider among them has to
    // learn the axis of the stack it now stands in.
    for (auto& c : elements) c->stackAxis = layered ? std::nullopt : std::optional(Axis::vertical);
    e->children = std::move(elements);
    return e;
}

} // namespace detail

View::View() {
    static const auto empty = std::make_shared<const EmptyNode>(); // every empty view shares one node
    node_ = empty;
}

View EmptyView() { return View(); }
View Group(std::vector<View> children) { return wrap<GroupNode>(std::move(children)); }

View VStack(std::vector<View> children) {
    return VStack(HorizontalAlignment::center, std::nullopt, std::move(children));
}
View VStack(HorizontalAlignment a, std::vector<View> children) { return VStack(a, std::nullopt, std::move(children)); }
View VStack(HorizontalAlignment a, std::optional<double> spacing, std::vector<View> children) {
    // The vertical part of the alignment is only a filler here: a column's plan reads the
    // horizontal one.
    return wrap<StackNode>(Axis::vertical, Alignment{a, VerticalAlignment::center}, spacing, std::move(children));
}
View HStack(std::vector<View> children) { return HStack(VerticalAlignment::center, std::nullopt, std::move(children)); }
View HStack(VerticalAlignment a, std::vector<View> children) { return HStack(a, std::nullopt, std::move(children)); }
View HStack(VerticalAlignment a, std::optional<double> spacing, std::vector<View> children) {
    // Here the horizontal part is the filler, since a row aligns its children vertically.
    return wrap<StackNode>(Axis::horizontal, Alignment{HorizontalAlignment::center, a}, spacing, std::move(children));
}
View ZStack(std::vector<View> children) { return ZStack(Alignment::center(), std::move(children)); }
View ZStack(Alignment a, std::vector<View> children) {
    // The missing axis is what makes the stack layered; the spacing is then not read.
    return wrap<StackNode>(std::nullopt, a, std::nullopt, std::move(children));
}

View Grid(std::vector<std::vector<View>> rows, Alignment alignment, std::optional<double> h, std::optional<double> v) {
    return wrap<GridNode>(std::move(rows), alignment, h, v);
}

View Spacer(std::optional<double> minLength) { return wrap<SpacerNode>(minLength); }
View Divider() { return wrap<DividerNode>(); }

// A null offset has the host keep the scroll position, under the view's identity.
View ScrollView(View content, Axis axis) { return wrap<ScrollNode>(std::move(content), axis, nullptr); }
View ScrollView(View content, Axis axis, Binding<double> offset) {
    // The binding is put into shared ownership because the node and the data of each element made
    // from it hold it together.
    return wrap<ScrollNode>(std::move(content), axis, std::make_shared<const Binding<double>>(std::move(offset)));
}

View ScrollView(View content, Axis axis, ScrollIndicators indicators) {
    return wrap<ScrollNode>(std::move(content), axis, nullptr, indicators);
}
View ScrollView(View content, Axis axis, Binding<double> offset, ScrollIndicators indicators) {
    return wrap<ScrollNode>(std::move(content), axis, std::make_shared<const Binding<double>>(std::move(offset)),
                            indicators);
}

// The function is called again each time the reader is placed, long after this call returns, so
// what it captures must live as long as the view. An empty function gives a reader without
// content.
View GeometryReader(std::function<View(const GeometryProxy&)> content) {
    return wrap<GeometryNode>(std::move(content));
}

View ForEachIdentified(std::vector<std::pair<Identity, View>> children) {
    return wrap<ForEachNode>(std::move(children));
}

// The layout is shared by the elements made from this view and is called without a check, so it
// must not be null.
View CustomLayout(std::shared_ptr<const Layout> layout, std::vector<View> children) {
    return wrap<LayoutNode>(std::move(layout), std::move(children));
}

} // namespace ui
