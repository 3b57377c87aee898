#include "ui/view/Sheets.hpp"

#include "ui/view/Interaction.hpp"
#include "ui/view/Views.hpp"

namespace ui {

View sheet(View base, Binding<bool> isPresented, std::function<View()> content, std::function<void()> onDismiss) {
    if (!isPresented.get()) return ZStack({std::move(base)});
    auto close = [isPresented, onDismiss] {
        isPresented.set(false);
        if (onDismiss) onDismiss();
    };
    View card = content().modal([close](const KeyEvent& k) {
        if (k.key != Key::escape || k.phase != KeyEvent::Phase::down) return KeyResult::ignored;
        close();
        return KeyResult::handled;
    });
    View scrim = Rectangle().fill(Color::rgb(13 / 255.0, 21 / 255.0, 18 / 255.0, 0.36));
    return ZStack({std::move(base), ZStack({scrim, std::move(card)}).transition(Transition::opacity())});
}

View alert(View base, Binding<bool> isPresented, std::string title, std::string message,
           std::vector<AlertButton> buttons) {
    auto content = [isPresented, title, message, buttons] {
        std::vector<View> row;
        for (const auto& b : buttons) {
            auto dismissThen = [isPresented, action = b.action] {
                isPresented.set(false);
                if (action) action();
            };
            View label =
                Text(b.title).fontWeight(b.role == AlertButton::Role::cancel ? FontWeight::regular : FontWeight::bold);
            if (b.role == AlertButton::Role::destructive) label = label.foregroundStyle(Color::rgb(0.8, 0.15, 0.1));
            row.push_back(Button(label.padding(8), dismissThen));
        }
        View card =
            VStack({Text(title).fontWeight(FontWeight::bold), Text(message), HStack(std::move(row))})
                .padding(20)
                .background(RoundedRectangle(12).fill(Style::schemed(Color::white(), Color::rgb(0.09, 0.13, 0.11))))
                .frame(FrameLimits{{}, {}, 320, {}, {}, {}, Alignment::center()});
        // Return runs the last button, as the default one.
        if (!buttons.empty()) {
            auto last = buttons.back();
            card = card.onKeyPress([isPresented, last](const KeyEvent& k) {
                           if ((k.key != Key::returnKey && k.key != Key::keypadEnter) || !k.modifiers.none())
                               return KeyResult::ignored;
                           isPresented.set(false);
                           if (last.action) last.action();
                           return KeyResult::handled;
                       })
                       .onSubmit([] {});
        }
        return card;
    };
    // Escape is the cancel button's way out.
    std::function<void()> onCancel;
    for (const auto& b : buttons)
        if (b.role == AlertButton::Role::cancel) onCancel = b.action;
    return sheet(std::move(base), isPresented, content, onCancel);
}

} // namespace ui
