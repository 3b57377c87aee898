#include "ui/draw/Paint.hpp"

#include "ui/draw/ImageCodec.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace ui {

Color Color::hex(std::uint32_t rgb, double alpha) {
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
}

static std::uint32_t toByte(double v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<std::uint32_t>(std::lround(v * 255));
}

std::uint32_t Color::premultipliedArgb() const {
    double a = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 0.0;
    auto ch = [&](double v) { return toByte((std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0) * a); };
    return (toByte(a) << 24) | (ch(red) << 16) | (ch(green) << 8) | ch(blue);
}

Bitmap::Bitmap(int width, int height, std::uint32_t fill)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill) {}

Color Bitmap::colorAt(int x, int y) const {
    std::uint32_t p = pixel(x, y);
    double a = (p >> 24) / 255.0;
    if (a == 0) return Color::clear();
    auto ch = [&](int shift) { return std::min(1.0, ((p >> shift) & 0xFF) / 255.0 / a); };
    return {ch(16), ch(8), ch(0), a};
}

void Bitmap::fill(std::uint32_t v) { std::fill(pixels_.begin(), pixels_.end(), v); }

std::optional<Bitmap> Bitmap::loadPng(const std::string& path) { return backend::readPng(path); }
std::optional<Bitmap> Bitmap::loadImage(const std::string& path, int pixels) {
    return backend::readImage(path, pixels);
}

bool Bitmap::savePng(const std::string& path) const {
    if (isEmpty()) return false;
    return backend::writePng(*this, path);
}

Image::Image(Bitmap bitmap) : bitmap_(std::make_shared<Bitmap>(std::move(bitmap))) {
    static std::atomic<std::uint64_t> next{1};
    id_ = next.fetch_add(1, std::memory_order_relaxed);
}

} // namespace ui
