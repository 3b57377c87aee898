/*
 * Lets a drawing function run at draw time with its element's identity, the key by which
 * AnimatableCanvas reads the in-between value through `presented`.
 */
#include "ui/view/AnimatableCanvas.hpp"

#include "ui/view/NodeSupport.hpp"

namespace ui {

namespace {

class IdentifiedCanvasNode final : public Node {
public:
    explicit IdentifiedCanvasNode(std::function<void(CanvasContext&, std::uint64_t)> f) : draw_(std::move(f)) {}
    void resolve(detail::Resolver&, const detail::Scope& scope, detail::Elements& out,
                 const std::shared_ptr<const Node>& self) const override {
        out.push_back(detail::makeElement(ViewKind::canvas, scope, self));
    }
    // Fills whatever is proposed; a width of 200 with no height gives 200 by 10.
    Size sizeThatFits(Element&, ProposedSize p) const override { return p.replacingUnspecified(10); }
    void draw(const Element& e, DisplayList& list) const override {
        Layer layer;
        // The drawing's coordinates start at the element's own top-left corner.
        layer.transform = AffineTransform::translation(e.frame.minX(), e.frame.minY());
        CanvasContext ctx{layer.content, e.frame.size, *e.environment};
        // Calling an empty std::function would throw, so one draws nothing.
        if (draw_) draw_(ctx, e.identity);
        // Checked only after drawing, which fills the layer through `ctx`.
        if (!layer.content.empty()) list.add(std::move(layer));
    }

private:
    std::function<void(CanvasContext&, std::uint64_t)> draw_;
};

} // namespace

View detail::identifiedCanvas(std::function<void(CanvasContext&, std::uint64_t identity)> draw) {
    return View(std::make_shared<IdentifiedCanvasNode>(std::move(draw)));
}

} // namespace ui
