/*
 * Checks a text field through a ViewWindowContent: how its focus and a caller's Binding<bool>
 * follow each other, and which colours its prompt and caret are drawn in. Both tests send Tab key
 * events and draw again with a later time before looking at the outcome, since they read what a
 * draw leaves behind. Shared pointers held by the test and captured in the bindings let it watch,
 * and change, state the view uses.
 */
#include "ui/view/DesktopSettings.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/TextField.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

using namespace ui;

namespace {

// A field whose focus is bound to the owner's flag, with its prompt in a colour of its own.
struct BoundField {
    std::shared_ptr<bool> focused;
    // Each value the binding's setter receives, in order, so a repeated or missing write shows up
    // as well as a wrong one.
    std::shared_ptr<std::vector<bool>> heard;
    View body(Context&) const {
        auto f = focused;
        auto h = heard;
        Binding<bool> binding([f] { return *f; },
                              [f, h](bool v) {
                                  *f = v;
                                  h->push_back(v);
                              });
        // Made anew and empty on each body call; the two lambdas share ownership, so the string
        // outlives this function.
        auto text = std::make_shared<std::string>();
        Binding<std::string> value([text] { return *text; }, [text](std::string v) { *text = std::move(v); });
        return VStack({TextField(value, "Name", {}, Color::hex(0x5C6B63)).focused(binding).frame(200, 24),
                       Button(Text(std::string("Next")), [] {})});
    }
};

TEST(TextFieldView, AFocusBindingOnTheFieldBindsItsOwnPlaceAndThePromptTakesItsColour) {
    auto focused = std::make_shared<bool>(false);
    auto heard = std::make_shared<std::vector<bool>>();
    ViewWindowContent content(BoundField{focused, heard});
    content.draw({300, 100}, 0);
    const auto regions = interactionRegions(*content.host().root());
    ASSERT_EQ(regions.size(), 2u); // the field (one place with its binding) and the button
    const Element* prompt = content.host().root()->find([](const Element& e) { return e.text() == "Name"; });
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->color(), Color::hex(0x5C6B63));

    content.key(KeyEvent::down(Key::tab));
    content.draw({300, 100}, 0.1);
    EXPECT_TRUE(*focused);
    EXPECT_EQ(content.router().focused(), regions[0].identity);
    content.key(KeyEvent::down(Key::tab));
    content.draw({300, 100}, 0.2);
    EXPECT_FALSE(*focused);
    // Exact equality also rules out a write of the initial false and any repeat: one call on
    // gaining focus, one on losing it.
    EXPECT_EQ(*heard, (std::vector<bool>{true, false}));

    // The owner asks for focus: the field takes it.
    *focused = true;
    // The flag is changed behind the binding's setter, so the host has to be told that the view is
    // out of date.
    content.host().invalidate();
    content.draw({300, 100}, 0.3);
    content.draw({300, 100}, 0.4);
    EXPECT_EQ(content.router().focused(), regions[0].identity);
}

// The thin fills of a drawing (a caret is one point wide), with their colours.
void thinFills(const DisplayList& list, std::vector<Color>& out) {
    // Layers are searched recursively, but their transforms are not applied: sizes are measured in
    // each layer's own coordinates. Fills painted with something other than a plain Color are
    // skipped.
    for (const auto& c : list.commands) {
        if (const auto* f = std::get_if<FillPath>(&c.variant()))
            if (const auto* colour = std::get_if<Color>(&f->paint);
                colour && f->path.bounds().width() < 1.5 && f->path.bounds().height() > 5)
                out.push_back(*colour);
        if (const auto* l = std::get_if<Layer>(&c.variant())) thinFills(l->content, out);
    }
}

TEST(TextFieldView, TheCaretIsDrawnInTheFieldsTintElseTheDesktopsAccent) {
    DesktopSettings accent = DesktopSettings::current();
    accent.focusColor = Color::hex(0xAA3377);
    DesktopSettings::setCurrent(accent);
    // The accent is set in both rounds: without a tint the caret must be 0xAA3377, with one
    // 0x1E5B43, which shows that the tint wins.
    for (const std::optional<Color>& tint : {std::optional<Color>(), std::optional(Color::hex(0x1E5B43))}) {
        auto text = std::make_shared<std::string>("Ada");
        Binding<std::string> value([text] { return *text; }, [text](std::string v) { *text = std::move(v); });
        View field = TextField(value, "Name", {}, Color::hex(0x5C6B63)).frame(200, 24);
        if (tint) field = field.tint(*tint);
        ViewWindowContent content(field);
        content.draw({300, 100}, 0);
        // The field has to gain focus first; only the draw after the key is searched for a caret.
        content.key(KeyEvent::down(Key::tab));
        std::vector<Color> fills;
        thinFills(content.draw({300, 100}, 0.1), fills);
        ASSERT_EQ(fills.size(), 1u) << "one caret";
        EXPECT_EQ(fills[0], tint.value_or(Color::hex(0xAA3377)));
    }
    DesktopSettings::setCurrent({});
}

} // namespace
