/*
 * Checks how the answer to the "pulls" question turns into the targets of the first block, and
 * when a later seed may replace them. The model runs in a simulated world with five catalogue
 * apps, and the expected targets are computed from the same library and clock, so the tests cover
 * the seeding rather than the catalogue's own choices. The app scan ends only once the world
 * settles, so the main test compares the targets both before and after it.
 */
#include <gtest/gtest.h>

#include "Corve/onboarding/tests/OnboardingWorld.hpp"
#include "Corve/shell/AppLibrary.hpp"

using namespace corve;
using namespace corve::testing;

namespace {

struct SeedingTest : ::testing::Test {
    OnboardingWorld w;
    std::unique_ptr<AppLibrary> library;

    // The catalogue is filled before the library is made, and the library before the model, whose
    // environment carries a plain pointer to it. The walk then begins and jumps to the "pulls"
    // question, where each fixture test starts.
    void SetUp() override {
        for (const auto& [id, name] :
             std::vector<std::pair<const char*, const char*>>{{"com.hnc.Discord", "Discord"},
                                                              {"org.telegram.desktop", "Telegram"},
                                                              {"org.whispersystems.signal-desktop", "Signal"},
                                                              {"net.whatsapp.WhatsApp", "WhatsApp"},
                                                              {"com.valvesoftware.steam", "Steam"}})
            w.world.catalogue.apps.push_back({id, name, std::nullopt, "/apps/" + std::string(name)});
        library = std::make_unique<AppLibrary>(w.world.platform());
        auto environment = w.environment();
        environment.library = library.get();
        w.model = std::make_unique<OnboardingModel>(environment);
        w.begin();
        w.jump(OnboardingStep::ask("pulls"));
    }
    // Works on a copy of the current answers, so answers to other questions are kept.
    void pick(std::vector<std::string> pulls) {
        auto answers = w.model->answers();
        answers.multi["pulls"] = std::move(pulls);
        w.model->setAnswers(answers);
    }
    // Reads the library at the moment of the call, so a result taken before the scan ends can
    // differ from one taken after; call it again after settling.
    DistractionCatalog::Suggestion expected(const std::vector<DistractionCategory>& categories) {
        return DistractionCatalog::suggestions(categories, library->apps(), library->lastOpened(std::nullopt),
                                               w.world.clocks.now());
    }
};

} // namespace

TEST(FirstBlockSeeding, PullsToCategories) {
    using C = DistractionCategory;
    // Three ids give two categories, neither of them repeated.
    EXPECT_EQ(pullCategories({"shorts", "autoplay", "chats"}), (std::vector<C>{C::video, C::messaging}));
    // The categories follow the order of the ids, and the unknown "nope" is skipped without
    // leaving a gap: six ids, five categories.
    EXPECT_EQ(pullCategories({"shopping", "nope", "news", "games", "social", "shorts"}),
              (std::vector<C>{C::shopping, C::news, C::games, C::social, C::video}));
    EXPECT_TRUE(pullCategories({"nope"}).empty());
}

TEST_F(SeedingTest, ContinuingFromPullsSeedsTheFirstBlock) {
    pick({"shorts", "autoplay", "chats"});
    w.model->continueMulti(*OnboardingQuestion::find("pulls"));
    EXPECT_EQ(w.step(), "picker");
    EXPECT_FALSE(library->isLoaded()) << "the scan was only started";
    EXPECT_EQ(w.model->targets(), expected({DistractionCategory::video, DistractionCategory::messaging}).targets);
    // Right after a seed the remembered targets equal the current ones; the edit further down
    // makes them differ.
    EXPECT_EQ(w.model->seededTargets(), w.model->targets());

    // The scan ends while the targets are untouched: the suggestion takes the apps in.
    w.world.settle();
    ASSERT_TRUE(library->isLoaded());
    w.model->reseedPickerIfUntouched();
    const auto suggestion = expected({DistractionCategory::video, DistractionCategory::messaging});
    // Four or more finds are needed for the three-name limit to be put to the test, and the
    // assertion also guards the indexing of found below.
    ASSERT_GE(suggestion.found.size(), 4u);
    EXPECT_EQ(w.model->targets(), suggestion.targets);
    EXPECT_EQ(w.model->blockAdult(), suggestion.blockAdult);
    EXPECT_EQ(w.model->foundApps(),
              (std::vector<std::string>{suggestion.found[0].name, suggestion.found[1].name, suggestion.found[2].name}))
        << "three names at most";

    // Edited by the user: a later re-seed, or continuing with the same answer, keeps the edits.
    BlockTargets edited = w.model->targets();
    // Dropping one app is enough to count as an edit.
    edited.apps.pop_back();
    w.model->setTargets(edited);
    w.model->reseedPickerIfUntouched();
    w.jump(OnboardingStep::ask("pulls"));
    w.model->continueMulti(*OnboardingQuestion::find("pulls"));
    EXPECT_EQ(w.model->targets(), edited);

    // Another answer seeds again and replaces the edits.
    w.jump(OnboardingStep::ask("pulls"));
    // "games" differs from the answer last seeded for, so continuing seeds anew even though the
    // targets were edited.
    pick({"games"});
    w.model->continueMulti(*OnboardingQuestion::find("pulls"));
    EXPECT_EQ(w.model->targets(), expected({DistractionCategory::games}).targets);
    EXPECT_EQ(w.model->pickerSeededFor(), std::vector<std::string>{"games"});
}

TEST_F(SeedingTest, NothingToReseedBeforeTheFirstSeed) {
    BlockTargets mine;
    mine.sites.push_back(SiteRule::wholeSite("example.org"));
    w.model->setTargets(mine);
    // No seed has happened yet, so the hand-set site must survive this call.
    w.model->reseedPickerIfUntouched();
    EXPECT_EQ(w.model->targets(), mine);

    pick({"nope"});
    w.model->seedPickerIfNeeded();
    EXPECT_EQ(w.model->targets(), expected({}).targets) << "no mapped id asks with no categories";
    EXPECT_TRUE(w.model->foundApps().empty());
}
