#include "ui/view/AnimatedText.hpp"

#include "ui/motion/UpdateTransaction.hpp"
#include "ui/text/TextLayout.hpp"
#include "ui/view/AnimatableCanvas.hpp"
#include "ui/view/Environment.hpp"
#include "ui/view/FrameRedraw.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

namespace {

// `text` set as a Text in this environment would set it, at its natural width, or shrunk into
// `box` when it does not fit there.
TextLayoutResult setText(const std::string& text, const Environment& env, Size box) {
    const double k = env.textScale > 0 ? env.textScale : 1;
    TextAttributes a;
    a.text = text;
    a.face = env.font.resolve();
    a.size = env.font.size * k;
    a.tracking = env.tracking * k;
    a.color = env.foregroundStyle().color(env.colorScheme);
    a.monospacedDigits = env.monospacedDigits;
    TextOptions options;
    options.lineLimit = env.lineLimit;
    options.minimumScaleFactor = env.minimumScaleFactor;
    options.truncation = env.truncation;
    options.lineSpacing = env.lineSpacing * k;
    if (env.lineHeight) options.lineHeight = *env.lineHeight * k;
    options.alignment = env.multilineTextAlignment;
    TextLayoutResult natural = layoutText({a}, std::nullopt, std::nullopt, options);
    // Only a text allowed to shrink follows a box narrower than itself (the hidden text shrank the
    // same way); otherwise the box may just be on its way to a wider text, and the text must not
    // wrap or truncate meanwhile. Measured widths may differ in the last bits from their box.
    if (natural.size.width <= box.width + 0.5 || !(options.minimumScaleFactor < 1)) return natural;
    options.lineLimit = 1;
    return layoutText({a}, box.width, std::nullopt, options);
}

// Draws the runs moved by (dx, dy), their colour's opacity times `opacity`.
void drawRuns(DisplayList& list, const std::vector<TextRun>& runs, double dx, double dy, double opacity = 1) {
    if (!(opacity > 0)) return;
    for (TextRun run : runs) {
        run.origin = {run.origin.x + dx, run.origin.y + dy};
        run.color = run.color.withAlpha(run.color.alpha * std::min(opacity, 1.0));
        list.text(std::move(run));
    }
}

std::vector<TextRun> runsOf(const TextLayoutResult& layout) {
    std::vector<TextRun> runs;
    for (const auto& line : layout.lines) runs.insert(runs.end(), line.runs.begin(), line.runs.end());
    return runs;
}

double trailingEdge(const std::vector<TextRun>& runs) {
    double edge = 0;
    for (const auto& run : runs) edge = std::max(edge, run.origin.x + run.width);
    return edge;
}

// The characters of a UTF-8 text, each whole.
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = i + 1;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        out.push_back(text.substr(i, end - i));
        i = end;
    }
    return out;
}

// One run per character, so each can move on its own. Glyphs map one to one from characters;
// a run drawn without glyphs (no face) is shared out evenly.
std::vector<TextRun> characterRuns(const std::vector<TextRun>& runs) {
    std::vector<TextRun> out;
    for (const TextRun& run : runs) {
        const std::vector<std::string> chars = characters(run.text);
        const bool shaped = run.glyphs.size() == chars.size() && run.glyphX.size() == chars.size();
        for (std::size_t i = 0; i < chars.size(); ++i) {
            TextRun one = run;
            one.text = chars[i];
            if (shaped) {
                const double x = run.glyphX[i];
                const double next = i + 1 < chars.size() ? run.glyphX[i + 1] : run.width;
                one.origin.x = run.origin.x + x;
                one.width = next - x;
                one.glyphs = {run.glyphs[i]};
                one.glyphX = {0};
            } else {
                const double share = chars.empty() ? 0 : run.width / static_cast<double>(chars.size());
                one.origin.x = run.origin.x + share * static_cast<double>(i);
                one.width = share;
                one.glyphs.clear();
                one.glyphX.clear();
            }
            out.push_back(std::move(one));
        }
    }
    return out;
}

} // namespace

