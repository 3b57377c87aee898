/*
 * Reads font files through FreeType and hands out their metrics, outlines, pictures and kerning as
 * fractions of the font size, so one face serves each size. FontRegistry opens files into shared
 * faces; Font::resolve picks one of them by name or by family and weight. Each face works out
 * glyph data on first use and keeps it. A face that lacks a character asks fontconfig for an
 * installed font, which is opened once and shared by the process. Both routes pass through
 * readFace, which takes over the FreeType handle.
 */
#include "ui/text/Font.hpp"

#include "ui/text/PairKerning.hpp"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include <hb-ft.h>
#include <hb.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace ui {

namespace {

// Set up on the first call and kept for the process. A failed start is kept as null too, so both
// places that open files test the result.
FT_Library library() {
    // One library for the process; faces are only ever used from the main thread.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) return static_cast<FT_Library>(nullptr);
        return l;
    }();
    return lib;
}

// A read past the end gives 0 instead of failing. A count or offset cut off in a damaged table
// therefore reads as zero, and the loops that use it end early. The bytes 0x01 0x02 give 258.
std::uint16_t be16(const std::vector<unsigned char>& t, size_t at) {
    if (at + 2 > t.size()) return 0;
    return static_cast<std::uint16_t>(t[at] << 8 | t[at + 1]);
}
// Each half is checked by itself, so a value cut in the middle keeps its upper half and reads zero
// for the rest.
std::uint32_t be32(const std::vector<unsigned char>& t, size_t at) {
    return static_cast<std::uint32_t>(be16(t, at)) << 16 | be16(t, at + 2);
}

// Glyphs covered by an OpenType coverage table, in coverage order.
std::vector<std::uint32_t> coverage(const std::vector<unsigned char>& t, size_t at) {
    std::vector<std::uint32_t> glyphs;
    std::uint16_t format = be16(t, at);
    if (format == 1) {
        std::uint16_t n = be16(t, at + 2);
        // The count comes from the file, so the loop also stops where the data ends.
        for (std::uint16_t i = 0; i < n && at + 4 + 2 * i + 2 <= t.size(); ++i)
            glyphs.push_back(be16(t, at + 4 + 2 * i));
    } else if (format == 2) {
        std::uint16_t n = be16(t, at + 2);
        for (std::uint16_t i = 0; i < n; ++i) {
            // Six bytes a range: first glyph, last glyph, and the coverage index of the first.
            // With 20, 22 and 5, slots 5 to 7 receive glyphs 20, 21 and 22.
            size_t r = at + 4 + 6 * i;
            if (r + 6 > t.size()) break;
            std::uint16_t first = be16(t, r), last = be16(t, r + 2), index = be16(t, r + 4);
            // A reversed range would make the length computed below negative.
            if (last < first) continue;
            const size_t span = static_cast<size_t>(index) + static_cast<size_t>(last - first) + 1;
            // Grows just when this range reaches further than those before it. Slots that no range
            // fills stay 0. All three numbers are 16-bit, so the list cannot pass 131071 entries.
            if (glyphs.size() < span) glyphs.resize(span);
            // The counter is wider than `last`: a 16-bit one would wrap after 65535 and never end
            // the loop.
            for (std::uint32_t g = first; g <= last; ++g) glyphs[std::size_t{index} + (g - first)] = g;
        }
    }
    return glyphs;
}

// A table of the font file, or nothing.
std::vector<unsigned char> sfntTable(FT_Face face, FT_ULong tag) {
    // With no buffer FreeType only reports the table's length, so the function asks once for the
    // size and once more for the bytes.
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0 || length == 0) return {};
    std::vector<unsigned char> t(length);
    if (FT_Load_Sfnt_Table(face, tag, 0, t.data(), &length) != 0) return {};
    return t;
}

