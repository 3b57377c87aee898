// Grapheme and word boundaries through QTextBoundaryFinder, which works in UTF-16.
#include "ui/input/TextBoundaries.hpp"

#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace ui::backend {
namespace {

// Turns a position in UTF-16 units into a byte offset, taking each character's length from its
// lead byte. Only a four-byte character counts as two units: in "aé😀" unit 2 is byte 3 and unit 4
// is byte 7.
size_t utf16ToByte(const std::string& s, qsizetype unit) {
    size_t byte = 0;
    qsizetype units = 0;
    while (byte < s.size() && units < unit) {
        const auto c = static_cast<unsigned char>(s[byte]);
        const size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        units += len == 4 ? 2 : 1;
        byte += len;
    }
    // A last character cut short would carry the count past the end.
    return std::min(byte, s.size());
}

// The inverse. An offset inside a character counts that character whole.
qsizetype byteToUtf16(const std::string& s, size_t byte) {
    qsizetype units = 0;
    size_t i = 0;
    while (i < s.size() && i < byte) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        units += len == 4 ? 2 : 1;
        i += len;
    }
    return units;
}

// Steps from boundary to boundary until accept takes one; when none is left the answer is the end
// of the text in that direction.
template <class Accept>
size_t seek(const std::string& text, size_t from, QTextBoundaryFinder::BoundaryType type, bool forward, Accept accept) {
    const QString q = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QTextBoundaryFinder finder(type, q);
    finder.setPosition(byteToUtf16(text, from));
    for (;;) {
        const qsizetype p = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
        if (p < 0) return forward ? text.size() : 0;
        if (accept(finder)) return utf16ToByte(text, p);
    }
}

} // namespace

// Malformed bytes come back as U+FFFD, so the result can differ in length; offsets must be taken
// in the result.
std::string validUtf8(std::string_view s) {
    const QByteArray bytes = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

size_t previousGrapheme(const std::string& text, size_t from) {
    return seek(text, from, QTextBoundaryFinder::Grapheme, false, [](auto&) { return true; });
}

size_t nextGrapheme(const std::string& text, size_t from) {
    return seek(text, from, QTextBoundaryFinder::Grapheme, true, [](auto&) { return true; });
}

// In "one two", 7 gives 4, and 4 gives 0 because the boundary at 3 only ends a word.
size_t previousWordStart(const std::string& text, size_t from) {
    return seek(text, from, QTextBoundaryFinder::Word, false,
                [](QTextBoundaryFinder& f) { return f.boundaryReasons().testFlag(QTextBoundaryFinder::StartOfItem); });
}

// In "one two", 3 gives 7, since the boundary at 4 only starts a word.
size_t nextWordEnd(const std::string& text, size_t from) {
    return seek(text, from, QTextBoundaryFinder::Word, true,
                [](QTextBoundaryFinder& f) { return f.boundaryReasons().testFlag(QTextBoundaryFinder::EndOfItem); });
}

} // namespace ui::backend
