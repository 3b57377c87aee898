/*
 * Drives a ViewHost without a window: sizing it also updates it, so the element tree is laid out
 * before a lookup or render reads it. Lookups return pointers into the host's own tree, and a
 * later update can replace those elements, so look them up again after one.
 */
#include "ui/view/ViewHarness.hpp"

#include "ui/draw/RasterRenderer.hpp"

#include <cmath>

namespace ui {

ViewHarness::ViewHarness(View root, Size size, Environment environment)
    : host_(std::move(root), std::move(environment)) {
    host_.setSize(size);
    // The host starts out invalidated, so this builds the tree even when `size` equals the host's
    // initial size.
    host_.update();
}

void ViewHarness::setSize(Size size) {
    // An equal size invalidates nothing; the update then runs only if other changes are pending.
    host_.setSize(size);
    host_.update();
}

const Element& ViewHarness::root() const {
    static const Element empty;
    return host_.root() ? *host_.root() : empty;
}

const Element* ViewHarness::find(std::string_view text) const {
    if (!host_.root()) return nullptr;
    return host_.root()->find([&](const Element& e) {
        if (e.kind != ViewKind::text) return false;
        return e.text() == text || e.textAsSet() == text;
    });
}

const Element* ViewHarness::findContaining(std::string_view text) const {
    if (!host_.root()) return nullptr;
    return host_.root()->find(
        [&](const Element& e) { return e.kind == ViewKind::text && e.text().find(text) != std::string::npos; });
}

const Element* ViewHarness::findId(const Identity& identity) const {
    if (!host_.root()) return nullptr;
    return host_.root()->find([&](const Element& e) { return e.explicitId && *e.explicitId == identity; });
}

std::vector<const Element*> ViewHarness::all(ViewKind kind) const {
    std::vector<const Element*> found;
    if (!host_.root()) return found;
    host_.root()->find([&](const Element& e) {
        // Returning false for matches too keeps the search going through the whole tree.
        if (e.kind == kind) found.push_back(&e);
        return false;
    });
    return found;
}

Rect ViewHarness::frame(std::string_view text) const {
    const Element* e = find(text);
    return e ? e->frame : Rect();
}

Rect ViewHarness::frameOfId(const Identity& identity) const {
    const Element* e = findId(identity);
    return e ? e->frame : Rect();
}

Bitmap ViewHarness::render(double scale, Color background) const {
    Size s = host_.size();
    // Rounding up keeps partly covered edge pixels: 101 points at scale 1.5 give 152 pixels.
    Bitmap bitmap(static_cast<int>(std::ceil(s.width * scale)), static_cast<int>(std::ceil(s.height * scale)));
    bitmap.fill(background);
    RasterRenderer renderer;
    // Taking the display list counts as a draw in the host, which affects how later updates treat
    // implicit animations.
    renderer.render(displayList(), bitmap, scale);
    return bitmap;
}

bool ViewHarness::writePng(const std::string& path, double scale, Color background) const {
    return render(scale, background).savePng(path);
}

} // namespace ui
