#include "ui/view/AnimatedText.hpp"

#include "ui/motion/UpdateTransaction.hpp"
#include "ui/text/Localization.hpp"
#include "ui/text/TextLayout.hpp"
#include "ui/view/AnimatableCanvas.hpp"
#include "ui/view/Environment.hpp"
#include "ui/view/FrameRedraw.hpp"
#include "ui/view/SpanAttributes.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace ui {

namespace {

// What a Text in this environment sets `runs` with.
std::vector<TextAttributes> attributesOf(const std::vector<Span>& runs, const Environment& env) {
    std::vector<TextAttributes> attributes;
    attributes.reserve(runs.size());
    for (const Span& span : runs) attributes.push_back(attributesOf(span, env));
    return attributes;
}

TextOptions optionsOf(const Environment& env) {
    const double k = env.textScale > 0 ? env.textScale : 1;
    TextOptions options;
    options.lineLimit = env.lineLimit;
    options.minimumScaleFactor = env.minimumScaleFactor;
    options.truncation = env.truncation;
    options.lineSpacing = env.lineSpacing * k;
    if (env.lineHeight) options.lineHeight = *env.lineHeight * k;
    options.alignment = env.multilineTextAlignment;
    return options;
}

// `attributes` set as a Text would set them, at their natural width, or shrunk into `box` when
// they do not fit there.
TextLayoutResult setText(const std::vector<TextAttributes>& attributes, TextOptions options, Size box) {
    std::string text;
    for (const TextAttributes& a : attributes) text += a.text;
    TextLayoutResult natural = layoutText(attributes, std::nullopt, std::nullopt, options);
    // Measured widths may differ in the last bits from their box.
    if (natural.size.width <= box.width + 0.5) return natural;
    // A text allowed to shrink follows a box narrower than itself (the hidden text shrank the same
    // way), on one line; a sentence not held to one line wraps in it as the hidden text does. A
    // figure does neither: its box may just be on its way to a wider figure, and the figure must not
    // break or truncate meanwhile.
    if (options.minimumScaleFactor < 1) {
        options.lineLimit = 1;
        return layoutText(attributes, box.width, std::nullopt, options);
    }
    if (options.lineLimit != 1 && text.find(' ') != std::string::npos)
        return layoutText(attributes, box.width, std::nullopt, options);
    return natural;
}

// `runs` set as a Text in this environment would set them.
TextLayoutResult setText(const std::vector<Span>& runs, const Environment& env, Size box) {
    return setText(attributesOf(runs, env), optionsOf(env), box);
}

TextLayoutResult setText(const std::string& text, const Environment& env, Size box) {
    return setText(std::vector<Span>{Span::verbatim(text)}, env, box);
}

// A text set as `setText` sets it, and its characters each in a run of its own, kept while what it
// is set from stays the same: a roll sets the same two texts, frame after frame.
struct SetText {
    std::vector<TextAttributes> attributes;
    TextOptions options;
    Size box;
    bool valid = false;
    TextLayoutResult layout;
    std::vector<TextRun> runs;
    std::optional<std::vector<TextRun>> characters;

