#pragma once
// Unicode text segmentation for the text editor, done by the library's Qt-backed part
// (ui/qt/QtTextBoundaries.cpp). Offsets are UTF-8 byte offsets into valid UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace ui::backend {

// The text as valid UTF-8: broken sequences become U+FFFD.
std::string validUtf8(std::string_view text);
// The grapheme boundary before / after `from` (0 or the end when there is none).
std::size_t previousGrapheme(const std::string& text, std::size_t from);
std::size_t nextGrapheme(const std::string& text, std::size_t from);
// The start of the word before `from`, over any spaces between; the end of the word after it.
std::size_t previousWordStart(const std::string& text, std::size_t from);
std::size_t nextWordEnd(const std::string& text, std::size_t from);

} // namespace ui::backend
