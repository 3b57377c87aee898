#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/BrowserKeys.hpp"
#include "platform/linux/wayland/KeymapTable.hpp"

namespace platform::linux_backend {

// Keys through KWin's fake-input protocol (org_kde_kwin_fake_input, version 4 for keys) on a
// Wayland connection of our own. KWin offers it only to a program whose desktop entry (the one
// whose Exec names the program's file) lists it under X-KDE-Wayland-Interfaces. The keys are
// KWin's own keyboard's: they are read with the keymap KWin was given (`keymap`, KDE's layout
// settings). Which window has the focus is asked through `focus`. Any thread: one lock serialises
// the connection.
class FakeInputKeys final : public BrowserKeys {
public:
    using FocusReader = std::function<std::optional<FocusedWindow>()>;

    // `display` is a WAYLAND_DISPLAY name or a socket's absolute path (none: the environment's).
    // None, and why, when KWin cannot be reached or does not offer fake input to this program.
    static std::unique_ptr<FakeInputKeys> open(const std::optional<std::string>& display, const KeymapNames& keymap,
                                               FocusReader focus, std::string& whyNot);
    ~FakeInputKeys() override;
    FakeInputKeys(const FakeInputKeys&) = delete;
    FakeInputKeys& operator=(const FakeInputKeys&) = delete;

    std::string route() const override { return "KWin's fake input"; }
    std::optional<FocusedWindow> focusedWindow() override;
    bool canType(std::string_view utf8) override;
    bool type(std::string_view utf8, const std::function<bool()>& stillAllowed) override;
    bool press(Chord chord) override;

    struct Impl;

private:
    explicit FakeInputKeys(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace platform::linux_backend
