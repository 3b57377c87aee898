#pragma once
// What fills and strokes are painted with: sRGB colours, gradients and images.

#include "ui/draw/Geometry.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ui {

// An sRGB colour with straight (not premultiplied) alpha, channels 0…1.
struct Color {
    double red = 0, green = 0, blue = 0, alpha = 1;
    friend bool operator==(const Color&, const Color&) = default;

    static Color rgb(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
    // 0xRRGGBB with a separate opacity.
    static Color hex(std::uint32_t rgb, double alpha = 1);
    static Color clear() { return {0, 0, 0, 0}; }
    static Color black() { return {0, 0, 0, 1}; }
    static Color white() { return {1, 1, 1, 1}; }
    Color withAlpha(double a) const { return {red, green, blue, a}; }
    // Premultiplied 0xAARRGGBB, channels clamped to 0…1.
    std::uint32_t premultipliedArgb() const;
};

struct GradientStop {
    Color color;
    double location = 0; // 0 at the start of the gradient, 1 at its end
    friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

// Colours before the first stop and after the last continue the end colours.
struct LinearGradient {
    Point start, end;
    std::vector<GradientStop> stops;
    friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
};

// Circles around `center` from `startRadius` to `endRadius`, in a gradient space that
// `transform` maps into the drawing's space (a scale there makes ellipses).
struct RadialGradient {
    Point center;
    double startRadius = 0;
    double endRadius = 0;
    std::vector<GradientStop> stops;
    AffineTransform transform;
    friend bool operator==(const RadialGradient&, const RadialGradient&) = default;
};

// A size in whole pixels.
struct PixelSize {
    int width = 0, height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// A pixel buffer of premultiplied 0xAARRGGBB words, row after row, no padding.
class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height, std::uint32_t fill = 0);

    int width() const { return width_; }
    int height() const { return height_; }
    bool isEmpty() const { return width_ <= 0 || height_ <= 0; }
    std::uint32_t* data() { return pixels_.data(); }
    const std::uint32_t* data() const { return pixels_.data(); }
    std::uint32_t pixel(int x, int y) const { return pixels_[index(x, y)]; }
    void setPixel(int x, int y, std::uint32_t v) { pixels_[index(x, y)] = v; }
    // The straight-alpha colour of a pixel.
    Color colorAt(int x, int y) const;
    void fill(std::uint32_t premultipliedArgb);
    void fill(const Color& c) { fill(c.premultipliedArgb()); }
    friend bool operator==(const Bitmap&, const Bitmap&) = default;

    static std::optional<Bitmap> loadPng(const std::string& path);
    // A PNG, XPM or SVG file; an SVG is drawn into a square of `pixels` (the size it is shown at).
    static std::optional<Bitmap> loadImage(const std::string& path, int pixels);
    bool savePng(const std::string& path) const;

private:
    size_t index(int x, int y) const {
        return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

// An immutable, shared bitmap with an identity; cheap to copy. Two images are equal when
// they are the same image.
class Image {
public:
    Image() = default;
    explicit Image(Bitmap bitmap);

    bool isNull() const { return !bitmap_; }
    int width() const { return bitmap_ ? bitmap_->width() : 0; }
    int height() const { return bitmap_ ? bitmap_->height() : 0; }
    const Bitmap* bitmap() const { return bitmap_.get(); }
    std::uint64_t id() const { return id_; }
    friend bool operator==(const Image& a, const Image& b) { return a.id_ == b.id_; }

private:
    std::shared_ptr<Bitmap> bitmap_; // never changed while shared
    std::uint64_t id_ = 0;
};

// An image placed at `origin`: tiled at its own size (one pixel per point), or stretched
// over `stretchTo`.
struct ImagePaint {
    Image image;
    Point origin;
    std::optional<Rect> stretchTo;
    double opacity = 1;
    friend bool operator==(const ImagePaint&, const ImagePaint&) = default;
};

using Paint = std::variant<Color, LinearGradient, RadialGradient, ImagePaint>;

} // namespace ui
