#pragma once
// Values a view inherits from its ancestors: built-in ones and typed entries that the app
// adds (its model, its navigator). A key type for a typed entry looks like
//   struct ModelKey { using Value = Model*; static Value defaultValue() { return nullptr; } };

#include "ui/draw/Style.hpp"
#include "ui/text/Font.hpp"
#include "ui/text/Localization.hpp"
#include "ui/text/TextLayout.hpp"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

namespace detail {
template <class Key>
inline constexpr char environmentKeyTag = 0;
}

struct Environment {
    ColorScheme colorScheme = ColorScheme::light;
    bool isEnabled = true;
    bool isFocused = false;
    bool reduceMotion = false;
    bool isActive = true;            // the window is the active one
    bool isVisible = true;           // the window is on screen and not entirely covered
    double displayScale = 0;         // pixels per point of the window's screen; 0: not known
    std::optional<Style> foreground; // unset: the primary label colour of the scheme
    std::optional<Style> tint;       // the accent of controls (a field's caret); unset: the desktop's accent
    Font font = Font::system(13);
    double textScale = 1; // the user's text size, applied to every font size, tracking and line height

    // Text in the subtree.
    std::optional<int> lineLimit;
    double minimumScaleFactor = 1;
    TruncationMode truncation = TruncationMode::tail;
    double lineSpacing = 0;
    std::optional<double> lineHeight;
    TextAlignment multilineTextAlignment = TextAlignment::leading;
    double tracking = 0;
    bool monospacedDigits = false;
    std::shared_ptr<const Localization> localization;

    // The foreground as a style: the explicit one or the label colour.
    Style foregroundStyle() const {
        if (foreground) return *foreground;
        return colorScheme == ColorScheme::dark ? Style(Color::rgb(1, 1, 1, 0.85)) : Style(Color::rgb(0, 0, 0, 0.85));
    }

    template <class Key>
    const typename Key::Value& get() const {
        for (const auto& [tag, value] : custom_)
            if (tag == &detail::environmentKeyTag<Key>) return *static_cast<const typename Key::Value*>(value.get());
        static const typename Key::Value fallback = Key::defaultValue();
        return fallback;
    }
    template <class Key>
    Environment& set(typename Key::Value value) {
        auto stored = std::make_shared<const typename Key::Value>(std::move(value));
        for (auto& entry : custom_)
            if (entry.first == &detail::environmentKeyTag<Key>) {
                entry.second = stored;
                return *this;
            }
        custom_.emplace_back(&detail::environmentKeyTag<Key>, std::move(stored));
        return *this;
    }

private:
    std::vector<std::pair<const void*, std::shared_ptr<const void>>> custom_;
};

} // namespace ui
