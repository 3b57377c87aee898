// Setting text: faces by name, tracking, line height, shrinking then truncation, mixed runs,
// equal-width digits, the text-scale factor, localisation, drawn glyphs, and lines as tall as what they hold.
#include "ViewTestSupport.hpp"

#include <filesystem>

using namespace ui;
using ui::testing::runsOf;
using ui::testing::topLeading;

namespace {

class TextTest : public ::testing::Test {
protected:
    void SetUp() override { ui::testing::registerTestFonts(); }

    // The natural (unconstrained) width of a text.
    static double naturalWidth(const View& text) {
        // fixedSize makes the text ignore the width offered, and the id is set inside the outer
        // frame so that the text is measured and not the 2000-point host.
        ViewHarness h(topLeading(text.fixedSize().id("t")), {2000, 200});
        return h.frameOfId("t").width();
    }
};

TEST_F(TextTest, facesAreFoundByPostScriptNameOrByFamilyAndWeight) {
    auto& registry = FontRegistry::shared();
    auto bold = registry.face("DejaVuSans-Bold");
    // Stops the test here, since the next line reads through the pointer.
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->familyName(), "DejaVu Sans");
    // No semibold face is registered, so the nearest weight wins: bold is closer to semibold than
    // regular is. The comparison is by pointer, so it must be the very same face object.
    EXPECT_EQ(registry.face("DejaVu Sans", FontWeight::semibold), bold);
    EXPECT_EQ(registry.face("DejaVu Sans", FontWeight::regular)->postScriptName(), "DejaVuSans");
    // The registry itself answers null for an unknown name. Falling back is the work of
    // Font::resolve, checked next.
    EXPECT_EQ(registry.face("NoSuchFace-Bold"), nullptr);
    // An unknown name falls back to the system family instead of failing.
    EXPECT_EQ(Font::custom("NoSuchFace-Bold", 12).resolve()->postScriptName(), "DejaVuSans");
    EXPECT_FALSE(registry.registerFile("/nonexistent/font.ttf"));
    EXPECT_TRUE(registry.registerFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")); // again: fine

    ViewHarness h(Text("Bold").font(Font::system(20, FontWeight::bold)), {200, 100});
    auto runs = runsOf(h.displayList());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].fontName, "DejaVuSans-Bold");
    EXPECT_EQ(runs[0].fontSize, 20);
    // One glyph for each of the four letters of "Bold".
    EXPECT_EQ(runs[0].glyphs.size(), 4u);
}

TEST_F(TextTest, trackingAddsToEveryCharacterAndMayBeNegative) {
    // Tracking is added after each of the four characters, the last one included: 4 x 2 = 8 wider,
    // and 4 x -0.5 = 2 narrower. Adding it just between characters would give 6 and 1.5.
    double plain = naturalWidth(Text("abcd"));
    EXPECT_NEAR(naturalWidth(Text("abcd").tracking(2)), plain + 8, 0.01);
    EXPECT_NEAR(naturalWidth(Text("abcd").tracking(-0.5)), plain - 2, 0.01);
}

TEST_F(TextTest, lineHeightGivesEveryLineItsBoxWithTheBaselineCentred) {
    // The newline forces two lines whatever the width, so the height is 2 x 30 = 60.
    ViewHarness h(topLeading(Text("one\ntwo").font(Font::system(20)).lineHeight(30).id("t")), {400, 200});
    EXPECT_NEAR(h.frameOfId("t").height(), 60, 0.01);
    auto runs = runsOf(h.displayList());
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NEAR(runs[1].origin.y - runs[0].origin.y, 30, 0.01);
    // Ascent and descent sit evenly inside the 30-point box.
    double above = runs[0].origin.y - runs[0].ascent, below = 30 - (runs[0].origin.y + runs[0].descent);
    EXPECT_NEAR(above, below, 0.01);

    // Line spacing goes between lines and not after the last: 2 x 30 + 6 = 66, where a gap under
    // each line would give 72.
    ViewHarness spaced(topLeading(Text("one\ntwo").font(Font::system(20)).lineHeight(30).lineSpacing(6).id("t")),
                       {400, 200});
    EXPECT_NEAR(spaced.frameOfId("t").height(), 66, 0.01);
}

