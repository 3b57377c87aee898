#include "platform/linux/wayland/FakeInputKeys.hpp"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/linux/wayland/fake-input-client.h"

namespace platform::linux_backend {

namespace {

// Characters typed per chunk: the focus check runs between chunks.
constexpr std::size_t kChunk = 16;
// evdev codes are the keymap's codes less 8.
constexpr xkb_keycode_t kEvdevOffset = 8;
// The first version with keyboard keys.
constexpr std::uint32_t kKeysVersion = 4;

struct Globals {
    org_kde_kwin_fake_input* fake = nullptr;
    std::uint32_t version = 0;
};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) != 0 || globals->fake) return;
    globals->version = std::min(version, kKeysVersion);
    globals->fake = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, globals->version));
}

void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener{onGlobal, onGlobalRemove};

} // namespace

struct FakeInputKeys::Impl {
    ~Impl() {
        if (globals.fake) org_kde_kwin_fake_input_destroy(globals.fake);
        if (registry) wl_registry_destroy(registry);
        if (display) {
            wl_display_flush(display);
            wl_display_disconnect(display);
        }
    }

    void key(xkb_keycode_t code, bool down) {
        org_kde_kwin_fake_input_keyboard_key(globals.fake, code - kEvdevOffset,
                                             down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    }

    // A key with a modifier's key held around it (none: the key alone).
    void stroke(xkb_keycode_t code, std::optional<xkb_keycode_t> modifier) {
        if (modifier) key(*modifier, true);
        key(code, true);
        key(code, false);
        if (modifier) key(*modifier, false);
    }

    // Everything sent has reached KWin and been taken in order.
    bool sync() { return wl_display_roundtrip(display) >= 0 && wl_display_get_error(display) == 0; }

    std::mutex mutex;
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    Globals globals;
    std::optional<KeymapTable> keys;
    std::optional<xkb_keycode_t> shiftKey;
    std::optional<xkb_keycode_t> controlKey;
    FocusReader focus;
};

std::unique_ptr<FakeInputKeys> FakeInputKeys::open(const std::optional<std::string>& display,
                                                   const KeymapNames& keymap, FocusReader focus, std::string& whyNot) {
    auto impl = std::make_unique<Impl>();
    impl->focus = std::move(focus);
    impl->keys = KeymapTable::build(keymap);
    if (!impl->keys) {
        whyNot = "no keymap could be built";
        return nullptr;
    }
    // Modifier keys as plain keys of the keymap: KWin's keyboard state follows them.
    const auto plain = [&](xkb_keysym_t sym) -> std::optional<xkb_keycode_t> {
        auto found = impl->keys->keyFor(sym);
        if (!found || found->shifted) return std::nullopt;
        return found->code;
    };
    impl->shiftKey = plain(XKB_KEY_Shift_L);
    impl->controlKey = plain(XKB_KEY_Control_L);
    impl->display = wl_display_connect(display ? display->c_str() : nullptr);
    if (!impl->display) {
        whyNot = "cannot connect to the Wayland display";
        return nullptr;
    }
    impl->registry = wl_display_get_registry(impl->display);
    wl_registry_add_listener(impl->registry, &kRegistryListener, &impl->globals);
    if (wl_display_roundtrip(impl->display) < 0) {
        whyNot = "the Wayland display does not answer";
        return nullptr;
    }
    if (!impl->globals.fake) {
        whyNot = "KWin offers no fake input to this program (its desktop entry grants it)";
        return nullptr;
    }
    if (impl->globals.version < kKeysVersion) {
        whyNot = "KWin's fake input has no keyboard keys";
        return nullptr;
    }
    // KWin takes keys only from a device that said who it is.
    org_kde_kwin_fake_input_authenticate(impl->globals.fake, "Stillwend", "Sends blocked browser tabs to the block page");
    if (!impl->sync()) {
        whyNot = "KWin refused fake input";
        return nullptr;
    }
    return std::unique_ptr<FakeInputKeys>(new FakeInputKeys(std::move(impl)));
}

FakeInputKeys::FakeInputKeys(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FakeInputKeys::~FakeInputKeys() = default;

std::optional<FocusedWindow> FakeInputKeys::focusedWindow() { return impl_->focus ? impl_->focus() : std::nullopt; }

bool FakeInputKeys::canType(std::string_view utf8) {
    std::lock_guard lock(impl_->mutex);
    auto strokes = impl_->keys->strokesFor(utf8);
    return strokes && (impl_->shiftKey || std::none_of(strokes->begin(), strokes->end(),
                                                       [](const KeymapTable::Stroke& s) { return s.shifted; }));
}

bool FakeInputKeys::type(std::string_view utf8, const std::function<bool()>& stillAllowed) {
    std::unique_lock lock(impl_->mutex);
    auto strokes = impl_->keys->strokesFor(utf8);
    if (!strokes) return false;
    if (!impl_->shiftKey &&
        std::any_of(strokes->begin(), strokes->end(), [](const KeymapTable::Stroke& s) { return s.shifted; }))
        return false;
    for (std::size_t start = 0; start < strokes->size(); start += kChunk) {
        if (start > 0) {
            // The check asks KWin and the browser; the connection is not needed meanwhile.
            lock.unlock();
            const bool allowed = stillAllowed();
            lock.lock();
            if (!allowed) return false;
        }
        for (std::size_t i = start; i < std::min(strokes->size(), start + kChunk); ++i) {
            const auto& stroke = (*strokes)[i];
            impl_->stroke(stroke.code, stroke.shifted ? impl_->shiftKey : std::nullopt);
        }
        if (!impl_->sync()) return false;
    }
    return true;
}

bool FakeInputKeys::press(Chord chord) {
    std::lock_guard lock(impl_->mutex);
    const xkb_keysym_t sym = chord == Chord::pressReturn    ? XKB_KEY_Return
                             : chord == Chord::selectAll    ? XKB_KEY_a
                             : chord == Chord::focusAddress ? XKB_KEY_l
                                                            : XKB_KEY_w;
    const auto found = impl_->keys->keyFor(sym);
    const bool withControl = chord != Chord::pressReturn;
    if (!found || found->shifted || (withControl && !impl_->controlKey)) return false;
    impl_->stroke(found->code, withControl ? impl_->controlKey : std::nullopt);
    return impl_->sync();
}

} // namespace platform::linux_backend
