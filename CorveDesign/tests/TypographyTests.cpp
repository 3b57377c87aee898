// Type: names and tables, the once-only registration of the bundle's faces, and how corveText
// sets text in the real faces (line box, text scale, kerning, equal-width digits).
#include "CorveDesign/CorveTypography.hpp"

#include "ui/view/ViewHarness.hpp"
#include "ui/view/Views.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace corve;

namespace {

// T appears only in the return type, so callers have to name it, as in parse<CorveWeight>("Bold").
// The empty std::type_identity tag then picks the fromRawValue overload for that type.
template <class T>
std::optional<T> parse(std::string_view raw) {
    return fromRawValue(raw, std::type_identity<T>{});
}

TEST(CorveTypography, namesAndRawValues) {
    EXPECT_EQ(postScriptName(CorveTypeface::mono, CorveWeight::bold), "AtkinsonHyperlegibleMono-Bold");
    EXPECT_EQ(postScriptName(CorveTypeface::sans, CorveWeight::regular), "AtkinsonHyperlegibleNext-Regular");
    // Vector equality checks order as well as content: the sans faces come first, then the mono
    // ones, each running regular, medium, bold.
    EXPECT_EQ(CorveFonts::postScriptNames(),
              (std::vector<std::string>{"AtkinsonHyperlegibleNext-Regular", "AtkinsonHyperlegibleNext-Medium",
                                        "AtkinsonHyperlegibleNext-Bold", "AtkinsonHyperlegibleMono-Regular",
                                        "AtkinsonHyperlegibleMono-Medium", "AtkinsonHyperlegibleMono-Bold"}));
    EXPECT_EQ(parse<CorveWeight>("Bold"), CorveWeight::bold);
    // Raw values match by exact case, and an unknown string gives nullopt rather than a default
    // weight.
    EXPECT_EQ(parse<CorveWeight>("bold"), std::nullopt);
    EXPECT_EQ(parse<CorveTextRole>("display-lg"), CorveTextRole::displayLarge);
    // A role's raw value is its own string, not the enumerator's name, so renaming an enumerator
    // must leave the string alone.
    EXPECT_EQ(parse<CorveTextRole>("displayLarge"), std::nullopt);
    // The round trip also catches two roles sharing one raw value: parsing can give back only one
    // of them, so the other would fail.
    for (CorveTextRole role : allCorveTextRoles) EXPECT_EQ(parse<CorveTextRole>(rawValue(role)), role);
}

TEST(CorveTypography, roleTableAndWeightOverride) {
    const CorveTextSpec& footnote = spec(CorveTextRole::footnote);
    EXPECT_EQ(footnote, CorveTextSpec(CorveTypeface::sans, 13, 18, 0, CorveWeight::bold, DynamicTypeStyle::footnote));
    EXPECT_EQ(spec(CorveTextRole::displayLarge),
              CorveTextSpec(CorveTypeface::sans, 80, 76, -0.02, CorveWeight::bold, DynamicTypeStyle::largeTitle));
    // withWeight hands back a changed spec and leaves the table's entry alone. Only the weight,
    // and with it the PostScript name, differs; size, line height and style carry over.
    const CorveTextSpec caption = spec(CorveTextRole::caption).withWeight(CorveWeight::bold);
    EXPECT_EQ(caption.postScriptName(), "AtkinsonHyperlegibleMono-Bold");
    EXPECT_EQ(caption.size, 12);
    EXPECT_EQ(caption.lineHeight, 16);
    EXPECT_EQ(caption.dynamicTypeStyle, DynamicTypeStyle::caption);
    // Tracking is stored as a fraction of the size, and trackingPoints() turns it into points. The
    // comparison is exact, so the computed value must round to the same double as the literal.
    EXPECT_EQ(spec(CorveTextRole::headline).trackingPoints(), -0.28);
}

TEST(CorveTypography, styleFromSize) {
    using D = DynamicTypeStyle;
    // Each threshold is tested at its value and just under it, because the lower bounds are
    // inclusive: 34 is still largeTitle while 33.9 is already title. Below 13 everything down to 0
    // is caption.
    const std::pair<double, D> cases[] = {
        {80, D::largeTitle}, {34, D::largeTitle}, {33.9, D::title}, {24, D::title},         {23.9, D::title3},
        {19, D::title3},     {18.9, D::body},     {16, D::body},    {15.9, D::subheadline}, {14, D::subheadline},
        {13, D::footnote},   {12.9, D::caption},  {0, D::caption}};
    for (const auto& [size, style] : cases) {
        EXPECT_EQ(dynamicTypeStyle(size), style) << size;
        EXPECT_EQ(CorveTextSpec(CorveTypeface::sans, size, size, 0, CorveWeight::regular).dynamicTypeStyle, style)
            << size;
    }
    // Given explicitly, the style is kept whatever the size.
    EXPECT_EQ(CorveTextSpec(CorveTypeface::sans, 40, 42, 0, CorveWeight::bold, D::body).dynamicTypeStyle, D::body);
}

TEST(CorveTypography, monoSpecForAnySize) {
    // Tracking sets in between 27 and 28, and the line height drops there too, from 34 to 32, so
    // it does not simply grow with size. Sizes 12, 13 and 80 get the same line heights as the
    // caption, footnote and displayLarge roles.
    struct Case {
        double size, lineHeight, tracking;
    } cases[] = {{13, 18, 0}, {28, 32, -0.02}, {27, 34, 0}, {10, 13, 0}, {22, 28, 0}, {80, 76, -0.02}, {12, 16, 0}};
    for (const auto& c : cases) {
        const CorveTextSpec s = CorveTextSpec::mono(c.size);
        EXPECT_EQ(s.lineHeight, c.lineHeight) << c.size;
        EXPECT_EQ(s.tracking, c.tracking) << c.size;
        EXPECT_EQ(s.typeface, CorveTypeface::mono);
        // Medium is what mono() uses when no weight is passed; the last check below overrides it.
        EXPECT_EQ(s.weight, CorveWeight::medium);
        EXPECT_EQ(s.dynamicTypeStyle, dynamicTypeStyle(c.size));
    }
    EXPECT_EQ(CorveTextSpec::mono(13, CorveWeight::bold).postScriptName(), "AtkinsonHyperlegibleMono-Bold");
}

TEST(CorveFonts, theBundleHoldsTheSixFacesUnderTheirNames) {
    const auto files = CorveFonts::fontURLs();
    // This has to stop the test, since files.front() further down would be undefined on an empty
    // list.
    ASSERT_EQ(files.size(), 6u) << "the design bundle beside the test has no fonts";
    EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));
    // Registration must come before the lookups, which go to the process-wide registry.
    EXPECT_TRUE(CorveFonts::registerFonts());
    auto& registry = ui::FontRegistry::shared();
    for (CorveTypeface t : allCorveTypefaces)
        for (CorveWeight w : allCorveWeights) {
            // Faces are looked up by PostScript name, one per typeface and weight, while the three
            // weights of a typeface share one family name.
            const auto face = registry.face(postScriptName(t, w));
            ASSERT_NE(face, nullptr) << postScriptName(t, w);
            EXPECT_EQ(face->familyName(), familyName(t));
        }
    EXPECT_TRUE(std::filesystem::is_regular_file(files.front().parent_path() / "LICENSE_FONT"));
}

