#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/linux/wayland/KeymapTable.hpp"
#include "platform/linux/wayland/WaylandKeys.hpp"

struct org_kde_kwin_fake_input;

namespace platform::linux_backend {

// Keys through KWin's fake-input protocol (org_kde_kwin_fake_input, version 4 for keys) on a
// Wayland connection of our own. KWin offers it only to a program whose desktop entry (the one
// whose Exec names the program's file) lists it under X-KDE-Wayland-Interfaces. The keys are
// KWin's own keyboard's: they are read with the keymap KWin was given (`keymap`, KDE's layout
// settings). Which window has the focus is asked through `focus`.
class FakeInputKeys final : public WaylandKeys {
public:
    // `display` is a WAYLAND_DISPLAY name or a socket's absolute path (none: the environment's).
    // None, and why, when KWin cannot be reached or does not offer fake input to this program.
    static std::unique_ptr<FakeInputKeys> open(const std::optional<std::string>& display, const KeymapNames& keymap,
                                               FocusReader focus, std::string& whyNot);
    ~FakeInputKeys() override;

    std::string route() const override { return "KWin's fake input"; }

private:
    explicit FakeInputKeys(FocusReader focus) : WaylandKeys(std::move(focus)) {}
    void onGlobal(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) override;
    // Modifiers are keys of the keymap held around the key: KWin's keyboard state follows them.
    void stroke(xkb_keycode_t code, Modifier modifier) override;
    bool hasModifier(Modifier modifier) const override;
    void key(xkb_keycode_t code, bool down);

    org_kde_kwin_fake_input* fake_ = nullptr;
    std::uint32_t version_ = 0;
    std::optional<xkb_keycode_t> shiftKey_;
    std::optional<xkb_keycode_t> controlKey_;
};

} // namespace platform::linux_backend
