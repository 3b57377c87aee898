#pragma once
// The editing of a single-line text field as a plain state machine: text, caret, selection,
// and the text an input method is composing. Positions are UTF-8 byte offsets that always sit
// on the boundary between two user-perceived characters, so a caret never splits an accented
// letter or an emoji.

#include "ui/input/Input.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ui {

class TextEditor {
public:
    explicit TextEditor(std::string text = {});

    const std::string& text() const { return text_; }
    std::size_t caret() const { return caret_; }
    std::size_t anchor() const { return anchor_; }
    bool hasSelection() const { return caret_ != anchor_; }
    // The selected range as (start, end).
    std::pair<std::size_t, std::size_t> selection() const;
    std::string selectedText() const;
    // Text an input method is composing; shown at the caret in place of the selection.
    const std::string& composing() const { return composing_; }
    std::string displayText() const;
    // The prompt shows while there is nothing to show.
    bool showsPrompt() const { return text_.empty() && composing_.empty(); }

    struct Outcome {
        KeyResult result = KeyResult::ignored;
        bool changed = false;            // the text changed
        bool submitted = false;          // Return or Enter
        std::optional<std::string> copy; // text to put on the clipboard
        bool wantsPaste = false;         // the caller should paste() the clipboard
        friend bool operator==(const Outcome&, const Outcome&) = default;
    };
    // A key press. Shortcuts use the Control key (Modifiers::command): A selects all, C copies,
    // X cuts, V asks for a paste. Keys the field does not use (Tab, Escape, a shortcut it does
    // not know) are ignored so that they can go on to the window.
    Outcome handle(const KeyEvent& event);

    // Typed or pasted text replaces the selection. Line breaks and tabs become spaces: the
    // field holds one line.
    bool insert(std::string_view text);
    bool paste(std::string_view text) { return insert(text); }
    // The input method's composing text, replaced on every update and cleared by a commit.
    void setComposing(std::string text);
    bool commitComposition(std::string_view text);

    // A new value from outside (a binding): the caret goes to the end.
    void setText(std::string text);
    void selectAll();
    void setCaret(std::size_t position, bool extend = false);

private:
    std::size_t previousBoundary(std::size_t from) const;
    std::size_t nextBoundary(std::size_t from) const;
    std::size_t previousWord(std::size_t from) const;
    std::size_t nextWord(std::size_t from) const;
    bool eraseRange(std::size_t from, std::size_t to);
    bool deleteSelection();

    std::string text_;
    std::size_t caret_ = 0;
    std::size_t anchor_ = 0;
    std::string composing_;
};

} // namespace ui
