#pragma once
// The desktop's light or dark appearance, its reduce-motion wish, its text size and its accent
// (the keyboard-focus colour), read from the freedesktop settings portal over D-Bus and followed
// as they change. Where the portal is missing or has no preference, a setting of the app's own
// stands in (for the accent: the Qt palette's highlight). The monitor keeps
// ui::DesktopSettings current for code that has no window to ask.

#include "ui/draw/Paint.hpp"
#include "ui/view/DesktopSettings.hpp"
#include "ui/view/WindowHosting.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ui::qt {

struct DesktopAppearance {
    Appearance appearance = Appearance::light;
    bool reduceMotion = false;
    double textScale = 1;
    Color focusColor = DesktopSettings::defaultFocusColor();
    bool closeOnLeading = false;
    friend bool operator==(const DesktopAppearance&, const DesktopAppearance&) = default;
};

// What the portal said, as far as it said anything.
struct PortalSettings {
    std::optional<std::uint32_t> colorScheme;   // org.freedesktop.appearance color-scheme: 0 none, 1 dark, 2 light
    std::optional<std::uint32_t> reducedMotion; // org.freedesktop.appearance reduced-motion: 0 none, 1 reduce
    std::optional<bool> enableAnimations;       // org.gnome.desktop.interface enable-animations
    std::optional<double> textScalingFactor;    // org.gnome.desktop.interface text-scaling-factor
    // org.freedesktop.appearance accent-color: red, green, blue in 0...1; out of range means none.
    std::optional<std::array<double, 3>> accentColor;
    // org.gnome.desktop.wm.preferences button-layout: "left,buttons:right,buttons".
    std::optional<std::string> buttonLayout = {};
    friend bool operator==(const PortalSettings&, const PortalSettings&) = default;
};

// Whether a button layout puts "close" on the left of the title bar (before the colon; all of it
// when there is no colon).
bool closeOnLeading(std::string_view buttonLayout);

// The portal's answer over the fallback: an explicit preference wins, anything else falls back.
DesktopAppearance resolveAppearance(const PortalSettings& portal, const DesktopAppearance& fallback);

class AppearanceMonitor {
public:
    // Starts reading the portal (asynchronously) on the session bus, when there is one. With
    // an application running, its palette's highlight replaces the fallback's focus colour.
    explicit AppearanceMonitor(DesktopAppearance fallback = {});
    ~AppearanceMonitor();
    AppearanceMonitor(const AppearanceMonitor&) = delete;
    AppearanceMonitor& operator=(const AppearanceMonitor&) = delete;

    DesktopAppearance current() const;
    const PortalSettings& portal() const;
    void setFallback(DesktopAppearance fallback);
    // Called on the main loop whenever current() changes.
    void setOnChange(std::function<void(const DesktopAppearance&)> callback);

    // Applies one setting as the portal reports it (namespace, key, value); used by the
    // portal's change signal.
    void apply(const std::string& space, const std::string& key, std::optional<std::uint32_t> number,
               std::optional<bool> flag, std::optional<double> real = std::nullopt);
    // The portal's accent colour (none: it has no accent).
    void applyAccentColor(std::optional<std::array<double, 3>> rgb);
    // The window manager's button layout (none: not a text).
    void applyButtonLayout(std::optional<std::string> layout);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace ui::qt
