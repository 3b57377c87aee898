#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform::linux_backend {

// Synthetic keys through XTest on a connection of our own, with the server's current keymap.
// Keys go to whatever has the input focus, so callers first ask which process owns the active
// window. Any thread: one lock serialises the connection.
class XTestKeys {
public:
    // None (and the reason) when the display cannot be reached or lacks XTest.
    static std::unique_ptr<XTestKeys> open(const std::string& display, std::string& whyNot);
    ~XTestKeys();
    XTestKeys(const XTestKeys&) = delete;
    XTestKeys& operator=(const XTestKeys&) = delete;

    // The process owning `_NET_ACTIVE_WINDOW`: the server's record of the window's client
    // (X-Resource), else the window's `_NET_WM_PID`. None without an active window.
    std::optional<std::int32_t> activeWindowPID();
    // The active window's title (`_NET_WM_NAME`, else `WM_NAME`).
    std::optional<std::string> activeWindowTitle();

    // Whether every character of the text has a key in the current keymap (plain or shifted).
    bool canType(std::string_view utf8);
    // Types the text key by key; false (nothing typed) when a character has no key. The
    // check runs between chunks: once it fails the rest is not typed and the result is false.
    bool type(std::string_view utf8, const std::function<bool()>& stillAllowed);

    enum class Chord { selectAll, pressReturn, closeTab };
    bool press(Chord chord);

private:
    explicit XTestKeys(xcb_connection_t* connection);
    struct Keymap;
    std::optional<Keymap> loadKeymap();
    std::optional<xcb_window_t> activeWindow();
    void sync();

    std::mutex mutex_;
    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_NONE;
    xcb_atom_t activeAtom_ = XCB_NONE;
    xcb_atom_t pidAtom_ = XCB_NONE;
    xcb_atom_t nameAtom_ = XCB_NONE;
    xcb_atom_t utf8Atom_ = XCB_NONE;
    bool hasResource_ = false;
};

} // namespace platform::linux_backend
