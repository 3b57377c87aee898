#include "platform/linux/wayland/VirtualKeyboardKeys.hpp"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/linux/wayland/KeymapTable.hpp"
#include "platform/linux/wayland/virtual-keyboard-client.h"

namespace platform::linux_backend {

namespace {

// Characters typed per chunk: the focus check runs between chunks.
constexpr std::size_t kChunk = 16;
// evdev codes are the keymap's codes less 8.
constexpr xkb_keycode_t kEvdevOffset = 8;

struct Globals {
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
};

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat)
        globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0 && !globals->manager)
        globals->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
}

void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener{onGlobal, onGlobalRemove};

} // namespace

struct VirtualKeyboardKeys::Impl {
    ~Impl() {
        if (keyboard) zwp_virtual_keyboard_v1_destroy(keyboard);
        if (globals.manager) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(globals.manager));
        if (globals.seat) wl_seat_destroy(globals.seat);
        if (registry) wl_registry_destroy(registry);
        if (display) {
            wl_display_flush(display);
            wl_display_disconnect(display);
        }
    }

    std::uint32_t now() const {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        return static_cast<std::uint32_t>(
            static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()) &
            0xffffffffu);
    }

    void key(xkb_keycode_t code, bool down) {
        zwp_virtual_keyboard_v1_key(keyboard, now(), code - kEvdevOffset,
                                    down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    }

    void modifiers(xkb_mod_mask_t depressed) { zwp_virtual_keyboard_v1_modifiers(keyboard, depressed, 0, 0, 0); }

    // Everything sent has reached the compositor and been taken in order.
    bool sync() { return display && wl_display_roundtrip(display) >= 0 && wl_display_get_error(display) == 0; }

    std::mutex mutex;
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    Globals globals;
    zwp_virtual_keyboard_v1* keyboard = nullptr;
    std::optional<KeymapTable> keys;
    FocusReader focus;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

std::unique_ptr<VirtualKeyboardKeys> VirtualKeyboardKeys::open(const std::optional<std::string>& display,
                                                               FocusReader focus, std::string& whyNot) {
    auto impl = std::make_unique<Impl>();
    impl->focus = std::move(focus);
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
    if (!impl->globals.manager) {
        whyNot = "the compositor offers no virtual keyboard";
        return nullptr;
    }
    if (!impl->globals.seat) {
        whyNot = "the compositor has no seat";
        return nullptr;
    }
    // The environment's defaults (XKB_DEFAULT_RULES, _LAYOUT …), else the library's own.
    impl->keys = KeymapTable::build({});
    const std::string text = impl->keys ? impl->keys->text() : std::string();
    if (text.empty()) {
        whyNot = "no keymap could be built";
        return nullptr;
    }
    const std::size_t size = text.size() + 1;
    const int fd = ::memfd_create("corve-keymap", MFD_CLOEXEC);
    bool written = fd >= 0;
    for (std::size_t done = 0; written && done < size;) {
        const auto n = ::write(fd, text.c_str() + done, size - done);
        if (n <= 0)
            written = false;
        else
            done += static_cast<std::size_t>(n);
    }
    if (!written || size > 0xffffffffu) {
        if (fd >= 0) ::close(fd);
        whyNot = "the keymap could not be handed over";
        return nullptr;
    }
    impl->keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(impl->globals.manager, impl->globals.seat);
    // The request takes a copy of the descriptor when it is made.
    zwp_virtual_keyboard_v1_keymap(impl->keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<std::uint32_t>(size));
    ::close(fd);
    if (!impl->sync()) {
        whyNot = "the compositor refused the virtual keyboard";
        return nullptr;
    }
    return std::unique_ptr<VirtualKeyboardKeys>(new VirtualKeyboardKeys(std::move(impl)));
}

VirtualKeyboardKeys::VirtualKeyboardKeys(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
VirtualKeyboardKeys::~VirtualKeyboardKeys() = default;

std::optional<FocusedWindow> VirtualKeyboardKeys::focusedWindow() {
    return impl_->focus ? impl_->focus() : std::nullopt;
}

bool VirtualKeyboardKeys::canType(std::string_view utf8) {
    std::lock_guard lock(impl_->mutex);
    return impl_->keys->strokesFor(utf8).has_value();
}

bool VirtualKeyboardKeys::type(std::string_view utf8, const std::function<bool()>& stillAllowed) {
    std::unique_lock lock(impl_->mutex);
    auto strokes = impl_->keys->strokesFor(utf8);
    if (!strokes) return false;
    for (std::size_t start = 0; start < strokes->size(); start += kChunk) {
        if (start > 0) {
            // The check asks the compositor and the browser; the connection is not needed meanwhile.
            lock.unlock();
            const bool allowed = stillAllowed();
            lock.lock();
            if (!allowed) return false;
        }
        for (std::size_t i = start; i < std::min(strokes->size(), start + kChunk); ++i) {
            const auto [code, shifted] = (*strokes)[i];
            if (shifted) impl_->modifiers(impl_->keys->shiftMask());
            impl_->key(code, true);
            impl_->key(code, false);
            if (shifted) impl_->modifiers(0);
        }
        if (!impl_->sync()) return false;
    }
    return true;
}

bool VirtualKeyboardKeys::press(Chord chord) {
    std::lock_guard lock(impl_->mutex);
    const xkb_keysym_t sym = chord == Chord::pressReturn    ? XKB_KEY_Return
                             : chord == Chord::selectAll    ? XKB_KEY_a
                             : chord == Chord::focusAddress ? XKB_KEY_l
                                                            : XKB_KEY_w;
    const auto found = impl_->keys->keyFor(sym);
    const bool withControl = chord != Chord::pressReturn;
    if (!found || found->shifted || (withControl && !impl_->keys->controlMask())) return false;
    if (withControl) impl_->modifiers(impl_->keys->controlMask());
    impl_->key(found->code, true);
    impl_->key(found->code, false);
    if (withControl) impl_->modifiers(0);
    return impl_->sync();
}

} // namespace platform::linux_backend
