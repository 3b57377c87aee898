#pragma once
// Sheets and alerts drawn inside a window: while one is shown, a scrim covers the window, the
// sheet holds the input (nothing behind it takes a click, a key or focus), Escape closes it,
// and it comes and goes by a cross-fade.

#include "ui/view/View.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace ui {

// The veil a sheet lays over its window, for a part of the window the sheet does not cover.
View sheetScrim();

// `content` over `base` while `isPresented` holds; `onDismiss` runs when it closes by Escape.
View sheet(View base, Binding<bool> isPresented, std::function<View()> content, std::function<void()> onDismiss = {});

struct AlertButton {
    enum class Role : std::uint8_t { normal, cancel, destructive };
    std::string title;
    Role role = Role::normal;
    std::function<void()> action;
};

// What an alert shows, as its look receives it: each button's action already closes the alert.
struct AlertContent {
    std::string title;
    std::string message;
    std::vector<AlertButton> buttons; // left to right
    std::size_t defaultIndex = 0;     // the button Return runs, drawn as the default
};

// The look of the alerts in a subtree: the card with the title, the message and the buttons.
// An app sets it once near its root to draw alerts with its own surfaces and buttons; without
// one, `plainAlertCard` draws them.
struct AlertLookKey {
    using Value = std::function<View(const AlertContent&)>;
    static Value defaultValue() { return {}; }
};
View plainAlertCard(const AlertContent& content);

// A small card with a title, a message and buttons. Any button closes it before its action
// runs; Escape closes it as its cancel button would; Return runs the last button, the default.
View alert(View base, Binding<bool> isPresented, std::string title, std::string message,
           std::vector<AlertButton> buttons);

} // namespace ui
