#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::linux_backend {

// The window that has the keyboard focus, as the desktop tells it.
struct FocusedWindow {
    std::int32_t pid = 0;
    std::string title;
};

// UTF-8 to code points; none for malformed text.
std::optional<std::vector<std::uint32_t>> utf8CodePoints(std::string_view text);

// Keys to a browser, one backend per desktop (XTest under X11, the virtual-keyboard protocol under
// sway and Hyprland). Keys go to whatever has the keyboard focus, so callers ask which process owns
// the focused window before every key, and type only while the browser's field has the focus. Any
// thread: each backend serialises its own connection.
class BrowserKeys {
public:
    virtual ~BrowserKeys() = default;

    // How keys travel, for the log line that names the route ("XTest").
    virtual std::string route() const = 0;
    // The process owning the focused window and that window's title; none without one.
    virtual std::optional<FocusedWindow> focusedWindow() = 0;

    // Whether every character of the text has a key in the keymap (plain or shifted).
    virtual bool canType(std::string_view utf8) = 0;
    // Types the text key by key; false (nothing typed) when a character has no key. The check
    // runs between chunks: once it fails the rest is not typed and the result is false.
    virtual bool type(std::string_view utf8, const std::function<bool()>& stillAllowed) = 0;

    enum class Chord {
        selectAll,    // Ctrl+A
        pressReturn,  // Return
        closeTab,     // Ctrl+W
        focusAddress, // Ctrl+L: the browsers' own key for their address field
    };
    virtual bool press(Chord chord) = 0;
};

} // namespace platform::linux_backend