// The single substitutions of the `tnum` feature. Other lookup types do not give figures
// their tabular widths, so they are not read.
std::unordered_map<std::uint32_t, std::uint32_t> tabularMap(FT_Face face) {
    std::unordered_map<std::uint32_t, std::uint32_t> map;
    FT_ULong length = 0;
    // The two list offsets read below end at byte 10, so a shorter table has nothing to follow.
    if (FT_Load_Sfnt_Table(face, FT_MAKE_TAG('G', 'S', 'U', 'B'), 0, nullptr, &length) != 0 || length < 10) return map;
    std::vector<unsigned char> t(length);
    if (FT_Load_Sfnt_Table(face, FT_MAKE_TAG('G', 'S', 'U', 'B'), 0, t.data(), &length) != 0) return map;
    size_t featureList = be16(t, 6), lookupList = be16(t, 8);
    // Several features tagged `tnum` may name the same lookup, as fonts list features per script
    // and language. The set has each one read once.
    std::unordered_set<std::uint16_t> lookups;
    std::uint16_t features = be16(t, featureList);
    for (std::uint16_t i = 0; i < features; ++i) {
        size_t rec = featureList + 2 + 6 * i;
        // Needed before the tag is viewed in place, which, unlike be16, has no check of its own.
        if (rec + 6 > t.size()) break;
        if (std::string_view(reinterpret_cast<const char*>(&t[rec]), 4) != "tnum") continue;
        // The offset in the record counts from the start of the feature list, not from the start
        // of the table.
        size_t feature = featureList + be16(t, rec + 4);
        std::uint16_t count = be16(t, feature + 2);
        for (std::uint16_t k = 0; k < count; ++k) lookups.insert(be16(t, feature + 4 + 2 * k));
    }
    std::uint16_t lookupCount = be16(t, lookupList);
    for (std::uint16_t index : lookups) {
        // A feature may name a lookup that the list does not have.
        if (index >= lookupCount) continue;
        size_t lookup = lookupList + be16(t, lookupList + 2 + 2 * index);
        std::uint16_t type = be16(t, lookup);
        std::uint16_t subtables = be16(t, lookup + 4);
        for (std::uint16_t s = 0; s < subtables; ++s) {
            size_t sub = lookup + be16(t, lookup + 6 + 2 * s);
            std::uint16_t subType = type;
            if (type == 7) { // extension: the real subtable lies further on
                // The real type is read before `sub` moves, and the 32-bit offset counts from the
                // extension subtable itself.
                subType = be16(t, sub + 2);
                sub += be32(t, sub + 4);
            }
            // Only single substitution goes on from here, and its six-byte header has to be
            // present.
            if (subType != 1 || sub + 6 > t.size()) continue;
            std::uint16_t format = be16(t, sub);
            auto covered = coverage(t, sub + be16(t, sub + 2));
            for (size_t c = 0; c < covered.size(); ++c) {
                if (format == 1) {
                    // One signed difference serves all covered glyphs, and the sum is cut to 16
                    // bits: glyph 10 with -3 gives 7, and 65535 with 2 wraps to 1.
                    auto delta = static_cast<std::int16_t>(be16(t, sub + 4));
                    map[covered[c]] = static_cast<std::uint16_t>(static_cast<std::int64_t>(covered[c]) + delta);
                } else if (format == 2 && c < be16(t, sub + 4)) {
                    // The substitutes stand in coverage order, so the position in `covered` picks
                    // the entry.
                    map[covered[c]] = be16(t, sub + 6 + 2 * c);
                }
            }
        }
    }
    return map;
}

// Collects one glyph outline while FreeType walks it. The scale is one over the units per em, and
// y changes sign because font coordinates grow upwards: at 2048 units per em, y = 1024 becomes
// -0.5.
struct OutlineSink {
    Path path;
    double scale;
    Point at(const FT_Vector* v) const {
        return {static_cast<double>(v->x) * scale, -static_cast<double>(v->y) * scale};
    }
};

} // namespace

// The mutable maps are caches filled from const methods without a lock, so a face has to stay on
// one thread. They are node-based: references into `outlines` and pointers into `colorGlyphs`
// survive later insertions.
struct FontFace::Impl {
    FT_Face face = nullptr;
    std::string postScriptName;
    std::string family;
    FontWeight weight = FontWeight::regular;
    double unitsPerEm = 1000;
    double ascent = 0.8, descent = 0.2, lineGap = 0;
    bool hasKerning = false;
    detail::PairKerning pairKerning; // GPOS; when present it stands in for the legacy table
    mutable std::unordered_map<std::uint64_t, double> pairKerns;
    // Filled once when the face is read. An empty map means that the font offers no tabular
    // substitutes.
    std::unordered_map<std::uint32_t, std::uint32_t> tabular;
    mutable std::unordered_map<char32_t, std::uint32_t> glyphs;
    mutable std::unordered_map<std::uint32_t, double> advances;
    mutable std::unordered_map<std::uint32_t, Path> outlines;
    mutable hb_font_t* shaping = nullptr;
    bool color = false; // glyphs are pictures (a colour bitmap face)
    // An empty optional records a glyph that has no usable picture, so it is not loaded again.
    mutable std::unordered_map<std::uint32_t, std::optional<ColorGlyph>> colorGlyphs;
    // Keyed by character and emoji flag. A null value is an answer as well: no installed font was
    // found.
    mutable std::unordered_map<std::uint64_t, std::shared_ptr<const FontFace>> fallbacks;

