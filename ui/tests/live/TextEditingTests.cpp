/*
 * Checks the text editor on its own, without a window: keys and pastes go in, then text, caret,
 * anchor and the returned outcome are compared. The first test runs a table of short sequences,
 * each on a fresh editor. The other two carry one editor through several steps, so the selection
 * or text left by one step is what the next one acts on.
 */
#include "ui/input/TextEditing.hpp"

#include <gtest/gtest.h>

#include <variant>

using namespace ui;

namespace {

using M = Modifiers;

struct Step {
    std::variant<KeyEvent, std::string> input; // a key, or text pasted
};
// The argument type picks the variant's alternative: typed, key and shortcut store a KeyEvent,
// while paste stores a plain string.
Step typed(std::string s) { return {KeyEvent::typed(std::move(s))}; }
Step key(Key k, Modifiers m = {}) { return {KeyEvent::down(k, m)}; }
Step shortcut(std::string letter) { return {KeyEvent::typed(std::move(letter), M::command)}; }
Step paste(std::string s) { return {std::move(s)}; }

// One row of the table. caret and anchor are byte offsets into the UTF-8 text, not character
// counts, and they are equal when nothing is selected. In the "shift end from the middle" row they
// end as 4 and 1, so "bcd" is selected with the caret at its far end.
struct Case {
    const char* name;
    std::string initial;
    std::vector<Step> steps;
    std::string text;
    size_t caret;
    size_t anchor;
};

// A new editor starts with its caret at the end of the initial text, which is why several rows
// press backspace or left without moving first.
TEST(TextEditing, KeySequences) {
    const std::string e_acute = "e\xCC\x81"; // e + combining acute: one character, three bytes
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"; // man ZWJ woman
    // Offsets are easiest to check by tracing a row. In "one two three" the caret starts at 13,
    // word left takes it to 8, and word delete removes bytes 4 to 8 ("two "), leaving the caret at
    // 4. Word right stops at the end of the word, at 3, before the space. In the paste row "\r\n"
    // counts as one break and gives one space. The stray byte in the last paste becomes a
    // three-byte character, so the caret is at 1 + 3 = 4.
    const Case cases[] = {
        {"typing", "", {typed("h"), typed("i"), key(Key::space), typed("!")}, "hi !", 4, 4},
        {"backspace at start does nothing", "ab", {key(Key::home), key(Key::backspace)}, "ab", 0, 0},
        {"backspace removes a whole combined character", "a" + e_acute, {key(Key::backspace)}, "a", 1, 1},
        {"arrows step over combined characters",
         "a" + e_acute + "b",
         {key(Key::left), key(Key::left), typed("X")},
         "aX" + e_acute + "b",
         2,
         2},
        {"emoji sequence is one character",
         family + "z",
         {key(Key::home), key(Key::right), key(Key::deleteForward)},
         family,
         family.size(),
         family.size()},
        {"delete forward at end does nothing", "ab", {key(Key::deleteForward)}, "ab", 2, 2},
        {"shift arrows select, typing replaces",
         "hello",
         {key(Key::left, M::shift), key(Key::left, M::shift), typed("p")},
         "help",
         4,
         4},
        {"left collapses a selection to its start", "hello", {key(Key::home, M::shift), key(Key::left)}, "hello", 0, 0},
        {"right collapses a selection to its end",
         "hello",
         {key(Key::home), key(Key::end, M::shift), key(Key::right)},
         "hello",
         5,
         5},
        {"select all and delete", "hello", {shortcut("a"), key(Key::backspace)}, "", 0, 0},
        {"word left and word delete",
         "one two three",
         {key(Key::left, M::command), key(Key::backspace, M::command)},
         "one three",
         4,
         4},
        {"word right from the start", "one two", {key(Key::home), key(Key::right, M::command)}, "one two", 3, 3},
        {"word delete forward", "one two", {key(Key::home), key(Key::deleteForward, M::command)}, " two", 0, 0},
        {"up and down go to the ends", "abc", {key(Key::up), typed("<"), key(Key::down), typed(">")}, "<abc>", 5, 5},
        {"paste replaces the selection and flattens lines",
         "xx",
         {shortcut("a"), paste("a\r\nb\nc\td")},
         "a b c d",
         7,
         7},
        {"shift end from the middle", "abcd", {key(Key::home), key(Key::right), key(Key::end, M::shift)}, "abcd", 4, 1},
        {"broken UTF-8 becomes a replacement character", "", {paste("a\xFF")}, "a\xEF\xBF\xBD", 4, 4},
        {"cut removes the selection", "abc", {key(Key::left, M::shift), shortcut("x")}, "ab", 2, 2},
    };
    for (const auto& c : cases) {
        TextEditor editor(c.initial);
        for (const auto& step : c.steps) {
            // get_if gives null when the step holds a string, so the remaining alternative must be
            // a paste.
            if (const auto* k = std::get_if<KeyEvent>(&step.input))
                editor.handle(*k);
            else
                editor.paste(std::get<std::string>(step.input));
        }
        EXPECT_EQ(editor.text(), c.text) << c.name;
        EXPECT_EQ(editor.caret(), c.caret) << c.name;
        EXPECT_EQ(editor.anchor(), c.anchor) << c.name;
    }
}

TEST(TextEditing, OutcomesOfSubmitCopyPasteAndKeysItLeaves) {
    TextEditor editor("code");
    EXPECT_TRUE(editor.handle(KeyEvent::down(Key::returnKey)).submitted);
    EXPECT_TRUE(editor.handle(KeyEvent::down(Key::keypadEnter)).submitted);
    EXPECT_EQ(editor.text(), "code");

    // This selection has to last through the copy and all the ignored keys below, because the
    // final typed "x" is expected to replace the whole text.
    editor.selectAll();
    const auto copy = editor.handle(KeyEvent::typed("c", M::command));
    EXPECT_EQ(copy.copy, "code");
    EXPECT_FALSE(copy.changed);
    // The editor only reports that a paste is wanted; the caller fetches the text and passes it to
    // paste.
    EXPECT_TRUE(editor.handle(KeyEvent::typed("v", M::command)).wantsPaste);

    // Keys that belong to the window go on.
    for (Key k : {Key::tab, Key::escape}) EXPECT_EQ(editor.handle(KeyEvent::down(k)).result, KeyResult::ignored);
    EXPECT_EQ(editor.handle(KeyEvent::typed("q", M::command)).result, KeyResult::ignored);
    EXPECT_EQ(editor.handle(KeyEvent::down(Key::space, M::command)).result, KeyResult::ignored);
    // The release still carries the text "z", so this shows that the phase decides and not the
    // text.
    KeyEvent up = KeyEvent::typed("z");
    up.phase = KeyEvent::Phase::up;
    EXPECT_EQ(editor.handle(up).result, KeyResult::ignored);
    EXPECT_EQ(editor.text(), "code");

    const auto typedOutcome = editor.handle(KeyEvent::typed("x"));
    EXPECT_TRUE(typedOutcome.changed);
    EXPECT_EQ(editor.text(), "x");
}

TEST(TextEditing, PromptAndInputMethodComposition) {
    TextEditor editor;
    EXPECT_TRUE(editor.showsPrompt());
    editor.handle(KeyEvent::typed("a"));
    editor.handle(KeyEvent::typed("b"));
    editor.handle(KeyEvent::down(Key::left, M::shift));
    // Shift-left has selected "b", so the composing text is displayed in its place while the
    // stored text stays "ab".
    editor.setComposing("ni");
    EXPECT_EQ(editor.displayText(), "ani");
    EXPECT_EQ(editor.text(), "ab");
    // While composing, keys belong to the input method.
    EXPECT_EQ(editor.handle(KeyEvent::down(Key::backspace)).result, KeyResult::ignored);
    // Emptying the composition removes nothing from the text: "b" is still there and still
    // selected, as the commit further down relies on. The prompt stays hidden because the text is
    // not empty.
    editor.setComposing("");
    EXPECT_FALSE(editor.showsPrompt());
    editor.setComposing("ni");
    EXPECT_TRUE(editor.commitComposition("\xE4\xBD\xA0")); // 你 replaces the selected "b"
    EXPECT_EQ(editor.text(), "a\xE4\xBD\xA0");
    EXPECT_EQ(editor.composing(), "");
    // One byte for "a" plus three for the committed character.
    EXPECT_EQ(editor.caret(), 4u);

    TextEditor empty;
    empty.setComposing("k");
    // Composing text alone hides the prompt, though the stored text is still empty.
    EXPECT_FALSE(empty.showsPrompt());
    empty.setText("one\ntwo");
    // setText flattens line breaks as paste does, and leaves the caret at the end, byte 7.
    EXPECT_EQ(empty.text(), "one two");
    EXPECT_EQ(empty.caret(), 7u);
    // Past the end, the caret is clamped to the text's length.
    empty.setCaret(100);
    EXPECT_EQ(empty.caret(), 7u);
    TextEditor accented("e\xCC\x81");
    accented.setCaret(1); // inside the character: back to its start
    EXPECT_EQ(accented.caret(), 0u);
}

} // namespace
