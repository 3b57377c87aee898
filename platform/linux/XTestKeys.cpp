/*
 * Types text and chords by turning characters into keysyms, keysyms into keycodes, and keycodes
 * into fake XTest key events. open() makes the connection, checks the extensions and interns the
 * atoms that the window queries use later. Each typing call loads the keymap afresh, resolves
 * every key before sending one, then waits for the server to catch up. The public queries and
 * typing calls take the mutex themselves, while activeWindow(), loadKeymap() and sync() expect the
 * caller to hold it.
 */
#include "platform/linux/XTestKeys.hpp"

#include "platform/linux/X11Properties.hpp"

#include <xcb/res.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace platform::linux_backend {

namespace {

// Owns one xcb reply, which the library allocates with malloc and leaves to the caller to free. A
// failed request gives a null reply, so test the object before using the arrow; free() accepts
// null. Copying is deleted because two owners would free the same reply twice.
template <typename T>
struct Freed {
    T* p;
    explicit Freed(T* reply) : p(reply) {}
    ~Freed() { std::free(p); }
    Freed(const Freed&) = delete;
    Freed& operator=(const Freed&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

constexpr std::uint32_t kShiftL = 0xffe1;
constexpr std::uint32_t kControlL = 0xffe3;
constexpr std::uint32_t kReturn = 0xff0d;
// Characters typed per chunk: the focus check runs between chunks.
constexpr std::size_t kChunk = 16;

// The 0 means the atom is created if nobody has interned the name yet, so XCB_NONE comes back only
// when the request itself fails.
xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    Freed reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

// The keysym of a printable character: Latin-1 keysyms equal their code points, the rest are
// the Unicode keysyms. Control characters have none.
std::optional<std::uint32_t> keysymOf(std::uint32_t cp) {
    // Newline (0x0a) and tab (0x09) fall in the refused range, so a text containing either cannot
    // be typed at all; Return goes through press() instead.
    if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0) || cp > 0x10ffff) return std::nullopt;
    if (cp <= 0xff) return cp;
    // For example, é (0xe9) returned above unchanged, while € (0x20ac) becomes 0x010020ac.
    return 0x01000000u | cp;
}

} // namespace

// A snapshot of the server's mapping, valid for one call; nothing here follows later layout
// changes.
struct XTestKeys::Keymap {
    // keysym → keycode and whether Shift is needed; plain entries win.
    std::map<std::uint32_t, std::pair<xcb_keycode_t, bool>> keys;
    // 0 means no such key was found. It cannot clash with a real key, since X keycodes start at 8.
    xcb_keycode_t shift = 0;
    xcb_keycode_t control = 0;

    std::optional<std::pair<xcb_keycode_t, bool>> find(std::uint32_t keysym) const {
        auto it = keys.find(keysym);
        if (it == keys.end()) return std::nullopt;
        return it->second;
    }
};

std::unique_ptr<XTestKeys> XTestKeys::open(const std::string& display, std::string& whyNot) {
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(display.c_str(), &screen);
    // xcb_connect returns an object even on failure, and that object must still be disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        whyNot = "cannot connect to the X display " + display;
        return nullptr;
    }
    const auto* xtest = xcb_get_extension_data(connection, &xcb_test_id);
    if (!xtest || !xtest->present) {
        xcb_disconnect(connection);
        whyNot = "the X display has no XTest extension";
        return nullptr;
    }
    // From here the object owns the connection and its destructor closes it; the earlier returns
    // had to disconnect by hand.
    std::unique_ptr<XTestKeys> keys(new XTestKeys(connection));
    auto it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // xcb_connect stored the screen number named by the display string: with ":0.1" it is 1, so
    // the iterator advances once. _NET_ACTIVE_WINDOW is read from that screen's root.
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    keys->root_ = it.data ? it.data->root : XCB_NONE;
    keys->activeAtom_ = intern(connection, "_NET_ACTIVE_WINDOW");
    keys->pidAtom_ = intern(connection, "_NET_WM_PID");
    keys->nameAtom_ = intern(connection, "_NET_WM_NAME");
    keys->utf8Atom_ = intern(connection, "UTF8_STRING");
    const auto* res = xcb_get_extension_data(connection, &xcb_res_id);
    if (res && res->present) {
        // Looking up a client's process id came with version 1.2 of X-Resource. With an older
        // server the flag stays false and activeWindowPID() relies on the window property alone.
        Freed version(xcb_res_query_version_reply(connection, xcb_res_query_version(connection, 1, 2), nullptr));
        keys->hasResource_ = version && (version->server_major > 1 || version->server_minor >= 2);
    }
    return keys;
}

XTestKeys::XTestKeys(xcb_connection_t* connection) : connection_(connection) {}

XTestKeys::~XTestKeys() { xcb_disconnect(connection_); }

