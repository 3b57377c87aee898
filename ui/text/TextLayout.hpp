#pragma once
// Setting text into lines: runs of mixed faces and colours, tracking, line spacing and line
// height, a line limit, shrinking down to a minimum scale and then truncation, equal-width
// digits. Characters a run's face lacks are set in the system's font for them; each run is shaped
// (kerning, ligatures, joining, marks) and lines show in bidirectional order. Lines break and
// truncation cuts only between clusters.

#include "ui/draw/DisplayList.hpp"
#include "ui/text/Font.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ui {

enum class TruncationMode : std::uint8_t { head, middle, tail };
enum class TextAlignment : std::uint8_t { leading, center, trailing };

// One run of a text, resolved: a face at a size, in a colour.
struct TextAttributes {
    std::string text;
    std::shared_ptr<const FontFace> face;
    double size = 13;
    double tracking = 0; // points added after every character; negative tightens
    Color color = Color::black();
    bool monospacedDigits = false;
    friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

struct TextOptions {
    std::optional<int> lineLimit;
    double minimumScaleFactor = 1; // the whole text shrinks by one factor, down to this
    TruncationMode truncation = TruncationMode::tail;
    double lineSpacing = 0;           // points between one line's box and the next
    std::optional<double> lineHeight; // each line's box height; the extra is split above and below
    TextAlignment alignment = TextAlignment::leading;
    friend bool operator==(const TextOptions&, const TextOptions&) = default;
};

struct TextLine {
    double top = 0;      // of the line's box, from the top of the text
    double baseline = 0; // from the top of the text
    double width = 0;
    std::vector<TextRun> runs; // origins relative to the text's top-left corner
};

struct TextLayoutResult {
    Size size;
    double scale = 1; // the factor the text was shrunk by
    bool truncated = false;
    std::vector<TextLine> lines;
    double firstBaseline = 0;
    double lastBaseline = 0;
    std::string displayed; // the characters shown, ellipsis included
};

// Lays out the runs for a width and height; an absent dimension is unlimited. Runs without
// a face (no font registered) are measured at half an em per character and drawn as bars.
// Without `buildRuns` only the geometry is computed (lines without runs, nothing displayed),
// which is all that measuring needs.
TextLayoutResult layoutText(const std::vector<TextAttributes>& runs, std::optional<double> width,
                            std::optional<double> height, const TextOptions& options, bool buildRuns = true);

// Drops the cache of measured runs (the engine keeps recent ones between frames).
void clearTextCache();
// How many measured runs are kept.
std::size_t textCacheSize();

// One line of the runs, set without limits: where the caret at byte `offset` of their texts joined
// sits (before the character that starts there; at the end, after the last one read), and the
// stretches, left to right, that a selection of bytes [from, to) covers (more than one where it
// crosses a change of direction).
double caretOffset(const std::vector<TextAttributes>& runs, std::size_t offset);
std::vector<std::pair<double, double>> selectionStretches(const std::vector<TextAttributes>& runs, std::size_t from,
                                                          std::size_t to);
// Whether a text may need bidirectional ordering (it holds right-to-left letters).
bool holdsRightToLeft(const std::string& text);
// The caret offset one character (grapheme cluster) to the right or left on screen from `offset`
// in a one-line `text`, in the order the line shows; `offset` itself at either end.
std::size_t caretMovedVisually(const std::string& text, std::size_t offset, bool rightwards);

// Texts measured or laid out and then not used for this long (seconds) are let go.
inline constexpr double kTextsKeptFor = 60;

} // namespace ui
