/*
 * Presses and releases keys through KWin's fake input object. open builds the keymap and finds the
 * modifier keys, connects so that onGlobal can bind the object, checks its version, authenticates
 * and syncs, in that order. A failure on the way fills whyNot and returns null, and the destructor
 * releases what was bound. stroke uses fake_ unchecked, relying on open to hand out only instances
 * that have it.
 */
#include "platform/linux/wayland/FakeInputKeys.hpp"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/linux/wayland/fake-input-client.h"

namespace platform::linux_backend {

namespace {

// evdev codes are the keymap's codes less 8.
constexpr xkb_keycode_t kEvdevOffset = 8;
// The first version with keyboard keys.
constexpr std::uint32_t kKeysVersion = 4;

} // namespace

// Binds the first fake input global and passes over later ones. The version is the lower of the
// offer and 4: an offer of 5 is bound as 4, an offer of 2 as 2, which open then turns down.
void FakeInputKeys::onGlobal(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) != 0 || fake_) return;
    version_ = std::min(version, kKeysVersion);
    fake_ = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, version_));
}

// Runs ahead of the WaylandKeys destructor, so the bound object goes before anything the base
// tears down.
FakeInputKeys::~FakeInputKeys() {
    if (fake_) org_kde_kwin_fake_input_destroy(fake_);
}

// The code must be at least 8, since the subtraction is unsigned: keymap code 38 goes out as 30.
void FakeInputKeys::key(xkb_keycode_t code, bool down) {
    org_kde_kwin_fake_input_keyboard_key(fake_, code - kEvdevOffset,
                                         down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
}

void FakeInputKeys::stroke(xkb_keycode_t code, Modifier modifier) {
    const auto held = modifier == Modifier::shift     ? shiftKey_
                      : modifier == Modifier::control ? controlKey_
                                                      : std::nullopt;
    // The modifier goes down before the key and up after it, so the key is read with it held and
    // it does not stay pressed.
    if (held) key(*held, true);
    key(code, true);
    key(code, false);
    if (held) key(*held, false);
}

// A modifier other than Shift and Control counts as present, because stroke holds no key for it.
bool FakeInputKeys::hasModifier(Modifier modifier) const {
    return modifier == Modifier::shift ? shiftKey_.has_value() : modifier != Modifier::control || controlKey_;
}

std::unique_ptr<FakeInputKeys> FakeInputKeys::open(const std::optional<std::string>& display, const KeymapNames& keymap,
                                                   FocusReader focus, std::string& whyNot) {
    std::unique_ptr<FakeInputKeys> keys(new FakeInputKeys(std::move(focus)));
    keys->keys_ = KeymapTable::build(keymap);
    if (!keys->keys_) {
        whyNot = "no keymap could be built";
        return nullptr;
    }
    const auto plain = [&](xkb_keysym_t sym) -> std::optional<xkb_keycode_t> {
        auto found = keys->keys_->keyFor(sym);
        // key presses one bare code, so a modifier reachable only with Shift is treated as
        // missing.
        if (!found || found->shifted) return std::nullopt;
        return found->code;
    };
    keys->shiftKey_ = plain(XKB_KEY_Shift_L);
    keys->controlKey_ = plain(XKB_KEY_Control_L);
    if (auto why = keys->connect(display)) {
        whyNot = *why;
        return nullptr;
    }
    if (!keys->fake_) {
        whyNot = "KWin offers no fake input to this program (its desktop entry grants it)";
        return nullptr;
    }
    if (keys->version_ < kKeysVersion) {
        whyNot = "KWin's fake input has no keyboard keys";
        return nullptr;
    }
    // KWin takes keys only from a device that said who it is.
    org_kde_kwin_fake_input_authenticate(keys->fake_, "Stillwend", "Sends blocked browser tabs to the block page");
    // The requests bring no reply of their own, so a refusal shows up only at this sync.
    if (!keys->sync()) {
        whyNot = "KWin refused fake input";
        return nullptr;
    }
    return keys;
}

} // namespace platform::linux_backend
