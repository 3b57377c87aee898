/*
 * Turns SVG path text into drawable paths and writes such text for circles and rounded rectangles.
 * The text is cut into character offsets, an SVGTokenStream turns those into commands and numbers
 * on demand, and svgPath takes tokens in a loop, adding one segment per round and returning what
 * it has built at the first fault. A stream holds at most one pushed-back token, which is how a
 * number found where a letter could stand gets read again as an argument. cachedSVGPath puts a
 * mutex-guarded map in front of the parser, shared by the whole process.
 */
#include "Corve/interface/PathData.hpp"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <system_error>
#include <unordered_map>

namespace corve {

namespace {

using ui::Point;

// The code point at byte `i` of UTF-8 text, advancing `i` past it; negative for a malformed
// sequence. ICU's macro narrows internally, which the stricter conversion warnings flag.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
UChar32 nextCodePoint(std::string_view text, std::int32_t& i) {
    // U8_NEXT works on unsigned bytes and a 32-bit length, hence the casts. It reads the byte at
    // `i` before checking anything, so `i` must be below the length on entry.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    UChar32 cp = 0;
    U8_NEXT(bytes, i, static_cast<std::int32_t>(text.size()), cp);
    return cp;
}
#pragma GCC diagnostic pop

// The first code point of a character.
UChar32 firstCodePoint(std::string_view c) {
    std::int32_t i = 0;
    const UChar32 cp = nextCodePoint(c, i);
    // A malformed sequence counts as U+FFFD, which is neither a letter nor numeric, so the
    // tokenizer treats it as a stray character.
    return cp < 0 ? 0xFFFD : cp;
}

bool isLetter(std::string_view c) { return u_hasBinaryProperty(firstCodePoint(c), UCHAR_ALPHABETIC) != 0; }
// This takes in more than the digits 0 to 9: ½ and ² have a numeric type too. They join the
// number's text and convert then refuses it, so "1½" is dropped whole and does not become 1.
bool isNumeric(std::string_view c) { return u_getIntPropertyValue(firstCodePoint(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE; }
bool isLowercase(std::string_view c) { return u_hasBinaryProperty(firstCodePoint(c), UCHAR_LOWERCASE) != 0; }

// Character boundaries of UTF-8 text. Every ASCII character stands alone except a carriage
// return before a line feed, so ASCII data (all of the application's own) needs no ICU.
std::vector<std::size_t> characterBounds(std::string_view d) {
    // The leading 0 is present even for empty text, so the count of characters, the size less one,
    // cannot wrap below zero. Character i spans bounds[i] to bounds[i + 1].
    std::vector<std::size_t> bounds{0};
    bool ascii = true;
    for (char ch : d) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
    if (ascii) {
        for (std::size_t i = 0; i < d.size(); ++i) {
            // The pair is stepped over as one character: "a\r\nb" gives 0, 1, 3, 4.
            if (d[i] == '\r' && i + 1 < d.size() && d[i + 1] == '\n') ++i;
            bounds.push_back(i + 1);
        }
        return bounds;
    }
    // Byte offsets of every UTF-16 index, so that ICU's boundaries map back onto the text.
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(d.data(), static_cast<std::int32_t>(d.size())));
    // One slot more than there are units, because the last boundary ICU reports is the length
    // itself. Slots the loop does not write keep d.size(): "é😀" has 2 + 4 bytes and 1 + 2 units
    // and gives 0, 2, 6, 6.
    std::vector<std::size_t> byteAt(static_cast<std::size_t>(text.length()) + 1, d.size());
    {
        std::int32_t byte = 0, unit = 0;
        const auto length = static_cast<std::int32_t>(d.size());
        while (byte < length) {
            byteAt[static_cast<std::size_t>(unit)] = static_cast<std::size_t>(byte);
            const UChar32 cp = nextCodePoint(d, byte);
            // A malformed sequence takes one unit, as its replacement character does in the
            // converted text. Code points above 0xFFFF take a surrogate pair. If this count
            // drifted from ICU's, every later boundary would map to the wrong byte.
            unit += (cp < 0 || cp <= 0xFFFF) ? 1 : 2;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) {
        // Without break data every code point stands alone.
        std::int32_t byte = 0;
        const auto length = static_cast<std::int32_t>(d.size());
        while (byte < length) {
            nextCodePoint(d, byte);
            bounds.push_back(static_cast<std::size_t>(byte));
        }
        return bounds;
    }
    // After setText the iterator stands at 0, so the first next() gives the end of the first
    // character and the leading 0 is not added twice.
    it->setText(text);
    for (std::int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next())
        bounds.push_back(byteAt[static_cast<std::size_t>(b)]);
    return bounds;
}

// A number's text read as strtod reads it in the C locale, all of the text used; an overflow
// is a failed number, so no infinity reaches a path.
std::optional<double> convert(std::string_view text) {
    // from_chars does not accept a leading plus, so it is taken off here; a lone "+" then leaves
    // nothing and fails.
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The end check refuses text that is a number only at its start: for "1e" from_chars reads 1
    // and stops at the e.
    if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The command a letter stands for (the first character of its upper-case form), 0 for none.
char commandOf(const std::string& letter) {
    std::string upper;
    if (letter.size() == 1) {
        const char c = letter[0];
        // One-byte letters are raised by hand, so ordinary data does not go through ICU here.
        upper = std::string(1, (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c);
    } else {
        icu::UnicodeString u = icu::UnicodeString::fromUTF8(letter);
        u.toUpper(icu::Locale::getRoot());
        u.toUTF8String(upper);
        const auto bounds = characterBounds(upper);
        // The first character must be a single byte, so an M carrying a combining accent is no
        // command although its first byte is M. A letter that grows in upper case is judged by its
        // first character: ß becomes SS and stands for S. Empty text has one bound and gives 0.
        if (bounds.size() < 2 || bounds[1] != 1) return 0;
    }
    switch (upper[0]) {
    case 'M':
    case 'L':
    case 'H':
    case 'V':
    case 'C':
    case 'S':
    case 'Q':
    case 'A':
    case 'Z': return upper[0];
    default: return 0;
    }
}

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The endpoint arc from `from` to `to` in centre form, as a mapped arc of the unit circle.
// False when the numbers overflow, so that nothing non-finite is drawn.
bool addArc(ui::Path& path, Point from, double rx, double ry, double rotationDegrees, bool largeArc, bool sweep,
            Point to) {
    // These cases have no ellipse to solve for: a zero radius would divide by zero below, and
    // equal end points leave the centre undetermined. Both become a straight line.
    if (rx == 0 || ry == 0 || from == to) {
        path.lineTo(to);
        return true;
    }
    const double phi = rotationDegrees * std::numbers::pi / 180;
    rx = std::abs(rx);
    ry = std::abs(ry);
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    // Half the chord, turned into the ellipse's own axes, so that the rest can be worked out
    // without the rotation.
    const double dx = (from.x - to.x) / 2, dy = (from.y - to.y) / 2;
    const double x1p = cosPhi * dx + sinPhi * dy;
    const double y1p = -sinPhi * dx + cosPhi * dy;
    const double lambda = x1p * x1p / (rx * rx) + y1p * y1p / (ry * ry);
    // Radii too small to span the chord grow in proportion until they just do. From (0, 0) to (10,
    // 0) with radii of 1, x1p is -5 and lambda 25, so both radii become 5.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double rx2 = rx * rx, ry2 = ry * ry;
    // The max keeps a rounding error out of the square root: after the radii have been enlarged
    // the numerator should be 0 and may come out slightly negative.
    double c =
        std::sqrt(std::max(0.0, (rx2 * ry2 - rx2 * y1p * y1p - ry2 * x1p * x1p) / (rx2 * y1p * y1p + ry2 * x1p * x1p)));
    // Two ellipses pass through both points, and the sign picks one. From (0, 0) to (10, 10) with
    // radii of 10, c is 1: differing flags give the centre (0, 10), equal flags (10, 0).
    if (largeArc == sweep) c = -c;
    const double cxp = c * rx * y1p / ry;
    const double cyp = -c * ry * x1p / rx;
    const Point centre{cosPhi * cxp - sinPhi * cyp + (from.x + to.x) / 2,
                       sinPhi * cxp + cosPhi * cyp + (from.y + to.y) / 2};
    const Point u{(x1p - cxp) / rx, (y1p - cyp) / ry};
    const Point v{(-x1p - cxp) / rx, (-y1p - cyp) / ry};
    const double theta1 = std::atan2(u.y, u.x);
    // Cross and dot product give the signed angle between -π and π, and the sweep flag may then
    // shift it by a full turn. Around the centre (0, 10) of that example it is +90° with sweep
    // set, and becomes -270° with sweep clear.
    double delta = std::atan2(u.x * v.y - u.y * v.x, u.x * v.x + u.y * v.y);
    if (sweep && delta < 0) delta += 2 * std::numbers::pi;
    if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
    // This check comes before the path is touched, so a false result leaves it as it was.
    if (!finite(centre) || !std::isfinite(rx) || !std::isfinite(ry) || !std::isfinite(theta1) || !std::isfinite(delta))
        return false;
    // The order matters: the unit circle is stretched to the radii, then turned, then moved to the
    // centre. Turning before stretching would skew the ellipse.
    const auto transform = ui::AffineTransform::scale(rx, ry)
                               .concatenating(ui::AffineTransform::rotation(ui::Angle{phi}))
                               .concatenating(ui::AffineTransform::translation(centre.x, centre.y));
    path.addTransformedUnitArc(ui::Angle{theta1}, ui::Angle{delta}, transform);
    return true;
}

} // namespace

// The stream gets its own copy of the text, so the caller's may go away; the bounds are offsets
// and fit the copy as well.
SVGTokenStream svgTokens(std::string_view d) { return SVGTokenStream(std::string(d), characterBounds(d)); }

// `i` must be below size(), since the bound after it is read too. The view points into text_ and
// lives no longer than the stream.
std::string_view SVGTokenStream::at(std::size_t i) const {
    return std::string_view(text_).substr(bounds_[i], bounds_[i + 1] - bounds_[i]);
}

std::optional<SVGToken> SVGTokenStream::next() {
    if (pushed_) {
        std::optional<SVGToken> token = std::move(pushed_);
        // Moving from an optional leaves it engaged, so without the reset the emptied token would
        // be handed out again.
        pushed_.reset();
        return token;
    }
    return read();
}

std::optional<SVGToken> SVGTokenStream::read() {
    const std::size_t count = size();
    // Each round skips separators and then returns a command or a number, or drops a failed number
    // and goes round again. A tab is not among the separators, but it starts an empty number that
    // fails and so is passed over as well.
    for (;;) {
        while (index_ < count && (at(index_) == " " || at(index_) == "," || at(index_) == "\n")) ++index_;
        if (index_ >= count) return std::nullopt;
        std::string_view c = at(index_);
        // The letter e is left to the number scan below because it marks an exponent, so it cannot
        // be a command.
        if (c != "e" && c != "E" && isLetter(c)) {
            ++index_;
            return SVGToken::command(std::string(c));
        }
        std::string text;
        if (c == "-" || c == "+") {
            text += c;
            ++index_;
        }
        // A second point ends the number, so "1.5.5" reads as 1.5 and 0.5.
        bool point = false;
        while (index_ < count) {
            c = at(index_);
            if (c == "." && !point) {
                point = true;
            } else if (c == "e" || c == "E") {
                text += c;
                ++index_;
                // A sign is taken inside a number only straight after its exponent letter.
                // Elsewhere it ends the number, so "10-5" reads as 10 and -5.
                if (index_ < count && (at(index_) == "-" || at(index_) == "+")) {
                    text += at(index_);
                    ++index_;
                }
                continue;
            } else if (!isNumeric(c)) {
                break;
            }
            text += c;
            ++index_;
        }
        // The step after a failure guarantees progress: for "#5" the text is empty, the # is
        // passed over and 5 is read. In "-M5" the lone minus fails and takes the M with it.
        if (auto v = convert(text)) return SVGToken::number(*v);
        // A failed number goes, and the character that ended it with it.
        if (index_ < count) ++index_;
    }
}

std::optional<Point> SVGTokenStream::point(Point base) {
    double xy[2] = {0, 0};
    for (double& v : xy) {
        auto token = next();
        if (!token) return std::nullopt;
        if (token->isCommand()) {
            pushBack(std::move(*token));
            return std::nullopt;
        }
        v = token->numberValue();
    }
    return Point{base.x + xy[0], base.y + xy[1]};
}

ui::Path svgPath(std::string_view d) {
    SVGTokenStream tokens = svgTokens(d);
    ui::Path path;
    // Data that opens with numbers counts as a move: "5 5 10 10" moves to (5, 5) and then draws a
    // line to (10, 10).
    std::string command = "M";
    Point current, subpathStart, lastControl;
    bool lastWasCubic = false;

    // Unlike point(), this does not push a command back; both callers end the parse when it gives
    // nothing.
    auto number = [&tokens]() -> std::optional<double> {
        auto token = tokens.next();
        if (!token || token->isCommand()) return std::nullopt;
        return token->numberValue();
    };

    std::optional<SVGToken> token = tokens.next();
    while (token) {
        if (token->isCommand()) {
            command = token->letter();
        } else {
            // Z takes no numbers; reading this one again would never end.
            if (commandOf(command) == 'Z') return path;
            // A number where a letter could stand repeats the last command, and goes back so that
            // the case below reads it as its first argument.
            tokens.pushBack(std::move(*token));
        }
        const char op = commandOf(command);
        if (op == 0) return path;
        const bool relative = isLowercase(command);
        const Point base = relative ? current : Point{};
        bool cubic = false;
        switch (op) {
        case 'M': {
            auto p = tokens.point(base);
            if (!p || !finite(*p)) return path;
            path.moveTo(*p);
            current = subpathStart = *p;
            // Further pairs after a move are lines, absolute or relative as the move was.
            command = relative ? "l" : "L";
            break;
        }
        case 'L': {
            auto p = tokens.point(base);
            if (!p || !finite(*p)) return path;
            path.lineTo(*p);
            current = *p;
            break;
        }
        case 'H':
        case 'V': {
            auto v = number();
            if (!v) return path;
            // The axis that stays put comes from `current`, because `base` is zero for an absolute
            // command.
            const Point p = op == 'H' ? Point{base.x + *v, current.y} : Point{current.x, base.y + *v};
            if (!finite(p)) return path;
            path.lineTo(p);
            current = p;
            break;
        }
        case 'C': {
            auto c1 = tokens.point(base);
            // Each read waits for the one before, so a present `p` means that both control points
            // are present too.
            auto c2 = c1 ? tokens.point(base) : std::nullopt;
            auto p = c2 ? tokens.point(base) : std::nullopt;
            if (!p || !finite(*c1) || !finite(*c2) || !finite(*p)) return path;
            path.cubicTo(*c1, *c2, *p);
            lastControl = *c2;
            current = *p;
            cubic = true;
            break;
        }
        case 'S': {
            auto c2 = tokens.point(base);
            auto p = c2 ? tokens.point(base) : std::nullopt;
            if (!p) return path;
            // The first control point mirrors the previous curve's second one about the current
            // point: at (10, 0) after a control at (8, 3) it is (12, -3). It is checked for
            // finiteness because the doubling can overflow.
            const Point c1 = lastWasCubic ? current * 2 - lastControl : current;
            if (!finite(c1) || !finite(*c2) || !finite(*p)) return path;
            path.cubicTo(c1, *c2, *p);
            lastControl = *c2;
            current = *p;
            cubic = true;
            break;
        }
        case 'Q': {
            auto c = tokens.point(base);
            auto p = c ? tokens.point(base) : std::nullopt;
            if (!p || !finite(*c) || !finite(*p)) return path;
            // `cubic` stays false here, so an S after a Q starts its curve at the current point.
            path.quadTo(*c, *p);
            current = *p;
            break;
        }
        case 'A': {
            // In order: the two radii, the rotation in degrees, the large-arc flag and the sweep
            // flag. The flags are read as plain numbers, and any value other than 0 sets them.
            double values[5] = {};
            for (double& v : values) {
                auto n = number();
                if (!n) return path;
                v = *n;
            }
            auto p = tokens.point(base);
            if (!p || !finite(*p)) return path;
            if (!addArc(path, current, values[0], values[1], values[2], values[3] != 0, values[4] != 0, *p))
                return path;
            current = *p;
            break;
        }
        case 'Z':
            path.close();
            // A relative command after the close measures from the start of the subpath.
            current = subpathStart;
            break;
        default: return path;
        }
        // Set after every command, so that S mirrors a control point only when a C or S came
        // directly before it.
        lastWasCubic = cubic;
        token = tokens.next();
    }
    return path;
}

namespace {

// Together with std::equal_to<> this lets find take a string_view without building a string. The
// standard guarantees that a string and a view of the same text hash alike.
struct TransparentHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct PathCache {
    // Guards both members below.
    std::mutex lock;
    // Entries are added and not removed, and the map's nodes stay put when it rehashes; the
    // references handed out by cachedSVGPath rest on both.
    std::unordered_map<std::string, ui::Path, TransparentHash, std::equal_to<>> paths;
    std::uint64_t parses = 0;
};

PathCache& pathCache() {
    static PathCache cache;
    return cache;
}

} // namespace

const ui::Path& cachedSVGPath(std::string_view d) {
    PathCache& cache = pathCache();
    std::lock_guard guard(cache.lock);
    if (auto it = cache.paths.find(d); it != cache.paths.end()) return it->second;
    // Parsed inside the lock: two callers asking for one new string parse it once.
    ++cache.parses;
    // svgPath does not come back to the cache, so holding the non-recursive mutex across the parse
    // cannot deadlock.
    return cache.paths.emplace(std::string(d), svgPath(d)).first->second;
}

namespace detail {

std::uint64_t cachedSVGPathParses() {
    PathCache& cache = pathCache();
    std::lock_guard guard(cache.lock);
    return cache.parses;
}

std::string svgNumber(double v) {
    char out[64];
    const double magnitude = std::abs(v);
    // Zero is kept out of the exponent form and is written "0.0". For very large values the fixed
    // form could need over 300 digits, far more than the buffer holds.
    const bool exponent = v != 0 && (magnitude < 1e-4 || magnitude >= 9007199254740992.0);
    const auto result =
        std::to_chars(out, out + sizeof out, v, exponent ? std::chars_format::scientific : std::chars_format::fixed);
    std::string text(out, result.ptr);
    // An integral value gets its ".0" here: 5 becomes "5.0", while 1e16 is already in exponent
    // form and stays as it is.
    if (std::isfinite(v) && !exponent && text.find('.') == std::string::npos) text += ".0";
    return text;
}

} // namespace detail

std::string svgCircle(double cx, double cy, double r) {
    using detail::svgNumber;
    // Two half arcs are needed because an arc that ends where it starts has no definite centre,
    // and addArc would draw it as a line. A circle at (10, 10) with radius 5 starts "M5.0 10.0a5.0
    // 5.0 0 1 0 10.0 0".
    const std::string rr = svgNumber(r) + " " + svgNumber(r);
    return "M" + svgNumber(cx - r) + " " + svgNumber(cy) + "a" + rr + " 0 1 0 " + svgNumber(2 * r) + " 0a" + rr +
           " 0 1 0 " + svgNumber(-2 * r) + " 0z";
}

std::string svgRoundedRect(double x, double y, double width, double height, double radius) {
    using detail::svgNumber;
    // The radius should lie between 0 and half the shorter side, or the straight edges get
    // negative lengths and run backwards. For 100 × 40 with radius 8 the edges are 84 and 24.
    const double r = radius;
    const std::string arc = "a" + svgNumber(r) + " " + svgNumber(r) + " 0 0 1 ";
    return "M" + svgNumber(x + r) + " " + svgNumber(y) + "h" + svgNumber(width - 2 * r) + arc + svgNumber(r) + " " +
           svgNumber(r) + "v" + svgNumber(height - 2 * r) + arc + svgNumber(-r) + " " + svgNumber(r) + "h" +
           svgNumber(-(width - 2 * r)) + arc + svgNumber(-r) + " " + svgNumber(-r) + "v" +
           svgNumber(-(height - 2 * r)) + arc + svgNumber(r) + " " + svgNumber(-r) + "z";
}

} // namespace corve
