/*
 * Drives a toggle through ViewWindowContent: a test draws once so that the tree has frames, sends
 * clicks and keys at points taken from it, and reads the outcome from a shared bool. That bool
 * lives outside the views, and Owner's binding reads and writes it. The flip is asked for by
 * click, by Space after Tab and through the accessibility tree, with the default style, a custom
 * style and a disabled toggle. The last test follows a platform service from the root's
 * environment into a tap handler.
 */
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/Toggle.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include "platform/sim/SimWorld.hpp"

#include <gtest/gtest.h>

using namespace ui;

namespace {

PointerEvent at(PointerEvent::Kind kind, Point p) {
    PointerEvent e;
    e.kind = kind;
    e.location = p;
    return e;
}

// Callers draw first, since the points they pass come from frames of the drawn tree.
void click(ViewWindowContent& w, Point p) {
    w.pointer(at(PointerEvent::Kind::down, p));
    w.pointer(at(PointerEvent::Kind::up, p));
}

// An unknown id gives a default Rect, so check the id first when a click by id seems to miss.
Rect frameOfId(ViewWindowContent& w, const char* id) {
    const Element* e = w.host().root()->find([&](const Element& x) { return x.explicitId == Identity(id); });
    return e ? e->frame : Rect{};
}

// Needs a text element in the tree; under switchOnly the toggle's label is the only one.
Point textCentre(ViewWindowContent& w) {
    return w.host().root()->find([](const Element& e) { return e.kind == ViewKind::text; })->frame.center();
}

struct Owner {
    std::shared_ptr<bool> on;
    ToggleStyle style;
    bool disabled = false;
    View body(Context&) const {
        // The binding's closures hold a copy of the shared pointer and not this, so they stay
        // valid after the Owner value is gone.
        auto o = on;
        Binding<bool> binding([o] { return *o; }, [o](bool v) { *o = v; });
        return Toggle(Text(std::string("Sound")), binding, style).frame(120, 30).disabled(disabled);
    }
};

// A style whose switch alone takes the click, as a toggle style does.
View switchOnly(const ToggleConfiguration& c) {
    // Copied out because the tap handler runs later, when the reference c may no longer be valid.
    auto isOn = c.isOn;
    return HStack({c.label, Rectangle().frame(40, 24).onTapGesture([isOn] { isOn.set(!isOn.get()); }).id("track")});
}

TEST(Toggle, PlainToggleFlipsOnTapSpaceAndItsAccessibilityAction) {
    auto on = std::make_shared<bool>(false);
    ViewWindowContent content(Owner{on, {}});
    content.draw({200, 100}, 0);
    click(content, content.host().root()->frame.center());
    EXPECT_TRUE(*on);
    // Tab comes first because Space acts on the focused element.
    content.key(KeyEvent::down(Key::tab));
    content.key(KeyEvent::down(Key::space));
    EXPECT_FALSE(*on);
    content.draw({200, 100}, 1);
    const auto tree = content.accessibility();
    const auto* element = tree.find("Sound");
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(element->traits.has(AccessibilityTraits::toggle));
    EXPECT_EQ(element->value, "Off");
    // The value has gone from false to true by click and back to false by Space, so the action has
    // to make it true again.
    EXPECT_TRUE(element->perform());
    EXPECT_TRUE(*on);
}

TEST(Toggle, AStyleDecidesWhatTakesTheClick) {
    auto on = std::make_shared<bool>(false);
    ViewWindowContent content(Owner{on, switchOnly});
    content.draw({200, 100}, 0);
    click(content, frameOfId(content, "track").center());
    EXPECT_TRUE(*on);
    // The value is true at this point, so a label that took the click would turn it false.
    click(content, textCentre(content));
    EXPECT_TRUE(*on); // the label is not the switch
    content.key(KeyEvent::down(Key::tab));
    content.key(KeyEvent::down(Key::space));
    EXPECT_FALSE(*on);
}

TEST(Toggle, DisabledTakesNoClickKeyOrAccessibilityAction) {
    // Each style gets its own bool and content, so nothing carries over from one round to the
    // next.
    for (const ToggleStyle& style : {ToggleStyle{}, ToggleStyle{switchOnly}}) {
        auto on = std::make_shared<bool>(false);
        ViewWindowContent content(Owner{on, style, true});
        content.draw({200, 100}, 0);
        for (const auto& r : interactionRegions(*content.host().root())) {
            click(content, r.shape.bounds().center());
            EXPECT_FALSE(r.enabled);
            if (r.wantsPointer()) {
                // The disabled region is still hit; what stops the click is its enabled flag, not
                // a failed hit test.
                EXPECT_NE(content.router().hitTest(r.shape.bounds().center()), nullptr);
            }
        }
        content.key(KeyEvent::down(Key::tab));
        content.key(KeyEvent::down(Key::space));
        const auto tree = content.accessibility();
        for (const auto* e : tree.all()) EXPECT_FALSE(e->perform());
        EXPECT_FALSE(*on);
    }
}

struct HapticProbe {
    View body(Context& ctx) const {
        // Null when no platform was put in the environment; the text shows which case body saw,
        // and the handler keeps the pointer read here.
        platform::Platform* p = ctx.env<PlatformKey>();
        return Text(std::string(p ? "with platform" : "without")).onTapGesture([p] {
            if (p) p->haptics.perform(platform::HapticPattern::alignment);
        });
    }
};

TEST(PlatformEntry, ViewsReachThePlatformGivenAtTheRoot) {
    platform::sim::SimWorld world;
    // Passed by address below, so it is declared before the content and destroyed after it.
    platform::Platform services = world.platform();
    ViewWindowContent content(View(HapticProbe{}).environment<PlatformKey>(&services));
    content.draw({200, 100}, 0);
    click(content, content.host().root()->frame.center());
    EXPECT_EQ(world.haptics.performed, (std::vector{platform::HapticPattern::alignment}));

    ViewWindowContent bare{View(HapticProbe{})};
    bare.draw({200, 100}, 0);
    EXPECT_NE(bare.host().root()->find([](const Element& e) { return e.text() == "without"; }), nullptr);
}

} // namespace
