#pragma once

#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::linux_backend {

// Which keymap: xkbcommon's rule names; empty ones take the environment's defaults
// (XKB_DEFAULT_LAYOUT …), else the library's own.
struct KeymapNames {
    std::string rules;
    std::string model;
    std::string layout;
    std::string variant;
    std::string options;
    friend bool operator==(const KeymapNames&, const KeymapNames&) = default;
};

// A keymap's keys by the character or keysym they give in its first layout, plain or with Shift
// alone (plain ones win). Codes are the keymap's own (evdev codes plus 8).
class KeymapTable {
public:
    struct Stroke {
        xkb_keycode_t code = 0;
        bool shifted = false;
        friend bool operator==(const Stroke&, const Stroke&) = default;
    };

    // None when xkbcommon builds no keymap from the names.
    static std::optional<KeymapTable> build(const KeymapNames& names);

    // The keymap in its text form, as a Wayland keyboard hands it over.
    std::string text() const;
    // One stroke per character; none when one has no key (control characters never have).
    std::optional<std::vector<Stroke>> strokesFor(std::string_view utf8) const;
    std::optional<Stroke> keyFor(xkb_keysym_t sym) const;
    xkb_mod_mask_t shiftMask() const { return shift_; }
    xkb_mod_mask_t controlMask() const { return control_; }

private:
    struct Free {
        void operator()(xkb_context* c) const { xkb_context_unref(c); }
        void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
    };
    std::shared_ptr<xkb_context> context_;
    std::shared_ptr<xkb_keymap> keymap_;
    xkb_mod_mask_t shift_ = 0;
    xkb_mod_mask_t control_ = 0;
    std::map<std::uint32_t, Stroke> byCharacter_;
    std::map<xkb_keysym_t, Stroke> byKeysym_;
};

// The keyboard layout KDE Plasma's settings give KWin ($XDG_CONFIG_HOME/kxkbrc, [Layout]): the
// layout at `current` of its list with its variant, the model and options; empty names (the
// defaults) where the file sets no list. `text` is the file's content.
KeymapNames plasmaKeymapNames(std::string_view text, std::size_t current);

} // namespace platform::linux_backend