    ~Impl() {
        // The shaping font holds its own reference to the FreeType face and gives it back first;
        // FT_Done_Face then drops the one held here.
        if (shaping) hb_font_destroy(shaping);
        if (face) FT_Done_Face(face);
    }
};

namespace {

// A face's own values from FreeType; null when the face cannot be used to set text.
std::unique_ptr<FontFace::Impl> readFace(FT_Face face) {
    // Pictures only: colour bitmaps and no outlines to scale.
    auto hasTable = [face](char a, char b, char c, char d) {
        // Asks just for the length, which is enough to tell whether the table exists and has
        // content.
        FT_ULong length = 0;
        return FT_Load_Sfnt_Table(face, FT_MAKE_TAG(a, b, c, d), 0, nullptr, &length) == 0 && length > 0;
    };
    const bool color = FT_HAS_COLOR(face) && FT_HAS_FIXED_SIZES(face) &&
                       (hasTable('C', 'B', 'D', 'T') || hasTable('s', 'b', 'i', 'x')) &&
                       !hasTable('g', 'l', 'y', 'f') && !hasTable('C', 'F', 'F', ' ');
    // A picture face gives its units per em and vertical metrics only in its tables.
    double unitsPerEm = face->units_per_EM;
    double ascender = face->ascender, descender = face->descender, height = face->height;
    if (color) {
        if (auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD)))
            unitsPerEm = head->Units_Per_EM;
        if (auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA))) {
            ascender = hhea->Ascender;
            descender = hhea->Descender;
            // The descender is negative below the baseline: 950, -250 and a gap of 100 make a
            // height of 1300.
            height = hhea->Ascender - hhea->Descender + hhea->Line_Gap;
        }
    }
    if ((!FT_IS_SCALABLE(face) && !color) || unitsPerEm == 0) {
        // The function owns the handle from the moment it is called and closes it on rejection, so
        // a caller that gets null must not close it again.
        FT_Done_Face(face);
        return nullptr;
    }
    // A picture face draws from its largest strike, scaled down to the size set.
    if (color) {
        // Starting at 0 is valid because `color` is set only when the face has fixed sizes. On a
        // tie the earlier strike stays.
        int best = 0;
        for (int i = 1; i < face->num_fixed_sizes; ++i)
            if (face->available_sizes[i].y_ppem > face->available_sizes[best].y_ppem) best = i;
        if (FT_Select_Size(face, best) != 0) {
            FT_Done_Face(face);
            return nullptr;
        }
    }
    // From here the Impl owns the face, and its destructor closes it.
    auto impl = std::make_unique<FontFace::Impl>();
    impl->face = face;
    impl->color = color;
    const char* ps = FT_Get_Postscript_Name(face);
    impl->postScriptName = ps ? ps : "";
    impl->family = face->family_name ? face->family_name : "";
    impl->unitsPerEm = unitsPerEm;
    // The OS/2 weight is preferred and held to 1 to 1000. A weight of 0 counts as not given, and
    // the bold style flag then decides between bold and the regular default.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->usWeightClass > 0)
        impl->weight = static_cast<FontWeight>(std::clamp<int>(os2->usWeightClass, 1, 1000));
    else if (face->style_flags & FT_STYLE_FLAG_BOLD)
        impl->weight = FontWeight::bold;
    // At 1000 units per em, an ascender of 950, a descender of -250 and a height of 1300 give
    // 0.95, 0.25 and a gap of 0.1. The gap is held at zero for fonts whose height is less than the
    // two together.
    impl->ascent = ascender / impl->unitsPerEm;
    impl->descent = -descender / impl->unitsPerEm;
    impl->lineGap = std::max(0.0, height / impl->unitsPerEm - impl->ascent - impl->descent);
    impl->hasKerning = FT_HAS_KERNING(face);
    impl->tabular = tabularMap(face);
    // When this holds no pairs, kerning() turns to FreeType's own kerning instead.
    impl->pairKerning = detail::PairKerning(sfntTable(face, FT_MAKE_TAG('G', 'P', 'O', 'S')));
    return impl;
}

