/*
 * Builds lookup tables from an xkbcommon keymap, so that text and keysyms can be turned into key
 * strokes, and reads Plasma's layout settings into the names such a keymap is built from. build
 * walks the keys once and fills both maps; strokesFor and keyFor then only look up. The context
 * and keymap are shared pointers, so copies of a table share one keymap, which text writes out.
 */
#include "platform/linux/wayland/KeymapTable.hpp"

#include <algorithm>
#include <cstdlib>

#include "platform/linux/BrowserKeys.hpp"

namespace platform::linux_backend {

namespace {

constexpr xkb_keycode_t kEvdevOffset = 8;

// The result is a view into the caller's text and copies nothing. A trailing carriage return goes
// too, so files with CRLF line ends read the same.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Empty items are kept, because variants are matched to layouts by position: ",nodeadkeys" gives
// an empty item and then "nodeadkeys". Empty input gives one empty item, not an empty list.
std::vector<std::string> commaList(std::string_view s) {
    std::vector<std::string> items;
    for (;;) {
        const auto comma = s.find(',');
        items.emplace_back(trimmed(s.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        s.remove_prefix(comma + 1);
    }
    return items;
}

} // namespace

std::optional<KeymapTable> KeymapTable::build(const KeymapNames& names) {
    KeymapTable table;
    table.context_.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS), Free{});
    if (!table.context_) return std::nullopt;
    // xkbcommon takes null as a request for its default. The pointers borrow from names, which
    // outlives the call that uses them.
    auto field = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
    const xkb_rule_names rules{field(names.rules), field(names.model), field(names.layout), field(names.variant),
                               field(names.options)};
    table.keymap_.reset(xkb_keymap_new_from_names(table.context_.get(), &rules, XKB_KEYMAP_COMPILE_NO_FLAGS), Free{});
    xkb_keymap* keymap = table.keymap_.get();
    if (!keymap) return std::nullopt;
    const auto shiftIndex = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT);
    const auto controlIndex = xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL);
    // An index becomes a bit: index 0 gives mask 1, index 2 gives mask 4. The mask stays 0 when
    // the keymap lacks the modifier.
    if (shiftIndex != XKB_MOD_INVALID) table.shift_ = 1u << shiftIndex;
    if (controlIndex != XKB_MOD_INVALID) table.control_ = 1u << controlIndex;
    const auto last = xkb_keymap_max_keycode(keymap);
    // Each code visited is at least 8, so taking off the evdev offset later cannot wrap around.
    for (auto code = xkb_keymap_min_keycode(keymap); code <= last && code >= kEvdevOffset; ++code) {
        // Only the first layout: level 0 plain, level 1 with Shift alone.
        for (xkb_level_index_t level = 0; level < 2 && level < xkb_keymap_num_levels_for_key(keymap, code, 0);
             ++level) {
            const xkb_keysym_t* syms = nullptr;
            // A level that gives no keysym, or several at once, has no single entry to file it
            // under.
            if (xkb_keymap_key_get_syms_by_level(keymap, code, 0, level, &syms) != 1) continue;
            xkb_mod_mask_t masks[8];
            const auto count = xkb_keymap_key_get_mods_for_level(keymap, code, 0, level, masks, 8);
            const xkb_mod_mask_t wanted = level == 0 ? 0 : table.shift_;
            if (level == 1 && !table.shift_) continue;
            // The level must be reachable with exactly the wanted modifiers. A second level
            // reached by AltGr alone, say, is left out, as a Stroke can only say plain or shifted.
            if (std::find(masks, masks + count, wanted) == masks + count) continue;
            const Stroke stroke{code, level == 1};
            table.byKeysym_.try_emplace(syms[0], stroke);
            // Keys without a character, such as Shift itself, give 0 and are found by keysym only.
            if (const auto cp = xkb_keysym_to_utf32(syms[0]); cp != 0) {
                auto [it, inserted] = table.byCharacter_.try_emplace(cp, stroke);
                // The first stroke found stays unless it is shifted and a plain one turns up. If
                // code 12 gives a character with Shift and code 40 gives it plain, 40 replaces 12,
                // and a plain code 50 changes nothing after that.
                if (!inserted && it->second.shifted && level == 0) it->second = stroke;
            }
        }
    }
    return table;
}

std::string KeymapTable::text() const {
    char* text = xkb_keymap_get_as_string(keymap_.get(), XKB_KEYMAP_FORMAT_TEXT_V1);
    std::string result = text ? text : "";
    // xkbcommon allocates the string for the caller to free; free accepts the null of a failed
    // call, which comes back as an empty string.
    std::free(text);
    return result;
}

std::optional<std::vector<KeymapTable::Stroke>> KeymapTable::strokesFor(std::string_view utf8) const {
    auto points = utf8CodePoints(utf8);
    if (!points) return std::nullopt;
    std::vector<Stroke> strokes;
    for (const auto cp : *points) {
        // Return and Tab have control characters in the table, so without this check a line break
        // in the text would press Return.
        if (cp < 0x20 || cp == 0x7f) return std::nullopt;
        auto it = byCharacter_.find(cp);
        if (it == byCharacter_.end()) return std::nullopt;
        strokes.push_back(it->second);
    }
    return strokes;
}

std::optional<KeymapTable::Stroke> KeymapTable::keyFor(xkb_keysym_t sym) const {
    auto it = byKeysym_.find(sym);
    if (it == byKeysym_.end()) return std::nullopt;
    return it->second;
}

// With LayoutList=us,de and VariantList=,nodeadkeys, current 1 gives layout "de" with variant
// "nodeadkeys". A current of 5 is past the end and falls back to 0, "us" with no variant.
KeymapNames plasmaKeymapNames(std::string_view text, std::size_t current) {
    std::string group;
    std::vector<std::string> layouts, variants;
    KeymapNames names;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto line = trimmed(text.substr(0, end));
        // A last line without a newline is still read, and taking all that is left ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.starts_with('[')) {
            group = std::string(line);
            continue;
        }
        if (group != "[Layout]") continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const auto key = trimmed(line.substr(0, equals));
        const auto value = trimmed(line.substr(equals + 1));
        if (key == "LayoutList")
            layouts = commaList(value);
        else if (key == "VariantList")
            variants = commaList(value);
        else if (key == "Model")
            names.model = value;
        else if (key == "Options")
            names.options = value;
    }
    // A Model or Options already read is dropped as well, so the result is wholly empty names.
    if (layouts.empty() || layouts.front().empty()) return {};
    const auto index = current < layouts.size() ? current : 0;
    names.layout = layouts[index];
    if (index < variants.size()) names.variant = variants[index];
    return names;
}

} // namespace platform::linux_backend
