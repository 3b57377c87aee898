#include "ui/text/TextLayout.hpp"

#include "ui/text/RecentCache.hpp"

#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>

namespace ui {

namespace {

constexpr double kEpsilon = 1e-6;
constexpr char32_t kEllipsis = 0x2026;

char32_t decode(const std::string& s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    const int code = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (code < 0) {
        ++i;
        return 0xFFFD;
    }
    const auto extra = static_cast<size_t>(code);
    if (i + extra >= s.size() + (extra == 0 ? 1 : 0)) {
        ++i;
        return 0xFFFD;
    }
    char32_t cp = extra == 0 ? c : c & (0x3Fu >> extra);
    for (size_t k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = cp << 6 | (byte(i + k) & 0x3F);
    }
    i += extra + 1;
    return cp;
}

bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }

// Characters that belong to the one before them and so take its face: marks, joiners, variation
// selectors, emoji modifiers and tags.
bool continuesCluster(char32_t c) {
    if (c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) ||
        (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) || c == 0x20E3)
        return true;
    if (c < 0x300) return false;
    const auto type = u_charType(static_cast<UChar32>(c));
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
}

// Characters after which a line may break though no space follows: ideographs and kana.
bool breaksAfterIdeograph(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}

// Scripts whose letters join: tracking would pull them apart.
bool joinedScript(hb_script_t s) {
    return s == HB_SCRIPT_ARABIC || s == HB_SCRIPT_SYRIAC || s == HB_SCRIPT_MONGOLIAN || s == HB_SCRIPT_NKO;
}

bool rightToLeftCharacter(char32_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
           (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF) || c == 0x200F || c == 0x202B ||
           c == 0x202E || c == 0x2067;
}

// A glyph of a cluster: its face, and where it sits from the cluster's left end on the baseline
// (points at scale 1, y downwards).
struct Glyph {
    const FontFace* face = nullptr;
    std::uint32_t id = 0;
    double x = 0, y = 0;
};

// The smallest piece of text set whole: a character, or what shaping joined (a letter and its
// marks, a ligature, an emoji sequence). Lines break and truncation cuts only between clusters.
struct Cluster {
    std::uint32_t run = 0;
    std::uint32_t byteStart = 0, byteEnd = 0;
    std::uint32_t glyphBegin = 0, glyphEnd = 0; // its glyphs, left to right
    const FontFace* face = nullptr;
    double advance = 0; // points at scale 1, tracking and kerning included
    std::uint8_t level = 0; // bidirectional embedding level: odd is right to left
    bool space = false;
    bool breakAfter = false;
    bool newline = false;
    bool ellipsis = false;
};

struct ShapedRun {
    std::vector<Cluster> clusters; // in logical order
    std::vector<Glyph> glyphs;
};

struct RunKey {
    std::string text;
    const FontFace* face;
    double size, tracking;
    bool mono;
    std::string levels; // each byte's level; empty when all are 0
    friend bool operator==(const RunKey&, const RunKey&) = default;
};
struct RunKeyHash {
    size_t operator()(const RunKey& k) const {
        size_t h = std::hash<std::string>{}(k.text);
        auto mix = [&](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(std::hash<const void*>{}(k.face));
        mix(std::hash<double>{}(k.size));
        mix(std::hash<double>{}(k.tracking));
        mix(k.mono);
        if (!k.levels.empty()) mix(std::hash<std::string>{}(k.levels));
        return h;
    }
};

// Shaped runs, kept between frames while they are used: a screen sets the same texts every
// second, and a countdown a new one that is never shown again.
RecentCache<RunKey, ShapedRun, RunKeyHash>& runCache() {
    static RecentCache<RunKey, ShapedRun, RunKeyHash> cache(kTextsKeptFor);
    return cache;
}

hb_buffer_t* shapingBuffer() {
    static hb_buffer_t* buffer = hb_buffer_create();
    return buffer;
}

struct Character {
    char32_t c;
    std::uint32_t start, end;
    const FontFace* face;
    hb_script_t script;
    std::uint8_t level;
};

// The face a character is drawn from: the run's own face where it has the character, else the
// system's font for it; what continues a cluster stays with the character before it.
const FontFace* faceFor(char32_t c, const FontFace& primary, const FontFace* previous, bool emojiSelected) {
    if (c == '\n') return &primary;
    // A space stays with the words it is between, so that a line of another script is one run.
    if (c == ' ' || c == '\t') return previous && previous->glyphFor(c) != 0 ? previous : &primary;
    if (previous && continuesCluster(c)) return previous;
    // Below the first emoji shown as a picture by default, the run's face comes first.
    if (c < 0x231A && !emojiSelected && primary.glyphFor(c) != 0) return &primary;
    const bool emoji =
        u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION) ||
        (emojiSelected && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI));
    if (!emoji && primary.glyphFor(c) != 0) return &primary;
    if (auto f = primary.fallbackFor(c, emoji)) return f.get();
    if (primary.glyphFor(c) != 0) return &primary;
    if (emoji)
        if (auto f = primary.fallbackFor(c, false)) return f.get();
    return &primary; // drawn as the face's missing glyph: no installed font has it
}

