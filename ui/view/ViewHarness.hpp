#pragma once
// Runs views in tests: render a view at a size with an environment, find laid-out views by
// text or identity, read their frames and colours, step state changes, draw pixels and
// write a PNG.

#include "ui/view/ViewHost.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace ui {

class ViewHarness {
public:
    ViewHarness(View root, Size size, Environment environment = {});

    ViewHost& host() { return host_; }
    // Applies pending state changes (and the actions they cause); true when it rebuilt.
    bool update() { return host_.update(); }
    void setSize(Size size);
    void invalidate() { host_.invalidate(); }

    const Element& root() const;
    // The first text element (depth first) whose text, as set or as shown, equals `text`.
    const Element* find(std::string_view text) const;
    const Element* findContaining(std::string_view text) const;
    // The outermost element carrying this explicit identity.
    const Element* findId(const Identity& identity) const;
    std::vector<const Element*> all(ViewKind kind) const;
    // The frame of the text or identity; a failing expectation and an empty rect when absent.
    Rect frame(std::string_view text) const;
    Rect frameOfId(const Identity& identity) const;

    DisplayList displayList() const { return host_.displayList(); }
    // Pixels at `scale` per point over `background`.
    Bitmap render(double scale = 1, Color background = Color::white()) const;
    bool writePng(const std::string& path, double scale = 1, Color background = Color::white()) const;

private:
    ViewHost host_;
};

} // namespace ui