std::optional<xcb_window_t> XTestKeys::activeWindow() {
    Freed reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, activeAtom_, XCB_ATOM_WINDOW, 0, 1), nullptr));
    // A missing property or one of another type yields no usable value, so format and length (in
    // bytes) are checked before reading four bytes as a window id.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.p) < 4) return std::nullopt;
    const auto window = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.p));
    if (window == XCB_NONE) return std::nullopt;
    // The property may still name a window that is gone, whose id the server would still
    // attribute to the client that once made it.
    Freed attributes(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
    if (!attributes) return std::nullopt;
    return window;
}

std::optional<std::int32_t> XTestKeys::activeWindowPID() {
    std::lock_guard lock(mutex_);
    auto window = activeWindow();
    if (!window) return std::nullopt;
    // The server knows the process of a local client; _NET_WM_PID is only what the client says.
    if (hasResource_) {
        // Any id belonging to a client identifies it in this request, so the window's own id is
        // enough.
        xcb_res_client_id_spec_t spec{*window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        Freed reply(
            xcb_res_query_client_ids_reply(connection_, xcb_res_query_client_ids(connection_, 1, &spec), nullptr));
        for (auto it = reply ? xcb_res_query_client_ids_ids_iterator(reply.p) : xcb_res_client_id_value_iterator_t{};
             reply && it.rem; xcb_res_client_id_value_next(&it)) {
            if (!(it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) || it.data->length < 4) continue;
            const auto value = *xcb_res_client_id_value_value(it.data);
            // Zero or a value that would not fit a positive int32 is passed over, and the loop
            // ending without a result leads to the property below.
            if (value > 0 && value <= 0x7fffffffu) return static_cast<std::int32_t>(value);
        }
    }
    Freed reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, *window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.p) < 4) return std::nullopt;
    return x11_properties::pid({*static_cast<const std::uint32_t*>(xcb_get_property_value(reply.p))});
}

// Takes no lock here: both calls lock the mutex themselves, and it is not recursive. A missing
// title still gives a result, with an empty string; a missing process does not.
std::optional<FocusedWindow> XTestKeys::focusedWindow() {
    auto pid = activeWindowPID();
    if (!pid) return std::nullopt;
    return FocusedWindow{*pid, activeWindowTitle().value_or("")};
}

std::optional<std::string> XTestKeys::activeWindowTitle() {
    std::lock_guard lock(mutex_);
    auto window = activeWindow();
    if (!window) return std::nullopt;
    // The UTF-8 name is tried first. A property that is absent, empty or of a different type has
    // no value bytes, so the loop moves on to WM_NAME. The length 256 counts four-byte units,
    // which caps a title at 1024 bytes.
    for (auto [property, type] :
         {std::pair{nameAtom_, utf8Atom_}, std::pair{xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_ATOM_STRING)}}) {
        Freed reply(xcb_get_property_reply(connection_,
                                           xcb_get_property(connection_, 0, *window, property, type, 0, 256), nullptr));
        if (reply && reply->format == 8 && xcb_get_property_value_length(reply.p) > 0)
            return x11_properties::title(
                std::string_view(static_cast<const char*>(xcb_get_property_value(reply.p)),
                                 static_cast<std::size_t>(xcb_get_property_value_length(reply.p))),
                reply->type == XCB_ATOM_STRING);
    }
    return std::nullopt;
}

std::optional<XTestKeys::Keymap> XTestKeys::loadKeymap() {
    const auto* setup = xcb_get_setup(connection_);
    const auto first = setup->min_keycode;
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - first + 1);
    Freed mapping(
        xcb_get_keyboard_mapping_reply(connection_, xcb_get_keyboard_mapping(connection_, first, count), nullptr));
    Freed modifiers(xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr));
    if (!mapping || !modifiers) return std::nullopt;
    Keymap keymap;
    const int perCode = mapping->keysyms_per_keycode;
    const auto* syms = xcb_get_keyboard_mapping_keysyms(mapping.p);
    const int total = xcb_get_keyboard_mapping_keysyms_length(mapping.p);
    for (int code = 0; code < count; ++code) {
        const auto keycode = static_cast<xcb_keycode_t>(first + code);
        // Only the first group: index 0 plain, index 1 with Shift.
        for (int level = 0; level < 2 && level < perCode; ++level) {
            // The keysyms form one flat table with perCode entries per keycode: with 7 per code,
            // offset 3 and the Shift level sit at 3 * 7 + 1 = 22.
            const int index = code * perCode + level;
            if (index >= total || syms[index] == 0) continue;
            auto [it, inserted] = keymap.keys.try_emplace(syms[index], keycode, level == 1);
            // A keysym first met on a Shift level is moved to a later key that gives it plainly.
            // Between two equal candidates the lower keycode stays.
            if (!inserted && it->second.second && level == 0) it->second = {keycode, false};
        }
    }
    const int perModifier = modifiers->keycodes_per_modifier;
    const auto* codes = xcb_get_modifier_mapping_keycodes(modifiers.p);
    // The modifier table has one row of perModifier keycodes for each modifier, in the order
    // Shift, Lock, Control, Mod1 to Mod5, with 0 for unused slots. With 4 per row, Control
    // occupies entries 8 to 11.
    auto firstOf = [&](int modifier) -> xcb_keycode_t {
        for (int i = 0; i < perModifier; ++i)
            if (auto code = codes[modifier * perModifier + i]) return code;
        return 0;
    };
    keymap.shift = firstOf(0);
    keymap.control = firstOf(2);
    // The left-hand keys are preferred when the layout has them; otherwise the keycode from the
    // modifier table stands.
    if (auto shift = keymap.find(kShiftL)) keymap.shift = shift->first;
    if (auto control = keymap.find(kControlL)) keymap.control = control->first;
    return keymap;
}