TEST_F(TextTest, shrinksToTheMinimumScaleThenTruncates) {
    const std::string words = "A greeting that is far too long";
    // The text's width at the full 20 points, from which the cases below derive the room they
    // offer.
    const double natural = naturalWidth(Text(words).font(Font::system(20)));
    struct Case {
        double widthFraction;
        double fontSize;
        bool truncated;
    };
    // At 1.1 times the natural width the text fits at 20. At 0.8 it shrinks to 20 x 0.8 = 16. At
    // 0.3 it would need 6 points, below the floor of 20 x 0.5 = 10, so it stays at 10 and loses
    // its end.
    for (Case c : {Case{1.1, 20, false}, Case{0.8, 16, false}, Case{0.3, 10, true}}) {
        double width = natural * c.widthFraction;
        // The id goes on the text before the frame is added, so findId gives the element that
        // holds the shown string.
        auto text = Text(words).font(Font::system(20)).lineLimit(1).minimumScaleFactor(0.5).id("t");
        ViewHarness h(topLeading(text.frame(width, std::nullopt, Alignment::topLeading())), {1000, 200});
        const Element* e = h.findId("t");
        ASSERT_NE(e, nullptr);
        auto runs = runsOf(h.displayList());
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_NEAR(runs[0].fontSize, c.fontSize, 0.02) << c.widthFraction;
        // The hundredth allows for rounding in the measured widths.
        EXPECT_LE(runs[0].width, width + 0.01);
        // The ellipsis takes three bytes in UTF-8, so the last three are compared. The size check
        // comes first because the subtraction would wrap for a shorter string.
        bool ellipsis = e->text().size() >= 3 && e->text().substr(e->text().size() - 3) == "\xE2\x80\xA6";
        EXPECT_EQ(ellipsis, c.truncated) << e->text();
        // Shrinking alone must leave the string untouched; only truncation may change it.
        EXPECT_EQ(e->text() == words, !c.truncated);
    }
}

TEST_F(TextTest, wrapsAtWordsAndTruncatesTheLastAllowedLine) {
    auto text = Text("alpha beta gamma delta epsilon zeta eta theta").lineLimit(2).id("t");
    // Just wide enough for the first three words, without the space after them.
    double width = naturalWidth(Text("alpha beta gamma"));
    ViewHarness h(topLeading(text.frame(width, std::nullopt, Alignment::topLeading())), {1000, 200});
    auto runs = runsOf(h.displayList());
    ASSERT_EQ(runs.size(), 2u);
    // The space at the break stays in the run's text, yet it must not count against the width, or
    // "gamma" would have moved down.
    EXPECT_EQ(runs[0].text, "alpha beta gamma ");
    // The second line is the last one allowed, so it carries the ellipsis in place of the words
    // that are left.
    EXPECT_EQ(runs[1].text.substr(runs[1].text.size() - 3), "\xE2\x80\xA6");
    EXPECT_LE(runs[1].width, width + 0.01);

    // Without a limit every word is shown.
    ViewHarness all(
        topLeading(Text("alpha beta gamma delta epsilon zeta eta theta").id("t").frame(width, std::nullopt)),
        {1000, 400});
    // The eight words need three lines at this width, which shows that the limit of two above did
    // cut something.
    EXPECT_EQ(runsOf(all.displayList()).size(), 3u);
}

TEST_F(TextTest, headAndMiddleTruncationKeepTheOtherEnds) {
    const std::string s = "0123456789abcdefghij";
    // Half the natural width, so each of the three modes has to drop characters.
    double width = naturalWidth(Text(s)) / 2;
    struct Case {
        TruncationMode mode;
        bool keepsStart, keepsEnd;
    };
    // The digits and letters differ at both ends, so the first and last characters tell which end
    // was kept: head loses the '0', tail loses the 'j', and middle keeps both.
    for (Case c : {Case{TruncationMode::head, false, true}, Case{TruncationMode::middle, true, true},
                   Case{TruncationMode::tail, true, false}}) {
        auto text = Text(s).lineLimit(1).truncationMode(c.mode).id("t");
        ViewHarness h(topLeading(text.frame(width, std::nullopt, Alignment::topLeading())), {1000, 200});
        std::string shown = h.findId("t")->text();
        // Looked for anywhere in the string, since its place depends on the mode.
        EXPECT_NE(shown.find("\xE2\x80\xA6"), std::string::npos) << shown;
        EXPECT_EQ(shown.front() == '0', c.keepsStart) << shown;
        EXPECT_EQ(shown.back() == 'j', c.keepsEnd) << shown;
    }
}

