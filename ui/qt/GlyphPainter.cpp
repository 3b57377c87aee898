#include "ui/qt/GlyphPainter.hpp"

#include "ui/qt/QtBridge.hpp"
#include "ui/text/Font.hpp"

#include <map>
#include <utility>

namespace ui::qt {

namespace {

// Outlines converted once per face and glyph; faces stay registered for the whole process.
const QPainterPath& glyphPath(const FontFace& face, std::uint32_t glyph) {
    static std::map<std::pair<const FontFace*, std::uint32_t>, QPainterPath> cache;
    auto key = std::make_pair(&face, glyph);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    return cache.emplace(key, toQt(face.outline(glyph))).first->second;
}

} // namespace

void drawGlyphs(QPainter& painter, const TextRun& run, const AffineTransform& transform) {
    if (!run.face || run.glyphs.empty() || !(run.fontSize > 0)) return;
    QBrush brush(toQt(run.color));
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (size_t i = 0; i < run.glyphs.size() && i < run.glyphX.size(); ++i) {
        const QPainterPath& path = glyphPath(*run.face, run.glyphs[i]);
        if (path.isEmpty()) continue;
        AffineTransform t = AffineTransform::scale(run.fontSize, run.fontSize)
                                .concatenating(AffineTransform::translation(run.origin.x + run.glyphX[i], run.origin.y))
                                .concatenating(transform);
        painter.setTransform(toQt(t));
        painter.fillPath(path, brush);
    }
}

} // namespace ui::qt
