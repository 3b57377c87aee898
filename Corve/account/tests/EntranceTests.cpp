// The closing steps' entrances start from their first frame: the all-set sun rises from behind the
// horizon, and the welcome-back header fades and lifts in, instead of being drawn at their ends.
#include "Corve/account/AllSet.hpp"
#include "Corve/account/WelcomeBack.hpp"
#include "Corve/account/tests/AccountViewWorld.hpp"
#include "Corve/onboarding/tests/OnboardingWorld.hpp"

#include "Corve/onboarding/OnboardingModel.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <optional>
#include <vector>

using namespace corve;
using namespace corve::testing;

namespace {

// The sun's light as last presented: the mean alpha of the ember sun's picture (220 × 120 points),
// which grows as the sun climbs above the horizon. None before a picture has arrived.
void findSun(const ui::DisplayList& list, std::optional<double>& out) {
    for (const auto& c : list.commands) {
        if (const auto* image = std::get_if<ui::DrawImage>(&c.variant());
            image && std::abs(image->rect.width() - 220) < 0.5 && std::abs(image->rect.height() - 120) < 0.5) {
            const ui::Bitmap* bitmap = image->image.bitmap();
            if (!bitmap || bitmap->isEmpty()) continue;
            double sum = 0;
            for (int y = 0; y < bitmap->height(); ++y)
                for (int x = 0; x < bitmap->width(); ++x) sum += bitmap->colorAt(x, y).alpha;
            out = sum / (bitmap->width() * bitmap->height());
        }
        if (const auto* layer = std::get_if<ui::Layer>(&c.variant())) findSun(layer->content, out);
    }
}

// A text as drawn: its opacity through the layers around it and where its baseline is.
struct Drawn {
    double opacity = 0; // 0: not drawn
    double y = 0;
};
void findText(const ui::DisplayList& list, const std::string& text, const ui::AffineTransform& around, double opacity,
              Drawn& out) {
    for (const auto& c : list.commands) {
        if (const auto* run = std::get_if<ui::TextRun>(&c.variant()); run && run->text == text) {
            out.opacity = opacity * run->color.alpha;
            out.y = around.apply(run->origin).y;
        }
        if (const auto* layer = std::get_if<ui::Layer>(&c.variant()))
            findText(layer->content, text, layer->transform.concatenating(around), opacity * layer->opacity, out);
    }
}
Drawn drawn(const ui::DisplayList& list, const std::string& text) {
    Drawn out;
    findText(list, text, ui::AffineTransform{}, 1, out);
    return out;
}

std::shared_ptr<OnboardingModel> annsModel(OnboardingWorld& ow, OnboardingStep step) {
    auto model = std::make_shared<OnboardingModel>(ow.environment());
    OnboardingAnswers answers;
    answers.single["hours"] = "6-8";
    answers.multi["lostTime"] = {"dinner", "night"};
    answers.name = "Ann";
    model->setAnswers(answers);
    model->setPath({step});
    model->go(0);
    return model;
}

ui::Environment motion(bool reduce) {
    ui::Environment e;
    e.reduceMotion = reduce;
    return e;
}

TEST(AccountEntrances, TheSunRisesFromTheFirstFrame) {
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "full motion");
        OnboardingWorld ow;
        AccountViewWorld w;
        w.show(ui::View(AllSetView{annsModel(ow, OnboardingStep::allSet())}), {980, 680}, motion(reduce));
        // The sun as drawn `dt` after the last frame: its picture arrives on the next turn and shows
        // in the next frame, one light frame (1/30 s) on.
        auto sunAt = [&w](double dt) {
            w.frame(dt);
            w.world.advance(0);
            w.frame(0.04);
            std::optional<double> sun;
            findSun(w.last, sun);
            return sun;
        };
        const std::optional<double> first = sunAt(0);
        if (!first) GTEST_SKIP() << "no GPU service: the sun is not drawn";
        const double start = *first;
        // Frame by frame through the rise: it never sinks, and with full motion some frames show
        // the sun on its way (reduced, the rise is over within a few light frames).
        std::vector<double> seen;
        for (int i = 0; i < 10; ++i) seen.push_back(*sunAt(reduce ? 0 : 0.06));
        const double end = *sunAt(2);
        EXPECT_LT(start, 0.2 * end) << "the first frame shows the sun below the horizon";
        if (!reduce) {
            EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](double v) {
                return v > start + 0.1 * (end - start) && v < end - 0.1 * (end - start);
            })) << "never on its way";
        }
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end(), [](double a, double b) { return a < b * 0.9; }))
            << "it sank on the way";
        EXPECT_NEAR(*sunAt(2), end, 0.02 * end) << "risen";
    }
}

TEST(AccountEntrances, BlocksRiseInAfterTheFirstFrame) {
    struct Case {
        const char* name;
        bool welcomeBack;
        const char* text;
        double delay;
    };
    const Case cases[] = {{"all set", false, "You're all set, Ann.", 0.9},
                          {"welcome back", true, "Welcome back, Ann.", 0}};
    for (const Case& c : cases)
        for (const bool reduce : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reduce ? ", reduce motion" : ", full motion"));
            OnboardingWorld ow;
            AccountViewWorld w;
            auto model = annsModel(ow, c.welcomeBack ? OnboardingStep::welcomeBack() : OnboardingStep::allSet());
            w.show(c.welcomeBack ? ui::View(WelcomeBackView{model, w.store.get()}) : ui::View(AllSetView{model}),
                   {980, 680}, motion(reduce));
            EXPECT_EQ(drawn(w.last, c.text).opacity, 0) << "hidden in the first frame";
            w.frame(0);
            EXPECT_EQ(drawn(w.last, c.text).opacity, 0) << "still hidden as the entrance starts";
            w.world.advance(c.delay);
            w.frame(0);
            w.frame(reduce ? 0.05 : 0.1);
            const Drawn moving = drawn(w.last, c.text);
            w.frame(2);
            w.frame(0);
            const Drawn rest = drawn(w.last, c.text);
            EXPECT_GT(moving.opacity, 0);
            EXPECT_LT(moving.opacity, 1) << "fading in";
            if (reduce)
                EXPECT_DOUBLE_EQ(moving.y, rest.y) << "no lift under reduce motion";
            else
                EXPECT_GT(moving.y, rest.y + 0.5) << "lifting";
            EXPECT_DOUBLE_EQ(rest.opacity, 1);
        }
}

} // namespace
