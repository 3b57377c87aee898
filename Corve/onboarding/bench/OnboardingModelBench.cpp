// What a scene build asks of the onboarding model on the summary step: its lines, sky, progress and
// the plan (answered questions, a first block of apps, feeds and sites).
#include <benchmark/benchmark.h>

#include "Corve/account/AccountStore.hpp"
#include "Corve/onboarding/OnboardingModel.hpp"

#include "platform/sim/SimWorld.hpp"

using namespace corve;

namespace {

// The simulated world comes before the model because members are initialised in declaration order
// and the model's environment is built from the world's run loop, clocks, haptics and file root.
struct Fixture {
    platform::sim::SimWorld world;
    OnboardingModel model{OnboardingModel::Environment{world.runLoop,
                                                       world.clocks,
                                                       world.haptics,
                                                       AccountStore::shared(),
                                                       Store(world.files.root() / "state.json"),
                                                       nullptr,
                                                       nullptr,
                                                       nullptr,
                                                       {}}};

    Fixture() {
        // The path is put in place first, since the search for the summary at the end of this
        // constructor walks it.
        model.setPath(model.defaultPath());
        OnboardingAnswers answers;
        answers.name = "Ana";
        answers.single = {{"matters", "time"}, {"describes", "founder"}, {"hours", "6-8"}, {"age", "25-34"}};
        answers.multi = {{"lostTime", {"dinner", "night", "morning", "work"}},
                         {"pulls", {"shorts", "social", "chats"}}};
        answers.goal = "Ship my app";
        model.setAnswers(answers);
        BlockTargets targets;
        for (const char* id : {"com.hnc.Discord", "net.whatsapp.WhatsApp", "org.telegram.desktop"})
            targets.apps.push_back({id, AppRule::Level::block});
        // Each id is used twice: "youtube" gives the site "youtube.com" and the feed level for
        // "youtube", whereas the four sites below are taken whole.
        for (const char* id : {"youtube", "instagram", "facebook"})
            targets.sites.push_back({std::string(id) + ".com", SiteRule::Level::feed(id)});
        for (const char* site : {"twitch.tv", "kick.com", "reddit.com", "x.com"})
            targets.sites.push_back(SiteRule::wholeSite(site));
        model.setTargets(targets);
        // go() takes a position in the path, not a step, so the summary's index is searched for.
        // If the path held no summary, the model would stay on its current step and the benchmark
        // would time that one.
        for (std::size_t i = 0; i < model.path().size(); ++i)
            if (model.path()[i] == OnboardingStep::summary()) model.go(i);
    }
};

void SummarySceneQueries(benchmark::State& state) {
    // Set-up stays outside the timed loop, so only the queries are measured.
    Fixture f;
    const OnboardingStep step = f.model.currentStep();
    for (auto _ : state) {
        auto lines = f.model.lines(step);
        auto sky = f.model.sky(step);
        // The progress comes from a query of its own and is copied into the sky, so both costs
        // count.
        sky.progress = f.model.progress(step);
        auto plan = f.model.plan();
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(sky);
        benchmark::DoNotOptimize(plan);
    }
}
// Five repetitions, with only their aggregates reported rather than each run.
BENCHMARK(SummarySceneQueries)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
