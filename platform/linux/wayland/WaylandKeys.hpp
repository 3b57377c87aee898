#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/linux/BrowserKeys.hpp"
#include "platform/linux/wayland/KeymapTable.hpp"

struct wl_display;
struct wl_registry;

namespace platform::linux_backend {

// What the Wayland key routes share: a connection of our own with its registry, the keymap the keys
// are read with, the focus reader, and typing and pressing keys in order, each burst confirmed by a
// roundtrip. A route binds the globals it needs and sends one stroke its own way. Any thread: one
// lock serialises the connection.
class WaylandKeys : public BrowserKeys {
public:
    using FocusReader = std::function<std::optional<FocusedWindow>()>;

    ~WaylandKeys() override;
    WaylandKeys(const WaylandKeys&) = delete;
    WaylandKeys& operator=(const WaylandKeys&) = delete;

    std::optional<FocusedWindow> focusedWindow() override;
    bool canType(std::string_view utf8) override;
    // Typed in chunks; the check runs between chunks, without the connection's lock.
    bool type(std::string_view utf8, const std::function<bool()>& stillAllowed) override;
    bool press(Chord chord) override;

protected:
    enum class Modifier { none, shift, control };

    explicit WaylandKeys(FocusReader focus) : focus_(std::move(focus)) {}

    // Connects to `display` (a WAYLAND_DISPLAY name or a socket's path; none: the environment's)
    // and announces every global to onGlobal within one roundtrip. Why not, when it cannot.
    std::optional<std::string> connect(const std::optional<std::string>& display);
    virtual void onGlobal(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) = 0;
    // Everything sent has reached the compositor and been taken in order.
    bool sync();

    // One key pressed and released with the modifier held around it (the caller holds the lock).
    virtual void stroke(xkb_keycode_t code, Modifier modifier) = 0;
    virtual bool hasModifier(Modifier modifier) const = 0;

    std::mutex mutex_;
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    std::optional<KeymapTable> keys_;

private:
    FocusReader focus_;
};

} // namespace platform::linux_backend
