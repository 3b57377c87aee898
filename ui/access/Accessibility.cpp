#include "ui/access/Accessibility.hpp"

namespace ui {
namespace {

bool saysAnything(const AccessibilityNode& n) {
    return !n.label.empty() || !n.value.empty() || !n.hint.empty() || n.traits.bits != 0 || !n.actions.empty() ||
           n.checked || n.expanded;
}

bool isControl(AccessibilityTraits t) {
    return t.has(AccessibilityTraits::button) || t.has(AccessibilityTraits::toggle) ||
           t.has(AccessibilityTraits::link) || t.has(AccessibilityTraits::textField);
}

void appendText(std::string& to, const std::string& part) {
    if (part.empty()) return;
    if (!to.empty()) to += ", ";
    to += part;
}

bool hasAction(const std::vector<AccessibilityAction>& actions, const std::string& name) {
    for (const auto& a : actions)
        if (a.name == name) return true;
    return false;
}

// What the visible nodes below `n` contribute to one combined element.
void absorb(const AccessibilityNode& n, AccessibilityElement& into, std::string& labels, std::string& values,
            bool& disabledControl) {
    for (const auto& child : n.nodes) {
        if (child.hidden) continue;
        // A child that ignores its own children still speaks for itself only.
        appendText(labels, child.label);
        appendText(values, child.value);
        into.traits = into.traits | child.traits;
        if (!into.checked) into.checked = child.checked;
        if (!into.expanded) into.expanded = child.expanded;
        if (!child.enabled && isControl(child.traits)) disabledControl = true;
        for (const auto& a : child.actions)
            if (!hasAction(into.actions, a.name)) into.actions.push_back(a);
        if (child.children != AccessibilityChildren::ignore) absorb(child, into, labels, values, disabledControl);
    }
}

bool focusedWithin(const AccessibilityNode& n) {
    if (n.focused) return true;
    for (const auto& c : n.nodes)
        if (!c.hidden && focusedWithin(c)) return true;
    return false;
}

AccessibilityElement single(const AccessibilityNode& n, bool readChildren) {
    AccessibilityElement e;
    e.label = n.label;
    e.value = n.value;
    e.hint = n.hint;
    e.traits = n.traits;
    e.actions = n.actions;
    e.frame = n.frame;
    e.enabled = n.enabled;
    e.checked = n.checked;
    e.expanded = n.expanded;
    e.focused = focusedWithin(n); // one element: the keyboard on any part of it is on it
    if (readChildren) {
        std::string labels, values;
        bool disabledControl = false;
        absorb(n, e, labels, values, disabledControl);
        // The element's own label and value, when it has them, speak for the children.
        if (e.label.empty()) e.label = labels;
        if (e.value.empty()) e.value = values;
        // A row that reads as a disabled button it holds cannot be pressed either.
        if (disabledControl && e.actions.empty()) e.enabled = false;
    }
    return e;
}

void build(const AccessibilityNode& n, std::vector<AccessibilityElement>& out) {
    if (n.hidden) return;
    const auto mode = n.children;
    if (mode == AccessibilityChildren::ignore) {
        out.push_back(single(n, false));
        return;
    }
    if (mode == AccessibilityChildren::combine || (n.isElement && !mode)) {
        out.push_back(single(n, true));
        return;
    }
    std::vector<AccessibilityElement> children;
    for (const auto& child : n.nodes) build(child, children);
    if (mode == AccessibilityChildren::contain || saysAnything(n)) {
        AccessibilityElement group = single(n, false);
        group.focused = n.focused; // its elements say for themselves
        group.isContainer = true;
        group.children = std::move(children);
        out.push_back(std::move(group));
        return;
    }
    // Nothing to say of its own: its elements belong to the parent.
    for (auto& c : children) out.push_back(std::move(c));
}

void collect(const AccessibilityElement& e, std::vector<const AccessibilityElement*>& out) {
    out.push_back(&e);
    for (const auto& c : e.children) collect(c, out);
}

} // namespace

AccessibilityElement buildAccessibilityTree(const AccessibilityNode& root) {
    AccessibilityElement top;
    top.isContainer = true;
    top.frame = root.frame;
    if (root.hidden) return top;
    AccessibilityNode contents = root;
    contents.frame = root.frame;
    std::vector<AccessibilityElement> built;
    build(contents, built);
    // A root that became one element stays the only child of the top container.
    if (built.size() == 1 && built[0].isContainer && !saysAnything(root)) return std::move(built[0]);
    top.children = std::move(built);
    return top;
}

std::vector<const AccessibilityElement*> AccessibilityElement::all() const {
    std::vector<const AccessibilityElement*> out;
    collect(*this, out);
    return out;
}

const AccessibilityElement* AccessibilityElement::find(std::string_view wanted) const {
    for (const auto* e : all())
        if (e->label == wanted) return e;
    return nullptr;
}

bool AccessibilityElement::perform(std::string_view name) const {
    for (const auto& a : actions)
        if (a.name == name && a.perform) {
            a.perform();
            return true;
        }
    return false;
}

} // namespace ui