// Installed faces read so far, by file and index: fallbacks of every face share them, and they
// stay for the process, as registered faces do.
std::shared_ptr<const FontFace> systemFace(const std::string& path, int index) {
    static std::map<std::pair<std::string, int>, std::shared_ptr<const FontFace>> faces;
    const auto key = std::make_pair(path, index);
    if (auto it = faces.find(key); it != faces.end()) return it->second;
    std::shared_ptr<const FontFace> made;
    FT_Face face = nullptr;
    // Short-circuits: no file is opened without a library, and `made` stays null when opening or
    // reading fails.
    if (FT_Library lib = library(); lib && FT_New_Face(lib, path.c_str(), index, &face) == 0)
        if (auto impl = readFace(face)) made = std::make_shared<const FontFace>(std::move(impl));
    // Failures are stored as null too, so a file that cannot be used is not opened again for the
    // next character.
    faces.emplace(key, made);
    return made;
}

// Whether the family reads as a monospaced one by its name: its fallbacks are then monospaced too.
bool monospacedFamily(const std::string& family) {
    // A plain, case-sensitive search: "DejaVu Sans Mono" matches, a name with "mono" in lower case
    // does not.
    return family.find("Mono") != std::string::npos || family.find("Code") != std::string::npos;
}

// The file and index of the font fontconfig puts first for the character: its best match when
// that has the character, else the first of its sorted list that has it.
std::optional<std::pair<std::string, int>> fontconfigFontFor(char32_t c, FontWeight weight, bool mono, bool emoji) {
    // Loaded on the first call, since reading the configuration is slow. If it fails, the null is
    // kept and no fallback is found for the rest of the process.
    static FcConfig* config = [] {
#if defined(__SANITIZE_ADDRESS__)
        // fontconfig loses a few bytes of its own while it reads its configuration files.
        __lsan::ScopedDisabler notOurs;
#endif
        return FcInit() ? FcConfigGetCurrent() : nullptr;
    }();
    if (!config) return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* chars = FcCharSetCreate();
    FcCharSetAddChar(chars, static_cast<FcChar32>(c));
    // The pattern takes its own reference to the set, so both are released separately at the end.
    FcPatternAddCharSet(pattern, FC_CHARSET, chars);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(mono ? "monospace" : "sans-serif"));
    // fontconfig has a weight scale of its own: 700 becomes 200.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(static_cast<int>(weight)));
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    if (emoji) FcPatternAddBool(pattern, FC_COLOR, FcTrue);
    // The configured substitutions and then the defaults have to be applied before matching, which
    // expects a completed pattern.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    std::optional<std::pair<std::string, int>> found;
    // Accepts a font only if it really has the character and names a file. The file name belongs
    // to the font's pattern, so it is copied into `found` before that pattern is destroyed. A
    // missing index means the first face, 0.
    auto take = [&](FcPattern* font) {
        FcCharSet* has = nullptr;
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, c) ||
            FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
            return false;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        found.emplace(reinterpret_cast<const char*>(file), index);
        return true;
    };
    FcResult result = FcResultNoMatch;
    // The best match may still lack the character, because coverage is just one of the things
    // fontconfig weighs.
    if (FcPattern* best = FcFontMatch(config, pattern, &result)) {
        take(best);
        FcPatternDestroy(best);
    }
    if (!found) {
        // Sorting costs more than a single match, so it runs only when the best font was refused.
        // FcTrue leaves out fonts that add no characters to those before them.
        if (FcFontSet* sorted = FcFontSort(config, pattern, FcTrue, nullptr, &result)) {
            for (int i = 0; i < sorted->nfont && !found; ++i) take(sorted->fonts[i]);
            FcFontSetDestroy(sorted);
        }
    }
    FcCharSetDestroy(chars);
    FcPatternDestroy(pattern);
    return found;
}

} // namespace

FontFace::FontFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FontFace::~FontFace() = default;
const std::string& FontFace::postScriptName() const { return impl_->postScriptName; }
const std::string& FontFace::familyName() const { return impl_->family; }
FontWeight FontFace::weight() const { return impl_->weight; }
double FontFace::ascent() const { return impl_->ascent; }
double FontFace::descent() const { return impl_->descent; }
double FontFace::lineGap() const { return impl_->lineGap; }
bool FontFace::hasTabularFigures() const { return !impl_->tabular.empty(); }

