#pragma once
// The built-in views.

#include "ui/view/Layout.hpp"
#include "ui/view/View.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui {

View EmptyView();
// Children laid out by the parent as if they were its own.
View Group(std::vector<View> children);

// Default spacing: 8 points between neighbours, none next to a spacer.
View VStack(std::vector<View> children);
View VStack(HorizontalAlignment alignment, std::vector<View> children);
View VStack(HorizontalAlignment alignment, std::optional<double> spacing, std::vector<View> children);
View HStack(std::vector<View> children);
View HStack(VerticalAlignment alignment, std::vector<View> children);
View HStack(VerticalAlignment alignment, std::optional<double> spacing, std::vector<View> children);
View ZStack(std::vector<View> children);
View ZStack(Alignment alignment, std::vector<View> children);

// Rows of cells; columns as wide as their widest cell, rows as tall as their tallest.
View Grid(std::vector<std::vector<View>> rows, Alignment alignment = Alignment::center(),
          std::optional<double> horizontalSpacing = {}, std::optional<double> verticalSpacing = {});

// Flexible space along its stack's axis; `minLength` defaults to the stack spacing (8).
View Spacer(std::optional<double> minLength = {});

// A one-point separator line across the stack it sits in.
View Divider();

// One run of a text: a localised key or verbatim characters, with optional styling that
// overrides the environment for this run.
struct Span {
    std::variant<std::string, LocalizedString> content;
    std::optional<Font> font;
    std::optional<FontWeight> weight;
    std::optional<Style> color;
    std::optional<double> tracking;
    std::optional<bool> monospacedDigits;
    friend bool operator==(const Span&, const Span&) = default;

    static Span verbatim(std::string s) { return Span{std::move(s), {}, {}, {}, {}, {}}; }
    static Span localized(LocalizedString s) { return Span{std::move(s), {}, {}, {}, {}, {}}; }
    Span withFont(Font f) const {
        Span s = *this;
        s.font = std::move(f);
        return s;
    }
    Span withWeight(FontWeight w) const {
        Span s = *this;
        s.weight = w;
        return s;
    }
    Span withColor(Style c) const {
        Span s = *this;
        s.color = std::move(c);
        return s;
    }
    Span withTracking(double t) const {
        Span s = *this;
        s.tracking = t;
        return s;
    }
    Span withMonospacedDigits(bool on = true) const {
        Span s = *this;
        s.monospacedDigits = on;
        return s;
    }
};

// A string literal is a localisation key; any other string is shown as it is.
template <size_t N>
View Text(const char (&key)[N]);
View Text(LocalizedString key);
View Text(std::string verbatim);
View Text(std::vector<Span> runs);

template <size_t N>
View Text(const char (&key)[N]) {
    return Text(LocalizedString{std::string(key, N - 1), {}});
}

// Shapes take all the space offered; unfilled and unstroked, they fill with the foreground.
View ShapeView(Shape shape);
View Rectangle();
View RoundedRectangle(double radius, CornerStyle style = CornerStyle::continuous);
View Capsule();
View Ellipse();
View Circle(); // the largest circle centred in the frame
View PathShape(std::function<Path(const Rect&)> path);
// A shape drawn from numbers that animate: when `data` changes under an animation, the path
// is drawn from the in-between numbers (a progress ring's sweep, a wave's phase).
View PathShape(std::vector<double> data, std::function<Path(const Rect&, const std::vector<double>&)> path);

// An image at one point per pixel, or stretched when made resizable.
View ImageView(Image image);

// Immediate drawing: commands added to `list` in the canvas's own coordinates.
struct CanvasContext {
    DisplayList& list;
    Size size;
    const Environment& environment;
};
View Canvas(std::function<void(CanvasContext&)> draw);

// Content at its ideal length along `axis`, moved by the offset and clipped to the frame.
View ScrollView(View content, Axis axis = Axis::vertical);
View ScrollView(View content, Axis axis, Binding<double> offset);

struct GeometryProxy {
    Size size;
    Rect frame; // in the host's coordinates
};
// Takes all the space offered and builds its content for that size.
View GeometryReader(std::function<View(const GeometryProxy&)> content);

// One child per item, each with the identity `id(item)`.
template <class Items, class IdOf, class Make>
View ForEach(const Items& items, IdOf id, Make make);
View ForEachIdentified(std::vector<std::pair<Identity, View>> children);

template <class Items, class IdOf, class Make>
View ForEach(const Items& items, IdOf id, Make make) {
    std::vector<std::pair<Identity, View>> children;
    for (const auto& item : items) children.emplace_back(Identity(id(item)), View(make(item)));
    return ForEachIdentified(std::move(children));
}

// Views that `make` builds from `inputs` alone (and the environment): while the inputs stay equal,
// a host keeps what the last build made instead of building again. `make` reads nothing else
// that changes (what it captures stays the same for the same inputs).
template <std::equality_comparable T>
struct Memo {
    T inputs;
    std::function<View(const T&)> make;
    View body(Context&) const { return make ? make(inputs) : View(); }
    friend bool operator==(const Memo& a, const Memo& b) { return a.inputs == b.inputs; }
};

} // namespace ui