// Shapes characters [from, to) of one face, level and script into clusters.
void shapeSegment(const TextAttributes& a, const std::vector<Character>& chars, size_t from, size_t to,
                  ShapedRun& out) {
    const FontFace& face = *chars[from].face;
    const bool rtl = chars[from].level % 2 == 1;
    const std::uint32_t segStart = chars[from].start, segEnd = chars[to - 1].end;
    hb_buffer_t* buffer = shapingBuffer();
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, a.text.data(), static_cast<int>(a.text.size()), segStart,
                       static_cast<int>(segEnd - segStart));
    hb_buffer_set_direction(buffer, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, chars[from].script);
    hb_buffer_set_language(buffer, hb_language_get_default());
    hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES);
    const bool primary = &face == a.face.get();
    const bool tabular = a.monospacedDigits && primary && face.hasTabularFigures();
    const hb_feature_t tnum{HB_TAG('t', 'n', 'u', 'm'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
    hb_font_t* font = face.shapingFont();
    hb_shape(font, buffer, tabular ? &tnum : nullptr, tabular ? 1 : 0);
    unsigned int n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
    const double scale = a.size / face.unitsPerEm();
    const double tracking = joinedScript(chars[from].script) ? 0 : a.tracking;
    // Glyphs with one cluster value make one cluster; right to left, the glyphs come in visual
    // order, so the groups are read backwards to go in the order of the text.
    std::vector<std::pair<unsigned int, unsigned int>> groups;
    for (unsigned int g = 0; g < n;) {
        unsigned int e = g + 1;
        while (e < n && info[e].cluster == info[g].cluster) ++e;
        groups.emplace_back(g, e);
        g = e;
    }
    if (rtl) std::reverse(groups.begin(), groups.end());
    const size_t firstCluster = out.clusters.size();
    std::vector<double> lastAdvance; // of each cluster's last glyph, as shaped
    std::vector<bool> endsInVirama;
    for (size_t k = 0; k < groups.size(); ++k) {
        const auto [g0, g1] = groups[k];
        Cluster c;
        c.byteStart = info[g0].cluster;
        c.byteEnd = k + 1 < groups.size() ? info[groups[k + 1].first].cluster : segEnd;
        c.face = &face;
        c.level = chars[from].level;
        c.glyphBegin = static_cast<std::uint32_t>(out.glyphs.size());
        double pen = 0;
        for (unsigned int g = g0; g < g1; ++g) {
            out.glyphs.push_back({&face, info[g].codepoint, pen + pos[g].x_offset * scale, -pos[g].y_offset * scale});
            pen += pos[g].x_advance * scale;
        }
        lastAdvance.push_back(g1 > g0 ? pos[g1 - 1].x_advance * scale : 0);
        c.glyphEnd = static_cast<std::uint32_t>(out.glyphs.size());
        c.advance = pen;
        size_t i = c.byteStart;
        const char32_t first = decode(a.text, i);
        char32_t last = first;
        while (i < c.byteEnd) last = decode(a.text, i);
        const bool single = first == last && i == c.byteEnd && c.byteEnd - c.byteStart <= 4;
        c.space = single && (first == ' ' || first == '\t' || first == 0x3000);
        c.breakAfter = c.space || last == '-' || last == 0x2013 || last == 0x2014 || last == '/' ||
                       breaksAfterIdeograph(last);
        // A letter after a virama belongs to the conjunct before it (a half form and its consonant
        // are one character to the reader), though shaping may give them clusters of their own.
        if (!rtl && out.clusters.size() > firstCluster && endsInVirama.back()) {
            Cluster& joined = out.clusters.back();
            for (std::uint32_t g = c.glyphBegin; g < c.glyphEnd; ++g) out.glyphs[g].x += joined.advance;
            joined.byteEnd = c.byteEnd;
            joined.glyphEnd = c.glyphEnd;
            joined.advance += c.advance;
            joined.breakAfter = c.breakAfter;
            joined.space = false;
            lastAdvance.pop_back();
            lastAdvance.back() = g1 > g0 ? pos[g1 - 1].x_advance * scale : lastAdvance.back();
            endsInVirama.back() = u_getCombiningClass(static_cast<UChar32>(last)) == 9;
            continue;
        }
        endsInVirama.push_back(u_getCombiningClass(static_cast<UChar32>(last)) == 9);
        out.clusters.push_back(c);
    }
    if (a.monospacedDigits && primary) {
        // Figures in equal cells: no kerning into a figure, and without tabular forms each figure
        // centred in the widest one's cell.
        double cell = 0;
        if (!tabular)
            for (char32_t d = '0'; d <= '9'; ++d) cell = std::max(cell, face.advance(face.glyphFor(d)) * a.size);
        for (size_t k = firstCluster; k < out.clusters.size(); ++k) {
            Cluster& c = out.clusters[k];
            const bool digit = c.byteEnd == c.byteStart + 1 && isDigit(static_cast<unsigned char>(a.text[c.byteStart]));
            const bool beforeDigit = k + 1 < out.clusters.size() && out.clusters[k + 1].byteEnd ==
                                                                        out.clusters[k + 1].byteStart + 1 &&
                                     isDigit(static_cast<unsigned char>(a.text[out.clusters[k + 1].byteStart]));
            if (c.glyphEnd == c.glyphBegin) continue;
            const std::uint32_t lastGlyph = out.glyphs[c.glyphEnd - 1].id;
            const double nominal = hb_font_get_glyph_h_advance(font, lastGlyph) * scale;
            const double shaped = lastAdvance[k - firstCluster];
            if (beforeDigit) c.advance += nominal - shaped;
            if (digit && !tabular) {
                out.glyphs[c.glyphBegin].x += (cell - nominal) / 2;
                c.advance += cell - nominal;
            }
        }
    }
    for (size_t k = firstCluster; k < out.clusters.size(); ++k) out.clusters[k].advance += tracking;
}

ShapedRun shapeRun(const TextAttributes& a, const std::string& levels) {
    ShapedRun out;
    const FontFace* primary = a.face.get();
    auto levelAt = [&](size_t byte) { return levels.empty() ? std::uint8_t{0} : static_cast<std::uint8_t>(levels[byte]); };
    if (!primary) {
        // No face at all: half an em per character, drawn as bars.
        size_t i = 0;
        while (i < a.text.size()) {
            Cluster c;
            c.byteStart = static_cast<std::uint32_t>(i);
            c.level = levelAt(i);
            const char32_t cp = decode(a.text, i);
            c.byteEnd = static_cast<std::uint32_t>(i);
            c.newline = cp == '\n';
            c.space = cp == ' ' || cp == '\t' || cp == 0x3000;
            c.breakAfter = c.space || cp == '-' || cp == 0x2013 || cp == 0x2014 || cp == '/';
            if (!c.newline) c.advance = a.size / 2 + a.tracking;
            out.clusters.push_back(c);
        }
        return out;
    }
    std::vector<Character> chars;
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    for (size_t i = 0; i < a.text.size();) {
        Character ch{};
        ch.start = static_cast<std::uint32_t>(i);
        ch.level = levelAt(i);
        ch.c = decode(a.text, i);
        ch.end = static_cast<std::uint32_t>(i);
        ch.script = hb_unicode_script(unicode, ch.c);
        chars.push_back(ch);
    }
    for (size_t k = 0; k < chars.size(); ++k) {
        const bool selected = k + 1 < chars.size() && chars[k + 1].c == 0xFE0F;
        chars[k].face = faceFor(chars[k].c, *primary, k > 0 && chars[k - 1].c != '\n' ? chars[k - 1].face : nullptr,
                                selected);
    }
    // Characters common to scripts (spaces, figures, punctuation) take the script around them.
    auto neutral = [](hb_script_t s) {
        return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
    };
    hb_script_t carried = HB_SCRIPT_INVALID;
    for (auto& ch : chars) {
        if (neutral(ch.script)) {
            if (carried != HB_SCRIPT_INVALID) ch.script = carried;
        } else {
            carried = ch.script;
        }
    }
    for (size_t k = chars.size(); k-- > 0;) {
        if (!neutral(chars[k].script))
            carried = chars[k].script;
        else
            chars[k].script = carried != HB_SCRIPT_INVALID ? carried : HB_SCRIPT_COMMON;
    }
    for (size_t from = 0; from < chars.size();) {
        if (chars[from].c == '\n') {
            Cluster c;
            c.byteStart = chars[from].start;
            c.byteEnd = chars[from].end;
            c.level = chars[from].level;
            c.newline = true;
            c.face = primary;
            out.clusters.push_back(c);
            ++from;
            continue;
        }
        size_t to = from + 1;
        while (to < chars.size() && chars[to].c != '\n' && chars[to].face == chars[from].face &&
               chars[to].level == chars[from].level && chars[to].script == chars[from].script)
            ++to;
        shapeSegment(a, chars, from, to, out);
        from = to;
    }
    return out;
}

const ShapedRun& shaped(const TextAttributes& a, std::string levels) {
    auto& cache = runCache();
    RunKey key{a.text, a.face.get(), a.size, a.tracking, a.monospacedDigits, std::move(levels)};
    const double now = RecentCache<RunKey, ShapedRun, RunKeyHash>::now();
    if (const auto* found = cache.find(key, now)) return *found;
    ShapedRun made = shapeRun(a, key.levels);
    return cache.add(std::move(key), std::move(made), now);
}

// Whether the text may hold right-to-left letters: none of them lies below U+0590, whose UTF-8
// lead bytes stop at 0xD5.
bool mayHoldRightToLeft(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0xD6) {
            ++i;
            continue;
        }
        if (rightToLeftCharacter(decode(text, i))) return true;
    }
    return false;
}

