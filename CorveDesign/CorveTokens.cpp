/*
 * Builds the lookup tables from CSS variable name to value. The spacing and radius lists are kept
 * once as numbers and feed both the text table, through px(), and the numeric byToken() maps, so
 * the two forms agree. Colours come from CorvePalette and the remaining rows are literal text.
 * Each table is a function-local static, built on the first call and then shared by reference.
 */
#include "CorveDesign/CorveTokens.hpp"

#include "CorveDesign/CorveColors.hpp"

#include <cstdio>
#include <utility>
#include <vector>

namespace corve {

namespace {

std::string hexText(const CorveRGBA& c) {
    // The "#", six hex digits and the terminator fill the buffer exactly; snprintf would cut
    // longer text rather than overrun it.
    char out[8];
    std::snprintf(out, sizeof out, "#%06X", static_cast<unsigned>(c.hex()));
    return out;
}

std::string px(double points) { return std::to_string(static_cast<int>(points)) + "px"; }

// The one place where a spacing step's name is tied to its constant. A constant added to
// CorveSpacing reaches neither raw() nor byToken() until it has a row here.
const std::vector<std::pair<std::string, double>>& spacingSteps() {
    static const std::vector<std::pair<std::string, double>> steps{
        {"--spacing-1", CorveSpacing::s1},   {"--spacing-2", CorveSpacing::s2},   {"--spacing-3", CorveSpacing::s3},
        {"--spacing-4", CorveSpacing::s4},   {"--spacing-5", CorveSpacing::s5},   {"--spacing-6", CorveSpacing::s6},
        {"--spacing-8", CorveSpacing::s8},   {"--spacing-10", CorveSpacing::s10}, {"--spacing-12", CorveSpacing::s12},
        {"--spacing-16", CorveSpacing::s16}, {"--spacing-24", CorveSpacing::s24}, {"--spacing-32", CorveSpacing::s32},
    };
    return steps;
}

// The same arrangement for the radii; full is an ordinary row and comes out as "999px".
const std::vector<std::pair<std::string, double>>& radiusSteps() {
    static const std::vector<std::pair<std::string, double>> steps{
        {"--radius-sm", CorveRadius::sm}, {"--radius-md", CorveRadius::md},     {"--radius-lg", CorveRadius::lg},
        {"--radius-xl", CorveRadius::xl}, {"--radius-full", CorveRadius::full},
    };
    return steps;
}

} // namespace

namespace CorveTokens {

const std::unordered_map<std::string, std::string>& raw() {
    static const std::unordered_map<std::string, std::string> table = [] {
        // In the order of the source list: colours (light values), then the rest.
        std::vector<std::pair<std::string, std::string>> rows;
        for (const auto& e : CorvePalette::entries) rows.emplace_back(e.cssName, hexText(e.pair.light));
        // These texts are independent of the constants used by layout and type code: "40%" here
        // and CorveOpacity::disabled, or "56px" and the size of the display role, have to be
        // changed together.
        const std::pair<const char*, const char*> fixed[] = {
            {"--font-sans", "\"Atkinson Hyperlegible Next\""},
            {"--font-mono", "\"Atkinson Hyperlegible Mono\""},
            {"--text-caption", "12px"},
            {"--text-footnote", "13px"},
            {"--text-body", "15px"},
            {"--text-lead", "17px"},
            {"--text-title", "20px"},
            {"--text-headline", "28px"},
            {"--text-display-sm", "40px"},
            {"--text-display", "56px"},
            {"--text-display-lg", "80px"},
            {"--text-display-xl", "104px"},
            {"--text-hero", "160px"},
            {"--font-weight-regular", "400"},
            {"--font-weight-medium", "500"},
            {"--font-weight-semibold", "600"},
            {"--font-weight-bold", "700"},
            {"--tracking-display", "-0.02em"},
            {"--tracking-tight", "-0.01em"},
            {"--tracking-normal", "0em"},
            {"--tracking-label", "0.01em"},
            {"--leading-caption", "16px"},
            {"--leading-body", "22px"},
            {"--leading-lead", "26px"},
            {"--leading-headline", "32px"},
            {"--leading-display-sm", "42px"},
            {"--leading-display", "56px"},
            {"--leading-display-lg", "76px"},
            {"--leading-display-xl", "100px"},
            {"--leading-hero", "150px"},
            {"--opacity-disabled", "40%"},
            {"--opacity-muted", "64%"},
            {"--breakpoint-sm", "390px"},
            {"--breakpoint-md", "768px"},
            {"--breakpoint-lg", "1100px"},
            {"--breakpoint-xl", "1440px"},
            {"--container-text", "560px"},
            {"--container-sheet", "720px"},
            {"--container-page", "1200px"},
        };
        for (const auto& [name, value] : fixed) rows.emplace_back(name, value);
        for (const auto& [name, points] : spacingSteps()) rows.emplace_back(name, px(points));
        for (const auto& [name, points] : radiusSteps()) rows.emplace_back(name, px(points));
        const std::pair<const char*, const char*> appended[] = {
            {"--leading-title", "26px"},
            {"--leading-footnote", "18px"},
            {"--text-display-xs", "32px"},
            {"--leading-display-xs", "36px"},
        };
        for (const auto& [name, value] : appended) rows.emplace_back(name, value);
        // The map keeps the first row when a name repeats, so a later row can't override an
        // earlier one. The order of the rows is not kept.
        return std::unordered_map<std::string, std::string>(rows.begin(), rows.end());
    }();
    return table;
}

} // namespace CorveTokens

const std::unordered_map<std::string, double>& CorveSpacing::byToken() {
    // The keys keep their leading dashes: "--spacing-6" finds 24, "spacing-6" finds nothing.
    static const std::unordered_map<std::string, double> map(spacingSteps().begin(), spacingSteps().end());
    return map;
}

const std::unordered_map<std::string, double>& CorveRadius::byToken() {
    static const std::unordered_map<std::string, double> map(radiusSteps().begin(), radiusSteps().end());
    return map;
}

} // namespace corve
