/*
 * Editing for a one-line text field, held as a string, two byte offsets and a separate composing
 * string. Text from outside is first made valid UTF-8 and flattened to one line, and deletions go
 * through one erase routine that also collapses the selection. Key presses move the offsets or
 * edit the text, and the returned outcome tells the caller what changed and whether the clipboard
 * is needed. Composing text stays out of the stored text until it is committed, and key presses
 * are ignored in the meantime.
 */
#include "ui/input/TextEditing.hpp"

#include "ui/input/TextBoundaries.hpp"
#include "ui/text/TextLayout.hpp"

#include <algorithm>

namespace ui {
namespace {

// Working byte by byte is fine in UTF-8, since these ASCII codes never occur inside a multi-byte
// character. "a\r\nb" gives "a b": the CR is dropped and the LF becomes the one space.
std::string oneLine(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue; // CR LF is one break
        out.push_back(c == '\n' || c == '\r' || c == '\t' ? ' ' : c);
    }
    return out;
}

} // namespace

// The initialisers depend on the members being declared in the order text, caret, anchor, as each
// reads the one before.
TextEditor::TextEditor(std::string text)
    : text_(oneLine(backend::validUtf8(text))), caret_(text_.size()), anchor_(caret_) {}

std::pair<size_t, size_t> TextEditor::selection() const {
    return {std::min(caret_, anchor_), std::max(caret_, anchor_)};
}

std::string TextEditor::selectedText() const {
    const auto [a, b] = selection();
    return text_.substr(a, b - a);
}

// With "abcd", bytes 1 to 3 selected and "x" composing, this gives "axd" while the stored text
// stays "abcd".
std::string TextEditor::displayText() const {
    if (composing_.empty()) return text_;
    const auto [a, b] = selection();
    return text_.substr(0, a) + composing_ + text_.substr(b);
}

size_t TextEditor::previousBoundary(size_t from) const { return backend::previousGrapheme(text_, from); }
size_t TextEditor::nextBoundary(size_t from) const { return backend::nextGrapheme(text_, from); }
// Back to the start of the word before the caret, over any spaces in between.
size_t TextEditor::previousWord(size_t from) const { return backend::previousWordStart(text_, from); }
// On to the end of the word after the caret.
size_t TextEditor::nextWord(size_t from) const { return backend::nextWordEnd(text_, from); }

// An empty range reports no change, which covers Backspace at the start and Delete at the end.
// Otherwise both offsets go to the cut, since the old ones could lie past the new end.
bool TextEditor::eraseRange(size_t from, size_t to) {
    if (from >= to) return false;
    text_.erase(from, to - from);
    caret_ = anchor_ = from;
    return true;
}

bool TextEditor::deleteSelection() {
    const auto [a, b] = selection();
    return eraseRange(a, b);
}

// True also when nothing was added but a selection was removed. Deleting first leaves the caret at
// the gap: "xyz" over bytes 1 to 3 of "abcd" gives "axyzd" with the caret at 4.
bool TextEditor::insert(std::string_view typed) {
    const std::string add = oneLine(backend::validUtf8(typed));
    const bool removed = deleteSelection();
    if (add.empty()) return removed;
    text_.insert(caret_, add);
    caret_ += add.size();
    anchor_ = caret_;
    return true;
}

void TextEditor::setComposing(std::string text) { composing_ = oneLine(backend::validUtf8(text)); }

// The selection that the composing text only covered on screen is really replaced here.
bool TextEditor::commitComposition(std::string_view text) {
    composing_.clear();
    return insert(text);
}

void TextEditor::setText(std::string text) {
    text_ = oneLine(backend::validUtf8(text));
    caret_ = anchor_ = text_.size();
    composing_.clear();
}

void TextEditor::selectAll() {
    anchor_ = 0;
    caret_ = text_.size();
}

// For an "e" followed by a two-byte combining accent, position 1 has boundaries 0 and 3 around it,
// so the caret goes to 0. With `extend` the anchor stays and the selection stretches to the caret.
void TextEditor::setCaret(size_t position, bool extend) {
    position = std::min(position, text_.size());
    // Snap back to the start of the character the position falls in.
    if (nextBoundary(previousBoundary(position)) != position) position = previousBoundary(position);
    caret_ = position;
    if (!extend) anchor_ = position;
}

TextEditor::Outcome TextEditor::handle(const KeyEvent& e) {
    Outcome out;
    if (e.phase != KeyEvent::Phase::down || !composing_.empty()) return out;
    const bool shift = e.modifiers.has(Modifiers::shift);
    const bool word = e.modifiers.has(Modifiers::command) || e.modifiers.has(Modifiers::option);
    // Returns a copy of the outcome, so copy, paste and submit flags must be set before the call.
    auto handled = [&](bool changed = false) {
        out.result = KeyResult::handled;
        out.changed = changed;
        return out;
    };
    switch (e.key) {
    case Key::character:
        if (e.modifiers.has(Modifiers::command) || e.modifiers.has(Modifiers::control)) {
            if (e.text == "a" || e.text == "A") {
                selectAll();
                return handled();
            }
            if (e.text == "c" || e.text == "C") {
                if (hasSelection()) out.copy = selectedText();
                return handled();
            }
            if (e.text == "x" || e.text == "X") {
                // Without a selection `copy` stays unset, so the caller has nothing to put on the
                // clipboard.
                if (!hasSelection()) return handled();
                out.copy = selectedText();
                return handled(deleteSelection());
            }
            if (e.text == "v" || e.text == "V") {
                out.wantsPaste = true;
                return handled();
            }
            // An unknown shortcut stays ignored and its letter is not typed.
            return out;
        }
        if (e.text.empty()) return out;
        return handled(insert(e.text));
    case Key::space:
        if (e.modifiers.anyExcept(Modifiers::shift)) return out;
        return handled(insert(" "));
    case Key::returnKey:
    case Key::keypadEnter: out.submitted = true; return handled();
    case Key::backspace:
        if (hasSelection()) return handled(deleteSelection());
        return handled(eraseRange(word ? previousWord(caret_) : previousBoundary(caret_), caret_));
    case Key::deleteForward:
        if (hasSelection()) return handled(deleteSelection());
        return handled(eraseRange(caret_, word ? nextWord(caret_) : nextBoundary(caret_)));
    case Key::left:
    case Key::right: {
        const bool forward = e.key == Key::right;
        // A plain arrow collapses the selection to its edge without a further step: with 2 to 5
        // selected, Left gives 2 and Right gives 5.
        if (!shift && !word && hasSelection()) {
            const auto [a, b] = selection();
            caret_ = anchor_ = forward ? b : a;
            return handled();
        }
        // Arrows move on screen: through right-to-left letters, Right goes back in the text.
        // Words are still taken in the order of the text.
        const size_t to = word                       ? (forward ? nextWord(caret_) : previousWord(caret_))
                          : holdsRightToLeft(text_) ? caretMovedVisually(text_, caret_, forward)
                          : forward                 ? nextBoundary(caret_)
                                                    : previousBoundary(caret_);
        caret_ = to;
        // With Shift the anchor stays behind, so the selection grows or shrinks from the caret's
        // side.
        if (!shift) anchor_ = caret_;
        return handled();
    }
    case Key::up:
    case Key::home:
    case Key::pageUp:
        caret_ = 0;
        if (!shift) anchor_ = caret_;
        return handled();
    case Key::down:
    case Key::end:
    case Key::pageDown:
        caret_ = text_.size();
        if (!shift) anchor_ = caret_;
        return handled();
    default: return out;
    }
}

} // namespace ui
