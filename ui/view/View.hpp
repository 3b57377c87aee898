#pragma once
// Views: immutable values built by functions (ui/view/Views.hpp) and modified by methods, each
// modifier wrapping everything before it. Components are types with
//   View body(ui::Context&) const;
// and convert to View implicitly. A host (ui/view/ViewHost.hpp) resolves a view into a tree of
// elements, lays it out by the proposal model and draws it into a display list.

#include "ui/draw/DisplayList.hpp"
#include "ui/input/Input.hpp"
#include "ui/motion/Transition.hpp"
#include "ui/view/Environment.hpp"
#include "ui/view/State.hpp"

#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <variant>
#include <vector>

namespace ui {

inline constexpr double infinity = std::numeric_limits<double>::infinity();

// One layer of a view's shadow: its colour, blur radius and offset.
struct Shadow {
    Color color;
    double radius = 0;
    double x = 0, y = 0;
    friend bool operator==(const Shadow&, const Shadow&) = default;
};

enum class Axis : std::uint8_t { horizontal, vertical };
enum class HorizontalAlignment : std::uint8_t { leading, center, trailing };
enum class VerticalAlignment : std::uint8_t { top, center, bottom, firstTextBaseline, lastTextBaseline };
enum class ContentMode : std::uint8_t { fit, fill };

struct Alignment {
    HorizontalAlignment horizontal = HorizontalAlignment::center;
    VerticalAlignment vertical = VerticalAlignment::center;
    friend bool operator==(const Alignment&, const Alignment&) = default;
    static constexpr Alignment center() { return {}; }
    static constexpr Alignment leading() { return {HorizontalAlignment::leading, VerticalAlignment::center}; }
    static constexpr Alignment trailing() { return {HorizontalAlignment::trailing, VerticalAlignment::center}; }
    static constexpr Alignment top() { return {HorizontalAlignment::center, VerticalAlignment::top}; }
    static constexpr Alignment bottom() { return {HorizontalAlignment::center, VerticalAlignment::bottom}; }
    static constexpr Alignment topLeading() { return {HorizontalAlignment::leading, VerticalAlignment::top}; }
    static constexpr Alignment topTrailing() { return {HorizontalAlignment::trailing, VerticalAlignment::top}; }
    static constexpr Alignment bottomLeading() { return {HorizontalAlignment::leading, VerticalAlignment::bottom}; }
    static constexpr Alignment bottomTrailing() { return {HorizontalAlignment::trailing, VerticalAlignment::bottom}; }
};

// A point in unit coordinates of a frame: (0, 0) top-leading, (1, 1) bottom-trailing.
struct UnitPoint {
    double x = 0.5, y = 0.5;
    friend bool operator==(const UnitPoint&, const UnitPoint&) = default;
    static constexpr UnitPoint center() { return {0.5, 0.5}; }
    static constexpr UnitPoint topLeading() { return {0, 0}; }
    static constexpr UnitPoint top() { return {0.5, 0}; }
    static constexpr UnitPoint leading() { return {0, 0.5}; }
    static constexpr UnitPoint bottom() { return {0.5, 1}; }
    static constexpr UnitPoint bottomTrailing() { return {1, 1}; }
};

enum class Edge : std::uint8_t { top = 1, leading = 2, bottom = 4, trailing = 8 };
struct Edges {
    std::uint8_t bits = 15;
    constexpr Edges() = default;
    constexpr Edges(Edge e) : bits(static_cast<std::uint8_t>(e)) {}
    constexpr Edges operator|(Edges o) const {
        Edges r;
        r.bits = bits | o.bits;
        return r;
    }
    constexpr bool has(Edge e) const { return bits & static_cast<std::uint8_t>(e); }
    static constexpr Edges all() { return {}; }
    static constexpr Edges horizontal() { return Edges(Edge::leading) | Edge::trailing; }
    static constexpr Edges vertical() { return Edges(Edge::top) | Edge::bottom; }
};
constexpr Edges operator|(Edge a, Edge b) { return Edges(a) | b; }

// What a parent offers a child: a length, or none (the child's ideal). Infinity asks for the
// child's largest size, zero for its smallest.
struct ProposedSize {
    std::optional<double> width;
    std::optional<double> height;
    friend bool operator==(const ProposedSize&, const ProposedSize&) = default;
    static ProposedSize unspecified() { return {}; }
    static ProposedSize zero() { return {0.0, 0.0}; }
    static ProposedSize infinite() { return {infinity, infinity}; }
    ProposedSize(std::optional<double> w = {}, std::optional<double> h = {}) : width(w), height(h) {}
    ProposedSize(Size s) : width(s.width), height(s.height) {}
    Size replacingUnspecified(double by = 10) const { return {width.value_or(by), height.value_or(by)}; }
};

// An explicit identity given with `id` or by ForEach.
struct Identity {
    std::variant<std::int64_t, std::string> value;
    friend bool operator==(const Identity&, const Identity&) = default;
    template <std::integral I>
    Identity(I v) : value(static_cast<std::int64_t>(v)) {}
    Identity(std::string v) : value(std::move(v)) {}
    Identity(const char* v) : value(std::string(v)) {}
    std::uint64_t hash() const;
    std::string text() const;
};

class View;
struct AccessibilityInfo;
class Context;
struct Element;

namespace detail {

class Resolver;
using Elements = std::vector<std::unique_ptr<Element>>;

struct Scope {
    std::uint64_t identity = 0;
    std::shared_ptr<const Environment> environment;
    std::optional<Axis> stackAxis; // the axis of the stack a child sits in, for spacers
};

std::uint64_t mixIdentity(std::uint64_t a, std::uint64_t b);

} // namespace detail

// A view description. Nodes that make elements also lay them out and draw them.
class Node {
public:
    virtual ~Node() = default;
    // Appends the elements this node stands for (none, one, or several for groups).
    virtual void resolve(detail::Resolver& resolver, const detail::Scope& scope, detail::Elements& out,
                         const std::shared_ptr<const Node>& self) const = 0;
    virtual Size sizeThatFits(Element& element, ProposedSize proposal) const;
    virtual void place(Element& element, const Rect& frame, ProposedSize proposal) const;
    virtual void draw(const Element& element, DisplayList& list) const;
    virtual std::optional<double> firstBaseline(Element& element, Size size) const;
    virtual std::optional<double> lastBaseline(Element& element, Size size) const;
    // A component's node: whether `other` holds a component of the same type with equal inputs.
    virtual bool sameComponent(const Node&) const { return false; }
};

template <class C>
concept Component = requires(const C& c, Context& ctx) {
    { c.body(ctx) } -> std::convertible_to<View>;
};

struct FrameLimits {
    std::optional<double> minWidth, idealWidth, maxWidth;
    std::optional<double> minHeight, idealHeight, maxHeight;
    Alignment alignment = Alignment::center();
};

class View {
public:
    View(); // an empty view, which takes no space and draws nothing
    explicit View(std::shared_ptr<const Node> node) : node_(std::move(node)) {}
    template <Component C>
    View(C component);

