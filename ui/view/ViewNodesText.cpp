// Text views and the modifiers that set how text is drawn.
#include "ui/view/NodeSupport.hpp"
#include "ui/view/SpanAttributes.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ui {

using namespace nodes;

// Settles one span's look: what the span sets wins, and the environment supplies the rest. Size
// and tracking are multiplied by the text scale, so a 16 point font at scale 1.5 comes out at 24.
TextAttributes attributesOf(const Span& span, const Environment& env) {
    // A scale of zero or less counts as 1, so text cannot vanish or turn negative through it.
    const double k = env.textScale > 0 ? env.textScale : 1;
    TextAttributes a;
    if (const auto* s = std::get_if<std::string>(&span.content))
        a.text = *s;
    else {
        const auto& key = std::get<LocalizedString>(span.content);
        // Without a localization the key itself serves as the format, with the arguments filled
        // in.
        a.text = env.localization ? env.localization->format(key) : formatIntegers(key.key, key.arguments);
    }
    Font f = span.font.value_or(env.font);
    // The span's weight goes on top of whichever font was picked, and must be set before resolve()
    // chooses the face.
    if (span.weight) f.weight = *span.weight;
    a.face = f.resolve();
    a.size = f.size * k;
    a.tracking = span.tracking.value_or(env.tracking) * k;
    a.color = span.color.value_or(env.foregroundStyle()).color(env.colorScheme);
    a.monospacedDigits = span.monospacedDigits.value_or(env.monospacedDigits);
    return a;
}

namespace {

// ---- Text ---------------------------------------------------------------------------------

class TextNode final : public Node {
public:
    explicit TextNode(std::vector<Span> spans) : spans_(std::move(spans)) {}

    // Text is settled here, once per resolve: the element's data holds the runs and options, and
    // measuring, placing and drawing all read them from there. The node itself stays unchanged.
    void resolve(Resolver&, const Scope& scope, Elements& out, const NodePtr& self) const override {
        auto e = detail::makeElement(ViewKind::text, scope, self);
        const Environment& env = *scope.environment;
        auto data = std::make_shared<detail::TextData>();
        const double k = env.textScale > 0 ? env.textScale : 1;
        for (const auto& span : spans_) {
            TextAttributes a = attributesOf(span, env);
            data->content += a.text;
            data->runs.push_back(std::move(a));
        }
        data->options.lineLimit = env.lineLimit;
        data->options.minimumScaleFactor = env.minimumScaleFactor;
        data->options.truncation = env.truncation;
        // Spacing and line height are lengths in points and grow with the text scale; the line
        // limit and the minimum scale factor are not lengths and pass through as they are.
        data->options.lineSpacing = env.lineSpacing * k;
        if (env.lineHeight) data->options.lineHeight = *env.lineHeight * k;
        data->options.alignment = env.multilineTextAlignment;
        e->data = data;
        out.push_back(std::move(e));
    }

    // The cast is unchecked, so this may be called only with elements that resolve() above made.
    static detail::TextData& text(const Element& e) { return *std::static_pointer_cast<detail::TextData>(e.data); }

    Size sizeThatFits(Element& e, ProposedSize p) const override { return text(e).layout(p.width, p.height)->size; }
    void place(Element& e, const Rect&, ProposedSize p) const override {
        auto& t = text(e);
        // Keeps the layout that draw() will use. Until an element has been placed, draw() puts out
        // nothing.
        t.placed = t.layout(p.width, p.height, true);
    }
    // Baselines come from a layout at the given size, not from the placed one, so they can be
    // asked for before placing. Text without lines has none.
    std::optional<double> firstBaseline(Element& e, Size size) const override {
        const auto& l = *text(e).layout(size.width, size.height);
        if (l.lines.empty()) return std::nullopt;
        return l.firstBaseline;
    }
    std::optional<double> lastBaseline(Element& e, Size size) const override {
        const auto& l = *text(e).layout(size.width, size.height);
        if (l.lines.empty()) return std::nullopt;
        return l.lastBaseline;
    }
    void draw(const Element& e, DisplayList& list) const override {
        const auto& t = text(e);
        if (!t.placed) return;
        for (const auto& line : t.placed->lines)
            for (const auto& run : line.runs) {
                // The run is copied because the placed layout is drawn again on later frames. Its
                // origin is relative to the text, and the frame's is added only now, as the frame
                // may have moved since placing: a run at 0, 12 in a frame at 100, 50 is drawn at
                // 100, 62.
                TextRun r = run;
                r.origin = r.origin + e.frame.origin;
                list.text(std::move(r));
            }
    }

private:
    std::vector<Span> spans_;
};

} // namespace

// The key is kept as it is and looked up in attributesOf, so the same view can read differently
// under another environment.
View Text(LocalizedString key) { return wrap<TextNode>(std::vector<Span>{Span::localized(std::move(key))}); }
View Text(std::string verbatim) { return wrap<TextNode>(std::vector<Span>{Span::verbatim(std::move(verbatim))}); }
View Text(std::vector<Span> runs) { return wrap<TextNode>(std::move(runs)); }

// Reaches text spans without a colour of their own, and shapes with neither fill nor stroke.
View View::foregroundStyle(Style style) const {
    return environment([style](Environment& e) { e.foreground = style; });
}
View View::tint(Style style) const {
    return environment([style](Environment& e) { e.tint = style; });
}
View View::font(Font f) const {
    return environment([f](Environment& e) { e.font = f; });
}
// Changes the weight alone and keeps the rest of the font, whereas font() replaces the whole
// value, weight included.
View View::fontWeight(FontWeight w) const {
    return environment([w](Environment& e) { e.font.weight = w; });
}
// Given unscaled; attributesOf applies the text scale.
View View::tracking(double points) const {
    return environment([points](Environment& e) { e.tracking = points; });
}
View View::lineLimit(std::optional<int> lines) const {
    return environment([lines](Environment& e) { e.lineLimit = lines; });
}
View View::lineSpacing(double points) const {
    return environment([points](Environment& e) { e.lineSpacing = points; });
}
// With nullopt the environment holds no line height, and TextNode::resolve then leaves the option
// untouched.
View View::lineHeight(std::optional<double> points) const {
    return environment([points](Environment& e) { e.lineHeight = points; });
}
View View::minimumScaleFactor(double factor) const {
    return environment([factor](Environment& e) { e.minimumScaleFactor = factor; });
}
View View::monospacedDigit(bool on) const {
    return environment([on](Environment& e) { e.monospacedDigits = on; });
}
View View::truncationMode(TruncationMode mode) const {
    return environment([mode](Environment& e) { e.truncation = mode; });
}
View View::multilineTextAlignment(TextAlignment alignment) const {
    return environment([alignment](Environment& e) { e.multilineTextAlignment = alignment; });
}

} // namespace ui
