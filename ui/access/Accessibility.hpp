#pragma once
// What assistive technology reads: labels, values, traits and actions. Views describe their
// part as a raw tree of nodes; building it folds the raw tree into the elements a reader
// visits, following hidden, combined and ignored children. Tests read the built tree.

#include "ui/draw/Geometry.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

struct AccessibilityTraits {
    enum Bit : std::uint16_t {
        button = 1 << 0,
        toggle = 1 << 1,
        selected = 1 << 2,
        header = 1 << 3,
        staticText = 1 << 4,
        image = 1 << 5,
        link = 1 << 6,
        textField = 1 << 7,
        modal = 1 << 8,
        updatesFrequently = 1 << 9,
    };
    std::uint16_t bits = 0;
    constexpr AccessibilityTraits() = default;
    constexpr AccessibilityTraits(Bit b) : bits(b) {}
    constexpr AccessibilityTraits operator|(AccessibilityTraits o) const {
        AccessibilityTraits t;
        t.bits = bits | o.bits;
        return t;
    }
    constexpr bool has(Bit b) const { return bits & b; }
    friend constexpr bool operator==(AccessibilityTraits, AccessibilityTraits) = default;
};
constexpr AccessibilityTraits operator|(AccessibilityTraits::Bit a, AccessibilityTraits::Bit b) {
    return AccessibilityTraits(a) | b;
}

struct AccessibilityAction {
    static constexpr std::string_view defaultName = "default";
    std::string name{defaultName};
    std::function<void()> perform;
};

// How a node treats what lies below it.
enum class AccessibilityChildren : std::uint8_t {
    contain, // the children stay elements of their own, grouped under this node
    combine, // one element that speaks for all of them
    ignore,  // one element; what lies below is not read
};

// One node of the raw tree, as a view describes itself.
struct AccessibilityNode {
    std::string label;
    std::string value;
    std::string hint;
    AccessibilityTraits traits;
    std::vector<AccessibilityAction> actions;
    Rect frame;
    bool enabled = true;                           // false inside a disabled view: read, but nothing to press
    std::optional<bool> checked;                   // a control that is on or off
    std::optional<bool> expanded;                  // a control that opens something (a menu, a calendar)
    bool focused = false;                          // has the keyboard
    bool hidden = false;                           // gone with everything below it
    bool isElement = false;                        // read on its own (text, image, control); absorbs what lies below it
    std::optional<AccessibilityChildren> children; // set explicitly by the view
    std::vector<AccessibilityNode> nodes;
};

// One element of the built tree.
struct AccessibilityElement {
    std::string label;
    std::string value;
    std::string hint;
    AccessibilityTraits traits;
    std::vector<AccessibilityAction> actions;
    Rect frame;
    bool enabled = true;
    std::optional<bool> checked;
    std::optional<bool> expanded;
    bool focused = false;
    bool isContainer = false; // a group that is not itself read
    std::vector<AccessibilityElement> children;

    // Every element, depth first, containers included.
    std::vector<const AccessibilityElement*> all() const;
    // The first element (depth first, self included) with this label.
    const AccessibilityElement* find(std::string_view label) const;
    // Runs the named action; false when the element has none by that name.
    bool perform(std::string_view name = AccessibilityAction::defaultName) const;
};

// Folds a raw tree: hidden nodes go, combined and ignoring nodes become one element, plain
// containers without anything to say pass their elements up. The root is always a container.
AccessibilityElement buildAccessibilityTree(const AccessibilityNode& root);

} // namespace ui
