#pragma once

#include "kit/engine/DistractionCatalogue.hpp"
#include "kit/engine/Usage.hpp"
#include "kit/foundation/Date.hpp"
#include "platform/Lifetime.hpp"
#include "platform/ObserverList.hpp"
#include "platform/Platform.hpp"
#include "platform/SerialQueue.hpp"
#include "ui/draw/Paint.hpp"

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace corve {

// An application's icon as the screens draw it: the image file, shown at 64 by 64 points.
struct AppIcon {
    static constexpr double kSide = 64;
    std::filesystem::path file;
    double width = kSide;
    double height = kSide;
    friend bool operator==(const AppIcon&, const AppIcon&) = default;
};

// The installed applications, scanned once per process off the main loop and published sorted by
// name, with the date each was last used and icons on demand. Main loop only.
class AppLibrary {
public:
    enum class Property : std::size_t { apps, isLoaded, lastOpened, count };

    explicit AppLibrary(const platform::Platform& platform);
    AppLibrary(const AppLibrary&) = delete;
    AppLibrary& operator=(const AppLibrary&) = delete;

    // The process's one library.
    static AppLibrary& shared(const platform::Platform& platform);

    // Starts the one scan; later calls do nothing.
    void load();

    const std::vector<InstalledApp>& apps() const { return apps_; }
    bool isLoaded() const { return isLoaded_; }
    const std::unordered_map<std::string, Date>& lastOpened() const { return lastOpened_; }
    platform::Subscription observe(Property property, std::function<void()> onChange);

    // The first listed app with exactly that identifier.
    const InstalledApp* app(const std::string& bundleID) const;
    // The listed name, else the installed location's file name without ".app", else the identifier.
    std::string displayName(const std::string& bundleID) const;
    // The icon, cached once found; a miss is asked again next time.
    std::optional<AppIcon> icon(const std::string& bundleID);
    // lastOpened raised to the start of each given day on which an app was used.
    std::unordered_map<std::string, Date> lastOpened(const std::optional<std::vector<Usage>>& merging) const;

    // The catalogue's apps once each (the first of an identifier wins), essential apps left out,
    // sorted by name ignoring case, equal names in the order found.
    static std::vector<InstalledApp> scan(const platform::AppCatalogue& catalogue);

private:
    void notify(Property property) { observers_[static_cast<std::size_t>(property)].notify(); }
    void publish(std::vector<InstalledApp> apps);
    void publishLastOpened(std::unordered_map<std::string, Date> dates);

    platform::Platform platform_;
    std::vector<InstalledApp> apps_;
    bool isLoaded_ = false;
    std::unordered_map<std::string, Date> lastOpened_;
    std::unordered_map<std::string, AppIcon> icons_;
    std::shared_ptr<platform::SerialQueue> loading_;
    std::array<platform::ObserverList<>, static_cast<std::size_t>(Property::count)> observers_;
    platform::Lifetime lifetime_;
};

// The library views name apps and find icons with (an environment entry); none: the process's
// shared one.
struct AppLibraryKey {
    using Value = AppLibrary*;
    static Value defaultValue() { return nullptr; }
};

// Pixels an app icon is drawn from: its largest use (28 points) at twice the density, so it is
// only ever scaled down.
inline constexpr int kAppIconPixels = 64;
// An icon file (PNG, SVG or XPM) decoded once per process and size (main loop only); an SVG is
// drawn at `pixels`; none when it cannot be read.
std::optional<ui::Image> appIconImage(const std::filesystem::path& file, int pixels = kAppIconPixels);

} // namespace corve
