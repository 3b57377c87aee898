// Texts that animate their content: a counting number drawn at every in-between value, and a text
// whose changed characters roll while the unchanged ones stay put.
#include "ui/text/Font.hpp"
#include "ui/view/AnimatedText.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

using namespace ui;

namespace {

struct Drawn {
    std::string text;
    double x = 0, y = 0, right = 0, alpha = 1;
};

// The text runs of a drawing, placed in the window (layers here only translate).
void collect(const DisplayList& list, Point offset, std::vector<Drawn>& out) {
    for (const auto& c : list.commands) {
        if (const auto* run = std::get_if<TextRun>(&c.variant()))
            out.push_back({run->text, offset.x + run->origin.x, offset.y + run->origin.y,
                           offset.x + run->origin.x + run->width, run->color.alpha});
        if (const auto* layer = std::get_if<Layer>(&c.variant()))
            collect(layer->content, {offset.x + layer->transform.tx, offset.y + layer->transform.ty}, out);
    }
}

std::vector<Drawn> drawnAt(ViewWindowContent& content, double t) {
    std::vector<Drawn> out;
    collect(content.draw({300, 100}, t), {}, out);
    return out;
}

std::string joined(const std::vector<Drawn>& runs) {
    std::string all;
    for (const auto& r : runs) all += r.text;
    return all;
}

// A view whose content the test changes, with or without an animation.
template <class T>
struct Switch {
    std::shared_ptr<std::function<void(T, std::optional<Animation>)>> set;
    std::function<View(const T&)> make;
    T initial;
    View body(Context& ctx) const {
        auto value = ctx.state<T>(initial);
        *set = [value](T next, std::optional<Animation> a) {
            if (a)
                withAnimation(*a, [&] { value.set(next); });
            else
                value.set(next);
        };
        return make(*value);
    }
};

std::string whole(double v) { return std::to_string(std::lround(v)); }

TEST(CountingText, DrawsEveryValueOnTheWayAgainstTheSettledTextsTrailingEdge) {
    auto set = std::make_shared<std::function<void(double, std::optional<Animation>)>>();
    ViewWindowContent content(
        Switch<double>{set, [](const double& v) { return CountingText(v, whole).frame(200, 60); }, 0.0});
    EXPECT_EQ(joined(drawnAt(content, 0)), "0");

    (*set)(50, Animation::linear(1));
    EXPECT_EQ(joined(drawnAt(content, 1)), "0");
    EXPECT_TRUE(content.isAnimating(1.5));
    const std::vector<Drawn> early = drawnAt(content, 1.1);
    EXPECT_EQ(joined(early), "5");
    const std::vector<Drawn> mid = drawnAt(content, 1.5);
    EXPECT_EQ(joined(mid), "25");
    const std::vector<Drawn> end = drawnAt(content, 2.2);
    EXPECT_EQ(joined(end), "50");
    // Set on one line while the box grows with it, ending where the settled text ends.
    for (const auto* frame : {&early, &mid})
        for (const Drawn& d : *frame) EXPECT_NEAR(d.y, end.front().y, 1e-9);
    ASSERT_EQ(end.size(), 1u);
    const double right = end[0].right;
    (*set)(50, std::nullopt);
    EXPECT_NEAR(drawnAt(content, 2.3).front().right, right, 1e-9);

    (*set)(7, std::nullopt);
    EXPECT_EQ(joined(drawnAt(content, 3)), "7") << "without an animation the value jumps";
    EXPECT_FALSE(content.isAnimating(3));
}

TEST(NumericText, ChangedCharactersRollOnTheFrameClock) {
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "full motion");
        auto set = std::make_shared<std::function<void(std::string, std::optional<Animation>)>>();
        auto roll = std::make_shared<std::optional<Animation>>(Animation::linear(1));
        ViewWindowContent content(Switch<std::string>{
            set,
            [reduce, roll](const std::string& s) {
                return View(NumericText{s, true, *roll}).font(Font::system(40)).environment([reduce](Environment& e) {
                    e.reduceMotion = reduce;
                });
            },
            "10:00"});
        const std::vector<Drawn> before = drawnAt(content, 0);
        ASSERT_EQ(before.size(), 1u) << "at rest the text is drawn whole";
        EXPECT_EQ(before[0].text, "10:00");
        const double baseline = before[0].y;
        const double ink = before[0].alpha;