TEST(CorveFonts, registrationRunsOnceAndCarriesOnPastAFailure) {
    int lists = 0;
    std::vector<std::string> registered;
    // The first callable lists the files and the second registers one path and reports success, so
    // the run needs no real fonts. Both capture locals by reference, which therefore have to be
    // declared before the registration.
    detail::FontRegistration registration(
        [&] {
            ++lists;
            return std::vector<std::filesystem::path>{"a.ttf", "broken.ttf", "c.ttf"};
        },
        [&](const std::string& path) {
            registered.push_back(path);
            // The failure sits in the middle of the list, so seeing c.ttf recorded afterwards
            // proves the loop went on.
            return path != "broken.ttf";
        });
    // One failed file makes the whole result false, even though the other two registered.
    EXPECT_FALSE(registration.run());
    EXPECT_FALSE(registration.run()); // the remembered result; nothing read again
    EXPECT_EQ(lists, 1);
    EXPECT_EQ(registered, (std::vector<std::string>{"a.ttf", "broken.ttf", "c.ttf"}));

    detail::FontRegistration empty([] { return std::vector<std::filesystem::path>{}; },
                                   [](const std::string&) { return false; });
    // Nothing to register counts as success. The registering callable would return false, so a
    // true result shows it had no say.
    EXPECT_TRUE(empty.run());
}

class CorveTextTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running. That matters because natural()
    // dereferences the face it looks up without a check.
    void SetUp() override { ASSERT_TRUE(CorveFonts::registerFonts()); }

    // Measures the text itself, not its container: the id is attached before the outer frame,
    // which stretches to the whole window and pins the text to the top leading corner. Without
    // that frame the harness's own placement could affect the result.
    static ui::Rect frameOf(const ui::View& text, double textScale = 1, double width = 2000) {
        ui::Environment env;
        env.textScale = textScale;
        ui::FrameLimits pin;
        pin.maxWidth = ui::infinity;
        pin.maxHeight = ui::infinity;
        pin.alignment = ui::Alignment::topLeading();
        ui::ViewHarness h(text.id("t").frame(pin), {width, 2000}, env);
        return h.frameOfId("t");
    }
    static double natural(const CorveTextSpec& s, double scale = 1) {
        auto face = ui::FontRegistry::shared().face(s.postScriptName());
        // The face's metrics are fractions of the font size, so their sum times the size gives the
        // natural line height in points.
        return (face->ascent() + face->descent() + face->lineGap()) * s.size * scale;
    }
};