TEST_F(TextTest, runsOfMixedFontsAndColoursShareOneBaseline) {
    Color tint = Color::rgb(0.2, 0.6, 0.4), muted = Color::rgb(0.5, 0.5, 0.5);
    // The sizes are far apart, 40 and 14, so aligning the tops or centres of the runs instead of
    // their baselines would show clearly.
    auto text = Text({Span::verbatim("2").withFont(Font::system(40, FontWeight::bold)).withColor(tint),
                      Span::verbatim(" h").withFont(Font::system(14)).withColor(muted)});
    ViewHarness h(topLeading(text.id("t")), {400, 200});
    auto runs = runsOf(h.displayList());
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].fontName, "DejaVuSans-Bold");
    EXPECT_EQ(runs[1].fontName, "DejaVuSans");
    EXPECT_EQ(runs[0].color, tint);
    EXPECT_EQ(runs[1].color, muted);
    // Compared exactly: both runs sit on the same line and so must share one baseline value.
    EXPECT_EQ(runs[0].origin.y, runs[1].origin.y);
    // The second run starts where the first one ends, with no gap or overlap at the change of
    // font.
    EXPECT_NEAR(runs[1].origin.x, runs[0].origin.x + runs[0].width, 0.01);
    EXPECT_EQ(h.findId("t")->text(), "2 h");
}

TEST_F(TextTest, monospacedDigitsGiveEveryDigitTheSameCell) {
    // DejaVu's figures carry equal advances already: the setting must keep them so, and the
    // pen must step by whole cells.
    double ones = naturalWidth(Text("111").monospacedDigit());
    double eights = naturalWidth(Text("888").monospacedDigit());
    EXPECT_NEAR(ones, eights, 0.01);
    // Returns copies of the runs, as the harness and its display list are gone once the lambda
    // ends.
    auto runs = [&](const char* s) {
        ViewHarness h(topLeading(Text(std::string(s)).monospacedDigit()), {400, 100});
        return runsOf(h.displayList());
    };
    auto r = runs("10");
    ASSERT_EQ(r.size(), 1u);
    ASSERT_EQ(r[0].glyphX.size(), 2u);
    // In two equal cells the second glyph starts halfway along the run, so twice its x is the full
    // width.
    EXPECT_NEAR(r[0].glyphX[1] * 2, r[0].width, 0.01);
}

TEST_F(TextTest, textScaleFactorScalesSizesTrackingAndLineHeight) {
    Environment large;
    large.textScale = 1.5;
    // One view for both harnesses, so the only difference between them is the scale in the
    // environment.
    auto view = topLeading(Text("ab\ncd").font(Font::system(20)).tracking(2).lineHeight(30).id("t"));
    ViewHarness normal(view, {800, 400});
    ViewHarness scaled(view, {800, 400}, large);
    auto a = runsOf(normal.displayList()), b = runsOf(scaled.displayList());
    ASSERT_EQ(b.size(), 2u);
    // 20 x 1.5 = 30 points.
    EXPECT_EQ(b[0].fontSize, 30);
    // The run's width includes the tracking. It comes out at 1.5 times only if the tracking grows
    // from 2 to 3 along with the letters.
    EXPECT_NEAR(b[0].width, a[0].width * 1.5, 0.01);
    // Two lines of 30 x 1.5 = 45 points each.
    EXPECT_NEAR(scaled.frameOfId("t").height(), 90, 0.01);
}

TEST_F(TextTest, localisedKeysAreTranslatedAndOnlyIntegersFormattedIntoThem) {
    Environment german;
    german.localization = std::make_shared<Localization>(std::unordered_map<std::string, std::string>{
        {"Start a session", "Sitzung starten"}, {"%lld minutes", "%lld Minuten"}});
    std::string data = "Start a session"; // a rule's name, say: shown as it is
    // A string literal is a key to look up, while a std::string is data. "data" holds the same
    // words as the first key, so only the type of the argument keeps it from being translated.
    auto view = VStack({Text("Start a session").id("key"), Text(L("%lld minutes", 25)).id("count"),
                        Text(data).id("data"), Text(std::string("100% <b>%lld</b>")).id("raw")});
    ViewHarness h(view, {400, 300}, german);
    EXPECT_EQ(h.findId("key")->text(), "Sitzung starten");
    // The pattern is translated first and the number put in afterwards, so the table needs a
    // single entry for any count.
    EXPECT_EQ(h.findId("count")->text(), "25 Minuten");
    EXPECT_EQ(h.findId("data")->text(), "Start a session");
    // Data is neither formatted nor read as markup: the percent signs, the tags and the
    // placeholder come out as they went in.
    EXPECT_EQ(h.findId("raw")->text(), "100% <b>%lld</b>");

    // Without a table the key is its own text.
    ViewHarness plain(Text(L("%lld minutes", 3)), {400, 100});
    // The number is still formatted into the untranslated pattern.
    EXPECT_NE(plain.find("3 minutes"), nullptr);
}

