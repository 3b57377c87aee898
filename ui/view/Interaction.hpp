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

// Pointer.
View onTapGesture(View view, std::function<void()> action);
View onHover(View view, std::function<void(bool inside)> action);
View onDrag(View view, double minimumDistance, std::function<void(const DragValue&)> changed,
            std::function<void(const DragValue&)> ended = {});
// Press tracking for button styles: `pressedChange` follows the pointer held inside, `action`
// runs on release inside (and on Space while focused).
View onPress(View view, std::function<void(bool pressed)> pressedChange, std::function<void()> action);
// The shape that takes hits for the modifiers outside it, in the view's frame.
View contentShape(View view, Shape shape);
// false: the view and everything in it let the pointer through.
View allowsHitTesting(View view, bool allowed);

// Keyboard.
View focusable(View view, std::function<void(bool focused)> focusChange = {}, bool focusOnPress = false);
// Focus bound to a flag: true moves focus here, and focus arriving or leaving writes it.
View focused(View view, Binding<bool> isFocused);
// Focus bound to an optional value: focused while the binding holds `value`.
template <class T>
View focused(View view, Binding<std::optional<T>> binding, T value) {
    return focused(std::move(view), Binding<bool>([binding, value] { return binding.get() == value; },
                                                  [binding, value](bool on) {
                                                      if (on) binding.set(value);
                                                      else if (binding.get() == value) binding.set(std::nullopt);
                                                  }));
}
View onKeyPress(View view, std::function<KeyResult(const KeyEvent&)> handler);
View onSubmit(View view, std::function<void()> action);
// Input-method text while the place has focus: what is being composed, and what is committed.
View onComposingText(View view, std::function<void(const std::string&)> composing,
                     std::function<void(const std::string&)> commit);

// A place that holds the window's input while it is shown (a sheet, an alert): nothing
// outside it takes a click, a key or focus. `onKey` sees keys that nothing inside it used.
View modal(View view, std::function<KeyResult(const KeyEvent&)> onKey = {});

// A push button: `style` draws the label for the pressed state (the label as it is when no
// style is given). It takes focus by Tab, Space presses it, and it reads as a button.
struct ButtonConfiguration {
    View label;
    bool isPressed = false;
};
using ButtonStyle = std::function<View(const ButtonConfiguration&)>;
View Button(View label, std::function<void()> action, ButtonStyle style = {});

// Animation. Changes of `value` animate the view's drawing with `animation` (none: they show
// at once, unless a transaction animates them).
template <std::equality_comparable T>
View animation(View view, std::optional<Animation> animation, T value);
View transition(View view, Transition transition);
// One element per `id` in `space`: where the source moves to another view under an animated
// change, it glides and resizes from the old frame to the new one.
View matchedGeometryEffect(View view, std::string id, std::uint64_t space);

// Accessibility.
struct AccessibilityInfo {
    std::optional<std::string> label, value, hint;
    AccessibilityTraits addTraits;
    std::optional<AccessibilityChildren> children;
    bool hidden = false;
    std::vector<AccessibilityAction> actions;
};
View accessibility(View view, AccessibilityInfo info);

// What a host reads from a laid-out tree.
std::vector<InteractionRegion> interactionRegions(const Element& root);
AccessibilityNode accessibilityNodes(const Element& root);

namespace detail {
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
    void resolve(Resolver& r, const Scope& scope, Elements& out, const std::shared_ptr<const Node>& self) const override {
        auto now = std::make_shared<const T>(value_);
        auto before = std::static_pointer_cast<const T>(r.exchangeChangeValue(mixIdentity(scope.identity, 0xA11), now));
        resolveWith(r, scope, out, self, before && !(*before == *now));
    }

private:
    T value_;
};
}  // namespace detail

template <std::equality_comparable T>
View animation(View view, std::optional<Animation> animation, T value) {
    return View(std::make_shared<detail::ValueAnimationNode<T>>(std::move(view), std::move(animation), std::move(value)));
}

template <class T>
View View::focused(Binding<std::optional<T>> binding, T value) const {
    return ui::focused(*this, std::move(binding), std::move(value));
}
template <std::equality_comparable T>
View View::animation(std::optional<Animation> curve, T value) const {
    return ui::animation(*this, std::move(curve), std::move(value));
}

}  // namespace ui
