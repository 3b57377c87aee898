#pragma once
// Image files read and PNG files written for Bitmap by the library's Qt-backed part
// (ui/qt/QtImageCodec.cpp).

#include "ui/draw/Paint.hpp"

#include <optional>
#include <string>

namespace ui::backend {

// The image as premultiplied ARGB32 pixels; nothing when the file is not a readable PNG.
std::optional<Bitmap> readPng(const std::string& path);
// A PNG, XPM or SVG file (by its extension, else by its content) as premultiplied ARGB32 pixels;
// an SVG drawn into a square of `pixels`, keeping its aspect. Nothing when it cannot be read.
std::optional<Bitmap> readImage(const std::string& path, int pixels);
// Writes a non-empty bitmap as a straight-alpha PNG; false when it cannot be written.
bool writePng(const Bitmap& bitmap, const std::string& path);

} // namespace ui::backend
