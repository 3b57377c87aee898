/*
 * Resolves text roles and sizes to a typeface, size, line height, tracking and weight, and applies
 * them to views. corveText() wraps a view in a modifier; when its body is evaluated,
 * applyTextSpec() registers the fonts, measures the face's natural line height and makes up the
 * difference to the wanted line height with line spacing and padding. corveFont() and
 * corveMonoFont() give only the font, without line height or tracking. Registration has to come
 * before measuring, since measured heights are cached.
 */
#include "CorveDesign/CorveTypography.hpp"

#include "CorveDesign/resource_bundle_accessor.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace corve {

std::string_view rawValue(CorveWeight weight) {
    switch (weight) {
    case CorveWeight::regular: return "Regular";
    case CorveWeight::medium: return "Medium";
    case CorveWeight::bold: return "Bold";
    }
    return "Regular";
}

std::optional<CorveWeight> fromRawValue(std::string_view raw, std::type_identity<CorveWeight>) {
    for (CorveWeight w : allCorveWeights)
        if (rawValue(w) == raw) return w;
    return std::nullopt;
}

std::string_view familyName(CorveTypeface typeface) {
    return typeface == CorveTypeface::mono ? CorveTypefaceName::mono : CorveTypefaceName::sans;
}

// Drops the spaces of the family name and appends the weight: a family "Some Sans" in bold would
// give "SomeSans-Bold".
std::string postScriptName(CorveTypeface typeface, CorveWeight weight) {
    std::string name;
    for (char c : familyName(typeface))
        if (c != ' ') name += c;
    name += '-';
    name += rawValue(weight);
    return name;
}

// The thresholds are tested from the largest down, so each is a lower bound: 28 gives title, 17
// body, 15 subheadline and 12 caption.
DynamicTypeStyle dynamicTypeStyle(double size) {
    if (size >= 34) return DynamicTypeStyle::largeTitle;
    if (size >= 24) return DynamicTypeStyle::title;
    if (size >= 19) return DynamicTypeStyle::title3;
    if (size >= 16) return DynamicTypeStyle::body;
    if (size >= 14) return DynamicTypeStyle::subheadline;
    if (size >= 13) return DynamicTypeStyle::footnote;
    return DynamicTypeStyle::caption;
}

CorveTextSpec::CorveTextSpec(CorveTypeface typeface_, double size_, double lineHeight_, double tracking_,
                             CorveWeight weight_, std::optional<DynamicTypeStyle> relativeTo)
    : typeface(typeface_),
      size(size_),
      lineHeight(lineHeight_),
      tracking(tracking_),
      weight(weight_),
      dynamicTypeStyle(relativeTo ? *relativeTo : corve::dynamicTypeStyle(size_)) {}

// A size equal to a role's takes that role's line height: 20 gives 26, where the formula would
// give 25. A size without a role, such as 14, gets 17.5 rounded to 18. The comparison is exact, so
// 20.5 uses the formula. Only the line height is borrowed; the role's weight and tracking are not.
CorveTextSpec CorveTextSpec::mono(double size, CorveWeight weight) {
    double lineHeight = std::round(size * 1.25); // halves away from zero
    for (CorveTextRole role : allCorveTextRoles)
        if (spec(role).size == size) {
            lineHeight = spec(role).lineHeight;
            break;
        }
    const double tracking = size >= CorveMonoTokens::trackingFromSize ? CorveMonoTokens::tracking : 0.0;
    return CorveTextSpec(CorveTypeface::mono, size, lineHeight, tracking, weight);
}

CorveTextSpec CorveTextSpec::withWeight(CorveWeight w) const {
    CorveTextSpec copy = *this;
    copy.weight = w;
    return copy;
}

ui::Font CorveTextSpec::font() const {
    CorveFonts::registerFonts();
    return ui::Font::custom(postScriptName(), size);
}

namespace {

struct RoleRow {
    CorveTextRole role;
    std::string_view raw;
    CorveTextSpec spec;
};

// row() indexes by the enumerator's value, so the rows must follow the order of CorveTextRole. No
// two rows share a size, which leaves mono() at most one match.
const std::array<RoleRow, 9>& roleTable() {
    using T = CorveTypeface;
    using W = CorveWeight;
    using D = DynamicTypeStyle;
    static const std::array<RoleRow, 9> rows{{
        {CorveTextRole::displayLarge, "display-lg", {T::sans, 80, 76, -0.02, W::bold, D::largeTitle}},
        {CorveTextRole::display, "display", {T::sans, 56, 56, -0.02, W::bold, D::largeTitle}},
        {CorveTextRole::displaySmall, "display-sm", {T::sans, 40, 42, -0.02, W::bold, D::largeTitle}},
        {CorveTextRole::headline, "headline", {T::sans, 28, 32, -0.01, W::bold, D::title}},
        {CorveTextRole::title, "title", {T::sans, 20, 26, 0, W::bold, D::title3}},
        {CorveTextRole::lead, "lead", {T::sans, 17, 26, 0, W::regular, D::body}},
        {CorveTextRole::body, "body", {T::sans, 15, 22, 0, W::regular, D::subheadline}},
        {CorveTextRole::footnote, "footnote", {T::sans, 13, 18, 0, W::bold, D::footnote}},
        {CorveTextRole::caption, "caption", {T::mono, 12, 16, 0, W::medium, D::caption}},
    }};
    return rows;
}

const RoleRow& row(CorveTextRole role) { return roleTable()[static_cast<std::size_t>(role)]; }

} // namespace

std::string_view rawValue(CorveTextRole role) { return row(role).raw; }

