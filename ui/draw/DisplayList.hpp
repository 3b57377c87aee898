#pragma once
// The drawing of a frame as plain data: commands in painting order, nested in layers. Views
// produce it, tests inspect it, a renderer paints it.

#include "ui/draw/Geometry.hpp"
#include "ui/draw/Paint.hpp"
#include "ui/draw/Path.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ui {

class FontFace;

enum class BlendMode : std::uint8_t { normal, multiply, overlay, softLight, destinationOut };

struct FillPath {
    Path path;
    Paint paint;
    FillRule rule = FillRule::nonZero;
    bool antialiased = true;
    friend bool operator==(const FillPath&, const FillPath&) = default;
};

struct StrokePath {
    Path path;
    Paint paint;
    StrokeStyle style;
    bool antialiased = true;
    friend bool operator==(const StrokePath&, const StrokePath&) = default;
};

// A line of laid-out text. With shaped glyphs (`face`, `glyphs`, `glyphX`, `glyphY`) it is drawn
// from the face's outlines (or its pictures, for colour emoji); without them a renderer draws a rounded bar over the run's x-height
// band, so layouts can still be seen and compared.
struct TextRun {
    std::string text;
    Point origin; // left end of the baseline
    double width = 0;
    double ascent = 0;
    double descent = 0;
    std::string fontName;
    double fontSize = 0;
    Color color = Color::black();
    std::shared_ptr<const FontFace> face;
    std::vector<std::uint32_t> glyphs;
    std::vector<double> glyphX; // pen position of each glyph along the baseline, from `origin`
    std::vector<double> glyphY; // each glyph's rise below the baseline (a mark set on its letter); empty: none
    friend bool operator==(const TextRun&, const TextRun&) = default;
    Rect bounds() const { return {origin.x, origin.y - ascent, width, ascent + descent}; }
};

struct DrawImage {
    Image image;
    Rect rect; // the whole image is scaled into it
    double opacity = 1;
    bool smooth = true;
    // A soft picture drawn at fewer pixels than it is shown at (a light's glow): first brought up
    // to these pixels by `SoftScaleUp`, then drawn as an image of that size would be. A renderer
    // may lay its rows on as they are made.
    std::optional<PixelSize> softScaledTo;
    friend bool operator==(const DrawImage&, const DrawImage&) = default;
};

struct ClipPath {
    Path path;
    FillRule rule = FillRule::nonZero;
    friend bool operator==(const ClipPath&, const ClipPath&) = default;
};

struct Command;

struct DisplayList {
    std::vector<Command> commands;

    DisplayList& fill(Path path, Paint paint, FillRule rule = FillRule::nonZero);
    DisplayList& stroke(Path path, Paint paint, StrokeStyle style);
    DisplayList& text(TextRun run);
    DisplayList& image(Image image, Rect rect, double opacity = 1);
    DisplayList& add(Command command);
    DisplayList& append(const DisplayList& other);
    // The same, taking the commands over: what they hold stays where it is in memory.
    DisplayList& append(DisplayList&& other);
    bool empty() const { return commands.empty(); }
    size_t size() const { return commands.size(); }
    friend bool operator==(const DisplayList&, const DisplayList&);
};

// A group of commands drawn together. In effect order: the content is drawn in `transform`'s
// space, blurred (Gaussian, standard deviation `blurRadius` points), multiplied by the alpha
// of `mask`, cut to `clip`, then composited with `opacity` and `blendMode`. Mask and clip are
// in the same space as the content. A layer with any effect, or `compositingGroup`, is drawn
// on its own surface first, so a destination-out child erases only inside it.
// `backdropBlurRadius` first blurs what is already drawn beneath the layer, inside its clip
// (or, without one, under its content), as frosted panels show what lies behind them.
// `cachesContent` marks content that seldom changes (a static background): a renderer may keep
// its pixels from frame to frame, keyed by what it draws and the scale it is drawn at.
// `animates` marks content that changes on its own from frame to frame (a moving light): a
// window may keep what lies under and over it as pixels and draw only it again.
struct Layer {
    AffineTransform transform;
    double opacity = 1;
    BlendMode blendMode = BlendMode::normal;
    double blurRadius = 0;
    double backdropBlurRadius = 0;
    std::optional<ClipPath> clip;
    std::optional<DisplayList> mask;
    bool compositingGroup = false;
    bool cachesContent = false;
    bool animates = false;
    DisplayList content;
    friend bool operator==(const Layer&, const Layer&);
};

using CommandVariant = std::variant<FillPath, StrokePath, TextRun, DrawImage, Layer>;

struct Command : CommandVariant {
    using CommandVariant::CommandVariant;
    const CommandVariant& variant() const { return *this; }
    friend bool operator==(const Command& a, const Command& b) { return a.variant() == b.variant(); }
};

inline bool operator==(const DisplayList& a, const DisplayList& b) { return a.commands == b.commands; }
inline bool operator==(const Layer& a, const Layer& b) {
    return a.transform == b.transform && a.opacity == b.opacity && a.blendMode == b.blendMode &&
           a.blurRadius == b.blurRadius && a.backdropBlurRadius == b.backdropBlurRadius && a.clip == b.clip &&
           a.mask == b.mask && a.compositingGroup == b.compositingGroup && a.cachesContent == b.cachesContent &&
           a.animates == b.animates && a.content == b.content;
}

// A layer of a drawing: the indices of the commands that lead to it from the root, each into the
// content of the layer before.
using LayerPath = std::vector<std::size_t>;

// Bounds of everything the list can touch, mapped by `transform`; blur spread included,
// destination-out layers (which only remove) left out.
Rect drawnBounds(const DisplayList& list, const AffineTransform& transform = {});
// The same for one command; with `erasing`, destination-out layers count the pixels they remove.
Rect drawnBounds(const Command& command, const AffineTransform& transform, bool erasing);
// Past this deviation (in pixels) a blur is flat across any screen; larger ones are held here.
inline constexpr double maxBlurRadius = 1024;
// How far a Gaussian blur of standard deviation sigma visibly reaches.
inline double blurReach(double sigma) { return sigma > 0 ? std::ceil(3 * std::min(sigma, maxBlurRadius)) : 0; }

} // namespace ui