// Each run's bytes' embedding levels in the paragraph all the runs make (empty strings when all
// is left to right), and the paragraph's own level.
std::uint8_t paragraphLevels(const std::vector<const std::string*>& texts, std::vector<std::string>& levels) {
    levels.resize(texts.size());
    for (auto& l : levels) l.clear();
    if (std::none_of(texts.begin(), texts.end(), [](const std::string* t) { return mayHoldRightToLeft(*t); }))
        return 0;
    std::u16string units;
    struct Place {
        std::uint32_t run, start, end;
    };
    std::vector<Place> places; // per UTF-16 unit: the bytes of its character
    for (size_t r = 0; r < texts.size(); ++r) {
        const std::string& t = *texts[r];
        for (size_t i = 0; i < t.size();) {
            const auto start = static_cast<std::uint32_t>(i);
            const char32_t c = decode(t, i);
            const Place p{static_cast<std::uint32_t>(r), start, static_cast<std::uint32_t>(i)};
            if (c >= 0x10000) {
                units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
                units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
                places.push_back(p);
                places.push_back(p);
            } else {
                units.push_back(static_cast<char16_t>(c));
                places.push_back(p);
            }
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(static_cast<int32_t>(units.size()), 0, &status);
    ubidi_setPara(bidi, units.data(), static_cast<int32_t>(units.size()), UBIDI_DEFAULT_LTR, nullptr, &status);
    const UBiDiLevel* unitLevels = U_SUCCESS(status) ? ubidi_getLevels(bidi, &status) : nullptr;
    std::uint8_t base = 0;
    if (U_SUCCESS(status) && unitLevels) {
        base = static_cast<std::uint8_t>(ubidi_getParaLevel(bidi) % 2);
        for (size_t r = 0; r < texts.size(); ++r) levels[r].assign(texts[r]->size(), '\0');
        for (size_t u = 0; u < places.size(); ++u)
            for (std::uint32_t b = places[u].start; b < places[u].end; ++b)
                levels[places[u].run][b] = static_cast<char>(unitLevels[u]);
        for (auto& l : levels)
            if (std::all_of(l.begin(), l.end(), [](char v) { return v == 0; })) l.clear();
    }
    ubidi_close(bidi);
    return base;
}

// The clusters [begin, end) in the order they show from left to right: the runs of each level
// and above, reversed from the highest level down to the lowest odd one; spaces at the line's
// end take the paragraph's level.
std::vector<size_t> visualOrder(const std::vector<Cluster>& cs, size_t begin, size_t end, std::uint8_t base) {
    std::vector<size_t> order(end - begin);
    for (size_t k = 0; k < order.size(); ++k) order[k] = begin + k;
    std::vector<std::uint8_t> lv(order.size());
    std::uint8_t highest = 0, lowestOdd = 0xFF;
    for (size_t k = 0; k < order.size(); ++k) lv[k] = cs[begin + k].level;
    for (size_t k = order.size(); k-- > 0 && (cs[begin + k].space || cs[begin + k].newline);) lv[k] = base;
    for (const auto v : lv) {
        highest = std::max(highest, v);
        if (v % 2 == 1) lowestOdd = std::min(lowestOdd, v);
    }
    if (highest == 0) return order;
    if (lowestOdd == 0xFF) lowestOdd = 1;
    for (std::uint8_t level = highest; level >= lowestOdd && level > 0; --level) {
        for (size_t k = 0; k < order.size();) {
            if (lv[k] < level) {
                ++k;
                continue;
            }
            size_t e = k;
            while (e < order.size() && lv[e] >= level) ++e;
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(k), order.begin() + static_cast<std::ptrdiff_t>(e));
            std::reverse(lv.begin() + static_cast<std::ptrdiff_t>(k), lv.begin() + static_cast<std::ptrdiff_t>(e));
            k = e;
        }
    }
    return order;
}

struct Metrics {
    double ascent = 0, descent = 0, gap = 0;
};

Metrics metricsOf(const TextAttributes& r) {
    return {(r.face ? r.face->ascent() : 0.8) * r.size, (r.face ? r.face->descent() : 0.2) * r.size,
            (r.face ? r.face->lineGap() : 0) * r.size};
}

void include(Metrics& m, const Metrics& r) {
    m.ascent = std::max(m.ascent, r.ascent);
    m.descent = std::max(m.descent, r.descent);
    m.gap = std::max(m.gap, r.gap);
}

Metrics metricsOf(const std::vector<TextAttributes>& runs) {
    Metrics m;
    for (const auto& r : runs) include(m, metricsOf(r));
    return m;
}

struct Span {
    size_t begin, end; // clusters, newline excluded
};

// A line's metrics at scale 1: those of the runs its clusters belong to; an empty line takes
// the run it sits in (that of the newline ending it, or of the text's last character).
Metrics lineMetrics(const std::vector<Cluster>& cs, const Span& l, const std::vector<Metrics>& runMetrics) {
    if (l.begin == l.end) {
        if (cs.empty()) return {};
        return runMetrics[cs[std::min(l.begin, cs.size() - 1)].run];
    }
    Metrics m;
    std::uint32_t last = std::numeric_limits<std::uint32_t>::max();
    for (size_t k = l.begin; k < l.end; ++k)
        if (cs[k].run != last) include(m, runMetrics[last = cs[k].run]);
    return m;
}

double widthOf(const std::vector<Cluster>& cs, size_t b, size_t e) {
    while (e > b && cs[e - 1].space) --e; // trailing spaces hang past the edge
    double w = 0;
    for (size_t k = b; k < e; ++k) w += cs[k].advance;
    return w;
}

std::vector<Span> breakLines(const std::vector<Cluster>& cs, double maxWidth) {
    std::vector<Span> lines;
    size_t start = 0;
    size_t lastBreak = std::numeric_limits<size_t>::max();
    double x = 0;
    for (size_t i = 0; i < cs.size(); ++i) {
        const Cluster& c = cs[i];
        if (c.newline) {
            lines.push_back({start, i});
            start = i + 1;
            x = 0;
            lastBreak = std::numeric_limits<size_t>::max();
            continue;
        }
        if (!c.space && i > start && x + c.advance > maxWidth + kEpsilon) {
            if (lastBreak != std::numeric_limits<size_t>::max() && lastBreak >= start && lastBreak + 1 <= i) {
                lines.push_back({start, lastBreak + 1});
                start = lastBreak + 1;
            } else {
                lines.push_back({start, i});
                start = i;
            }
            x = 0;
            for (size_t k = start; k < i; ++k) x += cs[k].advance;
            lastBreak = std::numeric_limits<size_t>::max();
        }
        x += c.advance;
        if (c.breakAfter) lastBreak = i;
    }
    lines.push_back({start, cs.size()});
    return lines;
}

// All runs as one sequence of clusters in the order of the text, with their glyphs.
struct SetRuns {
    std::vector<Cluster> clusters;
    // Each run's shaping, kept in the cache: its entries stay put while a layout uses them.
    std::vector<const ShapedRun*> shaped;
    std::vector<Glyph> ellipses; // the glyphs of ellipsis clusters
    const Glyph& glyph(const Cluster& c, std::uint32_t g) const {
        return c.ellipsis ? ellipses[g] : shaped[c.run]->glyphs[g];
    }
    std::uint8_t base = 0; // the paragraph's level
    bool mixed = false;    // some cluster is not at level 0
};

SetRuns setRuns(const std::vector<TextAttributes>& runs) {
    SetRuns set;
    // Text without right-to-left letters (the common case) needs no bidirectional analysis.
    std::vector<std::string> levels;
    if (std::any_of(runs.begin(), runs.end(), [](const TextAttributes& a) { return mayHoldRightToLeft(a.text); })) {
        std::vector<const std::string*> texts;
        texts.reserve(runs.size());
        for (const auto& r : runs) texts.push_back(&r.text);
        set.base = paragraphLevels(texts, levels);
    }
    set.shaped.reserve(runs.size());
    for (size_t r = 0; r < runs.size(); ++r) {
        std::string runLevels = levels.empty() ? std::string() : std::move(levels[r]);
        if (!runLevels.empty()) set.mixed = true;
        const ShapedRun& part = shaped(runs[r], std::move(runLevels));
        set.shaped.push_back(&part);
        const size_t first = set.clusters.size();
        set.clusters.insert(set.clusters.end(), part.clusters.begin(), part.clusters.end());
        for (size_t k = first; k < set.clusters.size(); ++k) set.clusters[k].run = static_cast<std::uint32_t>(r);
    }
    if (set.base != 0) set.mixed = true;
    return set;
}

} // namespace

