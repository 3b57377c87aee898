// Text beyond the run's face: characters from the system's fonts, shaping (joining, marks, Indic
// reordering), bidirectional order, truncation between clusters, and the caret across a
// right-to-left run.
#include "ViewTestSupport.hpp"

#include "ui/input/TextBoundaries.hpp"
#include "ui/input/TextEditing.hpp"
#include "ui/text/TextLayout.hpp"

#include <algorithm>
#include <limits>

using namespace ui;

namespace {

class ScriptText : public ::testing::Test {
protected:
    void SetUp() override { ui::testing::registerTestFonts(); }

    static std::vector<TextAttributes> runs(const std::string& text, double size = 20) {
        TextAttributes a;
        a.text = text;
        a.face = Font::system(size).resolve();
        a.size = size;
        return {a};
    }

    static std::vector<TextRun> set(const std::string& text, std::optional<double> width = std::nullopt,
                                    TruncationMode mode = TruncationMode::tail) {
        TextOptions o;
        o.lineLimit = 1;
        o.truncation = mode;
        std::vector<TextRun> out;
        for (const auto& line : layoutText(runs(text), width, std::nullopt, o).lines)
            out.insert(out.end(), line.runs.begin(), line.runs.end());
        return out;
    }

    // Where the glyph of a character lies along the line, from the runs drawn.
    static double xOf(const std::vector<TextRun>& drawn, char32_t c) {
        for (const auto& run : drawn) {
            const std::uint32_t g = run.face->glyphFor(c);
            for (size_t i = 0; i < run.glyphs.size(); ++i)
                if (run.glyphs[i] == g) return run.origin.x + run.glyphX[i];
        }
        ADD_FAILURE() << "no glyph for U+" << std::hex << static_cast<unsigned>(c);
        return std::numeric_limits<double>::quiet_NaN();
    }
};

TEST_F(ScriptText, charactersTheFaceLacksComeFromAnInstalledFontAndNoneIsABox) {
    // DejaVu has no ideographs, no Devanagari and no emoji; the system's fonts do.
    for (const std::string text : {"Deep 深度工作 work", "Focus गहन कार्य now", "Music 🎧 on"}) {
        SCOPED_TRACE(text);
        const auto drawn = set(text);
        ASSERT_EQ(drawn.size(), 3u);
        EXPECT_EQ(drawn[0].fontName, "DejaVuSans");
        EXPECT_NE(drawn[1].fontName, "DejaVuSans");
        EXPECT_EQ(drawn[2].fontName, "DejaVuSans");
        // The runs follow one another along the line.
        EXPECT_NEAR(drawn[1].origin.x, drawn[0].origin.x + drawn[0].width, 1e-6);
        EXPECT_NEAR(drawn[2].origin.x, drawn[1].origin.x + drawn[1].width, 1e-6);
        for (const auto& run : drawn)
            for (const auto g : run.glyphs) EXPECT_NE(g, 0u) << run.fontName;
    }
    EXPECT_TRUE(set("🎧")[0].face->hasColorGlyphs());
}

TEST_F(ScriptText, shapingJoinsArabicSetsMarksAndReordersIndicVowels) {
    // The same letters kept apart by zero-width non-joiners take their isolated forms.
    const auto joined = set("سمك");
    const auto apart = set("س\u200Cم\u200Cك");
    ASSERT_EQ(joined.size(), 1u);
    ASSERT_EQ(apart.size(), 1u);
    std::vector<std::uint32_t> letters; // the non-joiners draw nothing
    for (const auto g : apart[0].glyphs)
        if (!apart[0].face->outline(g).isEmpty()) letters.push_back(g);
    ASSERT_EQ(letters.size(), joined[0].glyphs.size());
    EXPECT_NE(letters, joined[0].glyphs);
    // A mark above its letter is raised and drawn over it, not after it.
    const auto marked = set("q\u0301");
    ASSERT_EQ(marked.size(), 1u);
    ASSERT_EQ(marked[0].glyphs.size(), 2u);
    EXPECT_LT(marked[0].glyphX[1], marked[0].width);
    // The vowel sign i (in whichever of its widths) is written before its consonant.
    const auto ki = set("कि");
    ASSERT_EQ(ki.size(), 1u);
    ASSERT_EQ(ki[0].glyphs.size(), 2u);
    EXPECT_EQ(ki[0].glyphs[1], ki[0].face->glyphFor(U'\u0915'));
    EXPECT_LT(ki[0].glyphX[0], ki[0].glyphX[1]);
}

TEST_F(ScriptText, aRightToLeftRunInLeftToRightCopyReadsFromTheRight) {
    const auto drawn = set("Block שלום now");
    const double k = xOf(drawn, U'k'), shin = xOf(drawn, U'ש'), mem = xOf(drawn, U'ם'), n = xOf(drawn, U'n');
    // The first Hebrew letter is the rightmost of its word, and the word stays between its neighbours.
    EXPECT_LT(k, mem);
    EXPECT_LT(mem, shin);
    EXPECT_LT(shin, n);
    // A Hebrew paragraph with an English word: the English reads left to right at its left end.
    const auto hebrew = set("שלום Block");
    EXPECT_LT(xOf(hebrew, U'B'), xOf(hebrew, U'k'));
    EXPECT_LT(xOf(hebrew, U'k'), xOf(hebrew, U'ם'));
    EXPECT_LT(xOf(hebrew, U'ם'), xOf(hebrew, U'ש'));
}

TEST_F(ScriptText, truncationCutsOnlyBetweenClusters) {
    const std::vector<std::string> texts{"नमस्ते दुनिया क्षत्रिय", "👩‍👩‍👧‍👦👩‍👩‍👧‍👦👩‍👩‍👧‍👦👩‍👩‍👧‍👦",
                                         "q\u0301q\u0301q\u0301q\u0301q\u0301q\u0301", "مرحبا بالعالم الجميل"};
    const std::string ellipsis = "\xE2\x80\xA6";
    for (const auto& text : texts)
        for (const auto mode : {TruncationMode::tail, TruncationMode::head, TruncationMode::middle})
            for (double width = 20; width < 160; width += 9) {
                SCOPED_TRACE(text + " at " + std::to_string(width));
                TextOptions o;
                o.lineLimit = 1;
                o.truncation = mode;
                const auto laid = layoutText(runs(text), width, std::nullopt, o);
                if (!laid.truncated) continue;
                const std::string& shown = laid.displayed;
                const size_t cut = shown.find(ellipsis);
                ASSERT_NE(cut, std::string::npos);
                const std::string before = shown.substr(0, cut), after = shown.substr(cut + ellipsis.size());
                ASSERT_EQ(text.compare(0, before.size(), before), 0);
                ASSERT_GE(text.size(), after.size());
                ASSERT_EQ(text.compare(text.size() - after.size(), after.size(), after), 0);
                // Each end kept meets the cut at a boundary between user-perceived characters.
                for (const size_t at : {before.size(), text.size() - after.size()}) {
                    if (at > 0 && at < text.size()) {
                        EXPECT_EQ(backend::nextGrapheme(text, backend::previousGrapheme(text, at)), at);
                    }
                }
            }
}

TEST_F(ScriptText, caretAndSelectionFollowTheLineAcrossARightToLeftRun) {
    // "ab " then שלום (two bytes a letter, 3 to 11) then " cd": shown as ab ␣ םולש ␣ cd.
    const std::string text = "ab שלום cd";
    TextEditor editor(text);
    editor.handle(KeyEvent::down(Key::home));
    std::vector<size_t> rightwards;
    for (int i = 0; i < 11; ++i) {
        editor.handle(KeyEvent::down(Key::right));
        rightwards.push_back(editor.caret());
    }
    // Into the Hebrew word from its left end, it goes back through the text, letter by letter.
    EXPECT_EQ(rightwards, (std::vector<size_t>{1, 2, 3, 9, 7, 5, 11, 12, 13, 14, 14}));
    std::vector<size_t> leftwards;
    for (int i = 0; i < 10; ++i) {
        editor.handle(KeyEvent::down(Key::left));
        leftwards.push_back(editor.caret());
    }
    EXPECT_EQ(leftwards, (std::vector<size_t>{13, 12, 11, 5, 7, 9, 3, 2, 1, 0}));

    // On screen every step is one character to the right.
    const auto line = runs(text);
    double x = caretOffset(line, 0);
    for (const size_t at : {1, 2, 3, 9, 7, 5, 11, 12, 13, 14}) {
        const double next = caretOffset(line, at);
        EXPECT_GT(next, x + 1) << "at " << at;
        x = next;
    }
    // A selection from "b" to the middle of the Hebrew word covers "b " and the word's right half.
    const auto stretches = selectionStretches(line, 1, 7);
    ASSERT_EQ(stretches.size(), 2u);
    const auto drawn = set(text);
    EXPECT_NEAR(stretches[0].first, xOf(drawn, U'b'), 0.5);
    EXPECT_NEAR(stretches[1].first, xOf(drawn, U'ל'), 0.5);
    EXPECT_GT(stretches[1].second, xOf(drawn, U'ש'));
    // Shift and an arrow select on screen too: the letter right of the caret is taken.
    editor.setCaret(9);
    editor.handle(KeyEvent::down(Key::right, Modifiers::shift));
    EXPECT_EQ(editor.selectedText(), "ו");
}

} // namespace
