/*
 * Draws a modal card over a base view while a boolean binding holds, and builds alerts on top of
 * that. alert wraps each button's action so that it clears the binding first, then passes sheet a
 * closure that makes the card. The card's look is taken from the environment, with plainAlertCard
 * as the fallback. No state is kept here: the caller's binding alone decides whether a sheet is
 * up.
 */
#include "ui/view/Sheets.hpp"

#include "ui/view/Interaction.hpp"
#include "ui/view/ViewThatFits.hpp"
#include "ui/view/Views.hpp"

namespace ui {

View sheetScrim() { return Rectangle().fill(Color::rgb(13 / 255.0, 21 / 255.0, 18 / 255.0, 0.36)); }

View sheet(View base, Binding<bool> isPresented, std::function<View()> content, std::function<void()> onDismiss) {
    // The base is the first child of a ZStack in both cases, so it keeps its place in the tree,
    // and the state that goes with it, when the sheet comes or goes.
    if (!isPresented.get()) return ZStack({std::move(base)});
    // The binding is cleared first, so onDismiss finds the sheet closed and may present it again.
    // Clearing the binding from elsewhere does not run onDismiss.
    auto close = [isPresented, onDismiss] {
        isPresented.set(false);
        if (onDismiss) onDismiss();
    };
    View card = content().modal([close](const KeyEvent& k) {
        if (k.key != Key::escape || k.phase != KeyEvent::Phase::down) return KeyResult::ignored;
        close();
        return KeyResult::handled;
    });
    return ZStack({std::move(base), ZStack({sheetScrim(), std::move(card)}).transition(Transition::opacity())});
}

View plainAlertCard(const AlertContent& content) {
    const Color accent = Color::rgb(0.16, 0.42, 0.33);
    // Holds `content` by reference, so it must not outlive this call; Button receives its own copy
    // of the action.
    auto buttonAt = [&content, accent](std::size_t i) {
        const AlertButton& b = content.buttons[i];
        const bool isDefault = i == content.defaultIndex;
        // A button's title stays on one line: the row gives way to a column before it wraps.
        View label = Text(b.title)
                         .fontWeight(isDefault ? FontWeight::bold : FontWeight::regular)
                         .lineLimit(1)
                         .fixedSize()
                         .padding(EdgeInsets{6, 14, 6, 14});
        // The default look takes precedence, so a destructive button in the default place is not
        // drawn in red.
        if (isDefault)
            label = label.foregroundStyle(Color::white()).background(Capsule().fill(accent));
        else if (b.role == AlertButton::Role::destructive)
            label = label.foregroundStyle(Color::rgb(0.8, 0.15, 0.1));
        return Button(label, b.action);
    };
    // Each button is built twice because ViewThatFits is given both arrangements to choose from.
    // The leading spacer pushes the row to the right.
    std::vector<View> row{Spacer()}, column;
    for (std::size_t i = 0; i < content.buttons.size(); ++i) {
        row.push_back(buttonAt(i));
        column.push_back(buttonAt(i));
    }
    std::vector<View> parts{Text(content.title).fontWeight(FontWeight::bold).fixedSize(false, true)};
    if (!content.message.empty()) parts.push_back(Text(content.message).fixedSize(false, true));
    parts.push_back(ViewThatFits({HStack(VerticalAlignment::center, 8, std::move(row)),
                                  VStack(HorizontalAlignment::trailing, 8, std::move(column))}));
    return VStack(HorizontalAlignment::leading, 10, std::move(parts))
        .padding(20)
        .frame(360, std::nullopt)
        .background(RoundedRectangle(12).fill(Style::schemed(Color::white(), Color::rgb(0.09, 0.13, 0.11))));
}

namespace {

// Reads the look from the environment where the alert is drawn.
struct AlertCard {
    AlertContent content;
    View body(Context& ctx) const {
        const auto& look = ctx.env<AlertLookKey>();
        // An empty function means no look was set.
        return look ? look(content) : plainAlertCard(content);
    }
};

} // namespace

View alert(View base, Binding<bool> isPresented, std::string title, std::string message,
           std::vector<AlertButton> buttons) {
    // With three buttons the default is index 2. With none it is 0, which refers to no button and
    // must not be used as an index.
    AlertContent shown{std::move(title), std::move(message), {}, buttons.empty() ? 0 : buttons.size() - 1};
    for (const auto& b : buttons)
        shown.buttons.push_back({b.title, b.role, [isPresented, action = b.action] {
                                     isPresented.set(false);
                                     if (action) action();
                                 }});
    auto content = [shown] {
        View card(AlertCard{shown});
        if (shown.buttons.empty()) return card;
        auto runDefault = shown.buttons[shown.defaultIndex].action;
        return card
            .onKeyPress([runDefault](const KeyEvent& k) {
                if ((k.key != Key::returnKey && k.key != Key::keypadEnter) || !k.modifiers.none())
                    return KeyResult::ignored;
                runDefault();
                return KeyResult::handled;
            })
            .onSubmit([] {});
    };
    // Escape is the cancel button's way out.
    std::function<void()> onCancel;
    // Takes the button's own action, not the wrapped one, since sheet already clears the binding.
    // Without a cancel button Escape only closes; with several, the last one's action runs.
    for (const auto& b : buttons)
        if (b.role == AlertButton::Role::cancel) onCancel = b.action;
    return sheet(std::move(base), isPresented, content, onCancel);
}

} // namespace ui