    const std::shared_ptr<const Node>& node() const { return node_; }

    // Layout.
    View padding(double length = 16) const { return padding(Edges::all(), length); }
    View padding(Edges edges, double length) const;
    View padding(EdgeInsets insets) const;
    View frame(std::optional<double> width, std::optional<double> height,
               Alignment alignment = Alignment::center()) const;
    View frame(const FrameLimits& limits) const;
    View fixedSize(bool horizontal = true, bool vertical = true) const;
    View layoutPriority(double priority) const;
    View aspectRatio(std::optional<double> ratio, ContentMode mode = ContentMode::fit) const;
    View offset(double x, double y) const;

    // Layering.
    View background(View content, Alignment alignment = Alignment::center()) const;
    View background(Style style) const; // fills the view's frame
    View overlay(View content, Alignment alignment = Alignment::center()) const;
    View mask(View content, Alignment alignment = Alignment::center()) const;
    View clipShape(Shape shape) const;
    View clipShape(std::function<Path(const Rect&)> shape) const;
    View clipped() const { return clipShape(Shape::rectangle()); }

    // Drawing effects (layout unchanged).
    View hidden(bool isHidden = true) const;
    View opacity(double value) const;
    View scaleEffect(double scale, UnitPoint anchor = UnitPoint::center()) const {
        return scaleEffect(scale, scale, anchor);
    }
    View scaleEffect(double x, double y, UnitPoint anchor = UnitPoint::center()) const;
    View rotationEffect(Angle angle, UnitPoint anchor = UnitPoint::center()) const;
    // A shadow of the view's drawn shape, blurred by half `radius` (as a box-shadow blur).
    View shadow(Color color, double radius, double x = 0, double y = 0) const;
    // Several shadow layers under the view, the first drawn lowest. When the list changes
    // under an animation, layers move by position and surplus layers fade in or out.
    View shadows(std::vector<Shadow> layers) const;
    View blur(double radius) const;
    View blendMode(BlendMode mode) const;
    View compositingGroup() const;
    // Drawn on a surface of its own that a renderer may keep while what it draws stays the same
    // (a control at rest among others that animate), so unchanged content is copied, not redrawn.
    View drawingGroup() const;