    void set(const std::vector<Span>& text, const Environment& env, Size in);
    const std::vector<TextRun>& characterRuns();
};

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

// The characters the layout sets without a glyph.
bool isBlank(const std::string& character) {
    return character == " " || character == "\t" || character == "\n" || character == "\u3000";
}

// A character's run that draws nothing (a blank of a run set in a face).
bool drawsNothing(const TextRun& character) { return character.face && character.glyphs.empty(); }

// One run per character, so each can move on its own. Glyphs map one to one from the characters
// other than blanks, which get none; a run drawn without glyphs (no face) is shared out evenly. A
// run whose glyphs do not map so (a cluster of several characters) stays whole.
std::vector<TextRun> characterRuns(const std::vector<TextRun>& runs) {
    std::vector<TextRun> out;
    for (const TextRun& run : runs) {
        const std::vector<std::string> chars = characters(run.text);
        const auto inked = static_cast<std::size_t>(
            std::count_if(chars.begin(), chars.end(), [](const std::string& c) { return !isBlank(c); }));
        // Glyphs set off the baseline (marks) belong to their letters: such a run stays whole.
        const bool shaped =
            run.face && run.glyphs.size() == inked && run.glyphX.size() == inked && run.glyphY.empty();
        if (run.face && !shaped) {
            out.push_back(run);
            continue;
        }
        std::size_t glyph = 0;
        double end = 0; // where the last character drawn ends, from the run's origin
        for (std::size_t i = 0; i < chars.size(); ++i) {
            TextRun one = run;
            one.text = chars[i];
            one.glyphs.clear();
            one.glyphX.clear();
            if (!shaped) {
                const double share = chars.empty() ? 0 : run.width / static_cast<double>(chars.size());
                one.origin.x = run.origin.x + share * static_cast<double>(i);
                one.width = share;
            } else if (isBlank(chars[i])) {
                one.origin.x = run.origin.x + end;
                one.width = 0;
            } else {
                const double x = run.glyphX[glyph];
                end = glyph + 1 < inked ? run.glyphX[glyph + 1] : run.width;
                one.origin.x = run.origin.x + x;
                one.width = end - x;
                one.glyphs = {run.glyphs[glyph]};
                one.glyphX = {0};
                ++glyph;
            }
            out.push_back(std::move(one));
        }
    }
    return out;
}

void SetText::set(const std::vector<Span>& text, const Environment& env, Size in) {
    std::vector<TextAttributes> a = attributesOf(text, env);
    TextOptions o = optionsOf(env);
    if (valid && a == attributes && o == options && in == box) return;
    layout = setText(a, o, in);
    runs = runsOf(layout);
    characters.reset();
    attributes = std::move(a);
    options = o;
    box = in;
    valid = true;
}

const std::vector<TextRun>& SetText::characterRuns() {
    if (!characters) characters = ui::characterRuns(runs);
    return *characters;
}

// `from` on its way to `to`: `from` itself where they are the same (weighed, the two would differ
// from it in the last bits as `progress` goes on).
double between(double from, double to, double progress) {
    return from == to ? from : from * (1 - progress) + to * progress;
}

// A character stays only as itself in the same face: a count turning bold is another figure.
bool sameCharacter(const TextRun& a, const TextRun& b) { return a.text == b.text && a.fontName == b.fontName; }

bool isDigit(const std::string& character) {
    return character.size() == 1 && character[0] >= '0' && character[0] <= '9';
}

// Letters, and anything beyond ASCII, make words; a digit, a space or a mark stands apart.
bool isLetter(const std::string& character) {
    const auto c = static_cast<unsigned char>(character.front());
    return c >= 0x80 || std::isalpha(c) != 0;
}

// The words, numbers and single other characters of characters [from, to), as (start, length).
std::vector<std::pair<std::size_t, std::size_t>> tokens(const std::vector<TextRun>& characters, std::size_t from,
                                                        std::size_t to) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (std::size_t i = from; i < to;) {
        std::size_t end = i + 1;
        if (isLetter(characters[i].text))
            while (end < to && isLetter(characters[end].text)) ++end;
        else if (isDigit(characters[i].text))
            while (end < to && isDigit(characters[end].text)) ++end;
        out.emplace_back(i, end - i);
        i = end;
    }
    return out;
}

// Which characters of the old text stay in the new one, and how many at its start do.
struct Steady {
    std::vector<std::optional<std::size_t>> from; // for each new character, the old one it was
    std::size_t prefix = 0;
};