TEST_F(TextTest, integerPlaceholders) {
    struct Case {
        const char* pattern;
        std::vector<std::int64_t> args;
        const char* expected;
    };
    // The cases, in order: arguments taken in turn, arguments picked by position, a doubled
    // percent sign, a placeholder left standing when the arguments run out, a placeholder that is
    // not for integers, and a negative number after a literal minus, which gives two.
    for (const Case& c : std::vector<Case>{
             {"%d of %d", {1, 2}, "1 of 2"},
             {"%2$lld before %1$lld", {1, 2}, "2 before 1"},
             {"100%% done", {}, "100% done"},
             {"%lld and %lld", {7}, "7 and %lld"},
             {"%@ stays", {1}, "%@ stays"},
             {"-%ld", {-4}, "--4"},
         })
        EXPECT_EQ(formatIntegers(c.pattern, c.args), c.expected) << c.pattern;
}

TEST_F(TextTest, glyphsArePaintedInsideTheTextFrame) {
    // The id is set before the padding, so the frame excludes the 10-point margin, and ink
    // straying into that margin is counted as outside.
    auto view = topLeading(Text("Hello").font(Font::system(24)).foregroundStyle(Color::black()).id("t").padding(10));
    ViewHarness h(view, {120, 60});
    Rect frame = h.frameOfId("t");
    Bitmap pixels = h.render();
    int inside = 0, outside = 0;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            // The text is black, so the red channel alone tells ink from ground; pixels lightly
            // covered at the edges do not count.
            bool dark = pixels.colorAt(x, y).red < 0.5;
            // The frame is grown by one point for soft edges, and each pixel is tested at its
            // centre, hence the halves.
            bool in = frame.insetBy(-1).contains({x + 0.5, y + 0.5});
            (in ? inside : outside) += dark;
        }
    // Guards against a blank picture, which would satisfy the check on the outside by itself.
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);

    auto path = (std::filesystem::path(::testing::TempDir()) / "text.png").string();
    // Written at scale 2, so the 120-point width reads back as 240 pixels.
    ASSERT_TRUE(h.writePng(path, 2));
    auto back = Bitmap::loadPng(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width(), 240);
}

TEST_F(TextTest, textUnderARoundedClipPaintsAsWithoutIt) {
    const Color ground = Color::rgb(0.9, 0.95, 0.9);
    const View words = Text("Well inside a card").font(Font::system(17)).foregroundStyle(Color::black());
    // Both insets, 20 and 36, exceed the corner radius of 18, so the rounded corners stay clear of
    // the text.
    const EdgeInsets room{20, 36, 20, 36};
    ViewHarness plain(topLeading(words.padding(room).background(ground)), {260, 70});
    ViewHarness clipped(topLeading(words.padding(room).background(ground).clipShape(Shape::roundedRectangle(18))),
                        {260, 70});
    // Grown by two points so that the soft edges of the glyphs are compared too.
    const Rect text = plain.find("Well inside a card")->frame.insetBy(-2);
    for (const double scale : {1.0, 2.0}) {
        // The same pixels where the text is, between the rounded corners.
        const Bitmap a = clipped.render(scale), b = plain.render(scale);
        int differing = 0, compared = 0;
        for (int y = static_cast<int>(text.minY() * scale); y < static_cast<int>(text.maxY() * scale); ++y)
            for (int x = static_cast<int>(text.minX() * scale); x < static_cast<int>(text.maxX() * scale); ++x) {
                ++compared;
                // Exact equality: a clip whose edge is away from the text must not change even the
                // blending of its pixels.
                differing += !(a.colorAt(x, y) == b.colorAt(x, y));
            }
        // Without this an empty region would pass, having no differing pixels.
        EXPECT_GT(compared, 1000);
        EXPECT_EQ(differing, 0) << scale;
    }
}