    // Shapes only (other views are returned unchanged): fill and stroke, centred on the edge
    // or inside it.
    View fill(Style style) const;
    View stroke(Style style, StrokeStyle stroke = {}) const;
    View strokeBorder(Style style, StrokeStyle stroke = {}) const;
    // Images only: stretch over the proposed size instead of the image's own.
    View resizable() const;

    // Environment for the subtree.
    View environment(std::function<void(Environment&)> change) const;
    template <class Key>
    View environment(typename Key::Value value) const {
        return environment([value](Environment& e) { e.set<Key>(value); });
    }
    View foregroundStyle(Style style) const;
    // The accent of the controls inside: a text field draws its caret in it.
    View tint(Style style) const;
    View font(Font font) const;
    View fontWeight(FontWeight weight) const;
    View tracking(double points) const;
    View lineLimit(std::optional<int> lines) const;
    View lineSpacing(double points) const;
    View lineHeight(std::optional<double> points) const;
    View minimumScaleFactor(double factor) const;
    View monospacedDigit(bool on = true) const;
    View truncationMode(TruncationMode mode) const;
    View multilineTextAlignment(TextAlignment alignment) const;
    View colorScheme(ColorScheme scheme) const;
    View disabled(bool isDisabled = true) const;

    // Identity and lifecycle.
    View id(Identity identity) const;
    View onAppear(std::function<void()> action) const;
    View onDisappear(std::function<void()> action) const;
    // Runs `action(old, new)` when `value` differs from the one of the previous evaluation;
    // never on the first.
    template <std::equality_comparable T>
    View onChange(T value, std::function<void(const T&, const T&)> action) const;