        // Changed without an animation of the window: the roll times itself from the first frame.
        (*set)("9:59", std::nullopt);
        EXPECT_EQ(joined(drawnAt(content, 1)), "10:00") << "the first frame of the change shows the old text";
        EXPECT_TRUE(content.isAnimating(1)) << "and asks for the next";
        const std::vector<Drawn> mid = drawnAt(content, 1.5);
        // Matched from the end: the colon stays; "0", "0" and "0" give way to "9", "5" and "9"; "1" leaves.
        int entering = 0, leaving = 0, steady = 0;
        for (const Drawn& d : mid) {
            if (d.alpha == ink) {
                ++steady;
                EXPECT_EQ(d.text, ":");
                EXPECT_NEAR(d.y, baseline, 1e-9);
                continue;
            }
            EXPECT_NEAR(d.alpha, ink / 2, 1e-9);
            const bool isNew = d.text == "9" || d.text == "5";
            (isNew ? entering : leaving) += 1;
            if (reduce)
                EXPECT_NEAR(d.y, baseline, 1e-9) << "only a cross-fade";
            else if (isNew)
                EXPECT_LT(d.y, baseline) << "counting down, the new digit comes from above";
            else
                EXPECT_GT(d.y, baseline) << "and the old one falls out below";
        }
        EXPECT_EQ(steady, 1);
        EXPECT_EQ(entering, 3);
        EXPECT_EQ(leaving, 4);

        const std::vector<Drawn> after = drawnAt(content, 2.1);
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(after[0].text, "9:59");
        EXPECT_NEAR(after[0].y, baseline, 1e-9);
        EXPECT_FALSE(content.isAnimating(2.1));

        *roll = std::nullopt;
        (*set)("9:58", std::nullopt);
        const std::vector<Drawn> jumped = drawnAt(content, 2.2);
        ASSERT_EQ(jumped.size(), 1u) << "without a roll the new text shows at once";
        EXPECT_EQ(jumped[0].text, "9:58");
    }
}