// Gives 0 when the font has no glyph for the character. That answer is cached as well, and
// fallbackFor tests for it.
std::uint32_t FontFace::glyphFor(char32_t c) const {
    auto it = impl_->glyphs.find(c);
    if (it != impl_->glyphs.end()) return it->second;
    std::uint32_t g = FT_Get_Char_Index(impl_->face, c);
    impl_->glyphs.emplace(c, g);
    return g;
}

// Unscaled advances come in font units and are divided by the units per em: 1024 of 2048 gives
// 0.5, which is 10 points at size 20. A glyph that fails to load counts as 0 wide, and stays so in
// the cache.
double FontFace::advance(std::uint32_t glyph) const {
    auto it = impl_->advances.find(glyph);
    if (it != impl_->advances.end()) return it->second;
    FT_Fixed adv = 0;
    double a = FT_Get_Advance(impl_->face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING, &adv) == 0
                   ? static_cast<double>(adv) / impl_->unitsPerEm
                   : 0.0;
    impl_->advances.emplace(glyph, a);
    return a;
}

double FontFace::kerning(std::uint32_t left, std::uint32_t right) const {
    if (!impl_->pairKerning.empty()) {
        // The GPOS lookup takes 16-bit glyph ids. A larger one would be cut down and kerned as
        // some other glyph.
        if (left > 0xFFFF || right > 0xFFFF) return 0;
        // The left glyph fills the upper half, so the pair (3, 7) and the pair (7, 3) have
        // separate entries.
        const std::uint64_t key = std::uint64_t{left} << 32 | right;
        auto it = impl_->pairKerns.find(key);
        if (it != impl_->pairKerns.end()) return it->second;
        const int units =
            impl_->pairKerning.adjustment(static_cast<std::uint16_t>(left), static_cast<std::uint16_t>(right));
        const double k = units / impl_->unitsPerEm;
        impl_->pairKerns.emplace(key, k);
        return k;
    }
    // Reached just for faces without GPOS pairs. These values are asked of FreeType each time and
    // not cached.
    if (!impl_->hasKerning) return 0;
    FT_Vector k{0, 0};
    if (FT_Get_Kerning(impl_->face, left, right, FT_KERNING_UNSCALED, &k) != 0) return 0;
    return static_cast<double>(k.x) / impl_->unitsPerEm;
}

// A glyph with no tabular form is returned unchanged, so a caller can pass any glyph through.
std::uint32_t FontFace::tabular(std::uint32_t glyph) const {
    auto it = impl_->tabular.find(glyph);
    return it == impl_->tabular.end() ? glyph : it->second;
}

double FontFace::unitsPerEm() const { return impl_->unitsPerEm; }

// Made on the first call and owned by the face, so the pointer is valid only as long as the face
// lives and the caller must not destroy it.
hb_font_t* FontFace::shapingFont() const {
    if (!impl_->shaping) {
        hb_face_t* face = hb_ft_face_create_referenced(impl_->face);
        impl_->shaping = hb_font_create(face);
        // Drops the local reference only; the font made from the face holds another.
        hb_face_destroy(face);
        const auto upem = static_cast<int>(impl_->unitsPerEm);
        // With the scale set to the units per em, HarfBuzz reports positions in font units, to be
        // divided by unitsPerEm() like the other metrics.
        hb_font_set_scale(impl_->shaping, upem, upem);
    }
    return impl_->shaping;
}

bool FontFace::hasColorGlyphs() const { return impl_->color; }