    // Input, animation and accessibility, defined in ui/view/Interaction.cpp (include
    // ui/view/Interaction.hpp to use them).
    // Pointer. onPress is press tracking for button styles: `pressedChange` follows the pointer
    // held inside, `action` runs on release inside (and on Space while focused).
    View onTapGesture(std::function<void()> action) const;
    View onHover(std::function<void(bool inside)> action) const;
    View onDrag(double minimumDistance, std::function<void(const DragValue&)> changed,
                std::function<void(const DragValue&)> ended = {}) const;
    View onPress(std::function<void(bool pressed)> pressedChange, std::function<void()> action) const;
    // The shape that takes hits for the modifiers outside it, in the view's frame.
    View contentShape(Shape shape) const;
    // false: the view and everything in it let the pointer through.
    View allowsHitTesting(bool allowed) const;
    // Keyboard. focused(flag): true moves focus here, and focus arriving or leaving writes it;
    // focused(binding, value): focused while the binding holds `value`.
    View focusable(std::function<void(bool focused)> focusChange = {}, bool focusOnPress = false) const;
    View focused(Binding<bool> isFocused) const;
    template <class T>
    View focused(Binding<std::optional<T>> binding, T value) const;
    View onKeyPress(std::function<KeyResult(const KeyEvent&)> handler) const;
    View onSubmit(std::function<void()> action) const;
    // Input-method text while the place has focus: what is being composed, and what is committed.
    View onComposingText(std::function<void(const std::string&)> composing,
                         std::function<void(const std::string&)> commit) const;
    // A place that holds the window's input while it is shown (a sheet, an alert): nothing
    // outside it takes a click, a key or focus. `onKey` sees keys that nothing inside it used.
    View modal(std::function<KeyResult(const KeyEvent&)> onKey = {}) const;
    // Animation. Changes of `value` animate the drawing with `curve`.
    template <std::equality_comparable T>
    View animation(std::optional<Animation> curve, T value) const;
    View transition(Transition transition) const;
    // One element per `id` in `space`: where the source moves to another view under an animated
    // change, it glides and resizes from the old frame to the new one.
    View matchedGeometryEffect(std::string id, std::uint64_t space) const;
    View accessibility(AccessibilityInfo info) const;

private:
    std::shared_ptr<const Node> node_;
};

namespace detail {

// Services of the resolution pass that templates need.
class Resolver {
public:
    virtual ~Resolver() = default;
    virtual void resolveView(const View& view, const Scope& scope, Elements& out) = 0;
    // `self` is the component's node, kept so that the component can be evaluated again alone.
    virtual void resolveComponent(const Scope& scope, std::uint64_t typeTag, const std::function<View(Context&)>& body,
                                  Elements& out, const std::shared_ptr<const Node>& self) = 0;
    // The value of the previous evaluation at this identity, swapped for `value`; null the
    // first time.
    virtual std::shared_ptr<const void> exchangeChangeValue(std::uint64_t identity,
                                                            std::shared_ptr<const void> value) = 0;
    // The value at this identity as of the last drawn tree (null before it was first drawn),
    // `value` kept as the newest: a change spread over several rebuilds before one draw (state set
    // in an onAppear) still reads as one change from what is on screen.
    virtual std::shared_ptr<const void> exchangeDrawnValue(std::uint64_t identity,
                                                           std::shared_ptr<const void> value) = 0;
    virtual void schedule(std::function<void()> action) = 0;
    // Runs `appear` (later in this update) when the identity was not in the previous tree,
    // and keeps `disappear` to run when it leaves.
    virtual void lifecycle(std::uint64_t identity, std::function<void()> appear, std::function<void()> disappear) = 0;
    virtual std::vector<std::shared_ptr<SlotBase>>& slots(std::uint64_t identity) = 0;
    // For a new state slot: its host, and the component being evaluated, which owns it.
    virtual SlotHost invalidation() = 0;
    // Views that an element resolves later, as it is placed (a geometry reader's content), belong
    // to that element: `adoptContent` as the element resolves, `enterContent`/`leaveContent` around
    // the later resolution.
    virtual void adoptContent(std::uint64_t) {}
    virtual void enterContent(std::uint64_t) {}
    virtual void leaveContent() {}
    // The component evaluated as `evaluation` read a typed entry of its environment (a model it
    // shares with others, whose changes the entry's value does not show).
    virtual void readEnvironmentEntry(std::uint64_t) {}
    // A place that takes input resolved with this identity in the component being evaluated: its
    // look follows focus.
    virtual void inputPlace(std::uint64_t) {}
};

template <class C>
class ComponentNode final : public Node {
public:
    explicit ComponentNode(C c) : component_(std::move(c)) {}
    void resolve(Resolver& r, const Scope& scope, Elements& out,
                 const std::shared_ptr<const Node>& self) const override {
        r.resolveComponent(
            scope, typeid(C).hash_code(), [this](Context& ctx) { return View(component_.body(ctx)); }, out, self);
    }
    // Components whose type has an equality compare their inputs: equal ones need not be
    // evaluated again (a host keeps what they made). Those without one always differ.
    bool sameComponent(const Node& other) const override {
        if constexpr (std::equality_comparable<C>) {
            if (this == &other) return true;
            const auto* o = dynamic_cast<const ComponentNode*>(&other);
            return o && o->component_ == component_;
        } else {
            return false;
        }
    }

private:
    C component_;
};

template <class T>
class OnChangeNode final : public Node {
public:
    OnChangeNode(View child, T value, std::function<void(const T&, const T&)> action)
        : child_(std::move(child)), value_(std::move(value)), action_(std::move(action)) {}
    void resolve(Resolver& r, const Scope& scope, Elements& out, const std::shared_ptr<const Node>&) const override {
        auto now = std::make_shared<const T>(value_);
        auto before = std::static_pointer_cast<const T>(r.exchangeChangeValue(scope.identity, now));
        if (before && !(*before == *now)) {
            auto action = action_;
            r.schedule([action, before, now] { action(*before, *now); });
        }
        Scope inner = scope;
        inner.identity = mixIdentity(scope.identity, 1);
        r.resolveView(child_, inner, out);
    }

private:
    View child_;
    T value_;
    std::function<void(const T&, const T&)> action_;
};

} // namespace detail

// What a component's body sees: its environment and its state.
class Context {
public:
    Context(detail::Resolver& resolver, std::uint64_t identity, const Environment& environment)
        : resolver_(resolver), identity_(identity), environment_(environment) {}

