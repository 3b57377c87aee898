#pragma once

#include "platform/WindowServer.hpp"
#include "platform/Workspace.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corve {

// What the model reads of the enforcer and asks of its guard beyond EnforcerInterface: the front
// tab and the screen lock for the usage sample, the turned-away frame and the guard's hand-back of
// activation for the break link and reopen. An enforcer that does not offer this is treated as
// having no front tab, an unlocked screen and no guard.
class EnforcerQueries {
public:
    struct FrontTab {
        std::string browser; // bundle identifier of the browser the tab belongs to
        std::string url;
        friend bool operator==(const FrontTab&, const FrontTab&) = default;
    };

    virtual ~EnforcerQueries() = default;

    virtual std::optional<FrontTab> frontURL() const = 0;
    virtual bool isScreenLocked() const = 0;
    // The block screen's rectangle when it covers no window.
    virtual std::optional<platform::Rect> turnedAwayFrame() const { return std::nullopt; }
    // The guard shows the app again and lets it come forward.
    virtual void reveal(std::string_view) {}
    // The guard hands activation to the process.
    virtual void activate(std::int32_t, bool) {}
    // The app that "back" on the block screen returns to.
    virtual std::optional<platform::RunningApp> previousApp() const { return std::nullopt; }
    // Loads the address in the front tab of the browser.
    virtual void openInFrontTab(const std::string&, const std::string&) {}
};

} // namespace corve
