#pragma once
// Sheets and alerts drawn inside a window: while one is shown, a scrim covers the window, the
// sheet holds the input (nothing behind it takes a click, a key or focus), Escape closes it,
// and it comes and goes by a cross-fade.

#include "ui/view/View.hpp"

#include <functional>
#include <string>
#include <vector>

namespace ui {

// `content` over `base` while `isPresented` holds; `onDismiss` runs when it closes by Escape.
View sheet(View base, Binding<bool> isPresented, std::function<View()> content, std::function<void()> onDismiss = {});

struct AlertButton {
    enum class Role : std::uint8_t { normal, cancel, destructive };
    std::string title;
    Role role = Role::normal;
    std::function<void()> action;
};

// A small card with a title, a message and buttons. Any button closes it before its action
// runs; Escape closes it as its cancel button would; Return runs the last button.
View alert(View base, Binding<bool> isPresented, std::string title, std::string message,
           std::vector<AlertButton> buttons);

} // namespace ui
