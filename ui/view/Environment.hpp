#pragma once
// Values a view inherits from its ancestors: built-in ones and typed entries that the app
// adds (its model, its navigator). A key type for a typed entry looks like
//   struct ModelKey { using Value = Model*; static Value defaultValue() { return nullptr; } };

#include "ui/draw/Style.hpp"
#include "ui/text/Font.hpp"
#include "ui/text/Localization.hpp"
#include "ui/text/TextLayout.hpp"

#include <concepts>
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
        for (const auto& entry : custom_)
            if (entry.tag == &detail::environmentKeyTag<Key>)
                return *static_cast<const typename Key::Value*>(entry.value.get());
        static const typename Key::Value fallback = Key::defaultValue();
        return fallback;
    }
    template <class Key>
    Environment& set(typename Key::Value value) {
        using Value = typename Key::Value;
        auto stored = std::make_shared<const Value>(std::move(value));
        bool (*same)(const void*, const void*) = nullptr;
        if constexpr (std::equality_comparable<Value>)
            same = [](const void* a, const void* b) {
                return *static_cast<const Value*>(a) == *static_cast<const Value*>(b);
            };
        for (auto& entry : custom_)
            if (entry.tag == &detail::environmentKeyTag<Key>) {
                entry.value = std::move(stored);
                entry.same = same;
                return *this;
            }
        custom_.push_back({&detail::environmentKeyTag<Key>, std::move(stored), same});
        return *this;
    }

    // Equal when every value is: typed entries by their own equality (a pointer by its address),
    // entries of a type without one only when they are the same object.
    friend bool operator==(const Environment& a, const Environment& b) {
        if (&a == &b) return true;
        if (!(a.colorScheme == b.colorScheme && a.isEnabled == b.isEnabled && a.isFocused == b.isFocused &&
              a.reduceMotion == b.reduceMotion && a.isActive == b.isActive && a.isVisible == b.isVisible &&
              a.displayScale == b.displayScale && a.foreground == b.foreground && a.tint == b.tint &&
              a.font == b.font && a.textScale == b.textScale && a.lineLimit == b.lineLimit &&
              a.minimumScaleFactor == b.minimumScaleFactor && a.truncation == b.truncation &&
              a.lineSpacing == b.lineSpacing && a.lineHeight == b.lineHeight &&
              a.multilineTextAlignment == b.multilineTextAlignment && a.tracking == b.tracking &&
              a.monospacedDigits == b.monospacedDigits && a.localization == b.localization))
            return false;
        if (a.custom_.size() != b.custom_.size()) return false;
        for (size_t i = 0; i < a.custom_.size(); ++i) {
            const Entry& x = a.custom_[i];
            const Entry& y = b.custom_[i];
            if (x.tag != y.tag) return false;
            if (x.value == y.value) continue;
            if (!x.same || !x.same(x.value.get(), y.value.get())) return false;
        }
        return true;
    }

private:
    struct Entry {
        const void* tag;
        std::shared_ptr<const void> value;
        bool (*same)(const void*, const void*); // null: the type has no equality
    };
    std::vector<Entry> custom_;
};

} // namespace ui