// The characters both texts start and end with stay. Between them, the words and marks that come
// in the same order in both stay too (the longest such run of them, matched from the end); a number
// there always rolls, as a digit in another place is another figure.
Steady steadyCharacters(const std::vector<TextRun>& older, const std::vector<TextRun>& newer) {
    const std::size_t n = older.size(), m = newer.size();
    Steady steady;
    steady.from.assign(m, std::nullopt);
    std::size_t p = 0;
    while (p < n && p < m && sameCharacter(older[p], newer[p])) {
        steady.from[p] = p;
        ++p;
    }
    steady.prefix = p;
    std::size_t s = 0;
    while (s < n - p && s < m - p && sameCharacter(older[n - 1 - s], newer[m - 1 - s])) {
        steady.from[m - 1 - s] = n - 1 - s;
        ++s;
    }
    const auto a = tokens(older, p, n - s);
    const auto b = tokens(newer, p, m - s);
    if (a.empty() || b.empty()) return steady;
    auto same = [&](std::size_t i, std::size_t j) {
        if (a[i].second != b[j].second || isDigit(newer[b[j].first].text)) return false;
        for (std::size_t k = 0; k < a[i].second; ++k)
            if (!sameCharacter(older[a[i].first + k], newer[b[j].first + k])) return false;
        return true;
    };
    // lengths[i][j]: the longest common run of the first i old tokens and the first j new ones.
    std::vector<std::vector<std::size_t>> lengths(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j)
            lengths[i][j] =
                same(i - 1, j - 1) ? lengths[i - 1][j - 1] + 1 : std::max(lengths[i - 1][j], lengths[i][j - 1]);
    for (std::size_t i = a.size(), j = b.size(); i > 0 && j > 0;) {
        if (same(i - 1, j - 1) && lengths[i][j] == lengths[i - 1][j - 1] + 1) {
            for (std::size_t k = 0; k < b[j - 1].second; ++k) steady.from[b[j - 1].first + k] = a[i - 1].first + k;
            --i;
            --j;
        } else if (lengths[i - 1][j] >= lengths[i][j - 1]) {
            --i;
        } else {
            --j;
        }
    }
    return steady;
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
        std::vector<Span> current;
        std::vector<Span> previous;
        std::uint64_t count = 0;
        std::uint64_t timed = 0; // the change `start` and `roll` belong to
        double start = 0;
        std::optional<Animation> roll;
        Size box;         // the box `current` was last drawn in
        Size previousBox; // and `previous`, where it was set as it was shown
        // The two texts as last set, kept from frame to frame of a roll.
        SetText currentSet, previousSet;
    };
    std::vector<Span> shown = spans.empty() ? std::vector<Span>{Span::verbatim(text)} : spans;
    const auto state = ctx.state<std::shared_ptr<Changes>>(
        std::make_shared<Changes>(Changes{shown, {}, 0, 0, 0, std::nullopt, {}, {}, {}, {}}));
    const std::shared_ptr<Changes> changes = *state;
    if (changes->current != shown) {
        changes->previous = std::exchange(changes->current, shown);
        changes->previousBox = changes->box;
        changes->previousSet = changes->currentSet;
        ++changes->count;
    }
    const bool down = countsDown;
    const std::optional<Animation> own = animation;

    View drawing = Canvas([changes, down, own](CanvasContext& c) {
        changes->box = c.size;
        changes->currentSet.set(changes->current, c.environment, c.size);
        const TextLayoutResult& layout = changes->currentSet.layout;
        const std::vector<TextRun>& runs = changes->currentSet.runs;
        // A figure sits at its box's trailing edge; a sentence stays at its start as it is set, also
        // while its box is on its way to the sentence's new width.
        const bool sentence = std::any_of(runs.begin(), runs.end(),
                                          [](const TextRun& run) { return run.text.find(' ') != std::string::npos; });
        const double dx = sentence || layout.lines.size() > 1 ? 0 : c.size.width - trailingEdge(runs);
        double progress = 1;
        std::optional<Animation> rolling; // the roll under way, and how long it has run
        double elapsed = 0;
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
            elapsed = now - changes->start;
            if (roll && elapsed >= 0 && elapsed < roll->settlingDuration()) {
                progress = std::clamp(roll->fraction(elapsed), 0.0, 1.0);
                rolling = roll;
            }
        }
        if (progress >= 1) {
            if (rolling) FrameRedraw::after(0);
            drawRuns(c.list, runs, dx, 0);
            return;
        }
        // The old text is set as it was shown: a sentence that was one line in its wider box does
        // not break in the narrower box of its successor.
        const Size oldBox = changes->previousBox.width > 0 ? changes->previousBox : c.size;
        changes->previousSet.set(changes->previous, c.environment, oldBox);
        const std::vector<TextRun>& oldRuns = changes->previousSet.runs;
        const std::vector<TextRun>& in = changes->currentSet.characterRuns();
        const std::vector<TextRun>& out = changes->previousSet.characterRuns();
        const Steady steady = steadyCharacters(out, in);
        // The old text keeps the start the two share in place (a sentence whose count changed), else
        // a sentence its start and a figure its trailing edge (a figure's ones stay where they are).
        const double oldDx = steady.prefix > 0 ? dx + in.front().origin.x - out.front().origin.x
                             : sentence        ? 0
                                               : c.size.width - trailingEdge(oldRuns);
        const double size = runs.empty() ? (oldRuns.empty() ? 0 : oldRuns.front().fontSize) : runs.front().fontSize;
        const double travel = c.environment.reduceMotion ? 0 : size * kTravel;
        // Counting down the new character comes from above and the old one leaves below.
        const double sign = down ? 1 : -1;
        // The travel lands on quarters of a pixel: a glyph drawn at a place within a pixel it was
        // drawn at before is laid on from its kept coverage, where one at a new place has its
        // outline filled again, frame after frame of every roll. An eighth of a pixel at most.
        const double quarters = 4 * (c.environment.displayScale > 0 ? c.environment.displayScale : 1);
        auto travelled = [quarters](double dy) { return std::round(dy * quarters) / quarters; };
        struct Piece {
            const TextRun* run;
            double dx, dy, opacity;
        };
        if (rolling) {
            // The next frame when the roll next looks otherwise: its last steps move the characters
            // by less than a quarter of a pixel and fade them by less than a level of an 8-bit
            // channel, and frames that would show the same need not wake the window.
            bool glides = false; // a staying character on its way to another place moves every frame
            for (std::size_t j = 0; j < in.size(); ++j)
                if (const auto from = steady.from[j])
                    glides = glides || out[*from].origin.x + oldDx != in[j].origin.x + dx ||
                             out[*from].origin.y != in[j].origin.y;
            const auto look = [&](double p) {
                const double outLevel = std::round((1 - p) * 255), inLevel = std::round(p * 255);
                return std::array<double, 4>{outLevel > 0 ? travelled(sign * travel * p) : 0.0, outLevel,
                                             travelled(-sign * travel * (1 - p)), inLevel};
            };
            const auto looks = look(progress);
            const double settled = rolling->settlingDuration();
            std::optional<double> next = glides ? std::optional<double>(elapsed) : std::nullopt;
            constexpr double kLookStep = 1.0 / 240;
            for (double e = elapsed + kLookStep; !next && e < settled; e += kLookStep)
                if (look(std::clamp(rolling->fraction(e), 0.0, 1.0)) != looks) next = e;
            // Settled, the text is drawn whole; a roll that already looks so asks for nothing more.
            if (!next && look(1) != looks) next = settled;
            if (next) FrameRedraw::after(*next - elapsed);
        }
        std::vector<Piece> pieces;
        std::vector<bool> stays(out.size(), false);
        for (const auto& from : steady.from)
            if (from) stays[*from] = true;
        for (std::size_t i = 0; i < out.size(); ++i)
            if (!stays[i]) pieces.push_back({&out[i], oldDx, travelled(sign * travel * progress), 1 - progress});
        for (std::size_t j = 0; j < in.size(); ++j) {
            if (!steady.from[j]) {
                pieces.push_back({&in[j], dx, travelled(-sign * travel * (1 - progress)), progress});
                continue;
            }
            // A character that stays moves from its old place to its new one, if they differ; one
            // that stays in place is drawn there exactly, frame after frame, so that only the
            // characters that roll are painted again.
            const TextRun& was = out[*steady.from[j]];
            const double x = between(was.origin.x + oldDx, in[j].origin.x + dx, progress);
            const double y = between(was.origin.y, in[j].origin.y, progress);
            pieces.push_back({&in[j], x - in[j].origin.x, y - in[j].origin.y, 1});
        }
        // In reading order: line by line, then along the line.
        std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& l, const Piece& r) {
            if (l.run->origin.y != r.run->origin.y) return l.run->origin.y < r.run->origin.y;
            return l.run->origin.x + l.dx < r.run->origin.x + r.dx;
        });
        for (const Piece& piece : pieces)
            if (!drawsNothing(*piece.run)) drawRuns(c.list, {*piece.run}, piece.dx, piece.dy, piece.opacity);
    });
    return Text(std::move(shown)).hidden().overlay(drawing);
}

} // namespace ui
