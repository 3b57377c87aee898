/*
 * Sends keys through a virtual keyboard that the compositor creates for this connection. open
 * connects so that onGlobal can bind a seat and the manager, builds a keymap, writes it to an
 * in-memory file, creates the keyboard and passes the file's descriptor over. stroke then takes
 * its modifier masks from that same keymap, so both sides read a key alike. A failure in open
 * fills whyNot and returns null, and the destructor releases what exists by then.
 */
#include "platform/linux/wayland/VirtualKeyboardKeys.hpp"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <utility>

#include "platform/linux/wayland/virtual-keyboard-client.h"

namespace platform::linux_backend {

namespace {

// evdev codes are the keymap's codes less 8.
constexpr xkb_keycode_t kEvdevOffset = 8;

} // namespace

// The first seat and the first manager announced are kept, both bound at version 1; further seats
// are ignored.
void VirtualKeyboardKeys::onGlobal(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat_)
        seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0 && !manager_)
        manager_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
}

VirtualKeyboardKeys::~VirtualKeyboardKeys() {
    if (keyboard_) zwp_virtual_keyboard_v1_destroy(keyboard_);
    // The keyboard was made from the manager and the seat, so it goes first. The manager's
    // protocol has no destroy request, so only the proxy on this side is freed.
    if (manager_) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(manager_));
    if (seat_) wl_seat_destroy(seat_);
}

// Milliseconds since start_, cut to the 32 bits the protocol carries: after 4294967296 ms, about
// 49.7 days, the count starts again at 0.
std::uint32_t VirtualKeyboardKeys::now() const {
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    return static_cast<std::uint32_t>(
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()) &
        0xffffffffu);
}

void VirtualKeyboardKeys::stroke(xkb_keycode_t code, Modifier modifier) {
    const xkb_mod_mask_t mask = modifier == Modifier::shift     ? keys_->shiftMask()
                                : modifier == Modifier::control ? keys_->controlMask()
                                                                : 0;
    // The modifier is set as state and no modifier key is pressed. That state lasts until the next
    // change, so it is cleared after the release; otherwise later keys would be read with it too.
    if (mask) zwp_virtual_keyboard_v1_modifiers(keyboard_, mask, 0, 0, 0);
    zwp_virtual_keyboard_v1_key(keyboard_, now(), code - kEvdevOffset, WL_KEYBOARD_KEY_STATE_PRESSED);
    zwp_virtual_keyboard_v1_key(keyboard_, now(), code - kEvdevOffset, WL_KEYBOARD_KEY_STATE_RELEASED);
    if (mask) zwp_virtual_keyboard_v1_modifiers(keyboard_, 0, 0, 0, 0);
}

// Shift needs no check here, because the table records shifted strokes only when the keymap has a
// Shift mask.
bool VirtualKeyboardKeys::hasModifier(Modifier modifier) const {
    return modifier != Modifier::control || keys_->controlMask() != 0;
}

std::unique_ptr<VirtualKeyboardKeys> VirtualKeyboardKeys::open(const std::optional<std::string>& display,
                                                               FocusReader focus, std::string& whyNot) {
    std::unique_ptr<VirtualKeyboardKeys> keys(new VirtualKeyboardKeys(std::move(focus)));
    if (auto why = keys->connect(display)) {
        whyNot = *why;
        return nullptr;
    }
    if (!keys->manager_) {
        whyNot = "the compositor offers no virtual keyboard";
        return nullptr;
    }
    if (!keys->seat_) {
        whyNot = "the compositor has no seat";
        return nullptr;
    }
    // The environment's defaults (XKB_DEFAULT_RULES, _LAYOUT …), else the library's own.
    keys->keys_ = KeymapTable::build({});
    const std::string text = keys->keys_ ? keys->keys_->text() : std::string();
    // Empty text stands for both a keymap that was not built and one that could not be written
    // out.
    if (text.empty()) {
        whyNot = "no keymap could be built";
        return nullptr;
    }
    // The format is a null-terminated string, so the terminator is written and counted too; c_str
    // provides it.
    const std::size_t size = text.size() + 1;
    const int fd = ::memfd_create("corve-keymap", MFD_CLOEXEC);
    bool written = fd >= 0;
    // write may take only part of the text: if 4096 bytes of 50000 go through, the next turn
    // starts at 4096. Zero or an error ends the loop as a failure.
    for (std::size_t done = 0; written && done < size;) {
        const auto n = ::write(fd, text.c_str() + done, size - done);
        if (n <= 0)
            written = false;
        else
            done += static_cast<std::size_t>(n);
    }
    // The request carries the size in 32 bits, so a longer text is turned down before the cast
    // could cut it.
    if (!written || size > 0xffffffffu) {
        if (fd >= 0) ::close(fd);
        whyNot = "the keymap could not be handed over";
        return nullptr;
    }
    // The protocol wants a keymap before the first key, so it is sent here, before a caller has an
    // object to send keys with.
    keys->keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keys->manager_, keys->seat_);
    // The request takes a copy of the descriptor when it is made.
    zwp_virtual_keyboard_v1_keymap(keys->keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<std::uint32_t>(size));
    ::close(fd);
    // Neither request above is answered directly, so a refusal comes to light here; returning null
    // then destroys the keyboard again.
    if (!keys->sync()) {
        whyNot = "the compositor refused the virtual keyboard";
        return nullptr;
    }
    return keys;
}

} // namespace platform::linux_backend
