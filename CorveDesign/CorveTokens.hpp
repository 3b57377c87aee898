#pragma once
// The token set in CSS custom-property form, its source tags, and the spacing, radius and
// opacity scales for layout code.

#include <string>
#include <string_view>
#include <unordered_map>

namespace corve {

namespace CorveTokens {

// CSS variable name (with its leading "--") → value text; 81 rows, built on first use.
const std::unordered_map<std::string, std::string>& raw();
// The identifier of the token set's source file (a ULID) and a short hash of the set.
inline constexpr std::string_view paperFileID = "01M9RSYQJWE8JJ2AC9642GXTQE";
inline constexpr std::string_view paperTokensHash = "3ff465da";

} // namespace CorveTokens

// Step n is 4 × n points; there are no steps 7, 9, 11 …
namespace CorveSpacing {

inline constexpr double s1 = 4;
inline constexpr double s2 = 8;
inline constexpr double s3 = 12;
inline constexpr double s4 = 16;
inline constexpr double s5 = 20;
inline constexpr double s6 = 24;
inline constexpr double s8 = 32;
inline constexpr double s10 = 40;
inline constexpr double s12 = 48;
inline constexpr double s16 = 64;
inline constexpr double s24 = 96;
inline constexpr double s32 = 128;

// "--spacing-n" → points, one entry per step.
const std::unordered_map<std::string, double>& byToken();

} // namespace CorveSpacing

namespace CorveRadius {

inline constexpr double sm = 6;
inline constexpr double md = 10;
inline constexpr double lg = 16;
inline constexpr double xl = 24;
inline constexpr double full = 999;
// Role names: the same values under the names the screens use.
inline constexpr double status = full;
inline constexpr double control = md;
inline constexpr double card = lg;
inline constexpr double sheet = xl;

// The five scale steps only ("--radius-sm" … "--radius-full"); the role names are not in it.
const std::unordered_map<std::string, double>& byToken();

} // namespace CorveRadius

namespace CorveOpacity {

inline constexpr double disabled = 0.40;
inline constexpr double muted = 0.64;

} // namespace CorveOpacity

} // namespace corve
