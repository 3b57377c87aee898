#include "ui/text/TextLayout.hpp"

#include "ui/text/RecentCache.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>

namespace ui {

namespace {

constexpr double kEpsilon = 1e-6;
constexpr char32_t kEllipsis = 0x2026;

struct Cluster {
    std::uint32_t glyph = 0;
    std::uint32_t run = 0;
    std::uint32_t byteStart = 0, byteEnd = 0;
    double advance = 0; // points at scale 1, tracking and kerning included
    double offset = 0;  // glyph offset inside its advance (digits set in equal cells)
    bool space = false;
    bool breakAfter = false;
    bool newline = false;
    bool ellipsis = false;
};

char32_t decode(const std::string& s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    const int code = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (code < 0) {
        ++i;
        return 0xFFFD;
    }
    const auto extra = static_cast<size_t>(code);
    if (i + extra >= s.size() + (extra == 0 ? 1 : 0)) {
        ++i;
        return 0xFFFD;
    }
    char32_t cp = extra == 0 ? c : c & (0x3Fu >> extra);
    for (size_t k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = cp << 6 | (byte(i + k) & 0x3F);
    }
    i += extra + 1;
    return cp;
}

bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }

struct RunKey {
    std::string text;
    const FontFace* face;
    double size, tracking;
    bool mono;
    friend bool operator==(const RunKey&, const RunKey&) = default;
};
struct RunKeyHash {
    size_t operator()(const RunKey& k) const {
        size_t h = std::hash<std::string>{}(k.text);
        auto mix = [&](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(std::hash<const void*>{}(k.face));
        mix(std::hash<double>{}(k.size));
        mix(std::hash<double>{}(k.tracking));
        mix(k.mono);
        return h;
    }
};

// Measured runs, kept between frames while they are used: a screen sets the same texts every
// second, and a countdown a new one that is never shown again.
RecentCache<RunKey, std::vector<Cluster>, RunKeyHash>& runCache() {
    static RecentCache<RunKey, std::vector<Cluster>, RunKeyHash> cache(kTextsKeptFor);
    return cache;
}

std::vector<Cluster> shapeRun(const TextAttributes& a) {
    std::vector<Cluster> out;
    const FontFace* face = a.face.get();
    double digitCell = 0;
    if (a.monospacedDigits && face && !face->hasTabularFigures())
        for (char32_t d = '0'; d <= '9'; ++d) digitCell = std::max(digitCell, face->advance(face->glyphFor(d)));
    size_t i = 0;
    while (i < a.text.size()) {
        Cluster c;
        c.byteStart = static_cast<std::uint32_t>(i);
        char32_t cp = decode(a.text, i);
        c.byteEnd = static_cast<std::uint32_t>(i);
        c.newline = cp == '\n';
        c.space = cp == ' ' || cp == '\t' || cp == 0x3000;
        c.breakAfter = c.space || cp == '-' || cp == 0x2013 || cp == 0x2014 || cp == '/';
        if (c.newline) {
            out.push_back(c);
            continue;
        }
        if (face) {
            c.glyph = face->glyphFor(cp);
            double adv = face->advance(c.glyph);
            if (a.monospacedDigits && isDigit(cp)) {
                if (face->hasTabularFigures()) {
                    c.glyph = face->tabular(c.glyph);
                    adv = face->advance(c.glyph);
                } else {
                    c.offset = (digitCell - adv) / 2 * a.size;
                    adv = digitCell;
                }
            }
            c.advance = adv * a.size;
            if (!out.empty() && !out.back().newline && !(a.monospacedDigits && isDigit(cp)))
                out.back().advance += face->kerning(out.back().glyph, c.glyph) * a.size;
        } else {
            c.advance = a.size / 2;
        }
        c.advance += a.tracking;
        out.push_back(c);
    }
    return out;
}

const std::vector<Cluster>& shaped(const TextAttributes& a) {
    auto& cache = runCache();
    RunKey key{a.text, a.face.get(), a.size, a.tracking, a.monospacedDigits};
    const double now = RecentCache<RunKey, std::vector<Cluster>, RunKeyHash>::now();
    if (const auto* found = cache.find(key, now)) return *found;
    return cache.add(std::move(key), shapeRun(a), now);
}

struct Metrics {
    double ascent = 0, descent = 0, gap = 0;
};

Metrics metricsOf(const TextAttributes& r) {
    return {(r.face ? r.face->ascent() : 0.8) * r.size, (r.face ? r.face->descent() : 0.2) * r.size,
            (r.face ? r.face->lineGap() : 0) * r.size};
}

void include(Metrics& m, const Metrics& r) {
    m.ascent = std::max(m.ascent, r.ascent);
    m.descent = std::max(m.descent, r.descent);
    m.gap = std::max(m.gap, r.gap);
}

Metrics metricsOf(const std::vector<TextAttributes>& runs) {
    Metrics m;
    for (const auto& r : runs) include(m, metricsOf(r));
    return m;
}

struct Span {
    size_t begin, end; // clusters, newline excluded
};

// A line's metrics at scale 1: those of the runs its clusters belong to; an empty line takes
// the run it sits in (that of the newline ending it, or of the text's last character).
Metrics lineMetrics(const std::vector<Cluster>& cs, const Span& l, const std::vector<Metrics>& runMetrics) {
    if (l.begin == l.end) {
        if (cs.empty()) return {};
        return runMetrics[cs[std::min(l.begin, cs.size() - 1)].run];
    }
    Metrics m;
    std::uint32_t last = std::numeric_limits<std::uint32_t>::max();
    for (size_t k = l.begin; k < l.end; ++k)
        if (cs[k].run != last) include(m, runMetrics[last = cs[k].run]);
    return m;
}

double widthOf(const std::vector<Cluster>& cs, size_t b, size_t e) {
    while (e > b && cs[e - 1].space) --e; // trailing spaces hang past the edge
    double w = 0;
    for (size_t k = b; k < e; ++k) w += cs[k].advance;
    return w;
}

std::vector<Span> breakLines(const std::vector<Cluster>& cs, double maxWidth) {
    std::vector<Span> lines;
    size_t start = 0;
    size_t lastBreak = std::numeric_limits<size_t>::max();
    double x = 0;
    for (size_t i = 0; i < cs.size(); ++i) {
        const Cluster& c = cs[i];
        if (c.newline) {
            lines.push_back({start, i});
            start = i + 1;
            x = 0;
            lastBreak = std::numeric_limits<size_t>::max();
            continue;
        }
        if (!c.space && i > start && x + c.advance > maxWidth + kEpsilon) {
            if (lastBreak != std::numeric_limits<size_t>::max() && lastBreak >= start && lastBreak + 1 <= i) {
                lines.push_back({start, lastBreak + 1});
                start = lastBreak + 1;
            } else {
                lines.push_back({start, i});
                start = i;
            }
            x = 0;
            for (size_t k = start; k < i; ++k) x += cs[k].advance;
            lastBreak = std::numeric_limits<size_t>::max();
        }
        x += c.advance;
        if (c.breakAfter) lastBreak = i;
    }
    lines.push_back({start, cs.size()});
    return lines;
}

} // namespace

void clearTextCache() { runCache().clear(); }

std::size_t textCacheSize() { return runCache().size(); }

TextLayoutResult layoutText(const std::vector<TextAttributes>& runs, std::optional<double> width,
                            std::optional<double> height, const TextOptions& options, bool buildRuns) {
    TextLayoutResult result;
    // All runs as one cluster sequence.
    std::vector<Cluster> cs;
    for (size_t r = 0; r < runs.size(); ++r) {
        const auto& part = shaped(runs[r]);
        size_t first = cs.size();
        cs.insert(cs.end(), part.begin(), part.end());
        for (size_t k = first; k < cs.size(); ++k) cs[k].run = static_cast<std::uint32_t>(r);
    }
    if (cs.empty()) return result;
    // An explicit line height gives every line the same box, around the whole text's metrics;
    // otherwise each line is as tall as the runs on it.
    const Metrics m = metricsOf(runs);
    std::vector<Metrics> runMetrics;
    runMetrics.reserve(runs.size());
    for (const auto& r : runs) runMetrics.push_back(metricsOf(r));
    const double maxWidth = width ? std::max(0.0, *width) : std::numeric_limits<double>::infinity();
    const double minScale = std::clamp(options.minimumScaleFactor, 0.01, 1.0);

    auto boxHeight = [&](const Span& l, double s) {
        if (options.lineHeight) return *options.lineHeight * s;
        const Metrics lm = lineMetrics(cs, l, runMetrics);
        return (lm.ascent + lm.descent + lm.gap) * s;
    };
    // How many of the lines fit the line limit and the height (always at least one).
    auto lineCap = [&](double s, const std::vector<Span>& lines) -> size_t {
        size_t cap = options.lineLimit ? static_cast<size_t>(std::max(1, *options.lineLimit))
                                       : std::numeric_limits<size_t>::max();
        cap = std::min(cap, std::max<size_t>(lines.size(), 1));
        if (height && std::isfinite(*height) && cap > 1) {
            double h = boxHeight(lines[0], s);
            size_t n = 1;
            while (n < cap) {
                h += options.lineSpacing * s + boxHeight(lines[n], s);
                if (h > *height + kEpsilon) break;
                ++n;
            }
            cap = n;
        }
        return cap;
    };
    auto fits = [&](double s, std::vector<Span>& lines) {
        lines = breakLines(cs, maxWidth / s);
        if (lines.size() > lineCap(s, lines)) return false;
        for (const auto& l : lines)
            if (widthOf(cs, l.begin, l.end) * s > maxWidth + kEpsilon) return false;
        return true;
    };

    std::vector<Span> lines;
    double scale = 1;
    bool truncate = false;
    if (!fits(1, lines)) {
        if (minScale < 1 && fits(minScale, lines)) {
            double lo = minScale, hi = 1;
            for (int k = 0; k < 12; ++k) {
                double mid = (lo + hi) / 2;
                std::vector<Span> trial;
                if (fits(mid, trial))
                    lo = mid;
                else
                    hi = mid;
            }
            scale = lo;
            fits(scale, lines);
        } else {
            scale = minScale;
            fits(scale, lines);
            truncate = true;
        }
    }

    if (truncate) {
        size_t cap = std::min(lineCap(scale, lines), lines.size());
        lines.resize(cap);
        Span& last = lines.back();
        // The last line takes the rest of the text, line breaks read as spaces.
        std::vector<Cluster> tail(cs.begin() + static_cast<std::ptrdiff_t>(last.begin), cs.end());
        const double limit = maxWidth / scale;
        auto ellipsisFor = [&](const Cluster& near) {
            Cluster e;
            e.run = near.run;
            e.ellipsis = true;
            const auto& a = runs[near.run];
            if (a.face) {
                e.glyph = a.face->glyphFor(kEllipsis);
                e.advance = a.face->advance(e.glyph) * a.size + a.tracking;
            } else {
                e.advance = a.size / 2;
            }
            return e;
        };
        for (auto& c : tail)
            if (c.newline) {
                c.newline = false;
                c.space = true;
                c.advance = 0;
            }
        std::vector<Cluster> kept;
        if (!tail.empty()) {
            Cluster e = ellipsisFor(options.truncation == TruncationMode::head ? tail.back() : tail.front());
            double room = limit - e.advance;
            if (options.truncation == TruncationMode::tail || cap > 1) {
                double x = 0;
                size_t n = 0;
                while (n < tail.size() && x + tail[n].advance <= room + kEpsilon) x += tail[n++].advance;
                while (n > 0 && tail[n - 1].space) --n;
                kept.assign(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(n));
                if (n > 0) e = ellipsisFor(tail[n - 1]);
                kept.push_back(e);
            } else if (options.truncation == TruncationMode::head) {
                double x = 0;
                size_t n = tail.size();
                while (n > 0 && x + tail[n - 1].advance <= room + kEpsilon) x += tail[--n].advance;
                while (n < tail.size() && tail[n].space) ++n;
                kept.push_back(e);
                kept.insert(kept.end(), tail.begin() + static_cast<std::ptrdiff_t>(n), tail.end());
            } else { // middle: equal room at both ends
                double x = 0;
                size_t a = 0, b = tail.size();
                bool front = true;
                while (a < b) {
                    const Cluster& c = front ? tail[a] : tail[b - 1];
                    if (x + c.advance > room + kEpsilon) break;
                    x += c.advance;
                    if (front)
                        ++a;
                    else
                        --b;
                    front = !front;
                }
                kept.assign(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(a));
                kept.push_back(e);
                kept.insert(kept.end(), tail.begin() + static_cast<std::ptrdiff_t>(b), tail.end());
            }
        }
        cs.resize(last.begin);
        cs.insert(cs.end(), kept.begin(), kept.end());
        last.end = cs.size();
        result.truncated = true;
    }

    // Geometry of the lines.
    double textWidth = 0;
    std::vector<double> widths;
    for (const auto& l : lines) {
        widths.push_back(widthOf(cs, l.begin, l.end) * scale);
        textWidth = std::max(textWidth, widths.back());
    }
    double y = 0, bottom = 0;
    for (size_t li = 0; li < lines.size(); ++li) {
        const Span& l = lines[li];
        const double box = boxHeight(l, scale);
        const double baselineInBox = options.lineHeight
                                         ? (box - (m.ascent + m.descent) * scale) / 2 + m.ascent * scale
                                         : lineMetrics(cs, l, runMetrics).ascent * scale; // the gap goes below
        TextLine line;
        line.top = y;
        line.baseline = y + baselineInBox;
        line.width = widths[li];
        double x = options.alignment == TextAlignment::leading  ? 0
                   : options.alignment == TextAlignment::center ? (textWidth - line.width) / 2
                                                                : textWidth - line.width;
        size_t k = buildRuns ? l.begin : l.end;
        while (k < l.end) {
            std::uint32_t runIndex = cs[k].run;
            const auto& a = runs[runIndex];
            TextRun run;
            run.origin = {x, line.baseline};
            run.fontName = a.face ? a.face->postScriptName() : std::string();
            run.fontSize = a.size * scale;
            run.color = a.color;
            run.ascent = (a.face ? a.face->ascent() : 0.8) * a.size * scale;
            run.descent = (a.face ? a.face->descent() : 0.2) * a.size * scale;
            run.face = a.face;
            double pen = 0;
            for (; k < l.end && cs[k].run == runIndex; ++k) {
                const Cluster& c = cs[k];
                if (c.ellipsis)
                    run.text += "\xE2\x80\xA6";
                else
                    run.text.append(a.text, c.byteStart, c.byteEnd - c.byteStart);
                if (a.face && !c.space && !c.newline) {
                    run.glyphs.push_back(c.glyph);
                    run.glyphX.push_back(pen + c.offset * scale);
                }
                pen += c.advance * scale;
            }
            run.width = pen;
            x += pen;
            result.displayed += run.text;
            line.runs.push_back(std::move(run));
        }
        if (buildRuns && li + 1 < lines.size()) result.displayed += '\n';
        result.lines.push_back(std::move(line));
        bottom = y + box;
        y = bottom + options.lineSpacing * scale;
    }
    result.scale = scale;
    result.size = {textWidth, bottom};
    result.firstBaseline = result.lines.empty() ? 0 : result.lines.front().baseline;
    result.lastBaseline = result.lines.empty() ? 0 : result.lines.back().baseline;
    return result;
}

} // namespace ui