const FontFace::ColorGlyph* FontFace::colorGlyph(std::uint32_t glyph) const {
    if (!impl_->color) return nullptr;
    auto it = impl_->colorGlyphs.find(glyph);
    if (it == impl_->colorGlyphs.end()) {
        std::optional<ColorGlyph> made;
        FT_Face face = impl_->face;
        // Loading overwrites the face's single glyph slot, so what is needed from it is copied out
        // below before another glyph can be loaded. Only four-channel colour bitmaps pass; other
        // formats leave `made` empty.
        if (FT_Load_Glyph(face, glyph, FT_LOAD_COLOR) == 0 && face->glyph->format == FT_GLYPH_FORMAT_BITMAP &&
            face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA && face->size && face->size->metrics.y_ppem > 0) {
            const FT_Bitmap& b = face->glyph->bitmap;
            ColorGlyph g;
            // The target rows are packed at b.width pixels, while the source rows lie `pitch`
            // bytes apart, which may include padding. They are therefore copied one by one.
            g.pixels = Bitmap(static_cast<int>(b.width), static_cast<int>(b.rows));
            // Premultiplied BGRA bytes: on this little-endian layout, the words of premultiplied ARGB.
            for (unsigned int y = 0; y < b.rows; ++y)
                std::memcpy(g.pixels.data() + static_cast<std::size_t>(y) * b.width,
                            b.buffer + static_cast<std::ptrdiff_t>(y) * b.pitch, std::size_t{b.width} * 4);
            g.pixelsPerEm = face->size->metrics.y_ppem;
            g.left = face->glyph->bitmap_left / g.pixelsPerEm;
            // FreeType counts the bitmap's top upwards from the baseline. The sign is changed to
            // match the outlines, where y grows downwards.
            g.top = -face->glyph->bitmap_top / g.pixelsPerEm;
            made = std::move(g);
        }
        it = impl_->colorGlyphs.emplace(glyph, std::move(made)).first;
    }
    return it->second ? &*it->second : nullptr;
}

std::shared_ptr<const FontFace> FontFace::fallbackFor(char32_t c, bool emoji) const {
    // A character takes the lower 32 bits and the emoji flag the bit above them, so the two forms
    // of one character are kept apart.
    const std::uint64_t key = std::uint64_t{c} | std::uint64_t{emoji} << 32;
    auto it = impl_->fallbacks.find(key);
    if (it != impl_->fallbacks.end()) return it->second;
    // A bound on what is kept: the characters of a few screens in any scripts.
    if (impl_->fallbacks.size() >= 4096) impl_->fallbacks.clear();
    std::shared_ptr<const FontFace> face;
    // The search uses this face's weight and whether its family looks monospaced, so the borrowed
    // character suits the text around it.
    if (auto file = fontconfigFontFor(c, impl_->weight, monospacedFamily(impl_->family), emoji)) {
        face = systemFace(file->first, file->second);
        // The opened face is asked itself, since having the character in fontconfig's data does
        // not help if this face maps it to glyph 0.
        if (face && face->glyphFor(c) == 0) face = nullptr;
    }
    // A null is kept too, which spares the costly search for a character that no installed font
    // has.
    impl_->fallbacks.emplace(key, face);
    return face;
}

// The outline is in ems with y downwards. A glyph that fails to load or has no outline gives an
// empty path, which is cached like the others.
const Path& FontFace::outline(std::uint32_t glyph) const {
    auto it = impl_->outlines.find(glyph);
    if (it != impl_->outlines.end()) return it->second;
    OutlineSink sink{{}, 1.0 / impl_->unitsPerEm};
    if (FT_Load_Glyph(impl_->face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
        impl_->face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        // Zeroed so that FreeType's own shift and delta leave the coordinates as they are.
        FT_Outline_Funcs funcs{};
        funcs.move_to = [](const FT_Vector* to, void* user) {
            auto* s = static_cast<OutlineSink*>(user);
            // FreeType announces the start of a contour but not its end, so each new start closes
            // the contour before it. The last one is closed after the walk.
            if (s->path.currentPoint()) s->path.close();
            s->path.moveTo(s->at(to));
            // Zero tells FreeType to go on; another value would stop the walk.
            return 0;
        };
        funcs.line_to = [](const FT_Vector* to, void* user) {
            auto* s = static_cast<OutlineSink*>(user);
            s->path.lineTo(s->at(to));
            return 0;
        };
        funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
            auto* s = static_cast<OutlineSink*>(user);
            s->path.quadTo(s->at(c), s->at(to));
            return 0;
        };
        funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
            auto* s = static_cast<OutlineSink*>(user);
            s->path.cubicTo(s->at(c1), s->at(c2), s->at(to));
            return 0;
        };
        FT_Outline_Decompose(&impl_->face->glyph->outline, &funcs, &sink);
        if (sink.path.currentPoint()) sink.path.close();
    }
    return impl_->outlines.emplace(glyph, std::move(sink.path)).first->second;
}

struct FontRegistry::Impl {
    mutable std::mutex lock;
    std::vector<std::shared_ptr<const FontFace>> faces;
    // Holds just the paths that yielded at least one face.
    std::unordered_set<std::string> files;
    std::string systemFamily;
};