std::optional<CorveTextRole> fromRawValue(std::string_view raw, std::type_identity<CorveTextRole>) {
    for (const auto& r : roleTable())
        if (r.raw == raw) return r.role;
    return std::nullopt;
}

const CorveTextSpec& spec(CorveTextRole role) { return row(role).spec; }

namespace detail {

FontRegistration::FontRegistration(Lister list, Registrar registerFile)
    : list_(std::move(list)), registerFile_(std::move(registerFile)) {}

// Concurrent callers wait for the first to finish and then read its result. The result says that
// no file failed, so an empty list gives true. If the lister or the registrar throws, the next
// call starts over.
bool FontRegistration::run() {
    std::call_once(once_, [this] {
        bool all = true;
        for (const auto& file : list_())
            if (!registerFile_(file.string())) all = false; // the rest still register
        result_ = all;
    });
    return result_;
}

double naturalLineHeight(CorveTypeface typeface, CorveWeight weight, double scaledSize) {
    struct Key {
        CorveTypeface typeface;
        CorveWeight weight;
        double size;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<double>{}(k.size) * 31u + static_cast<std::size_t>(k.typeface) * 7u +
                   static_cast<std::size_t>(k.weight);
        }
    };
    // Views are evaluated on the main thread; a cache per thread needs no lock.
    thread_local std::unordered_map<Key, double, KeyHash> cache;
    const Key key{typeface, weight, scaledSize};
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    double natural = scaledSize; // the text layout's own measure when no face is registered at all
    // The face's metrics are taken as fractions of the font size: ascent 0.95, descent 0.25 and no
    // line gap at size 20 give a natural height of 24.
    if (auto face = ui::Font::custom(postScriptName(typeface, weight), scaledSize).resolve())
        natural = (face->ascent() + face->descent() + face->lineGap()) * scaledSize;
    // Each distinct size adds an entry, so a continuously changing text scale would grow the cache
    // without limit; it is emptied once it holds more than 1024. The fallback height is cached as
    // well.
    if (cache.size() > 1024) cache.clear();
    cache.emplace(key, natural);
    return natural;
}

} // namespace detail

namespace CorveFonts {

std::vector<std::filesystem::path> fontURLs() {
    const DesignBundle* bundle = designResourceBundle();
    if (!bundle) return {};
    return bundle->urls("ttf", "Fonts");
}

bool registerFonts() {
    static detail::FontRegistration registration(
        fontURLs, [](const std::string& path) { return ui::FontRegistry::shared().registerFile(path); });
    const bool all = registration.run();
    // Text without a face of its own is set in the body face, whichever file registered first.
    static const bool bodyIsDefault = [] {
        auto& registry = ui::FontRegistry::shared();
        const std::string sans(CorveTypefaceName::sans);
        // Looked up after registration has run, as the face has to be in the registry by then.
        // Without a regular sans face the system family stays as it was.
        if (registry.face(sans, ui::FontWeight::regular)) registry.setSystemFamily(sans);
        return true;
    }();
    (void)bodyIsDefault;
    return all;
}

std::vector<std::string> postScriptNames() {
    std::vector<std::string> names;
    for (CorveTypeface t : allCorveTypefaces)
        for (CorveWeight w : allCorveWeights) names.push_back(postScriptName(t, w));
    return names;
}

} // namespace CorveFonts

namespace {

// Evaluated with the view's environment, so that the line box follows the text scale.
struct CorveTextModifier {
    ui::View content;
    CorveTextSpec spec;
    ui::View body(ui::Context& ctx) const { return applyTextSpec(content, spec, ctx.environment().textScale); }
};

} // namespace

ui::View applyTextSpec(const ui::View& content, const CorveTextSpec& spec, double textScale) {
    // A zero, negative or NaN scale counts as 1, which also keeps the division by k below defined.
    const double k = textScale > 0 ? textScale : 1;
    const double scaledSize = spec.size * k;
    const double lineBox = spec.lineHeight * k;
    CorveFonts::registerFonts();
    // At scale 2 the body role has size 30 and a line box of 44. With a natural height of 36 the
    // gap is 8: line spacing goes in as 4, to be scaled back to 8, and padding as 4 above and
    // below, so two lines take 88. A negative gap leaves line spacing at 0 but makes the padding
    // negative.
    const double gap = lineBox - detail::naturalLineHeight(spec.typeface, spec.weight, scaledSize);
    // The view layer scales font size, tracking and line spacing by the text scale itself, so
    // those go in unscaled; the padding is not scaled there.
    return content.font(ui::Font::custom(spec.postScriptName(), spec.size))
        .tracking(spec.trackingPoints())
        .lineSpacing(std::max(gap, 0.0) / k)
        .padding(ui::Edges::vertical(), gap / 2);
}

ui::View corveText(ui::View content, const CorveTextSpec& spec) {
    return ui::View(CorveTextModifier{std::move(content), spec});
}

// A weight override works on a copy; the row in the shared table keeps its own weight.
ui::View corveText(ui::View content, CorveTextRole role, std::optional<CorveWeight> weight) {
    const CorveTextSpec& s = spec(role);
    return corveText(std::move(content), weight ? s.withWeight(*weight) : s);
}

ui::View corveMonoText(ui::View content, double size, CorveWeight weight) {
    return corveText(std::move(content), CorveTextSpec::mono(size, weight)).monospacedDigit();
}

ui::Font corveFont(CorveTextRole role) { return spec(role).font(); }

ui::Font corveMonoFont(double size, CorveWeight weight) { return CorveTextSpec::mono(size, weight).font(); }

} // namespace corve
