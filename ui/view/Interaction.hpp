#pragma once
// Input, animation and accessibility modifiers of views, and what a host reads back from the
// laid-out tree: the interactive places for the input router and the accessibility tree.
// Each modifier wraps the view before it, as the built-in ones do.

#include "ui/access/Accessibility.hpp"
#include "ui/input/InputRouter.hpp"
#include "ui/motion/Presentation.hpp"
#include "ui/view/View.hpp"

#include <functional>
#include <optional>
#include <string>

namespace ui {

// A push button: `style` draws the label for the pressed state (the label as it is when no
// style is given). It takes focus by Tab, Space presses it, and it reads as a button.
struct ButtonConfiguration {
    View label;
    bool isPressed = false;
};
using ButtonStyle = std::function<View(const ButtonConfiguration&)>;
View Button(View label, std::function<void()> action, ButtonStyle style = {});

// Accessibility.
struct AccessibilityInfo {
    std::optional<std::string> label, value, hint;
    AccessibilityTraits addTraits;
    std::optional<AccessibilityChildren> children;
    std::optional<bool> checked, expanded;
    bool hidden = false;
    std::vector<AccessibilityAction> actions;
};

// What a host reads from a laid-out tree.
std::vector<InteractionRegion> interactionRegions(const Element& root);
// `focused`: the place that has keyboard focus (the input router's), marked on the element it makes.
AccessibilityNode accessibilityNodes(const Element& root, std::optional<std::uint64_t> focused = std::nullopt);

namespace detail {
// The place that has keyboard focus while a tree is resolved, if any.
std::optional<std::uint64_t> focusedPlace();
// The place that has keyboard focus, while a tree is resolved (its views read isFocused).
class FocusedScope {
public:
    explicit FocusedScope(std::optional<std::uint64_t> identity);
    ~FocusedScope();
    FocusedScope(const FocusedScope&) = delete;
    FocusedScope& operator=(const FocusedScope&) = delete;

private:
    std::optional<std::uint64_t> saved_;
};

// Resolves a modifier's child under its own identity and wraps it in one element.
std::unique_ptr<Element> resolveModifier(Resolver& r, const Scope& scope, const View& child,
                                         const std::shared_ptr<const Node>& self);

class ImplicitAnimationNode : public Node {
public:
    ImplicitAnimationNode(View child, std::optional<Animation> animation)
        : child_(std::move(child)), animation_(std::move(animation)) {}
    Size sizeThatFits(Element& e, ProposedSize p) const override;
    void place(Element& e, const Rect& frame, ProposedSize p) const override;
    void draw(const Element& e, DisplayList& list) const override;
    const std::optional<Animation>& animation() const { return animation_; }
    // Whether the value it watches changed in the update that made `e`.
    static bool changedIn(const Element& e) { return e.data && *std::static_pointer_cast<bool>(e.data); }

protected:
    void resolveWith(Resolver& r, const Scope& scope, Elements& out, const std::shared_ptr<const Node>& self,
                     bool changed) const;

private:
    View child_;
    std::optional<Animation> animation_;
};

template <class T>
class ValueAnimationNode final : public ImplicitAnimationNode {
public:
    ValueAnimationNode(View child, std::optional<Animation> a, T value)
        : ImplicitAnimationNode(std::move(child), std::move(a)), value_(std::move(value)) {}
    void resolve(Resolver& r, const Scope& scope, Elements& out,
                 const std::shared_ptr<const Node>& self) const override {
        auto now = std::make_shared<const T>(value_);
        auto before = std::static_pointer_cast<const T>(r.exchangeDrawnValue(mixIdentity(scope.identity, 0xA11), now));
        resolveWith(r, scope, out, self, before && !(*before == *now));
    }

private:
    T value_;
};
} // namespace detail

// Focus bound to an optional value: focused while the binding holds `value`.
template <class T>
View View::focused(Binding<std::optional<T>> binding, T value) const {
    return focused(Binding<bool>([binding, value] { return binding.get() == value; },
                                 [binding, value](bool on) {
                                     if (on)
                                         binding.set(value);
                                     else if (binding.get() == value)
                                         binding.set(std::nullopt);
                                 }));
}
// Changes of `value` animate the view's drawing with `curve` (none: they show at once, unless a
// transaction animates them).
template <std::equality_comparable T>
View View::animation(std::optional<Animation> curve, T value) const {
    return View(std::make_shared<detail::ValueAnimationNode<T>>(*this, std::move(curve), std::move(value)));
}

} // namespace ui
