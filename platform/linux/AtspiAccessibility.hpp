#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/Accessibility.hpp"
#include "platform/Logger.hpp"
#include "platform/linux/BrowserKeys.hpp"
#include "platform/linux/X11Connection.hpp"
#include "platform/linux/XTestKeys.hpp"

namespace platform::linux_backend {

// Other applications' interfaces through AT-SPI: the accessibility bus over QtDBus (the bus's
// address from the session bus's org.a11y.Bus, or AT_SPI_BUS_ADDRESS), keys through the desktop's
// BrowserKeys (XTest under X11, the virtual-keyboard protocol under sway and Hyprland).
// Blocking calls, meant for the queue "corve.accessibility"; each D-Bus call waits at most the
// messaging timeout of the application element it started from.
//
// Trust is the desktop-wide switch org.a11y.Status.IsEnabled: browsers expose their trees only
// while it is on, and asking (isTrusted(true), or setting "AXManualAccessibility") turns it on;
// it stays on. A switch that does not answer within the session timeout counts as it last
// answered (and is not asked again for a few seconds). Attributes:
// - application: "AXFocusedWindow" (the child frame in state ACTIVE, else the frame titled like
//   the focused window when that window is the process's), "AXWindows", "AXChildren",
//   "AXManualAccessibility" (the switch).
// - any element: "AXRole" ("document web" shown on screen → "AXWebArea", "entry" →
//   "AXTextField", "combo box" → "AXComboBox", frames and dialogs → "AXWindow", the
//   application → "AXApplication", anything else the AT-SPI role name), "AXChildren",
//   "AXTitle" (name), "AXDescription", "AXIdentifier" (accessible id, when not empty), "AXValue"
//   (text), "AXURL" (the document's "URI" or "DocURL"), "AXFocused" (state FOCUSED).
// - writable: "AXFocused" = true grabs the focus; "AXValue" = text selects all, types the text and
//   waits (at most 2 s) until the field holds exactly it — only while the process owns the
//   focused window and the field is focused (a field that does not take the grabbed focus is
//   given it with the browsers' Ctrl+L first); "AXManualAccessibility" = true turns the switch on.
// Keys go to whatever has the focus, so they are posted only while the process owns the focused
// window (Return, after an address was typed, only while that field still has the focus).
// Addresses and typed text are never logged.
// Within one read the tree under an element is fetched ahead, level by level, and kept for half a
// second; roles are kept for each object's life.
class AtspiAccessibility : public Accessibility {
public:
    struct Buses {
        std::optional<std::string> session;       // DBUS_SESSION_BUS_ADDRESS
        std::optional<std::string> accessibility; // AT_SPI_BUS_ADDRESS
        static Buses current();
    };

    // Keys through XTest. None, with one log line, without a usable X display (Wayland included).
    static std::unique_ptr<AtspiAccessibility> open(const X11Environment& environment, const Buses& buses,
                                                    Logger& logger);
    // Keys through the given route, named in one log line.
    static std::unique_ptr<AtspiAccessibility> openWithKeys(std::unique_ptr<BrowserKeys> keys, const Buses& buses,
                                                            Logger& logger);
    // Where no keys reach the windows: reading as under X11; a front tab is replaced through
    // replaceFrontTab; "AXValue" is set through the field's EditableText (SetTextContents, then the
    // same wait for the text), and Return is the "activate" action of the field last set for that
    // process; closeTab fails.
    // The frame in front is the one marked ACTIVE, else the application's only frame.
    static std::unique_ptr<AtspiAccessibility> openWithoutKeys(const Buses& buses, Logger& logger);
    ~AtspiAccessibility() override;
    AtspiAccessibility(const AtspiAccessibility&) = delete;
    AtspiAccessibility& operator=(const AtspiAccessibility&) = delete;

    bool isTrusted(bool prompt) override;
    // There is no common settings page for the switch: asking turns it on instead.
    void openSystemSettings() override {}
    // The accessibility bus can be reached (its address from the session bus or the environment).
    bool serviceAnswers() override;
    AXElementRef application(std::int32_t pid, double messagingTimeout) override;
    std::optional<AXValue> attribute(const AXElementRef& element, std::string_view name) override;
    bool setAttribute(const AXElementRef& element, std::string_view name, const AXValue& value) override;
    bool postKeys(std::int32_t pid, AXKeyCommand command) override;
    // Without keys only: the browser's own command (its program file, profile options and
    // environment, from /proc) opens the address as a new front tab; once another tab is in front
    // the old one's close button is pressed.
    std::optional<bool> replaceFrontTab(std::int32_t pid, const std::string& url) override;
    std::uint64_t unansweredCalls() const override;

    struct Impl;

private:
    AtspiAccessibility(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::linux_backend
