#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/linux/wayland/WaylandKeys.hpp"

struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;
struct wl_seat;

namespace platform::linux_backend {

// Keys through the virtual-keyboard protocol (zwp_virtual_keyboard_v1) on a Wayland connection of
// our own, as sway and Hyprland offer it: one keyboard on the compositor's seat, made at open and
// kept (the seat has a keyboard from then on), with the keymap xkbcommon builds from the
// environment's defaults (XKB_DEFAULT_LAYOUT …, else "us"). The keys are read with that keymap,
// whatever the user's own keyboards use. Which window has the focus is asked of the compositor's
// own IPC through `focus`.
class VirtualKeyboardKeys final : public WaylandKeys {
public:
    // `display` is a WAYLAND_DISPLAY name or a socket's absolute path (none: the environment's).
    // None, and why, when the compositor cannot be reached or offers no virtual keyboard.
    static std::unique_ptr<VirtualKeyboardKeys> open(const std::optional<std::string>& display, FocusReader focus,
                                                     std::string& whyNot);
    ~VirtualKeyboardKeys() override;

    std::string route() const override { return "the virtual-keyboard protocol"; }

private:
    explicit VirtualKeyboardKeys(FocusReader focus) : WaylandKeys(std::move(focus)) {}
    void onGlobal(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) override;
    void stroke(xkb_keycode_t code, Modifier modifier) override;
    bool hasModifier(Modifier modifier) const override;
    std::uint32_t now() const;

    wl_seat* seat_ = nullptr;
    zwp_virtual_keyboard_manager_v1* manager_ = nullptr;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

} // namespace platform::linux_backend
