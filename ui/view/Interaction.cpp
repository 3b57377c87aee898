/*
 * Turns input, focus, transition and accessibility modifiers into nodes that wrap one child, and
 * reads them back from the element tree. The View methods fill an InteractionRegion or another
 * payload and wrap the view in a node. Resolving gives that node an element with the child's in
 * children[0], to which layout and drawing pass through. Once the elements are placed,
 * interactionRegions folds chains of input nodes into regions, and accessibilityNodes builds the
 * tree for assistive technology. The focused place is kept per thread and has to be set through
 * FocusedScope while views are resolved for isFocused to reach them.
 */
#include "ui/view/Interaction.hpp"

#include "ui/view/FrameRedraw.hpp"
#include "ui/view/ViewInternals.hpp"

namespace ui {

namespace detail {

namespace {
// Returned by reference, so that the scope can replace the value and restore it in the one slot
// each thread has.
std::optional<std::uint64_t>& focusedSlot() {
    thread_local std::optional<std::uint64_t> focused;
    return focused;
}
} // namespace

std::optional<std::uint64_t> focusedPlace() { return focusedSlot(); }

// The previous place is saved and put back by the destructor, so scopes may nest as long as they
// end in reverse order.
FocusedScope::FocusedScope(std::optional<std::uint64_t> identity) : saved_(std::exchange(focusedSlot(), identity)) {}
FocusedScope::~FocusedScope() { focusedSlot() = saved_; }

// Resolves the child under an identity mixed from the modifier's own, so the two elements stay
// distinct, and brings the result down to one element. Returns null when the child yields nothing,
// and callers then add no element either. An element that is returned has children[0], which the
// nodes below read without checking. The child's layout priority is copied up because the parent
// sees only the modifier's element.
std::unique_ptr<Element> resolveModifier(Resolver& r, const Scope& scope, const View& child,
                                         const std::shared_ptr<const Node>& self) {
    Elements out;
    Scope inner = scope;
    inner.identity = mixIdentity(scope.identity, 0x11FE);
    r.resolveView(child, inner, out);
    auto only = single(std::move(out), inner, false);
    if (!only) return nullptr;
    auto e = makeElement(ViewKind::modifier, scope, self);
    e->priority = only->priority;
    e->children.push_back(std::move(only));
    return e;
}

namespace {
// Modifiers that change neither layout nor, by default, drawing.
class PassNode : public Node {
public:
    explicit PassNode(View child) : child_(std::move(child)) {}
    void resolve(Resolver& r, const Scope& scope, Elements& out,
                 const std::shared_ptr<const Node>& self) const override {
        if (auto e = resolveModifier(r, scope, child_, self)) out.push_back(std::move(e));
    }
    Size sizeThatFits(Element& e, ProposedSize p) const override { return e.children[0]->measure(p); }
    // The modifier takes the frame the child settled on, not the one it was offered, so hit areas
    // and transitions follow the child's real extent.
    void place(Element& e, const Rect& frame, ProposedSize p) const override {
        e.children[0]->place(frame, p);
        e.frame = e.children[0]->frame;
    }
    void draw(const Element& e, DisplayList& list) const override { e.children[0]->draw(list); }
    std::optional<double> firstBaseline(Element& e, Size s) const override { return e.children[0]->firstBaseline(s); }
    std::optional<double> lastBaseline(Element& e, Size s) const override { return e.children[0]->lastBaseline(s); }

private:
    View child_;
};
} // namespace

Size ImplicitAnimationNode::sizeThatFits(Element& e, ProposedSize p) const { return e.children[0]->measure(p); }
void ImplicitAnimationNode::place(Element& e, const Rect& frame, ProposedSize p) const {
    e.children[0]->place(frame, p);
    e.frame = e.children[0]->frame;
}

void ImplicitAnimationNode::resolveWith(Resolver& r, const Scope& scope, Elements& out,
                                        const std::shared_ptr<const Node>& self, bool changed) const {
    auto e = resolveModifier(r, scope, child_, self);
    if (!e) return;
    // Kept on the element because resolving and drawing are separate passes.
    e->data = std::make_shared<bool>(changed);
    out.push_back(std::move(e));
}

// The animation scope is entered even when nothing changed, while the implicit animation is pushed
// only for a change. Both p and changed are fixed before the child draws, so the pushes and pops
// around it match and unwind in reverse order.
void ImplicitAnimationNode::draw(const Element& e, DisplayList& list) const {
    Presentation* p = currentPresentation();
    const bool changed = changedIn(e);
    if (p) p->enterAnimationScope(e.identity, changed, animation_);
    if (p && changed) p->pushImplicitAnimation(animation_);
    e.children[0]->draw(list);
    if (p && changed) p->popImplicitAnimation();
    if (p) p->leaveAnimationScope();
}

} // namespace detail

namespace {

using detail::PassNode;

// One node for every input modifier; a chain of them on one view makes one place.
class InputNode final : public detail::PassNode {
public:
    InputNode(View child, InteractionRegion regionHandlers, std::optional<Shape> hitShape = {},
              std::optional<bool> hitTestingAllowed = {})
        : PassNode(std::move(child)),
          handlers(std::move(regionHandlers)),
          shape(hitShape),
          hitTesting(hitTestingAllowed) {}
    void resolve(detail::Resolver& r, const detail::Scope& scope, detail::Elements& out,
                 const std::shared_ptr<const Node>& self) const override {
        r.inputPlace(scope.identity);
        // The focused place tells everything inside it (button looks, wells) that it has focus.
        if (detail::focusedSlot() == scope.identity && scope.environment && !scope.environment->isFocused) {
            detail::Scope inner = scope;
            auto env = std::make_shared<Environment>(*scope.environment);
            env->isFocused = true;
            inner.environment = std::move(env);
            return PassNode::resolve(r, inner, out, self);
        }
        PassNode::resolve(r, scope, out, self);
    }
    InteractionRegion handlers;
    std::optional<Shape> shape;
    std::optional<bool> hitTesting;
};

class TransitionNode final : public detail::PassNode {
public:
    TransitionNode(View child, Transition t) : PassNode(std::move(child)), transition_(std::move(t)) {}
    // The child draws into a list of its own, since the presentation needs that drawing apart from
    // what surrounds it. The effect it answers with is then applied to the list before it joins
    // the window's. Without a presentation the drawing is appended unchanged.
    void draw(const Element& e, DisplayList& list) const override {
        DisplayList own;
        Presentation* p = currentPresentation();
        {
            // What it draws is kept to show as it leaves.
            std::optional<FrameRedraw::Copied> copied;
            if (p) copied.emplace(FrameRedraw::Copied::Until::viewsChange);
            e.children[0]->draw(own);
        }
        if (!p) {
            list.append(std::move(own));
            return;
        }
        const auto effect = p->presentTransition(e.identity, transition_, e.frame, p->bounds(), own);
        list.append(applyTransitionEffect(std::move(own), e.frame, effect));
    }

private:
    Transition transition_;
};

class MatchedNode final : public detail::PassNode {
public:
    MatchedNode(View child, std::string id, std::uint64_t space)
        : PassNode(std::move(child)), id_(std::move(id)), space_(space) {}
    // Layout is left alone: when the presentation shows the view somewhere other than its laid-out
    // frame, the content is drawn at that frame inside a layer whose transform carries it over.
    // When both frames are equal no layer is made.
    void draw(const Element& e, DisplayList& list) const override {
        Presentation* p = currentPresentation();
        if (!p) return e.children[0]->draw(list);
        const Rect shown = p->presentMatched(space_, id_, e.identity, e.frame);
        if (shown == e.frame) return e.children[0]->draw(list);
        Layer layer;
        layer.transform = transformBetween(e.frame, shown);
        e.children[0]->draw(layer.content);
        list.add(Command(std::move(layer)));
    }

private:
    std::string id_;
    std::uint64_t space_;
};

class AccessibilityModifierNode final : public detail::PassNode {
public:
    AccessibilityModifierNode(View child, AccessibilityInfo given)
        : PassNode(std::move(child)), info(std::move(given)) {}
    AccessibilityInfo info;
};

View input(View view, InteractionRegion handlers, std::optional<Shape> shape = {}, std::optional<bool> hit = {}) {
    return View(std::make_shared<InputNode>(std::move(view), std::move(handlers), shape, hit));
}

// Adds an inner modifier's handlers to those gathered from the outer ones. For most handlers the
// outer one stays: in v.onTapGesture(a).onTapGesture(b) the walk meets b first, so a is never
// called. Flags add up, and an inner modifier cannot switch one off.
void merge(InteractionRegion& into, const InteractionRegion& from) {
    if (!into.onTap) into.onTap = from.onTap;
    if (!into.onHover) into.onHover = from.onHover;
    if (!into.onPressedChange) into.onPressedChange = from.onPressedChange;
    if (!into.onPressAction) into.onPressAction = from.onPressAction;
    if (!into.dragMinimumDistance) into.dragMinimumDistance = from.dragMinimumDistance;
    if (!into.onDragChanged) into.onDragChanged = from.onDragChanged;
    if (!into.onDragEnded) into.onDragEnded = from.onDragEnded;
    into.focusable = into.focusable || from.focusable;
    into.focusOnPress = into.focusOnPress || from.focusOnPress;
    // Focus handlers on one place all hear the change (a field's own and a focus binding).
    if (into.onFocusChange && from.onFocusChange) {
        // Both functions are copied into the new closure before the field is overwritten, so it
        // never calls itself. With three handlers the innermost runs first, as each merge wraps
        // the ones before.
        into.onFocusChange = [outer = into.onFocusChange, inner = from.onFocusChange](bool focused) {
            inner(focused);
            outer(focused);
        };
    } else if (!into.onFocusChange) {
        into.onFocusChange = from.onFocusChange;
    }
    // Several key handlers on one view: the inner one (nearer the content) tries first.
    if (into.onKey && from.onKey) {
        into.onKey = [outer = into.onKey, inner = from.onKey](const KeyEvent& k) {
            return inner(k) == KeyResult::handled ? KeyResult::handled : outer(k);
        };
    } else if (!into.onKey) {
        into.onKey = from.onKey;
    }
    if (!into.onSubmit) into.onSubmit = from.onSubmit;
    if (!into.focusRequested) into.focusRequested = from.focusRequested;
    into.isModal = into.isModal || from.isModal;
    if (!into.onComposing) into.onComposing = from.onComposing;
    if (!into.onCommitText) into.onCommitText = from.onCommitText;
}

// The content shape and the hit-testing switch are kept outside the region when this is asked, so
// they do not count here.
bool hasHandlers(const InteractionRegion& r) {
    return r.wantsPointer() || r.focusable || r.onKey || r.onSubmit || r.onComposing || r.onCommitText || r.isModal;
}

using Clips = std::shared_ptr<const std::vector<Path>>;

// The clips below `e` take its own clip as well (a scroll view's frame, a clip shape).
Clips clipsInside(const Element& e, const Clips& clips) {
    auto own = detail::inputClip(e);
    // The list is shared as long as no clip is added. An added clip goes into a copy, so siblings
    // and regions already holding the old list do not see it.
    if (!own) return clips;
    auto more = std::make_shared<std::vector<Path>>(clips ? *clips : std::vector<Path>{});
    more->push_back(std::move(*own));
    return more;
}

// Appends regions from the outside in, so a region comes before those nested in it, and hands down
// the nearest enclosing region's identity as parent. It first folds the chain of input nodes
// starting at e, then goes on with whatever element ended the chain.
void collect(const Element& e, std::uint64_t parent, bool hitTesting, const Clips& clips,
             std::vector<InteractionRegion>& out) {
    // What is not drawn takes no pointer.
    if (detail::hidesContent(e)) hitTesting = false;
    const Element* at = &e;
    InteractionRegion region;
    std::optional<Shape> shape;
    bool any = false;
    auto enabled = [](const Element& el) { return !el.environment || el.environment->isEnabled; };
    // A chain of input modifiers on one view is one place, unless a part of it is disabled and the
    // rest is not (a disabled button under a hover help): that part is a place of its own.
    while (at) {
        const auto* n = dynamic_cast<const InputNode*>(at->node);
        if (!n || (at != &e && enabled(*at) != enabled(e))) break;
        any = true;
        merge(region, n->handlers);
        // Only ever narrows: after an outer allowsHitTesting(false), an inner true changes
        // nothing, and the result holds for the content below as well.
        if (n->hitTesting) hitTesting = hitTesting && *n->hitTesting;
        // The outermost shape wins, as with the handlers.
        if (n->shape && !shape) shape = n->shape;
        at = at->children.empty() ? nullptr : at->children[0].get();
    }
    // Without handlers no region is made and parent stays as it was, but the hit-testing result
    // still reaches the content.
    if (any && hasHandlers(region)) {
        // The outermost element of the chain gives the identity and frame. Focus is matched
        // against that same identity when resolving and in buildNode.
        region.identity = e.identity;
        region.parent = parent;
        region.shape = shape ? shape->path(e.frame) : Path::rect(e.frame);
        region.enabled = enabled(e);
        region.hitTesting = hitTesting;
        // These are the clips from around this element; what clips its content is added only for
        // its children.
        region.clips = clips;
        parent = region.identity;
        out.push_back(std::move(region));
    }
    if (!at) return;
    // The chain ended at a deeper element, either the content or an input node whose enabled state
    // differs. It goes through the whole function as a new start, with this region as its parent
    // if one was made. Past this line e is itself no input node, so its own clip and children are
    // handled.
    if (at != &e) return collect(*at, parent, hitTesting, clips, out);
    const Clips inner = clipsInside(e, clips);
    for (const auto& c : e.children) collect(*c, parent, hitTesting, inner, out);
}

// Frame, enabled and focused are not looked at, so a wrapper differing only in those still counts
// as silent and can be passed through.
bool saysNothing(const AccessibilityNode& n) {
    return !n.isElement && !n.hidden && !n.children && n.label.empty() && n.value.empty() && n.hint.empty() &&
           n.traits.bits == 0 && n.actions.empty() && !n.checked && !n.expanded;
}

// A modifier that describes one control (a button given a label or the selected trait) changes that
// control, through the layout nodes between them, instead of becoming a group around it.
void describeElementBelow(AccessibilityNode& n) {
    // Several nodes below, or a rule for children, mean the modifier describes a group, and it
    // stays a node of its own.
    if (n.isElement || n.children || n.hidden || n.nodes.size() != 1) return;
    AccessibilityNode* below = &n.nodes[0];
    while (!below->isElement && saysNothing(*below) && below->nodes.size() == 1) below = &below->nodes[0];
    // The walk may stop at a group or at a node that says something; then nothing is moved and the
    // modifier remains around it.
    if (!below->isElement || below->hidden) return;
    // Empty texts leave the control's own in place, so giving a button only a hint keeps its
    // label. Traits are added, never removed.
    if (!n.label.empty()) below->label = n.label;
    if (!n.value.empty()) below->value = n.value;
    if (!n.hint.empty()) below->hint = n.hint;
    below->traits = below->traits | n.traits;
    if (n.checked) below->checked = n.checked;
    if (n.expanded) below->expanded = n.expanded;
    below->focused = below->focused || n.focused;
    // The modifier's own actions replace the control's of the same name.
    for (auto& a : n.actions) {
        // Erasing first means a default action given by the modifier takes the place of the
        // button's press instead of standing next to it.
        std::erase_if(below->actions, [&](const AccessibilityAction& mine) { return mine.name == a.name; });
        below->actions.push_back(std::move(a));
    }
    // The node kept lives inside n, so it is moved out before n is overwritten. Silent wrappers
    // between the modifier and the control stay in the tree; only the modifier's own level goes.
    AccessibilityNode kept = std::move(n.nodes[0]);
    n = std::move(kept);
}

// `focusFromAbove`: the focused place lies above this node, and no element between took it.
AccessibilityNode buildNode(const Element& e, std::optional<std::uint64_t> focused, bool focusFromAbove) {
    // Unlike the regions, each element gets its own node here, so a chain of input modifiers
    // becomes nested nodes. Children are built before the modifier's description is moved down,
    // since that step works on finished nodes.
    AccessibilityNode n;
    n.frame = e.frame;
    const bool enabled = !e.environment || e.environment->isEnabled;
    n.enabled = enabled;
    if (e.kind == ViewKind::text) {
        n.isElement = true;
        n.traits = AccessibilityTraits::staticText;
        n.label = e.textAsSet(); // read whole, also where the drawing truncates it
    }
    if (const auto* in = dynamic_cast<const InputNode*>(e.node); in && in->handlers.onPressAction) {
        n.isElement = true;
        n.traits = n.traits | AccessibilityTraits::button;
        // A disabled control is still reported as a button, but without anything to perform.
        if (enabled) n.actions.push_back({std::string(AccessibilityAction::defaultName), in->handlers.onPressAction});
    }
    if (const auto* a = dynamic_cast<const AccessibilityModifierNode*>(e.node)) {
        const auto& info = a->info;
        // Only values that were given replace what the node already has.
        if (info.label) n.label = *info.label;
        if (info.value) n.value = *info.value;
        if (info.hint) n.hint = *info.hint;
        n.traits = n.traits | info.addTraits;
        n.children = info.children;
        if (info.checked) n.checked = info.checked;
        if (info.expanded) n.expanded = info.expanded;
        n.hidden = info.hidden;
        if (enabled) n.actions.insert(n.actions.end(), info.actions.begin(), info.actions.end());
    }
    // The focused place marks the first element at or below it, through single-child wrappers.
    const bool focusHere = focusFromAbove || (focused && e.identity == *focused);
    // In a Button the focused identity belongs to the outer focusable() node, which is no element
    // and has one child. It passes the focus on, and the onPress node below, an element through
    // its press action, takes the mark. A node with no child or several takes it itself, as there
    // is no single way down.
    if (focusHere && (n.isElement || e.children.size() != 1)) n.focused = true;
    const bool passFocus = focusHere && !n.focused;
    for (const auto& c : e.children) n.nodes.push_back(buildNode(*c, focused, passFocus));
    // Has to follow the loop above, because it looks for the control in n.nodes.
    if (dynamic_cast<const AccessibilityModifierNode*>(e.node)) describeElementBelow(n);
    return n;
}

} // namespace

View View::onTapGesture(std::function<void()> action) const {
    InteractionRegion r;
    r.onTap = std::move(action);
    return input(*this, std::move(r));
}

View View::onHover(std::function<void(bool)> action) const {
    InteractionRegion r;
    r.onHover = std::move(action);
    return input(*this, std::move(r));
}

View View::onDrag(double minimumDistance, std::function<void(const DragValue&)> changed,
                  std::function<void(const DragValue&)> ended) const {
    InteractionRegion r;
    r.dragMinimumDistance = minimumDistance;
    r.onDragChanged = std::move(changed);
    r.onDragEnded = std::move(ended);
    return input(*this, std::move(r));
}

View View::onPress(std::function<void(bool)> pressedChange, std::function<void()> action) const {
    InteractionRegion r;
    r.onPressedChange = std::move(pressedChange);
    r.onPressAction = std::move(action);
    return input(*this, std::move(r));
}

View View::contentShape(Shape shape) const { return input(*this, {}, shape); }
View View::allowsHitTesting(bool allowed) const { return input(*this, {}, std::nullopt, allowed); }

View View::focusable(std::function<void(bool)> focusChange, bool focusOnPress) const {
    InteractionRegion r;
    r.focusable = true;
    r.focusOnPress = focusOnPress;
    r.onFocusChange = std::move(focusChange);
    return input(*this, std::move(r));
}

// Ties focus and the binding in both directions: a focus change is written to the binding, and
// focusRequested lets the binding ask for focus. Writing only when the value differs avoids
// setting state that already agrees.
View View::focused(Binding<bool> isFocused) const {
    InteractionRegion r;
    r.focusable = true;
    r.onFocusChange = [isFocused](bool f) {
        if (isFocused.get() != f) isFocused.set(f);
    };
    r.focusRequested = [isFocused] { return isFocused.get(); };
    return input(*this, std::move(r));
}

namespace {
struct ButtonView {
    View label;
    std::function<void()> action;
    ButtonStyle style;
    View body(Context& ctx) const {
        auto pressed = ctx.state<bool>(false);
        // Without a style the label is shown as it is, with no pressed look. The styled view is
        // what gets wrapped, so the press area is the frame of the finished look, padding
        // included.
        View drawn = style ? style(ButtonConfiguration{label, *pressed}) : label;
        // focusable() comes last and so gives the identity of the place; both modifiers end up in
        // one region, as they form one chain.
        return drawn.onPress([pressed](bool p) { pressed.set(p); }, action).focusable();
    }
};
} // namespace

View Button(View label, std::function<void()> action, ButtonStyle style) {
    return View(ButtonView{std::move(label), std::move(action), std::move(style)});
}

View View::onKeyPress(std::function<KeyResult(const KeyEvent&)> handler) const {
    InteractionRegion r;
    r.onKey = std::move(handler);
    return input(*this, std::move(r));
}

View View::onSubmit(std::function<void()> action) const {
    InteractionRegion r;
    r.onSubmit = std::move(action);
    return input(*this, std::move(r));
}

// The modal flag alone is enough to make a region, so this works with an empty key handler too.
View View::modal(std::function<KeyResult(const KeyEvent&)> onKey) const {
    InteractionRegion r;
    r.isModal = true;
    r.onKey = std::move(onKey);
    return input(*this, std::move(r));
}

// The two handlers are merged separately, so an inner modifier can supply one that an outer
// modifier left empty.
View View::onComposingText(std::function<void(const std::string&)> composing,
                           std::function<void(const std::string&)> commit) const {
    InteractionRegion r;
    r.onComposing = std::move(composing);
    r.onCommitText = std::move(commit);
    return input(*this, std::move(r));
}

View View::transition(Transition t) const { return View(std::make_shared<TransitionNode>(*this, std::move(t))); }

View View::matchedGeometryEffect(std::string id, std::uint64_t space) const {
    return View(std::make_shared<MatchedNode>(*this, std::move(id), space));
}

View View::accessibility(AccessibilityInfo info) const {
    return View(std::make_shared<AccessibilityModifierNode>(*this, std::move(info)));
}

// Reads frames, so the tree has to be placed first. The walk starts with parent 0 for no enclosing
// region, hit testing on and no clips.
std::vector<InteractionRegion> interactionRegions(const Element& root) {
    std::vector<InteractionRegion> out;
    collect(root, 0, true, nullptr, out);
    return out;
}

// The focus passed in should be a region's identity from the same tree; one that matches no
// element marks nothing as focused.
AccessibilityNode accessibilityNodes(const Element& root, std::optional<std::uint64_t> focused) {
    return buildNode(root, focused, false);
}

} // namespace ui