// Waits for a reply whose content is irrelevant. The server handles one client's requests in
// order, so once it answers, the fake events sent before it have been processed.
void XTestKeys::sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

bool XTestKeys::canType(std::string_view utf8) {
    std::lock_guard lock(mutex_);
    auto points = utf8CodePoints(utf8);
    auto keymap = loadKeymap();
    if (!points || !keymap) return false;
    for (auto cp : *points) {
        auto sym = keysymOf(cp);
        auto key = sym ? keymap->find(*sym) : std::nullopt;
        // One character without a key, or one needing Shift when no Shift key is known, rejects
        // the whole text. type() applies the same test.
        if (!key || (key->second && !keymap->shift)) return false;
    }
    return true;
}

bool XTestKeys::type(std::string_view utf8, const std::function<bool()>& stillAllowed) {
    std::unique_lock lock(mutex_);
    auto points = utf8CodePoints(utf8);
    auto keymap = loadKeymap();
    if (!points || !keymap) return false;
    // All strokes are worked out before the first event is sent, so an untypable character makes
    // the call fail with nothing typed.
    std::vector<std::pair<xcb_keycode_t, bool>> strokes;
    for (auto cp : *points) {
        auto sym = keysymOf(cp);
        auto key = sym ? keymap->find(*sym) : std::nullopt;
        if (!key || (key->second && !keymap->shift)) return false;
        strokes.push_back(*key);
    }
    auto fake = [&](std::uint8_t type, xcb_keycode_t code) {
        // The time argument is a delay for XTest, and XCB_CURRENT_TIME is 0, so events go out at
        // once. Window and coordinates do not matter for keys.
        xcb_test_fake_input(connection_, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    // 40 strokes go out as 16, 16 and 8, with stillAllowed() asked before the second and third
    // chunk. The first chunk goes without asking, so the caller checks the focus beforehand.
    for (std::size_t start = 0; start < strokes.size(); start += kChunk) {
        if (start > 0) {
            // The check asks the server itself; let it take the lock.
            lock.unlock();
            const bool allowed = stillAllowed();
            lock.lock();
            // Earlier chunks stay typed, but no key is left down, because each stroke releases
            // what it pressed.
            if (!allowed) return false;
        }
        for (std::size_t i = start; i < std::min(strokes.size(), start + kChunk); ++i) {
            const auto [code, shifted] = strokes[i];
            // Shift is held for a single stroke: "Ab" sends Shift down, A down and up, Shift up,
            // then B down and up.
            if (shifted) fake(XCB_KEY_PRESS, keymap->shift);
            fake(XCB_KEY_PRESS, code);
            fake(XCB_KEY_RELEASE, code);
            if (shifted) fake(XCB_KEY_RELEASE, keymap->shift);
        }
        // Without this wait, the next focus check could run before the server had handled the
        // chunk.
        sync();
    }
    // True means the connection survived, not that a window accepted the keys.
    return !xcb_connection_has_error(connection_);
}

bool XTestKeys::press(Chord chord) {
    std::lock_guard lock(mutex_);
    auto keymap = loadKeymap();
    if (!keymap) return false;
    // The letters serve directly as keysyms, since Latin-1 keysyms equal their character codes.
    const std::uint32_t sym = chord == Chord::pressReturn    ? kReturn
                              : chord == Chord::selectAll    ? 'a'
                              : chord == Chord::focusAddress ? 'l'
                                                             : 'w';
    auto key = keymap->find(sym);
    const bool withControl = chord != Chord::pressReturn;
    // A key reachable only with Shift is refused, because adding Shift would make a different
    // chord.
    if (!key || key->second || (withControl && !keymap->control)) return false;
    // Control goes down before the key and comes up after it, so the key's press and release both
    // happen while it is held.
    if (withControl)
        xcb_test_fake_input(connection_, XCB_KEY_PRESS, keymap->control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_KEY_PRESS, key->first, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_KEY_RELEASE, key->first, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    if (withControl)
        xcb_test_fake_input(connection_, XCB_KEY_RELEASE, keymap->control, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
    return !xcb_connection_has_error(connection_);
}

} // namespace platform::linux_backend
