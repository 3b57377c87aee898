#pragma once
// Type: two families in three weights from the design bundle, nine text roles, the text style
// value `CorveTextSpec`, and `corveText`, through which screens set their text.

#include "ui/text/Font.hpp"
#include "ui/view/View.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace corve {

enum class CorveWeight : std::uint8_t { regular, medium, bold };
inline constexpr std::array<CorveWeight, 3> allCorveWeights{CorveWeight::regular, CorveWeight::medium,
                                                            CorveWeight::bold};
std::string_view rawValue(CorveWeight weight); // "Regular", "Medium", "Bold"
std::optional<CorveWeight> fromRawValue(std::string_view raw, std::type_identity<CorveWeight>);

enum class CorveTypeface : std::uint8_t { sans, mono };
inline constexpr std::array<CorveTypeface, 2> allCorveTypefaces{CorveTypeface::sans, CorveTypeface::mono};

namespace CorveTypefaceName {
inline constexpr std::string_view sans = "Atkinson Hyperlegible Next";
inline constexpr std::string_view mono = "Atkinson Hyperlegible Mono";
} // namespace CorveTypefaceName

std::string_view familyName(CorveTypeface typeface);
// The family name without spaces, "-", the weight's raw value: "AtkinsonHyperlegibleMono-Medium".
std::string postScriptName(CorveTypeface typeface, CorveWeight weight);

namespace CorveMonoTokens {
inline constexpr CorveWeight weight = CorveWeight::medium;
inline constexpr double tracking = -0.02;
inline constexpr double trackingFromSize = 28;
} // namespace CorveMonoTokens

// The system text style a size scales with. Our view layer has one text-size factor for all
// styles (Environment::textScale), so the style is carried and compared, not yet used to scale.
enum class DynamicTypeStyle : std::uint8_t { largeTitle, title, title3, body, subheadline, footnote, caption };
// The style for a size: 34 and above largeTitle, 24 title, 19 title3, 16 body, 14 subheadline,
// 13 footnote, below 13 caption.
DynamicTypeStyle dynamicTypeStyle(double size);

struct CorveTextSpec {
    CorveTypeface typeface = CorveTypeface::sans;
    double size = 15;
    double lineHeight = 22; // baseline to baseline
    double tracking = 0;    // a fraction of the size
    CorveWeight weight = CorveWeight::regular;
    DynamicTypeStyle dynamicTypeStyle = DynamicTypeStyle::subheadline;
    friend bool operator==(const CorveTextSpec&, const CorveTextSpec&) = default;

    CorveTextSpec() = default;
    // Without `relativeTo` the style follows from the size.
    CorveTextSpec(CorveTypeface typeface, double size, double lineHeight, double tracking, CorveWeight weight,
                  std::optional<DynamicTypeStyle> relativeTo = std::nullopt);

    // Mono at any size: a role's line height where a role has that size, else 1.25 × size
    // rounded; tracking -0.02 from 28 points up.
    static CorveTextSpec mono(double size, CorveWeight weight = CorveMonoTokens::weight);
    CorveTextSpec withWeight(CorveWeight w) const;

    std::string postScriptName() const { return corve::postScriptName(typeface, weight); }
    double trackingPoints() const { return size * tracking; }
    // Registers the faces (once), then the font of this face at `size`.
    ui::Font font() const;
};

enum class CorveTextRole : std::uint8_t {
    displayLarge,
    display,
    displaySmall,
    headline,
    title,
    lead,
    body,
    footnote,
    caption
};
inline constexpr std::array<CorveTextRole, 9> allCorveTextRoles{
    CorveTextRole::displayLarge, CorveTextRole::display,  CorveTextRole::displaySmall,
    CorveTextRole::headline,     CorveTextRole::title,    CorveTextRole::lead,
    CorveTextRole::body,         CorveTextRole::footnote, CorveTextRole::caption};
std::string_view rawValue(CorveTextRole role); // "display-lg", "display", … "caption"
std::optional<CorveTextRole> fromRawValue(std::string_view raw, std::type_identity<CorveTextRole>);
const CorveTextSpec& spec(CorveTextRole role);

// The typefaces of the design bundle, registered for this process.
namespace CorveFonts {

// Registers every font file of the bundle's Fonts/ folder, once per process, in name order;
// true when all could be used (a file registered before counts as used; no files: true).
bool registerFonts();
// The bundle's Fonts/*.ttf, read anew at each call; empty without a bundle.
std::vector<std::filesystem::path> fontURLs();
// The six faces: sans then mono, each regular, medium, bold.
std::vector<std::string> postScriptNames();

} // namespace CorveFonts

namespace detail {

// Registration that runs once: lists the files, registers each, remembers the result.
class FontRegistration {
public:
    using Lister = std::function<std::vector<std::filesystem::path>()>;
    using Registrar = std::function<bool(const std::string& path)>;
    FontRegistration(Lister list, Registrar registerFile);
    bool run();

private:
    Lister list_;
    Registrar registerFile_;
    std::once_flag once_;
    bool result_ = true;
};

// ascent + descent + line gap of the text style's face at `scaledSize`, cached per face and size.
double naturalLineHeight(CorveTypeface typeface, CorveWeight weight, double scaledSize);

} // namespace detail

// Sets `content` in the text style: the face at its size, the tracking, and a line box of exactly
// the style's line height, the extra (or missing) space split above and below. Follows the
// environment's text scale.
ui::View corveText(ui::View content, const CorveTextSpec& spec);
// A role's text style, with another weight when one is given.
ui::View corveText(ui::View content, CorveTextRole role, std::optional<CorveWeight> weight = std::nullopt);
// Mono at any size, with equal-width digits.
ui::View corveMonoText(ui::View content, double size, CorveWeight weight = CorveMonoTokens::weight);
// The view `corveText` makes for a text scale, as evaluated in a view's body.
ui::View applyTextSpec(const ui::View& content, const CorveTextSpec& spec, double textScale);

// Fonts for code that builds its own text: the role's font, and mono at any size.
ui::Font corveFont(CorveTextRole role);
ui::Font corveMonoFont(double size, CorveWeight weight = CorveMonoTokens::weight);

} // namespace corve
