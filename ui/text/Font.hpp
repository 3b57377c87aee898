#pragma once
// Font faces loaded from files and found by PostScript name or by family and weight.
// Faces are read with FreeType; metrics are kept in em units so any size is exact.
// Characters the registered faces lack come from the system's fonts, as fontconfig names them.
// Everything here runs on the main thread, except registration, which a lock guards.

#include "ui/draw/Paint.hpp"
#include "ui/draw/Path.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct hb_font_t;

namespace ui {

enum class FontWeight : std::uint16_t {
    thin = 100,
    ultraLight = 200,
    light = 300,
    regular = 400,
    medium = 500,
    semibold = 600,
    bold = 700,
    heavy = 800,
    black = 900,
};

// One face of a font file. Shared and never changed once loaded; kept until the process ends.
class FontFace : public std::enable_shared_from_this<FontFace> {
public:
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& postScriptName() const;
    const std::string& familyName() const;
    FontWeight weight() const;
    // Vertical metrics in em (multiply by the size for points); descent is positive.
    double ascent() const;
    double descent() const;
    double lineGap() const;

    // 0 (the missing glyph) when the face has no glyph for the character.
    std::uint32_t glyphFor(char32_t c) const;
    double advance(std::uint32_t glyph) const; // em
    // em: the GPOS `kern` pairs where the face has them, else its legacy kern table
    double kerning(std::uint32_t left, std::uint32_t right) const;
    // The face's tabular form of a glyph (OpenType `tnum`), or the glyph itself.
    std::uint32_t tabular(std::uint32_t glyph) const;
    bool hasTabularFigures() const;
    // The glyph's outline in em, origin on the baseline, y downwards.
    const Path& outline(std::uint32_t glyph) const;
    double unitsPerEm() const;
    // The face for shaping, at a scale of its units per em; owned by the face.
    hb_font_t* shapingFont() const;

    // A glyph drawn as a picture (colour emoji): premultiplied pixels at the face's own size, and
    // where its top-left corner lies from the glyph's origin, in em (y downwards).
    struct ColorGlyph {
        Bitmap pixels;
        double left = 0, top = 0;
        double pixelsPerEm = 1;
    };
    bool hasColorGlyphs() const;
    // Null when the glyph has no picture (the face has none, or this glyph is an outline).
    const ColorGlyph* colorGlyph(std::uint32_t glyph) const;

    // The installed face fontconfig names for a character this face lacks, nearest in weight and
    // in family kind (sans or mono); `emoji` asks for a colour face. Null when no installed font
    // has the character. Answers are kept.
    std::shared_ptr<const FontFace> fallbackFor(char32_t c, bool emoji) const;

    struct Impl;
    explicit FontFace(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
};

// The process's registered faces.
class FontRegistry {
public:
    static FontRegistry& shared();

    // Registers every face of a TrueType/OpenType file; false when none could be read.
    // A file registered before is not read again and counts as success.
    bool registerFile(const std::string& path);
    std::shared_ptr<const FontFace> face(std::string_view postScriptName) const;
    // The registered face of that family whose weight is nearest.
    std::shared_ptr<const FontFace> face(std::string_view family, FontWeight weight) const;
    // The family used by Font::system; the first registered family unless set.
    void setSystemFamily(std::string family);
    std::string systemFamily() const;
    // The face used when a request finds none: the system family's regular face.
    std::shared_ptr<const FontFace> fallback() const;
    std::vector<std::string> postScriptNames() const;

    FontRegistry();
    ~FontRegistry();
    FontRegistry(const FontRegistry&) = delete;
    FontRegistry& operator=(const FontRegistry&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A request for a font: a PostScript name, or a family and weight.
struct Font {
    std::string name;   // PostScript name; empty for the system family
    std::string family; // family name when `name` is empty; empty for the system family
    double size = 13;
    FontWeight weight = FontWeight::regular;
    friend bool operator==(const Font&, const Font&) = default;

    static Font custom(std::string postScriptName, double size) {
        return {std::move(postScriptName), {}, size, FontWeight::regular};
    }
    static Font system(double size, FontWeight weight = FontWeight::regular) { return {{}, {}, size, weight}; }
    static Font familyNamed(std::string family, double size, FontWeight weight = FontWeight::regular) {
        return {{}, std::move(family), size, weight};
    }
    Font withSize(double s) const {
        Font f = *this;
        f.size = s;
        return f;
    }
    Font withWeight(FontWeight w) const {
        Font f = *this;
        f.weight = w;
        return f;
    }

    // The face this request resolves to now; null only when no face is registered at all.
    std::shared_ptr<const FontFace> resolve() const;
};

} // namespace ui
