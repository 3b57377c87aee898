#pragma once
// Keys as the user's keyboard gives them, on a KWin of a test: KWin offers no virtual-keyboard
// protocol, but its own fake-input protocol (org_kde_kwin_fake_input, keys from version 4), which
// it grants a client when started with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 (KWinSession does). The
// keys go to the window that holds the focus. The interface is declared here, as the client side of
// the protocol needs only its requests.

#include <wayland-client.h>

#include <linux/input-event-codes.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace platform::testing {

namespace fake_input {

inline const wl_interface* noTypes[] = {nullptr, nullptr, nullptr};

// The requests in the protocol's order (their index is their opcode).
inline const wl_message requests[] = {
    {"authenticate", "ss", noTypes},
    {"pointer_motion", "ff", noTypes},
    {"button", "uu", noTypes},
    {"axis", "uf", noTypes},
    {"touch_down", "2uff", noTypes},
    {"touch_motion", "2uff", noTypes},
    {"touch_up", "2u", noTypes},
    {"touch_cancel", "2", noTypes},
    {"touch_frame", "2", noTypes},
    {"pointer_motion_absolute", "3ff", noTypes},
    {"keyboard_key", "4uu", noTypes},
};
inline const wl_interface interface = {"org_kde_kwin_fake_input", 4, 11, requests, 0, nullptr};

constexpr std::uint32_t kAuthenticate = 0;
constexpr std::uint32_t kKeyboardKey = 10;

} // namespace fake_input

class KWinKeyboard {
public:
    // `socket`: the absolute path of KWin's Wayland socket.
    explicit KWinKeyboard(const std::string& socket) {
        display_ = wl_display_connect(socket.c_str());
        if (!display_) {
            failure = "no connection to " + socket;
            return;
        }
        wl_registry* registry = wl_display_get_registry(display_);
        static const wl_registry_listener listener{
            [](void* data, wl_registry* r, std::uint32_t name, const char* iface, std::uint32_t version) {
                auto* self = static_cast<KWinKeyboard*>(data);
                if (std::strcmp(iface, fake_input::interface.name) == 0 && version >= 4)
                    self->input_ = static_cast<wl_proxy*>(wl_registry_bind(r, name, &fake_input::interface, 4));
            },
            [](void*, wl_registry*, std::uint32_t) {}};
        wl_registry_add_listener(registry, &listener, this);
        wl_display_roundtrip(display_);
        wl_registry_destroy(registry);
        if (!input_) {
            failure = "KWin offers no fake input with keys to this client";
            return;
        }
        wl_proxy_marshal(input_, fake_input::kAuthenticate, "Stillwend tests", "keys of a test");
        wl_display_roundtrip(display_);
    }
    ~KWinKeyboard() {
        if (input_) wl_proxy_destroy(input_);
        if (display_) wl_display_disconnect(display_);
    }
    KWinKeyboard(const KWinKeyboard&) = delete;
    KWinKeyboard& operator=(const KWinKeyboard&) = delete;

    // Presses the keys (evdev codes, e.g. KEY_LEFTCTRL, KEY_Q) in order and releases them in the
    // reverse order: a chord, or one key.
    bool press(std::initializer_list<std::uint32_t> keys) {
        if (!input_) return false;
        for (const auto key : keys) wl_proxy_marshal(input_, fake_input::kKeyboardKey, key, 1u);
        for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
            wl_proxy_marshal(input_, fake_input::kKeyboardKey, *it, 0u);
        return wl_display_roundtrip(display_) >= 0;
    }

    // The key of a lower-case letter on a US keyboard (KWin's default keymap); 0 for another.
    static std::uint32_t letter(char c) {
        for (const auto& [row, first] : {std::pair<std::string_view, std::uint32_t>{"qwertyuiop", KEY_Q},
                                         {"asdfghjkl", KEY_A},
                                         {"zxcvbnm", KEY_Z}})
            if (const auto at = row.find(c); at != std::string_view::npos) return first + std::uint32_t(at);
        return 0;
    }

    std::string failure; // empty while the keyboard works

private:
    wl_display* display_ = nullptr;
    wl_proxy* input_ = nullptr;
};

} // namespace platform::testing