void clearTextCache() { runCache().clear(); }

std::size_t textCacheSize() { return runCache().size(); }

TextLayoutResult layoutText(const std::vector<TextAttributes>& runs, std::optional<double> width,
                            std::optional<double> height, const TextOptions& options, bool buildRuns) {
    TextLayoutResult result;
    SetRuns set = setRuns(runs);
    std::vector<Cluster>& cs = set.clusters;
    if (cs.empty()) return result;
    // An explicit line height gives every line the same box, around the whole text's metrics;
    // otherwise each line is as tall as the runs on it.
    const Metrics m = metricsOf(runs);
    std::vector<Metrics> runMetrics;
    runMetrics.reserve(runs.size());
    for (const auto& r : runs) runMetrics.push_back(metricsOf(r));
    const double maxWidth = width ? std::max(0.0, *width) : std::numeric_limits<double>::infinity();
    const double minScale = std::clamp(options.minimumScaleFactor, 0.01, 1.0);

    auto boxHeight = [&](const Span& l, double s) {
        if (options.lineHeight) return *options.lineHeight * s;
        const Metrics lm = lineMetrics(cs, l, runMetrics);
        return (lm.ascent + lm.descent + lm.gap) * s;
    };
    // How many of the lines fit the line limit and the height (always at least one).
    auto lineCap = [&](double s, const std::vector<Span>& lines) -> size_t {
        size_t cap = options.lineLimit ? static_cast<size_t>(std::max(1, *options.lineLimit))
                                       : std::numeric_limits<size_t>::max();
        cap = std::min(cap, std::max<size_t>(lines.size(), 1));
        if (height && std::isfinite(*height) && cap > 1) {
            double h = boxHeight(lines[0], s);
            size_t n = 1;
            while (n < cap) {
                h += options.lineSpacing * s + boxHeight(lines[n], s);
                if (h > *height + kEpsilon) break;
                ++n;
            }
            cap = n;
        }
        return cap;
    };
    auto fits = [&](double s, std::vector<Span>& lines) {
        lines = breakLines(cs, maxWidth / s);
        if (lines.size() > lineCap(s, lines)) return false;
        for (const auto& l : lines)
            if (widthOf(cs, l.begin, l.end) * s > maxWidth + kEpsilon) return false;
        return true;
    };

    std::vector<Span> lines;
    double scale = 1;
    bool truncate = false;
    if (!fits(1, lines)) {
        if (minScale < 1 && fits(minScale, lines)) {
            double lo = minScale, hi = 1;
            for (int k = 0; k < 12; ++k) {
                double mid = (lo + hi) / 2;
                std::vector<Span> trial;
                if (fits(mid, trial))
                    lo = mid;
                else
                    hi = mid;
            }
            scale = lo;
            fits(scale, lines);
        } else {
            scale = minScale;
            fits(scale, lines);
            truncate = true;
        }
    }

    if (truncate) {
        size_t cap = std::min(lineCap(scale, lines), lines.size());
        lines.resize(cap);
        Span& last = lines.back();
        // The last line takes the rest of the text, line breaks read as spaces.
        std::vector<Cluster> tail(cs.begin() + static_cast<std::ptrdiff_t>(last.begin), cs.end());
        const double limit = maxWidth / scale;
        // The ellipsis is set in the face of the run it ends, or the system's font for it.
        auto ellipsisFor = [&](const Cluster& near) {
            Cluster e;
            e.run = near.run;
            e.ellipsis = true;
            e.level = set.base;
            const auto& a = runs[near.run];
            if (const FontFace* face = a.face.get()) {
                std::uint32_t glyph = face->glyphFor(kEllipsis);
                if (glyph == 0)
                    if (auto other = face->fallbackFor(kEllipsis, false)) {
                        face = other.get();
                        glyph = face->glyphFor(kEllipsis);
                    }
                e.face = face;
                e.glyphBegin = static_cast<std::uint32_t>(set.ellipses.size());
                set.ellipses.push_back({face, glyph, 0, 0});
                e.glyphEnd = static_cast<std::uint32_t>(set.ellipses.size());
                e.advance = face->advance(glyph) * a.size + a.tracking;
            } else {
                e.advance = a.size / 2;
            }
            return e;
        };
        for (auto& c : tail)
            if (c.newline) {
                c.newline = false;
                c.space = true;
                c.advance = 0;
            }
        std::vector<Cluster> kept;
        if (!tail.empty()) {
            Cluster e = ellipsisFor(options.truncation == TruncationMode::head ? tail.back() : tail.front());
            double room = limit - e.advance;
            if (options.truncation == TruncationMode::tail || cap > 1) {
                double x = 0;
                size_t n = 0;
                while (n < tail.size() && x + tail[n].advance <= room + kEpsilon) x += tail[n++].advance;
                while (n > 0 && tail[n - 1].space) --n;
                kept.assign(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(n));
                if (n > 0) e = ellipsisFor(tail[n - 1]);
                kept.push_back(e);
            } else if (options.truncation == TruncationMode::head) {
                double x = 0;
                size_t n = tail.size();
                while (n > 0 && x + tail[n - 1].advance <= room + kEpsilon) x += tail[--n].advance;
                while (n < tail.size() && tail[n].space) ++n;
                kept.push_back(e);
                kept.insert(kept.end(), tail.begin() + static_cast<std::ptrdiff_t>(n), tail.end());
            } else { // middle: equal room at both ends
                double x = 0;
                size_t a = 0, b = tail.size();
                bool front = true;
                while (a < b) {
                    const Cluster& c = front ? tail[a] : tail[b - 1];
                    if (x + c.advance > room + kEpsilon) break;
                    x += c.advance;
                    if (front)
                        ++a;
                    else
                        --b;
                    front = !front;
                }
                kept.assign(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(a));
                kept.push_back(e);
                kept.insert(kept.end(), tail.begin() + static_cast<std::ptrdiff_t>(b), tail.end());
            }
        }
        cs.resize(last.begin);
        cs.insert(cs.end(), kept.begin(), kept.end());
        last.end = cs.size();
        result.truncated = true;
    }

    // Geometry of the lines.
    double textWidth = 0;
    std::vector<double> widths;
    for (const auto& l : lines) {
        widths.push_back(widthOf(cs, l.begin, l.end) * scale);
        textWidth = std::max(textWidth, widths.back());
    }
    double y = 0, bottom = 0;
    for (size_t li = 0; li < lines.size(); ++li) {
        const Span& l = lines[li];
        const double box = boxHeight(l, scale);
        const double baselineInBox = options.lineHeight
                                         ? (box - (m.ascent + m.descent) * scale) / 2 + m.ascent * scale
                                         : lineMetrics(cs, l, runMetrics).ascent * scale; // the gap goes below
        TextLine line;
        line.top = y;
        line.baseline = y + baselineInBox;
        line.width = widths[li];
        double x = options.alignment == TextAlignment::leading  ? 0
                   : options.alignment == TextAlignment::center ? (textWidth - line.width) / 2
                                                                : textWidth - line.width;
        if (buildRuns) {
            for (size_t k = l.begin; k < l.end; ++k) {
                const Cluster& c = cs[k];
                if (c.ellipsis)
                    result.displayed += "\xE2\x80\xA6";
                else
                    result.displayed.append(runs[c.run].text, c.byteStart, c.byteEnd - c.byteStart);
            }
            // Right to left, the spaces that hang past the line's end lie at its left.
            if (set.base % 2 == 1)
                for (size_t k = l.end; k > l.begin && cs[k - 1].space;) x -= cs[--k].advance * scale;
        }
        const std::vector<size_t> order =
            buildRuns && set.mixed ? visualOrder(cs, l.begin, l.end, set.base) : std::vector<size_t>();
        auto at = [&](size_t v) { return order.empty() ? l.begin + v : order[v]; };
        const size_t count = buildRuns ? l.end - l.begin : 0;
        for (size_t v = 0; v < count;) {
            const std::uint32_t runIndex = cs[at(v)].run;
            const FontFace* face = cs[at(v)].face;
            const auto& a = runs[runIndex];
            TextRun run;
            run.origin = {x, line.baseline};
            run.fontSize = a.size * scale;
            run.color = a.color;
            const FontFace* metricsFace = a.face.get();
            run.ascent = (metricsFace ? metricsFace->ascent() : 0.8) * a.size * scale;
            run.descent = (metricsFace ? metricsFace->descent() : 0.2) * a.size * scale;
            if (face) {
                run.face = face == metricsFace ? a.face : face->shared_from_this();
                run.fontName = face->postScriptName();
                run.ascent = std::max(run.ascent, face->ascent() * a.size * scale);
                run.descent = std::max(run.descent, face->descent() * a.size * scale);
            }
            run.glyphs.reserve(count - v);
            run.glyphX.reserve(count - v);
            double pen = 0;
            bool risen = false;
            // The run's text in the order it is read: as shown, unless directions are mixed.
            auto addText = [&](const Cluster& c) {
                if (c.ellipsis)
                    run.text += "\xE2\x80\xA6";
                else
                    run.text.append(a.text, c.byteStart, c.byteEnd - c.byteStart);
            };
            size_t firstCluster = at(v), lastCluster = at(v);
            for (; v < count && cs[at(v)].run == runIndex && cs[at(v)].face == face; ++v) {
                const Cluster& c = cs[at(v)];
                if (order.empty()) {
                    addText(c);
                } else {
                    firstCluster = std::min(firstCluster, at(v));
                    lastCluster = std::max(lastCluster, at(v));
                }
                if (face && !c.space && !c.newline)
                    for (std::uint32_t g = c.glyphBegin; g < c.glyphEnd; ++g) {
                        const Glyph& glyph = set.glyph(c, g);
                        // Rises are kept only once a glyph has one.
                        if (glyph.y != 0 && !risen) {
                            run.glyphY.assign(run.glyphs.size(), 0.0);
                            risen = true;
                        }
                        run.glyphs.push_back(glyph.id);
                        run.glyphX.push_back(pen + glyph.x * scale);
                        if (risen) run.glyphY.push_back(glyph.y * scale);
                    }
                pen += c.advance * scale;
            }
            if (!order.empty())
                for (size_t k = firstCluster; k <= lastCluster; ++k)
                    if (cs[k].run == runIndex && cs[k].face == face) addText(cs[k]);
            run.width = pen;
            x += pen;
            line.runs.push_back(std::move(run));
        }
        if (buildRuns && li + 1 < lines.size()) result.displayed += '\n';
        result.lines.push_back(std::move(line));
        bottom = y + box;
        y = bottom + options.lineSpacing * scale;
    }
    result.scale = scale;
    result.size = {textWidth, bottom};
    result.firstBaseline = result.lines.empty() ? 0 : result.lines.front().baseline;
    result.lastBaseline = result.lines.empty() ? 0 : result.lines.back().baseline;
    return result;
}