// In a sentence only the count and the word that changed roll; the words around them stay, and those
// after a wider word slide aside. A sentence too long for its box wraps in it as the text does.
// Set in a real face, whose blanks have no glyphs, so that every other character keeps its own.
TEST(NumericText, ASentenceRollsItsCountAndKeepsItsWords) {
    ASSERT_TRUE(FontRegistry::shared().registerFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    const Font face = Font::custom("DejaVuSans", 20);
    auto set = std::make_shared<std::function<void(std::string, std::optional<Animation>)>>();
    ViewWindowContent content(Switch<std::string>{
        set,
        [face](const std::string& s) {
            return View(NumericText{s, false, Animation::linear(1)}).font(face).frame(std::nullopt, 80);
        },
        "Blocking 1 app."});
    const std::vector<Drawn> before = drawnAt(content, 0);
    ASSERT_EQ(before.size(), 1u);
    const double ink = before[0].alpha;
    (*set)("Blocking 2 apps.", std::nullopt);
    auto stopAt = [&](double t) {
        for (const Drawn& d : drawnAt(content, t))
            if (d.text == ".") return d.x;
        return 0.0;
    };
    const double stopBefore = stopAt(1);
    std::string steady, rolling;
    for (const Drawn& d : drawnAt(content, 1.5)) (d.alpha == ink ? steady : rolling) += d.text;
    std::sort(rolling.begin(), rolling.end());
    EXPECT_EQ(steady, "Blocking.");
    EXPECT_EQ(rolling, "12aapppps") << "the old count and word go as the new ones come";
    const double stopMid = stopAt(1.5);
    const double stopLate = stopAt(1.99);
    EXPECT_LT(stopBefore, stopMid) << "the full stop is on its way past the wider word";
    EXPECT_LT(stopMid, stopLate);

    // Wider than its box: set on two lines, before, during and after a change.
    ViewWindowContent narrow(
        Switch<std::string>{set,
                            [face](const std::string& s) {
                                return View(NumericText{s, false, Animation::linear(1)}).font(face).frame(150, 120);
                            },
                            "Blocking 2 apps, 1 feed and 3 websites."});
    auto lines = [&](double t) {
        std::vector<double> baselines;
        for (const Drawn& d : drawnAt(narrow, t))
            if (std::find(baselines.begin(), baselines.end(), d.y) == baselines.end()) baselines.push_back(d.y);
        return baselines.size();
    };
    EXPECT_GE(lines(0), 2u);
    (*set)("Blocking 3 apps, 1 feed and 3 websites.", std::nullopt);
    lines(1);
    EXPECT_GE(lines(1.5), 2u);
    double left = 1e9, right = 0;
    for (const Drawn& d : drawnAt(narrow, 1.5)) {
        left = std::min(left, d.x);
        right = std::max(right, d.right);
    }
    EXPECT_LE(right - left, 150.5) << "within its box";
}

// A sentence of styled runs: the bold count rolls in its own face, counting up, while the regular
// words around it stay on their line, the old sentence set as it was shown though its successor is
// narrower.
TEST(NumericText, StyledRunsRollTheirBoldCountAndKeepTheirWords) {
    auto& fonts = FontRegistry::shared();
    ASSERT_TRUE(fonts.registerFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    ASSERT_TRUE(fonts.registerFile("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"));
    const Font bold = Font::custom("DejaVuSans-Bold", 20);
    auto sentence = [bold](int count) {
        return std::vector<Span>{Span::verbatim("Keeping out "), Span::verbatim(std::to_string(count)).withFont(bold),
                                 Span::verbatim(" apps.")};
    };
    auto set = std::make_shared<std::function<void(int, std::optional<Animation>)>>();
    ViewWindowContent content(Switch<int>{set,
                                          [sentence](const int& n) {
                                              return View(NumericText::styled(sentence(n), false, Animation::linear(1)))
                                                  .font(Font::custom("DejaVuSans", 20))
                                                  .monospacedDigit()
                                                  .frame(std::nullopt, 80);
                                          },
                                          10});
    struct Seen {
        std::string text, face;
        double x, y, alpha;
    };
    auto seen = [&](double t) {
        std::vector<Seen> out;
        std::function<void(const DisplayList&, Point)> walk = [&](const DisplayList& list, Point at) {
            for (const auto& c : list.commands) {
                if (const auto* run = std::get_if<TextRun>(&c.variant()))
                    out.push_back(
                        {run->text, run->fontName, at.x + run->origin.x, at.y + run->origin.y, run->color.alpha});
                if (const auto* layer = std::get_if<Layer>(&c.variant()))
                    walk(layer->content, {at.x + layer->transform.tx, at.y + layer->transform.ty});
            }
        };
        walk(content.draw({300, 100}, t), {});
        return out;
    };
    const std::vector<Seen> before = seen(0);
    ASSERT_FALSE(before.empty());
    const double ink = before.front().alpha;
    const double baseline = before.front().y;

    (*set)(9, std::nullopt);
    seen(1);
    std::string steady, rolling;
    std::optional<double> oldAt, newAt;
    for (const Seen& s : seen(1.5)) {
        if (s.alpha == ink) {
            steady += s.text;
            EXPECT_EQ(s.face, "DejaVuSans") << s.text;
            EXPECT_NEAR(s.y, baseline, 1e-9) << s.text << " stays on its line";
            continue;
        }
        rolling += s.text;
        EXPECT_EQ(s.face, "DejaVuSans-Bold") << s.text;
        EXPECT_NEAR(s.alpha, ink / 2, 1e-9) << s.text;
        if (s.text == "9") {
            newAt = s.x;
            EXPECT_GT(s.y, baseline) << "counting up, the new count comes from below";
        } else {
            if (s.text == "1") oldAt = s.x;
            EXPECT_LT(s.y, baseline) << s.text << " leaves upward";
        }
    }
    EXPECT_EQ(steady, "Keepingoutapps.") << "the words stay; blanks draw nothing";
    std::sort(rolling.begin(), rolling.end());
    EXPECT_EQ(rolling, "019");
    ASSERT_TRUE(oldAt && newAt);
    EXPECT_NEAR(*newAt, *oldAt, 1e-9) << "the new count comes in where the old one starts";

    std::string settled;
    for (const Seen& s : seen(2.1)) settled += s.text;
    EXPECT_EQ(settled, "Keeping out 9 apps.");
    EXPECT_FALSE(content.isAnimating(2.1));
}

// Without a roll of its own the text rolls as its change is animated: under withAnimation, over that
// animation; set plainly, at once. withoutAnimation stops even a roll of its own.
TEST(NumericText, WithoutARollOfItsOwnFollowsTheChangesAnimation) {
    enum class Change { plain, animated, unanimated };
    struct Case {
        const char* name;
        std::optional<Animation> own;
        Change change;
        bool rolls;
    };
    const Case cases[] = {
        {"plain change", std::nullopt, Change::plain, false},
        {"under withAnimation", std::nullopt, Change::animated, true},
        {"own roll under withoutAnimation", Animation::linear(1), Change::unanimated, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto set = std::make_shared<std::function<void(std::string, std::optional<Animation>)>>();
        const std::optional<Animation> own = c.own;
        ViewWindowContent content(
            Switch<std::string>{set,
                                [own](const std::string& s) {
                                    return View(NumericText{s, false, own}).font(Font::system(40));
                                },
                                "9"});
        const double ink = drawnAt(content, 0).front().alpha;
        switch (c.change) {
        case Change::plain: (*set)("10", std::nullopt); break;
        case Change::animated: (*set)("10", Animation::linear(1)); break;
        case Change::unanimated: withoutAnimation([&] { (*set)("10", std::nullopt); }); break;
        }
        drawnAt(content, 1);
        const std::vector<Drawn> mid = drawnAt(content, 1.5);
        if (!c.rolls) {
            ASSERT_EQ(mid.size(), 1u);
            EXPECT_EQ(mid[0].text, "10");
            EXPECT_FALSE(content.isAnimating(1.5));
            continue;
        }
        // Counting up: "9" gives way to "0" and "1" comes in, each half faded.
        EXPECT_EQ(mid.size(), 3u);
        for (const Drawn& d : mid) EXPECT_NEAR(d.alpha, ink / 2, 1e-9) << d.text;
        EXPECT_EQ(joined(drawnAt(content, 2.1)), "10");
        EXPECT_FALSE(content.isAnimating(2.1));
    }
}

} // namespace

// What a drawing shows of its glyphs: each one's place (in quarters of a point down) and its ink in
// the levels of an 8-bit channel; glyphs drawn with no ink show nothing.
std::vector<std::tuple<std::uint32_t, long, long, long>> looks(const DisplayList& list, Point offset = {}) {
    std::vector<std::tuple<std::uint32_t, long, long, long>> out;
    for (const auto& c : list.commands) {
        if (const auto* run = std::get_if<TextRun>(&c.variant())) {
            const long level = std::lround(run->color.alpha * 255);
            if (level == 0) continue;
            for (std::size_t i = 0; i < run->glyphs.size() && i < run->glyphX.size(); ++i)
                out.emplace_back(run->glyphs[i], std::lround((offset.x + run->origin.x + run->glyphX[i]) * 64),
                                 std::lround((offset.y + run->origin.y) * 4), level);
        }
        if (const auto* layer = std::get_if<Layer>(&c.variant())) {
            auto inner = looks(layer->content, {offset.x + layer->transform.tx, offset.y + layer->transform.ty});
            out.insert(out.end(), inner.begin(), inner.end());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A roll asks for the frames that show it otherwise than the last one, not for every frame: at the
// end of a spring the characters move by less than a quarter of a pixel and fade by less than a
// level. Drawn only on the frames it asks for, every frame of a 60 Hz window looks as it would have
// looked drawn on all of them, and fewer frames are drawn.
TEST(NumericText, AsksOnlyForFramesThatLookOtherwise) {
    ASSERT_TRUE(FontRegistry::shared().registerFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    const Font face = Font::custom("DejaVuSans", 40);
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "full motion");
        auto setEvery = std::make_shared<std::function<void(std::string, std::optional<Animation>)>>();
        auto setAsked = std::make_shared<std::function<void(std::string, std::optional<Animation>)>>();
        auto make = [face, reduce](const std::string& s) {
            return View(NumericText{s, true, Animation::spring(0.42, 0.92)})
                .font(face)
                .environment([reduce](Environment& e) { e.reduceMotion = reduce; });
        };
        ViewWindowContent every(Switch<std::string>{setEvery, make, "0:10"});
        ViewWindowContent asked(Switch<std::string>{setAsked, make, "0:10"});
        every.draw({300, 100}, 0);
        asked.draw({300, 100}, 0);
        (*setEvery)("0:09", std::nullopt);
        (*setAsked)("0:09", std::nullopt);
        constexpr double kFrame = 1.0 / 60;
        std::vector<std::tuple<std::uint32_t, long, long, long>> shown;
        int drawnEvery = 0, drawnAsked = 0;
        bool askedWants = true; // the change itself asks for the first frame
        double askedDue = 0;
        for (int k = 0; k < 60; ++k) {
            const double t = 1 + k * kFrame;
            if (k == 0 || every.isAnimating(t - kFrame)) {
                ++drawnEvery;
                const auto seen = looks(every.draw({300, 100}, t));
                if (askedWants && t + 1e-9 >= askedDue) {
                    ++drawnAsked;
                    shown = looks(asked.draw({300, 100}, t));
                    askedWants = asked.isAnimating(t);
                    askedDue = asked.nextFrameTime(t).value_or(t);
                }
                EXPECT_EQ(shown, seen) << "frame " << k;
            }
        }
        EXPECT_FALSE(asked.isAnimating(2)) << "settled";
        EXPECT_GT(drawnEvery, 20) << "the roll lasts";
        EXPECT_LT(drawnAsked, drawnEvery) << "the last steps that look the same are not drawn";
    }
}

// A style that changes while the digits roll (the text set smaller, fainter, in a narrower box)
// shows on the roll's next frame: each frame then draws what a roll that had the new style from
// its start draws at that moment.
TEST(NumericText, AStyleChangedWhileRollingShowsOnTheNextFrame) {
    ASSERT_TRUE(FontRegistry::shared().registerFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    struct Style {
        std::string text;
        double size = 40, alpha = 1, width = 300;
    };
    const Style start{"10:00"};
    struct Case {
        std::string name;
        Style changed;
    };
    const std::vector<Case> cases{{"smaller", {"9:59", 28, 1, 300}},
                                  {"fainter", {"9:59", 40, 0.5, 300}},
                                  {"narrower", {"9:59", 40, 1, 160}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto make = [](const Style& s) {
            return View(NumericText{s.text, true, Animation::linear(1)})
                .font(Font::custom("DejaVuSans", s.size))
                .foregroundStyle(Color::white().withAlpha(s.alpha))
                .frame(s.width, 60);
        };
        auto setChanged = std::make_shared<std::function<void(Style, std::optional<Animation>)>>();
        auto setFromStart = std::make_shared<std::function<void(Style, std::optional<Animation>)>>();
        ViewWindowContent changed(Switch<Style>{setChanged, make, start});
        ViewWindowContent fromStart(Switch<Style>{setFromStart, make, start});
        drawnAt(changed, 0);
        drawnAt(fromStart, 0);
        Style rolled = start;
        rolled.text = c.changed.text;
        (*setChanged)(rolled, std::nullopt);
        (*setFromStart)(c.changed, std::nullopt);
        drawnAt(changed, 1); // the roll's first frame, in the old style
        drawnAt(fromStart, 1);
        (*setChanged)(c.changed, std::nullopt);
        for (const double t : {1.25, 1.5, 1.8}) {
            const std::vector<Drawn> now = drawnAt(changed, t), expected = drawnAt(fromStart, t);
            ASSERT_EQ(now.size(), expected.size()) << "at " << t;
            ASSERT_GT(now.size(), 1u) << "still rolling at " << t;
            for (size_t i = 0; i < now.size(); ++i) {
                EXPECT_EQ(now[i].text, expected[i].text) << i << " at " << t;
                EXPECT_EQ(now[i].x, expected[i].x) << i << " at " << t;
                EXPECT_EQ(now[i].y, expected[i].y) << i << " at " << t;
                EXPECT_EQ(now[i].right, expected[i].right) << i << " at " << t;
                EXPECT_EQ(now[i].alpha, expected[i].alpha) << i << " at " << t;
            }
        }
    }
}
