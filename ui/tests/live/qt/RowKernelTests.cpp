// The renderer lays some layers on with its own row kernels instead of Qt's painter (whose large
// blends run on worker threads): the pixels must be Qt's.
#include "ui/draw/RasterRenderer.hpp"
#include "ui/qt/QtBridge.hpp"

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace ui;

TEST(RowKernels, GrainAndClippedGroupsLaidOnRowByRowMatchQt) {
    // A light's grain (a tiled image as an overlay) and a group under a rounded clip are laid on
    // by the renderer's own row kernels; Qt's painter, given the same, must agree.
    // Wide enough for the kernels' runs of eight pixels and what is left over.
    Bitmap tile(23, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 23; ++x) {
            const std::uint32_t a = static_cast<std::uint32_t>(90 + 37 * x + 11 * y) % 256,
                                v = (a * (x % 7 + 2 * y)) / 14;
            tile.data()[y * 23 + x] = a << 24 | v << 16 | (a - v / 2) << 8 | v / 3;
        }
    const Image grain(tile);
    const LinearGradient light{{0, 0}, {60, 40}, {{Color::hex(0x2A7356), 0}, {Color::hex(0xF5A87F), 1}}};
    const Path rounded = Path::roundedRect({6, 4, 48, 30}, 9);
    auto expected = [&](bool clipped) {
        QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(QRectF(0, 0, 60, 40), ui::qt::brushFor(light));
        if (clipped) {
            QImage group(60, 40, QImage::Format_ARGB32_Premultiplied);
            group.fill(Qt::transparent);
            QPainter q(&group);
            q.fillRect(QRectF(0, 0, 60, 40), QColor(20, 60, 200, 180));
            q.end();
            p.setClipPath(ui::qt::toQt(rounded));
            p.drawImage(0, 0, group);
        } else {
            p.setCompositionMode(QPainter::CompositionMode_Overlay);
            p.setOpacity(0.35);
            QBrush brush(ui::qt::wrap(tile));
            brush.setTransform(QTransform::fromTranslate(3, 2));
            p.fillRect(QRectF(2, 1, 55, 37), brush);
        }
        p.end();
        return image;
    };
    for (bool clipped : {false, true}) {
        DisplayList list;
        list.fill(Path::rect({0, 0, 60, 40}), light);
        Layer layer;
        if (clipped) {
            Layer group;
            group.compositingGroup = true;
            group.content.fill(Path::rect({0, 0, 60, 40}),
                               Color::rgb(20 / 255.0, 60 / 255.0, 200 / 255.0, 180 / 255.0));
            layer.clip = ClipPath{rounded, FillRule::nonZero};
            layer.content.add(group);
        } else {
            layer.blendMode = BlendMode::overlay;
            layer.opacity = 0.35;
            layer.content.fill(Path::rect({2, 1, 55, 37}), ImagePaint{grain, {3, 2}, {}, 1});
        }
        list.add(layer);
        Bitmap ours(60, 40);
        RasterRenderer().render(list, ours, 1);
        const QImage qt = expected(clipped);
        int worst = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                for (int shift = 0; shift < 32; shift += 8)
                    worst = std::max(
                        worst, std::abs(int((ours.pixel(x, y) >> shift) & 0xFF) -
                                        int((reinterpret_cast<const std::uint32_t*>(qt.constScanLine(y))[x] >> shift) &
                                            0xFF)));
        EXPECT_LE(worst, 3) << (clipped ? "clipped group" : "grain");
    }
}

TEST(RowKernels, ASolidFillDrawnAgainFromItsKeptCoverageMatchesQt) {
    // A solid fill drawn at the same place frame after frame is laid on from the coverage kept at
    // its second drawing (Qt would hand each such fill to its worker thread): every drawing must
    // give the pixels of Qt's own fill, opaque or not, at whole and fractional places and scales.
    const LinearGradient ground{{0, 0}, {64, 48}, {{Color::hex(0x2A7356), 0}, {Color::hex(0xF5A87F), 1}}};
    Path star;
    star.moveTo({32, 4});
    star.lineTo({44, 42});
    star.lineTo({10, 18});
    star.lineTo({54, 18});
    star.lineTo({20, 42});
    star.close();
    struct Case {
        const char* name;
        Path path;
        FillRule rule;
        Color color;
        double scale;
    };
    const Case cases[] = {
        {"opaque pill", Path::roundedRect({6.25, 10.5, 50, 22}, 11), FillRule::nonZero, Color::hex(0xFFFFFF), 1},
        {"translucent circle at scale 2", Path::ellipse({7.3, 5.6, 20.2, 20.2}), FillRule::nonZero,
         Color::rgb(0.9, 0.95, 1, 0.18), 2},
        {"even-odd star", star, FillRule::evenOdd, Color::rgb(0.1, 0.2, 0.6, 0.7), 1},
    };
    for (const Case& c : cases) {
        const int width = static_cast<int>(64 * c.scale), height = static_cast<int>(48 * c.scale);
        QImage expected(width, height, QImage::Format_ARGB32_Premultiplied);
        {
            QPainter p(&expected);
            p.setTransform(QTransform::fromScale(c.scale, c.scale));
            p.setRenderHint(QPainter::Antialiasing);
            p.fillRect(QRectF(0, 0, 64, 48), ui::qt::brushFor(ground));
            p.fillPath(ui::qt::toQt(c.path, c.rule), QBrush(ui::qt::toQt(c.color)));
        }
        DisplayList list;
        list.fill(Path::rect({0, 0, 64, 48}), ground);
        list.fill(c.path, c.color, c.rule);
        // The first drawing fills, the second keeps the coverage, the third lays it on as kept.
        for (int drawing = 1; drawing <= 3; ++drawing) {
            Bitmap ours(width, height);
            RasterRenderer().render(list, ours, c.scale);
            int differing = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    if (ours.pixel(x, y) != reinterpret_cast<const std::uint32_t*>(expected.constScanLine(y))[x])
                        ++differing;
            EXPECT_EQ(differing, 0) << c.name << ", drawing " << drawing;
        }
    }
}