namespace {

// A cluster of a line shown from left to right: its bytes in the runs' texts joined, where it lies
// and which way it reads.
struct PlacedCluster {
    size_t start, end;
    double x, width;
    bool rtl;
};

struct PlacedLine {
    std::vector<PlacedCluster> clusters; // left to right
    bool rtl = false;                   // the paragraph reads right to left
};

PlacedLine placedLine(const std::vector<Cluster>& cs, std::uint8_t base, const std::vector<size_t>& runStart) {
    PlacedLine line;
    line.rtl = base % 2 == 1;
    double x = 0;
    for (const size_t k : visualOrder(cs, 0, cs.size(), base)) {
        const Cluster& c = cs[k];
        line.clusters.push_back(
            {runStart[c.run] + c.byteStart, runStart[c.run] + c.byteEnd, x, c.advance, c.level % 2 == 1});
        x += c.advance;
    }
    return line;
}

// Which edge of which cluster the caret at `offset` stands at, as (index left to right, right edge):
// after the character before it where that reads the paragraph's way, else before the character
// that starts there, else after the last one. A caret where the direction changes so has one place
// for each offset, and every edge of a cluster is one caret's place.
std::optional<std::pair<size_t, bool>> caretEdge(const PlacedLine& line, size_t offset) {
    std::optional<size_t> before, at;
    for (size_t k = 0; k < line.clusters.size(); ++k) {
        if (line.clusters[k].end == offset && line.clusters[k].start < offset) before = k;
        if (line.clusters[k].start == offset && line.clusters[k].end > offset) at = k;
    }
    // The trailing edge of a cluster is its right one left to right, its left one right to left.
    if (before && line.clusters[*before].rtl == line.rtl) return std::make_pair(*before, !line.clusters[*before].rtl);
    if (at) return std::make_pair(*at, line.clusters[*at].rtl);
    if (before) return std::make_pair(*before, !line.clusters[*before].rtl);
    return std::nullopt;
}

// The caret stop of an edge: stop k lies left of the k-th cluster; the last one after them all.
size_t stopOf(const std::pair<size_t, bool>& edge) { return edge.first + (edge.second ? 1 : 0); }

PlacedLine placedLine(const std::vector<TextAttributes>& runs) {
    SetRuns set = setRuns(runs);
    std::vector<size_t> runStart(runs.size(), 0);
    for (size_t r = 1; r < runs.size(); ++r) runStart[r] = runStart[r - 1] + runs[r - 1].text.size();
    return placedLine(set.clusters, set.base, runStart);
}

} // namespace