// Texts of two sizes: a bold 28-point figure among 15-point words, as a plan card sets them.
class MixedSizeTextTest : public TextTest {
protected:
    // Looked up once the faces are registered: a test may run alone in its process.
    void SetUp() override {
        // The base registers the faces and has to run first, or both lookups would give null.
        TextTest::SetUp();
        big = FontRegistry::shared().face("DejaVuSans-Bold");
        small = FontRegistry::shared().face("DejaVuSans");
    }
    std::shared_ptr<const FontFace> big, small;
    // Face metrics are fractions of the font size, so they are multiplied by it to give points.
    static double ascentOf(const TextAttributes& a) { return a.face->ascent() * a.size; }
    // The height of a line set in this run alone, when no explicit line height is given.
    static double boxOf(const TextAttributes& a) {
        return (a.face->ascent() + a.face->descent() + a.face->lineGap()) * a.size;
    }
    TextAttributes large(std::string s) const { return {std::move(s), big, 28}; }
    TextAttributes quiet(std::string s) const { return {std::move(s), small, 15}; }
    // Wide enough for `first` on one line and no more.
    static double widthFor(const std::vector<TextAttributes>& first) {
        // Measured without a limit on width. The extra point absorbs rounding and is too little
        // for another word.
        return layoutText(first, std::nullopt, std::nullopt, {}).size.width + 1;
    }
    // The tops, baselines and height a text must get when each line is as tall as its runs.
    static void expectStacked(const TextLayoutResult& r, const std::vector<TextAttributes>& lineRuns,
                              double spacing = 0) {
        // A failed ASSERT returns from this helper alone, so the loop never reads a line that does
        // not exist; the calling test goes on.
        ASSERT_EQ(r.lines.size(), lineRuns.size()) << r.displayed;
        double top = 0;
        for (size_t i = 0; i < lineRuns.size(); ++i) {
            EXPECT_NEAR(r.lines[i].top, top, 1e-9) << "line " << i;
            EXPECT_NEAR(r.lines[i].baseline, top + ascentOf(lineRuns[i]), 1e-9) << "line " << i;
            // Each line starts where the one above ends, plus the spacing.
            top += boxOf(lineRuns[i]) + spacing;
        }
        // The loop adds the spacing after the last line too, so it is taken off once. Two lines
        // with a spacing of 6 are their two boxes plus 6, not plus 12.
        EXPECT_NEAR(r.size.height, top - spacing, 1e-9);
    }
};