FontRegistry::FontRegistry() : impl_(std::make_unique<Impl>()) {}
FontRegistry::~FontRegistry() = default;

FontRegistry& FontRegistry::shared() {
    // Kept until the process ends: faces are shared by display lists that may outlive callers.
    static auto* registry = new FontRegistry();
    return *registry;
}

bool FontRegistry::registerFile(const std::string& path) {
    // Held for the whole registration, so two callers cannot add the same file twice.
    std::lock_guard guard(impl_->lock);
    if (impl_->files.count(path)) return true;
    FT_Library lib = library();
    if (!lib) return false;
    FT_Face probe = nullptr;
    // Index -1 opens the file only to learn how many faces it holds; a collection has several.
    if (FT_New_Face(lib, path.c_str(), -1, &probe) != 0) return false;
    FT_Long count = probe->num_faces;
    FT_Done_Face(probe);
    bool any = false;
    for (FT_Long i = 0; i < count; ++i) {
        FT_Face face = nullptr;
        // One face that does not open does not spoil the others in the file.
        if (FT_New_Face(lib, path.c_str(), i, &face) != 0) continue;
        // Only outline faces are registered; picture faces come in as fallbacks.
        if (!FT_IS_SCALABLE(face)) {
            FT_Done_Face(face);
            continue;
        }
        auto impl = readFace(face);
        // readFace has already closed the handle when it returns null.
        if (!impl) continue;
        // The first face registered names the system family for as long as nothing else has set
        // it.
        if (impl_->systemFamily.empty()) impl_->systemFamily = impl->family;
        impl_->faces.push_back(std::make_shared<const FontFace>(std::move(impl)));
        any = true;
    }
    // A file that gave no face is not remembered, so a later call tries it again.
    if (any) impl_->files.insert(path);
    return any;
}

// The name has to match exactly. If two faces share it, the one registered first is returned.
std::shared_ptr<const FontFace> FontRegistry::face(std::string_view postScriptName) const {
    std::lock_guard guard(impl_->lock);
    for (const auto& f : impl_->faces)
        if (f->postScriptName() == postScriptName) return f;
    return nullptr;
}

std::shared_ptr<const FontFace> FontRegistry::face(std::string_view family, FontWeight weight) const {
    std::lock_guard guard(impl_->lock);
    std::shared_ptr<const FontFace> best;
    int bestDistance = 0;
    for (const auto& f : impl_->faces) {
        if (f->familyName() != family) continue;
        int d = std::abs(static_cast<int>(f->weight()) - static_cast<int>(weight));
        // The strict comparison leaves ties with the face registered first: for a weight of 500
        // with faces at 400 and 600, both are 100 away and the earlier one stays.
        if (!best || d < bestDistance) {
            best = f;
            bestDistance = d;
        }
    }
    return best;
}

void FontRegistry::setSystemFamily(std::string family) {
    std::lock_guard guard(impl_->lock);
    impl_->systemFamily = std::move(family);
}

// Returns a copy, because a reference would be read after the lock is released.
std::string FontRegistry::systemFamily() const {
    std::lock_guard guard(impl_->lock);
    return impl_->systemFamily;
}

std::shared_ptr<const FontFace> FontRegistry::fallback() const {
    // Both calls take the lock themselves and the mutex is not recursive, so it is locked here
    // only after they have returned.
    if (auto f = face(systemFamily(), FontWeight::regular)) return f;
    std::lock_guard guard(impl_->lock);
    // The last resort is the first face registered, whatever its family. Null is left for an empty
    // registry.
    return impl_->faces.empty() ? nullptr : impl_->faces.front();
}

std::vector<std::string> FontRegistry::postScriptNames() const {
    std::lock_guard guard(impl_->lock);
    std::vector<std::string> names;
    for (const auto& f : impl_->faces) names.push_back(f->postScriptName());
    return names;
}

std::shared_ptr<const FontFace> Font::resolve() const {
    auto& registry = FontRegistry::shared();
    std::shared_ptr<const FontFace> f;
    // A name picks the exact face and the weight is not looked at; without one, family and weight
    // decide, with the system family in place of an empty one. If nothing matches, the registry's
    // fallback steps in, so the result is null only while no face is registered.
    if (!name.empty())
        f = registry.face(name);
    else
        f = registry.face(family.empty() ? registry.systemFamily() : family, weight);
    return f ? f : registry.fallback();
}

} // namespace ui