View CountingText(double value, std::function<std::string(double)> format) {
    if (!format) return EmptyView();
    const std::string settled = format(value);
    View counter = AnimatableCanvas<double>(value, [format](CanvasContext& c, const double& shown) {
        const TextLayoutResult layout = setText(format(shown), c.environment, c.size);
        const std::vector<TextRun> runs = runsOf(layout);
        drawRuns(c.list, runs, c.size.width - trailingEdge(runs), 0);
    });
    // The settled text lays the view out and is what assistive technologies read.
    return Text(settled).hidden().overlay(counter);
}

View NumericText::body(Context& ctx) const {
    // What the text was before its last change, and when the frame clock first showed that change.
    struct Changes {
        std::string current;
        std::string previous;
        std::uint64_t count = 0;
        std::uint64_t timed = 0; // the change `start` and `roll` belong to
        double start = 0;
        std::optional<Animation> roll;
    };
    const auto state =
        ctx.state<std::shared_ptr<Changes>>(std::make_shared<Changes>(Changes{text, {}, 0, 0, 0, std::nullopt}));
    const std::shared_ptr<Changes> changes = *state;
    if (changes->current != text) {
        changes->previous = std::exchange(changes->current, text);
        ++changes->count;
    }
    const bool down = countsDown;
    const std::optional<Animation> own = animation;

    View drawing = Canvas([changes, down, own](CanvasContext& c) {
        const TextLayoutResult layout = setText(changes->current, c.environment, c.size);
        const std::vector<TextRun> runs = runsOf(layout);
        const double dx = c.size.width - trailingEdge(runs);
        double progress = 1;
        if (changes->count > 0 && FrameRedraw::isDrawing()) {
            const double now = FrameRedraw::frameTime();
            if (changes->timed != changes->count) {
                // The first frame that shows this change: the text's own roll, else the change's
                // animation (a press under withAnimation rolls, the same value set plainly does not).
                changes->timed = changes->count;
                changes->start = now;
                const std::optional<Transaction> change = drawnUpdateTransaction();
                changes->roll = own;
                if (change && change->disablesAnimations)
                    changes->roll.reset();
                else if (!own && change)
                    changes->roll = change->animationFor(std::nullopt, c.environment.reduceMotion);
            }
            const std::optional<Animation>& roll = changes->roll;
            const double elapsed = now - changes->start;
            if (roll && elapsed >= 0 && elapsed < roll->settlingDuration()) {
                progress = std::clamp(roll->fraction(elapsed), 0.0, 1.0);
                FrameRedraw::after(0);
            }
        }
        if (progress >= 1) {
            drawRuns(c.list, runs, dx, 0);
            return;
        }
        const TextLayoutResult old = setText(changes->previous, c.environment, c.size);
        const std::vector<TextRun> oldRuns = runsOf(old);
        const double oldDx = c.size.width - trailingEdge(oldRuns);
        const std::vector<TextRun> in = characterRuns(runs);
        const std::vector<TextRun> out = characterRuns(oldRuns);
        const double size = runs.empty() ? (oldRuns.empty() ? 0 : oldRuns.front().fontSize) : runs.front().fontSize;
        const double travel = c.environment.reduceMotion ? 0 : size * kTravel;
        // Counting down the new character comes from above and the old one leaves below.
        const double sign = down ? 1 : -1;
        const std::size_t n = std::max(in.size(), out.size());
        // Leading to trailing, so the characters come in reading order.
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t fromEnd = n - 1 - k;
            const TextRun* newer = fromEnd < in.size() ? &in[in.size() - 1 - fromEnd] : nullptr;
            const TextRun* older = fromEnd < out.size() ? &out[out.size() - 1 - fromEnd] : nullptr;
            if (newer && older && newer->text == older->text) {
                drawRuns(c.list, {*newer}, dx, 0);
                continue;
            }
            if (older) drawRuns(c.list, {*older}, oldDx, sign * travel * progress, 1 - progress);
            if (newer) drawRuns(c.list, {*newer}, dx, -sign * travel * (1 - progress), progress);
        }
    });
    return Text(text).hidden().overlay(drawing);
}

} // namespace ui