double caretOffset(const std::vector<TextAttributes>& runs, std::size_t offset) {
    const PlacedLine line = placedLine(runs);
    const auto edge = caretEdge(line, offset);
    if (!edge) return 0;
    const PlacedCluster& c = line.clusters[edge->first];
    return edge->second ? c.x + c.width : c.x;
}

std::vector<std::pair<double, double>> selectionStretches(const std::vector<TextAttributes>& runs, std::size_t from,
                                                          std::size_t to) {
    std::vector<std::pair<double, double>> out;
    if (from > to) std::swap(from, to);
    for (const auto& c : placedLine(runs).clusters) {
        if (c.start < from || c.end > to || c.start == c.end) continue;
        if (!out.empty() && std::abs(out.back().second - c.x) < kEpsilon)
            out.back().second = c.x + c.width;
        else
            out.emplace_back(c.x, c.x + c.width);
    }
    return out;
}

bool holdsRightToLeft(const std::string& text) { return mayHoldRightToLeft(text); }

std::size_t caretMovedVisually(const std::string& text, std::size_t offset, bool rightwards) {
    std::vector<std::string> levels;
    const std::uint8_t base = paragraphLevels({&text}, levels);
    // Grapheme clusters, each at the level of its first character.
    std::u16string units;
    std::vector<std::uint32_t> byteOf; // per UTF-16 unit, and one for the end
    for (size_t i = 0; i < text.size();) {
        const auto start = static_cast<std::uint32_t>(i);
        const char32_t c = decode(text, i);
        if (c >= 0x10000) {
            units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            byteOf.push_back(start);
            byteOf.push_back(start);
        } else {
            units.push_back(static_cast<char16_t>(c));
            byteOf.push_back(start);
        }
    }
    byteOf.push_back(static_cast<std::uint32_t>(text.size()));
    std::vector<Cluster> cs;
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(units.data()),
                                   static_cast<int32_t>(units.size()), &status);
    if (U_FAILURE(status)) return offset;
    for (int32_t a = ubrk_first(it), b = ubrk_next(it); b != UBRK_DONE; a = b, b = ubrk_next(it)) {
        Cluster c;
        c.byteStart = byteOf[static_cast<size_t>(a)];
        c.byteEnd = byteOf[static_cast<size_t>(b)];
        c.level = levels[0].empty() ? 0 : static_cast<std::uint8_t>(levels[0][c.byteStart]);
        c.advance = 1;
        cs.push_back(c);
    }
    ubrk_close(it);
    if (cs.empty()) return offset;
    const PlacedLine line = placedLine(cs, base, {0});
    // The offset each caret stop shows, from every boundary between clusters.
    std::vector<std::optional<size_t>> shown(cs.size() + 1);
    auto note = [&](size_t o) {
        if (const auto edge = caretEdge(line, o); edge && !shown[stopOf(*edge)]) shown[stopOf(*edge)] = o;
    };
    for (const auto& c : cs) note(c.byteStart);
    note(text.size());
    const auto here = caretEdge(line, offset);
    if (!here) return offset;
    for (size_t stop = stopOf(*here); rightwards ? stop < cs.size() : stop > 0;) {
        stop = rightwards ? stop + 1 : stop - 1;
        if (shown[stop] && *shown[stop] != offset) return *shown[stop];
    }
    return offset;
}

} // namespace ui
