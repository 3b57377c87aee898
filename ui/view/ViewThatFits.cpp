/*
 * Picks one of several child views by measuring them in order, and behaves in layout as that child
 * alone. The choice is not stored as a decision: sizing, placing and baselines each make it again
 * for the proposal they are given, so they may settle on different children. Only placing changes
 * the element, by moving the chosen child out of the candidates and into its children.
 */
#include "ui/view/ViewThatFits.hpp"

#include "ui/view/NodeSupport.hpp"

#include <memory>
#include <optional>

namespace ui {

using namespace nodes;

namespace {

// Every candidate is resolved (so each keeps its identity and state), but only the chosen one is
// among the element's children once placed; the others wait in the node's data.
class ViewThatFitsNode final : public Node {
public:
    ViewThatFitsNode(std::vector<View> children, Axis axis) : children_(std::move(children)), axis_(axis) {}

    struct Data {
        Elements candidates;
        // While set, the candidate slot at this index is empty and its element is the first of the
        // children.
        std::optional<std::size_t> shown; // moved into the element's children
    };

    void resolve(Resolver& r, const Scope& scope, Elements& out, const NodePtr& self) const override {
        auto e = detail::makeElement(ViewKind::layout, scope, self);
        auto data = std::make_shared<Data>();
        // The index is passed along to tell the candidates apart.
        for (std::size_t i = 0; i < children_.size(); ++i)
            data->candidates.push_back(resolveOne(r, children_[i], scope, i));
        e->data = data;
        out.push_back(std::move(e));
    }

    Size sizeThatFits(Element& e, ProposedSize p) const override {
        Element* c = candidate(e, choose(e, p));
        return c ? c->measure(p) : Size{};
    }

    void place(Element& e, const Rect& frame, ProposedSize p) const override {
        const std::size_t chosen = choose(e, p);
        Data& d = data(e);
        // The child shown before goes back to its own slot first; clearing the children without
        // this would destroy it and its state.
        if (d.shown && !e.children.empty()) d.candidates[*d.shown] = std::move(e.children.front());
        e.children.clear();
        d.shown.reset();
        if (chosen >= d.candidates.size() || !d.candidates[chosen]) return;
        e.children.push_back(std::move(d.candidates[chosen]));
        d.shown = chosen;
        Element& child = *e.children.front();
        // The child gets its own measured size at the frame's origin, not the whole frame.
        child.place(Rect(frame.origin, child.measure(p)), p);
    }

    std::optional<double> firstBaseline(Element& e, Size s) const override {
        Element* c = candidate(e, choose(e, ProposedSize(s)));
        return c ? c->firstBaseline(s) : std::nullopt;
    }
    std::optional<double> lastBaseline(Element& e, Size s) const override {
        Element* c = candidate(e, choose(e, ProposedSize(s)));
        return c ? c->lastBaseline(s) : std::nullopt;
    }

private:
    static Data& data(Element& e) { return *std::static_pointer_cast<Data>(e.data); }

    // Finds a candidate wherever it is at present, so choose() works the same before and after
    // placing.
    static Element* candidate(Element& e, std::size_t i) {
        Data& d = data(e);
        if (d.shown == i && !e.children.empty()) return e.children.front().get();
        return i < d.candidates.size() ? d.candidates[i].get() : nullptr;
    }

    std::size_t choose(Element& e, ProposedSize p) const {
        const std::size_t count = data(e).candidates.size();
        const std::optional<double> available = mainOf(p, axis_);
        std::size_t last = count;
        for (std::size_t i = 0; i < count; ++i) {
            Element* c = candidate(e, i);
            if (!c) continue;
            // Remembers the last candidate that exists, for when none fits. With no candidates the
            // result is count, which candidate() turns into null.
            last = i;
            if (!available || *available == infinity) return i;
            const double ideal = mainOf(c->measure(make(axis_, std::nullopt, crossOf(p, axis_))), axis_);
            // The margin absorbs rounding. With 300 available and ideal lengths of 400, 280 and
            // 100, the second is taken.
            if (ideal <= *available + 1e-9) return i;
        }
        return last;
    }

    std::vector<View> children_;
    Axis axis_;
};

} // namespace

View ViewThatFits(std::vector<View> children, Axis axis) { return wrap<ViewThatFitsNode>(std::move(children), axis); }

} // namespace ui
