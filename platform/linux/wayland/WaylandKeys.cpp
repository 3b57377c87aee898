/*
 * Turns text and chords into key strokes on a private Wayland connection, while a derived class
 * binds the globals and sends the actual stroke. connect must come first, and keys_ must hold a
 * keymap before text or chords are handled, since both look their keys up there. Typing and
 * pressing take the mutex, send strokes and end with sync, so that a protocol error turns the
 * result false.
 */
#include "platform/linux/wayland/WaylandKeys.hpp"

#include <wayland-client.h>

#include <algorithm>
#include <utility>

namespace platform::linux_backend {

namespace {

// Characters typed per chunk: the focus check runs between chunks.
constexpr std::size_t kChunk = 16;

} // namespace

// The registry proxy belongs to the connection, so it goes first. The flush sends requests that
// are still buffered, because disconnecting does not.
WaylandKeys::~WaylandKeys() {
    if (registry_) wl_registry_destroy(registry_);
    if (display_) {
        wl_display_flush(display_);
        wl_display_disconnect(display_);
    }
}

std::optional<std::string> WaylandKeys::connect(const std::optional<std::string>& display) {
    display_ = wl_display_connect(display ? display->c_str() : nullptr);
    if (!display_) return "cannot connect to the Wayland display";
    registry_ = wl_display_get_registry(display_);
    // Static because libwayland keeps the pointer, not a copy of the listener.
    static const wl_registry_listener listener{
        [](void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
            static_cast<WaylandKeys*>(data)->onGlobal(registry, name, interface, version);
        },
        [](void*, wl_registry*, std::uint32_t) {}};
    wl_registry_add_listener(registry_, &listener, this);
    if (wl_display_roundtrip(display_) < 0) return "the Wayland display does not answer";
    return std::nullopt;
}

bool WaylandKeys::sync() {
    return display_ && wl_display_roundtrip(display_) >= 0 && wl_display_get_error(display_) == 0;
}

std::optional<FocusedWindow> WaylandKeys::focusedWindow() { return focus_ ? focus_() : std::nullopt; }

bool WaylandKeys::canType(std::string_view utf8) {
    std::lock_guard lock(mutex_);
    auto strokes = keys_->strokesFor(utf8);
    // Shifted characters count as typable only where the route has a shift modifier; unshifted
    // text passes either way.
    return strokes &&
           (hasModifier(Modifier::shift) ||
            std::none_of(strokes->begin(), strokes->end(), [](const KeymapTable::Stroke& s) { return s.shifted; }));
}

bool WaylandKeys::type(std::string_view utf8, const std::function<bool()>& stillAllowed) {
    std::unique_lock lock(mutex_);
    auto strokes = keys_->strokesFor(utf8);
    if (!strokes) return false;
    if (!hasModifier(Modifier::shift) &&
        std::any_of(strokes->begin(), strokes->end(), [](const KeymapTable::Stroke& s) { return s.shifted; }))
        return false;
    // With 40 strokes the chunks are 16, 16 and 8, so the check runs twice; up to 16 strokes go
    // without one. A false from inside the loop can leave earlier chunks typed.
    for (std::size_t start = 0; start < strokes->size(); start += kChunk) {
        if (start > 0) {
            // The check asks the compositor and the browser; the connection is not needed meanwhile.
            lock.unlock();
            const bool allowed = stillAllowed();
            lock.lock();
            if (!allowed) return false;
        }
        for (std::size_t i = start; i < std::min(strokes->size(), start + kChunk); ++i) {
            const auto& s = (*strokes)[i];
            stroke(s.code, s.shifted ? Modifier::shift : Modifier::none);
        }
        if (!sync()) return false;
    }
    return true;
}

bool WaylandKeys::press(Chord chord) {
    std::lock_guard lock(mutex_);
    const xkb_keysym_t sym = chord == Chord::pressReturn    ? XKB_KEY_Return
                             : chord == Chord::selectAll    ? XKB_KEY_a
                             : chord == Chord::focusAddress ? XKB_KEY_l
                                                            : XKB_KEY_w;
    const auto found = keys_->keyFor(sym);
    const Modifier modifier = chord == Chord::pressReturn ? Modifier::none : Modifier::control;
    // The key must be unshifted, because a stroke carries one modifier and a control chord already
    // uses it.
    if (!found || found->shifted || (modifier == Modifier::control && !hasModifier(Modifier::control))) return false;
    stroke(found->code, modifier);
    return sync();
}

} // namespace platform::linux_backend
