/*
 * Runs a text field inside a window's content, from pointer and key events through to the string
 * its owner holds. The field reads and writes that string through a binding, and the test looks at
 * both the string and the drawn tree. Edits reach the string at once, but what is shown is checked
 * only after another draw.
 */
#include "ui/input/Clipboard.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/TextField.hpp"
#include "ui/view/ViewWindowContent.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

using namespace ui;

namespace {

// The string and the submit count are shared pointers, so the test sees what the field writes
// although the view itself is copied into the window.
struct Account {
    std::shared_ptr<std::string> code;
    std::shared_ptr<int> submits;
    bool disabled = false;
    View body(Context&) const {
        auto c = code;
        auto s = submits;
        Binding<std::string> binding([c] { return *c; }, [c](std::string v) { *c = std::move(v); });
        return VStack({TextField(binding, "Confirmation code", [s] { ++*s; }).frame(200, 24).disabled(disabled)});
    }
};

// Matches the whole text of an element, so "42" would not be found in a field that shows "427 8".
bool shows(ViewWindowContent& w, const std::string& text) {
    return w.host().root()->find([&](const Element& e) { return e.kind == ViewKind::text && e.text() == text; }) !=
           nullptr;
}

void click(ViewWindowContent& w, Point p) {
    for (auto kind : {PointerEvent::Kind::down, PointerEvent::Kind::up}) {
        PointerEvent e;
        e.kind = kind;
        e.location = p;
        w.pointer(e);
    }
}

TEST(TextFieldView, PromptFocusTypingPasteCompositionAndSubmit) {
    auto code = std::make_shared<std::string>();
    auto submits = std::make_shared<int>(0);
    ViewWindowContent content(Account{code, submits});
    double t = 0;
    auto frame = [&] { return content.draw({300, 100}, t += 0.1); };
    frame();
    EXPECT_TRUE(shows(content, "Confirmation code"));
    const auto regions = interactionRegions(*content.host().root());
    ASSERT_EQ(regions.size(), 1u);

    click(content, regions[0].shape.bounds().center());
    frame();
    EXPECT_EQ(content.router().focused(), regions[0].identity);
    // The "x" is there to be removed by the backspace, leaving "42".
    for (const char* k : {"4", "2", "x"}) content.key(KeyEvent::typed(k));
    content.key(KeyEvent::down(Key::backspace));
    frame();
    EXPECT_EQ(*code, "42");
    EXPECT_TRUE(shows(content, "42"));
    EXPECT_FALSE(shows(content, "Confirmation code"));

    Clipboard::shared().write("7\n8");
    content.key(KeyEvent::typed("v", Modifiers::command));
    // The pasted line break became a space, since the field holds a single line.
    EXPECT_EQ(*code, "427 8");
    content.key(KeyEvent::typed("a", Modifiers::command));
    content.key(KeyEvent::typed("c", Modifiers::command));
    // The clipboard held "7\n8" until now, so this value can only come from the copy.
    EXPECT_EQ(Clipboard::shared().read(), "427 8");

    // Input method: the composing text shows but is not yet the value; the commit is.
    content.key(KeyEvent::down(Key::end));
    // End has dropped the selection left by select all; otherwise the composition would stand in
    // for the whole text instead of following it.
    content.composing("ni");
    frame();
    EXPECT_TRUE(shows(content, "427 8ni"));
    EXPECT_EQ(*code, "427 8");
    content.commitText("\xE4\xBD\xA0");
    EXPECT_EQ(*code, "427 8\xE4\xBD\xA0");

    EXPECT_EQ(content.key(KeyEvent::down(Key::returnKey)), KeyResult::handled);
    EXPECT_EQ(*submits, 1);

    frame();
    const auto tree = content.accessibility();
    const auto* read = tree.find("Confirmation code");
    // The prompt still names the field for accessibility after it has gone from the screen, and
    // the typed text is reported as the value.
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->traits.has(AccessibilityTraits::textField));
    EXPECT_EQ(read->value, "427 8\xE4\xBD\xA0");
    EXPECT_TRUE(read->children.empty());

    // A new value from the owner shows at once.
    *code = "";
    content.host().invalidate();
    frame();
    // Typing gives "9" alone, so the field edits the owner's new empty value and not the text it
    // held before.
    content.key(KeyEvent::typed("9"));
    EXPECT_EQ(*code, "9");
}

TEST(TextFieldView, ADisabledFieldTakesNoText) {
    auto code = std::make_shared<std::string>("1");
    auto submits = std::make_shared<int>(0);
    ViewWindowContent content(Account{code, submits, true});
    content.draw({300, 100}, 0);
    const auto regions = interactionRegions(*content.host().root());
    // A disabled field still has its region, so the click below lands on it and is refused there.
    ASSERT_EQ(regions.size(), 1u);
    click(content, regions[0].shape.bounds().center());
    content.key(KeyEvent::down(Key::tab));
    content.key(KeyEvent::typed("2"));
    content.composing("x");
    content.commitText("3");
    content.key(KeyEvent::down(Key::returnKey));
    // Starting from "1" makes both an insertion and a replacement visible.
    EXPECT_EQ(*code, "1");
    EXPECT_EQ(*submits, 0);
    EXPECT_FALSE(content.router().focused());
}

} // namespace
