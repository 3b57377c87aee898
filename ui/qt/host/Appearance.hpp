#pragma once
// The desktop's light or dark appearance, its reduce-motion wish and its text size, read from
// the freedesktop settings portal over D-Bus and followed as they change. Where the portal is
// missing or has no preference, a setting of the app's own stands in. The monitor keeps
// ui::DesktopSettings current for code that has no window to ask.

#include "ui/view/WindowHosting.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace ui::qt {

struct DesktopAppearance {
    Appearance appearance = Appearance::light;
    bool reduceMotion = false;
    double textScale = 1;
    friend bool operator==(const DesktopAppearance&, const DesktopAppearance&) = default;
};

// What the portal said, as far as it said anything.
struct PortalSettings {
    std::optional<std::uint32_t> colorScheme;   // org.freedesktop.appearance color-scheme: 0 none, 1 dark, 2 light
    std::optional<std::uint32_t> reducedMotion; // org.freedesktop.appearance reduced-motion: 0 none, 1 reduce
    std::optional<bool> enableAnimations;       // org.gnome.desktop.interface enable-animations
    std::optional<double> textScalingFactor;    // org.gnome.desktop.interface text-scaling-factor
    friend bool operator==(const PortalSettings&, const PortalSettings&) = default;
};

// The portal's answer over the fallback: an explicit preference wins, anything else falls back.
DesktopAppearance resolveAppearance(const PortalSettings& portal, const DesktopAppearance& fallback);

class AppearanceMonitor {
public:
    // Starts reading the portal (asynchronously) on the session bus, when there is one.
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

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace ui::qt
