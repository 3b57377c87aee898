#pragma once

#include <xcb/xcb.h>

#include "platform/linux/BrowserKeys.hpp"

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
class XTestKeys final : public BrowserKeys {
public:
    // None (and the reason) when the display cannot be reached or lacks XTest.
    static std::unique_ptr<XTestKeys> open(const std::string& display, std::string& whyNot);
    ~XTestKeys() override;
    XTestKeys(const XTestKeys&) = delete;
    XTestKeys& operator=(const XTestKeys&) = delete;

    // The process owning `_NET_ACTIVE_WINDOW`: the server's record of the window's client
    // (X-Resource), else the window's `_NET_WM_PID`. None without an active window.
    std::optional<std::int32_t> activeWindowPID();
    // The active window's title (`_NET_WM_NAME`, else `WM_NAME`).
    std::optional<std::string> activeWindowTitle();

    // BrowserKeys, with the server's current keymap.
    std::string route() const override { return "XTest"; }
    std::optional<FocusedWindow> focusedWindow() override;
    bool canType(std::string_view utf8) override;
    bool type(std::string_view utf8, const std::function<bool()>& stillAllowed) override;
    bool press(Chord chord) override;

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