TEST_F(CorveTextTest, everyLineGetsTheSpecsLineBox) {
    // display 56/56 sits below the face's natural height (negative gap: the padding pulls in);
    // body 15/22 above it (positive gap: line spacing and padding).
    const CorveTextSpec& display = spec(CorveTextRole::display);
    const CorveTextSpec& body = spec(CorveTextRole::body);
    // These two guards keep one spec on each side of the natural height. If new font files moved
    // the metrics, the test would stop here instead of quietly covering one sign of the gap twice.
    ASSERT_LT(display.lineHeight, natural(display));
    ASSERT_GT(body.lineHeight, natural(body));
    for (const CorveTextSpec* s : {&display, &body}) {
        SCOPED_TRACE(s->postScriptName());
        EXPECT_NEAR(frameOf(corveText(ui::Text(std::string("Still")), *s)).height(), s->lineHeight, 1e-6);
        EXPECT_NEAR(frameOf(corveText(ui::Text(std::string("Still")), *s), 2).height(), 2 * s->lineHeight, 1e-6);
    }
    // Three lines of body: three boxes of 22.
    EXPECT_NEAR(frameOf(corveText(ui::Text(std::string("one\ntwo\nthree")), body)).height(), 3 * 22, 1e-6);

    // The modifier's parts, as evaluated at one text scale.
    const double gap = body.lineHeight - natural(body);
    ui::ViewHarness h(applyTextSpec(ui::Text(std::string("x")), body, 1).id("t"), {400, 400});
    const ui::Element* text = h.find("x");
    ASSERT_NE(text, nullptr);
    // Compared exactly, so the modifier has to compute the gap in the same order as natural()
    // does; an algebraically equal rewrite could differ in the last bit.
    EXPECT_EQ(text->environment->lineSpacing, gap);
    EXPECT_EQ(text->environment->font, ui::Font::custom("AtkinsonHyperlegibleNext-Regular", 15));
}

TEST_F(CorveTextTest, trackingFollowsTheScaledSize) {
    // Size and tracking both scale, so the whole line is twice as wide at text scale 2.
    const ui::View title = corveText(ui::Text(std::string("Stillwend")), CorveTextRole::displayLarge).fixedSize();
    // If tracking stayed at −1.6 points while the glyphs doubled, the second width would come out
    // 9 × 1.6 = 14.4 points more than twice the first.
    const double one = frameOf(title).width(), two = frameOf(title, 2).width();
    EXPECT_NEAR(two, 2 * one, 1e-6);
    // And the tracking is really there: 9 characters at −0.02 × 80 points each.
    const ui::View untracked =
        ui::Text(std::string("Stillwend")).font(ui::Font::custom("AtkinsonHyperlegibleNext-Bold", 80)).fixedSize();
    // Tracking is counted after the last character too, hence nine steps and not the eight gaps
    // between letters.
    EXPECT_NEAR(frameOf(untracked).width() - one, 9 * 1.6, 1e-6);
}

TEST_F(CorveTextTest, sansFacesKernAV) {
    auto face = ui::FontRegistry::shared().face("AtkinsonHyperlegibleNext-Regular");
    ASSERT_NE(face, nullptr);
    const auto a = face->glyphFor('A'), v = face->glyphFor('V');
    EXPECT_LT(face->kerning(a, v), 0);
    const CorveTextSpec& lead = spec(CorveTextRole::lead);
    const double pair = frameOf(corveText(ui::Text(std::string("AV")), lead).fixedSize()).width();
    // The bare advances, scaled from fractions of the size to points, are the width the pair would
    // have with no kerning.
    const double apart = (face->advance(a) + face->advance(v)) * lead.size;
    // The margin of 0.1 point keeps a mere rounding difference from passing as kerning.
    EXPECT_LT(pair, apart - 0.1);
}

TEST_F(CorveTextTest, tabularDigitsAreEqualWidth) {
    for (double size : {13.0, 27.0}) {
        const double ones = frameOf(corveMonoText(ui::Text(std::string("1111")), size).fixedSize()).width();
        const double eights = frameOf(corveMonoText(ui::Text(std::string("8888")), size).fixedSize()).width();
        // Both strings have four characters, so tracking adds the same to each and any difference
        // must come from the digits' advances.
        EXPECT_NEAR(ones, eights, 1e-9) << size;
    }
    // Body uses the sans face, so here the equal widths are asked for through monospacedDigit()
    // instead of coming from a mono typeface.
    const CorveTextSpec& body = spec(CorveTextRole::body);
    const double ones = frameOf(corveText(ui::Text(std::string("1111")), body).monospacedDigit().fixedSize()).width();
    const double eights = frameOf(corveText(ui::Text(std::string("8888")), body).monospacedDigit().fixedSize()).width();
    EXPECT_NEAR(ones, eights, 1e-9);
}

} // namespace
