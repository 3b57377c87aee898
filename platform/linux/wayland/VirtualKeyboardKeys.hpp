#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/BrowserKeys.hpp"

namespace platform::linux_backend {

// Keys through the virtual-keyboard protocol (zwp_virtual_keyboard_v1) on a Wayland connection of
// our own, as sway and Hyprland offer it: one keyboard on the compositor's seat, made at open and
// kept (the seat has a keyboard from then on), with the keymap xkbcommon builds from the
// environment's defaults (XKB_DEFAULT_LAYOUT …, else "us"). The keys are read with that keymap,
// whatever the user's own keyboards use. Which window has the focus is asked of the compositor's
// own IPC through `focus`. Any thread: one lock serialises the connection.
class VirtualKeyboardKeys final : public BrowserKeys {
public:
    using FocusReader = std::function<std::optional<FocusedWindow>()>;

    // `display` is a WAYLAND_DISPLAY name or a socket's absolute path (none: the environment's).
    // None, and why, when the compositor cannot be reached or offers no virtual keyboard.
    static std::unique_ptr<VirtualKeyboardKeys> open(const std::optional<std::string>& display, FocusReader focus,
                                                     std::string& whyNot);
    ~VirtualKeyboardKeys() override;
    VirtualKeyboardKeys(const VirtualKeyboardKeys&) = delete;
    VirtualKeyboardKeys& operator=(const VirtualKeyboardKeys&) = delete;

    std::string route() const override { return "the virtual-keyboard protocol"; }
    std::optional<FocusedWindow> focusedWindow() override;
    bool canType(std::string_view utf8) override;
    bool type(std::string_view utf8, const std::function<bool()>& stillAllowed) override;
    bool press(Chord chord) override;

    struct Impl;

private:
    explicit VirtualKeyboardKeys(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::linux_backend
