#pragma once
// Custom layouts: measure children with proposals and place them. A layout keeps no cache;
// measuring a child twice with the same proposal costs little.

#include "ui/view/View.hpp"

namespace ui {

class LayoutSubview {
public:
    explicit LayoutSubview(Element& element) : element_(&element) {}
    Size sizeThatFits(ProposedSize proposal) const { return element_->measure(proposal); }
    // Places the child with `anchor` (unit point of the child) at `position`, at the size
    // it answers for `proposal`.
    void place(Point position, UnitPoint anchor = UnitPoint::topLeading(), ProposedSize proposal = {}) const;
    double priority() const { return element_->priority; }
    std::optional<double> firstBaseline(ProposedSize proposal) const {
        return element_->firstBaseline(element_->measure(proposal));
    }
    const Element& element() const { return *element_; }

private:
    Element* element_;
};

using LayoutSubviews = std::vector<LayoutSubview>;

class Layout {
public:
    virtual ~Layout() = default;
    virtual Size sizeThatFits(ProposedSize proposal, const LayoutSubviews& subviews) const = 0;
    // `bounds` is the layout's frame in the host's coordinates.
    virtual void placeSubviews(const Rect& bounds, ProposedSize proposal, const LayoutSubviews& subviews) const = 0;
};

View CustomLayout(std::shared_ptr<const Layout> layout, std::vector<View> children);
template <std::derived_from<Layout> L>
View CustomLayout(L layout, std::vector<View> children) {
    return CustomLayout(std::make_shared<const L>(std::move(layout)), std::move(children));
}

} // namespace ui