    const Environment& environment() const { return environment_; }
    // A typed entry (a model, a navigator): reading one ties the component to what the entry
    // shares, so a host evaluates it again whenever it is told that changed (ViewHost::invalidate).
    template <class Key>
    const typename Key::Value& env() const {
        resolver_.readEnvironmentEntry(identity_);
        return environment_.get<Key>();
    }
    std::uint64_t identity() const { return identity_; }

    // The next slot of view-local state, created with `initial` on first use. Slots are
    // matched by the order of calls, so call state() unconditionally.
    template <class T>
    State<T> state(T initial) {
        auto& slots = resolver_.slots(identity_);
        size_t index = next_++;
        if (index < slots.size())
            if (auto slot = std::dynamic_pointer_cast<detail::Slot<T>>(slots[index])) return State<T>(slot);
        auto slot = std::make_shared<detail::Slot<T>>(std::move(initial), resolver_.invalidation());
        if (index < slots.size())
            slots[index] = slot;
        else
            slots.push_back(slot);
        return State<T>(slot);
    }

private:
    detail::Resolver& resolver_;
    std::uint64_t identity_;
    const Environment& environment_;
    size_t next_ = 0;
};

template <Component C>
View::View(C component) : node_(std::make_shared<detail::ComponentNode<C>>(std::move(component))) {}

template <std::equality_comparable T>
View View::onChange(T value, std::function<void(const T&, const T&)> action) const {
    return View(std::make_shared<detail::OnChangeNode<T>>(*this, std::move(value), std::move(action)));
}

// A resolved view after layout: what tests query and what the renderer walks. Frames are
// in the host's coordinates.
enum class ViewKind : std::uint8_t {
    text,
    shape,
    image,
    canvas,
    spacer,
    stack,
    zstack,
    grid,
    layout,
    scroll,
    geometry,
    modifier,
    empty
};

struct Element {
    ViewKind kind = ViewKind::empty;
    const Node* node = nullptr;
    std::shared_ptr<const Node> keep;
    std::shared_ptr<const Environment> environment;
    std::uint64_t identity = 0;
    std::optional<Identity> explicitId;
    std::vector<std::unique_ptr<Element>> children;
    Rect frame;
    double priority = 0;
    bool isSpacer = false;
    std::optional<Axis> stackAxis;
    std::shared_ptr<void> data; // per kind: the laid-out text, a scroll offset …

    // Measuring with a small cache: stacks ask the same child several times. The cache outlives
    // a rebuild that keeps the element; forgetMeasures() clears it when something inside changed.
    Size measure(ProposedSize proposal);
    void forgetMeasures() { cached_ = 0; }
    void place(const Rect& rect, ProposedSize proposal);
    std::optional<double> firstBaseline(Size size) { return node ? node->firstBaseline(*this, size) : std::nullopt; }
    std::optional<double> lastBaseline(Size size) { return node ? node->lastBaseline(*this, size) : std::nullopt; }
    void draw(DisplayList& list) const {
        if (node) node->draw(*this, list);
    }

    // For tests: the text shown (texts only; truncation included), and the main colour (a text's first run, a
    // shape's fill or else stroke).
    std::string text() const;
    std::string textAsSet() const; // before truncation
    std::optional<Color> color() const;
    // Depth-first search, this element included.
    const Element* find(const std::function<bool(const Element&)>& match) const;

private:
    struct CacheEntry {
        ProposedSize proposal;
        Size size;
    };
    CacheEntry cache_[6];
    int cached_ = 0;
};

} // namespace ui