TEST_F(MixedSizeTextTest, eachWrappedLineIsAsTallAsTheRunsOnIt) {
    ASSERT_TRUE(big && small);
    // The same runs serve both as input and as measure, so the width and the expected heights come
    // from identical attributes.
    const auto one = large("1"), hr = quiet(" hr "), thirty = large("30");
    struct Case {
        const char* name;
        std::vector<TextAttributes> runs, firstLine;
        // The helpers read just the face and size of these, so an empty string is enough to stand
        // for a line's box.
        std::vector<TextAttributes> lineRuns; // the tallest run of each line
        double spacing;
    };
    const Case cases[] = {
        // The last line holds only small words: its box is the small run's, not the figure's.
        {"small words after the figures",
         {one, hr, thirty, quiet(" min less"), quiet(" screens")},
         {one, hr, thirty, quiet(" min less")},
         {one, quiet("")},
         0},
        {"with line spacing",
         {one, hr, thirty, quiet(" min less"), quiet(" screens")},
         {one, hr, thirty, quiet(" min less")},
         {one, quiet("")},
         6},
        // The small words come first; the figure wraps onto the line below with words of its own.
        {"figure on the second line",
         {quiet("less on screens "), thirty, quiet(" min")},
         {quiet("less on screens")},
         {quiet(""), thirty},
         0},
        // A single size is laid out as before: every line the same box.
        {"one size", {quiet("less on screens a day")}, {quiet("less on screens")}, {quiet(""), quiet("")}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextOptions options;
        options.lineSpacing = c.spacing;
        // Derived from the words meant for the first line, so the break falls in the same place
        // whatever the exact advances are.
        const double width = widthFor(c.firstLine);
        const auto placed = layoutText(c.runs, width, std::nullopt, options);
        expectStacked(placed, c.lineRuns, c.spacing);
        // Measuring (no runs built) reports the height the placement takes.
        EXPECT_EQ(layoutText(c.runs, width, std::nullopt, options, false).size.height, placed.size.height);
    }
}

TEST_F(MixedSizeTextTest, aHeightLimitCountsEachLinesOwnBox) {
    const std::vector<TextAttributes> runs{large("1"), quiet(" hr less"), quiet(" a day")};
    const double width = widthFor({large("1"), quiet(" hr less")});
    // One figure-tall line and one small one, the least height that holds both lines.
    const double twoLines = boxOf(large("1")) + boxOf(quiet("x"));
    // The test's own precondition: were the two sums equal, the limit below could not tell
    // per-line boxes from a single box used for both.
    ASSERT_LT(twoLines, 2 * boxOf(large("1")));
    // Room for the figure's line and a small one, though not for two figure-tall lines.
    auto fitting = layoutText(runs, width, twoLines + 0.5, {});
    EXPECT_FALSE(fitting.truncated);
    EXPECT_EQ(fitting.lines.size(), 2u);
    // Half a point too little for the second line, so it is dropped and the result is marked as
    // truncated.
    auto cut = layoutText(runs, width, twoLines - 0.5, {});
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(cut.lines.size(), 1u);
}

TEST_F(MixedSizeTextTest, emptyLinesTakeTheRunTheySitIn) {
    // "1\n" then "\nday\n": the empty middle line sits in the small run, the last after its newline.
    const auto r = layoutText({large("1\n"), quiet("\nday\n")}, std::nullopt, std::nullopt, {});
    // The four lines are "1", an empty one, "day" and an empty one. Only the first holds the large
    // run.
    expectStacked(r, {large(""), quiet(""), quiet(""), quiet("")});
    // The large newline ends the line of "day" without making it taller; its size shows only in
    // the empty line that follows it.
    const auto tall = layoutText({quiet("day"), large("\n")}, std::nullopt, std::nullopt, {});
    expectStacked(tall, {quiet(""), large("")});
}

TEST_F(MixedSizeTextTest, anExplicitLineHeightKeepsOneBoxForEveryLine) {
    TextOptions options;
    // An explicit height replaces the boxes of the runs: two lines of 40 give 80, although the
    // second holds only small words.
    options.lineHeight = 40;
    const auto r = layoutText({large("1"), quiet(" hr less"), quiet(" a day")},
                              widthFor({large("1"), quiet(" hr less")}), std::nullopt, options);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_NEAR(r.lines[1].top, 40, 1e-9);
    // The first line starts at 0, so its baseline is also its offset within the box. The second
    // line must use the same offset.
    EXPECT_NEAR(r.lines[1].baseline - r.lines[1].top, r.lines[0].baseline, 1e-9);
    EXPECT_NEAR(r.size.height, 80, 1e-9);
}

TEST_F(MixedSizeTextTest, aWrappedViewIsFramedAsTallAsItsLines) {
    // Named by the faces the fixture looked up, so boxOf and ascentOf apply to the drawn text as
    // well.
    const auto figure = Span::verbatim("1").withFont(Font::custom("DejaVuSans-Bold", 28));
    // One span for the words on both lines, so the wrap has to split it in two.
    const auto words = Span::verbatim(" hr less a day").withFont(Font::custom("DejaVuSans", 15));
    // The width is taken for the figure and " hr less", which leaves " a day" for the second line.
    const double width = widthFor({large("1"), quiet(" hr less")});
    // The width stays bound by the frame while the height is the text's own. The frame sets no
    // height, so the id reports the height of the wrapped lines.
    ViewHarness h(topLeading(Text({figure, words}).fixedSize(false, true).frame(width, std::nullopt).id("t")),
                  {400, 300});
    const auto runs = runsOf(h.displayList());
    ASSERT_EQ(runs.size(), 3u); // the figure, the words beside it, the words below
    const double top = h.frameOfId("t").minY();
    // The third run stands below the figure's tall box, at the small font's own ascent. With one
    // box for both lines it would sit lower.
    EXPECT_NEAR(runs[2].origin.y - top, boxOf(large("1")) + ascentOf(quiet("x")), 0.01);
    EXPECT_NEAR(h.frameOfId("t").height(), boxOf(large("1")) + boxOf(quiet("x")), 0.01);
}

} // namespace
