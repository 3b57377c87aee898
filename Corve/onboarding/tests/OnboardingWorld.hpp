#pragma once
// The onboarding model on the simulation: virtual time, a real account store over a fake sign-in
// and server, the state file in a temporary folder, and a soundtrack that records its calls.

#include <gtest/gtest.h>

#include "Corve/account/tests/AccountFakes.hpp"
#include "Corve/onboarding/OnboardingModel.hpp"

#include "platform/sim/SimWorld.hpp"

#include <memory>
#include <string>
#include <vector>

namespace corve::testing {

class RecordingSoundtrack final : public OnboardingSoundtrack {
public:
    bool isMuted() const override { return muted; }
    void setMuted(bool m) override { muted = m; }
    void start() override { ++starts; }
    void setProgress(double p) override { progress.push_back(p); }
    void cue(SoundtrackCue c) override { cues.push_back(c); }
    void stop() override { ++stops; }

    bool muted = false;
    int starts = 0;
    int stops = 0;
    std::vector<double> progress;
    std::vector<SoundtrackCue> cues;
};

struct OnboardingWorld {
    static constexpr const char* kMe = "https://api.test/api/me";
    static constexpr const char* kProfile = "https://api.test/api/me/profile";

    platform::sim::SimWorld world;
    FakeHttp http{world.runLoop};
    FakeAuth auth{world.runLoop};
    std::filesystem::path folder = world.files.root() / "Corve";
    Store store{folder / "state.json"};
    // The profile the server holds (JSON text of {"profile": …}).
    std::string serverProfile = R"({"profile":null})";
    std::unique_ptr<AccountStore> account;
    std::shared_ptr<RecordingSoundtrack> soundtrack = std::make_shared<RecordingSoundtrack>();
    std::unique_ptr<OnboardingModel> model;
    int finishes = 0;

    // Signed out unless `signedIn`.
    explicit OnboardingWorld(bool signedIn = false) {
        world.files.createDirectories(folder);
        auth.user = signedIn ? std::optional<std::string>("u1") : std::nullopt;
        http.handler = [this](const platform::HttpRequest& r) -> platform::HttpResult {
            if (r.url == kMe) return reply(200, R"({"user":{"id":"u1","name":"Ana Lima"}})");
            if (r.url == kProfile && r.method == "PUT") return reply(200, r.body);
            if (r.url == kProfile) return reply(200, serverProfile);
            return offline();
        };
        account = std::make_unique<AccountStore>(AccountStore::Environment{
            world.runLoop, world.clocks, world.files, world.haptics,
            APIClient(http, world.runLoop, "https://api.test", "Corve/1 macOS"),
            AccountCacheFile::inFolder(world.files, folder), auth, store, [] { return Calendar("UTC", "en_US"); },
            [] {}, [](std::function<void()>) { return platform::Subscription(); }});
        world.advance(2);
        model = std::make_unique<OnboardingModel>(environment());
        model->setOnFinish([this] { ++finishes; });
    }

    OnboardingModel::Environment environment() {
        return OnboardingModel::Environment{world.runLoop, world.clocks, world.haptics, *account, store,
                                            &auth,         nullptr,      soundtrack,    {}};
    }

    // Builds the path as the flow does and enters step 0.
    void begin() {
        model->setPath(model->defaultPath());
        if (auto seeded = model->phasePath()) model->setPath(std::move(*seeded));
        model->go(0);
    }
    // Types every line of the current step.
    void typeAll() {
        for (const auto& line : model->lines(model->currentStep())) model->markTyped(line.id);
    }
    // Goes to the first step equal to `step`.
    void jump(const OnboardingStep& step) {
        const auto& path = model->path();
        for (std::size_t i = 0; i < path.size(); ++i)
            if (path[i] == step) {
                model->go(i);
                return;
            }
        ADD_FAILURE() << "no step " << step.description();
    }
    std::string step() const { return model->currentStep().description(); }
    AppState state() const { return store.load(); }
};

} // namespace corve::testing

namespace corve::testing {

// The model made again with the simulation's permissions, login item and workspace behind its
// primers (the plain world's model reads and asks nothing there).
inline void withPrimers(OnboardingWorld& w) {
    OnboardingModel::Environment environment = w.environment();
    environment.primers = OnboardingModel::PrimerServices::of(w.world.platform());
    w.model = std::make_unique<OnboardingModel>(std::move(environment));
    w.model->setOnFinish([&w] { ++w.finishes; });
}

} // namespace corve::testing
