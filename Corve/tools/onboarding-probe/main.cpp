// corve-onboarding-probe: walks the onboarding conversation as a user who acts at once, on virtual
// time, and commits the plan into the real state file ($XDG_DATA_HOME/Corve/state.json). Developer
// tool, not shipped.
//
//   corve-onboarding-probe --script walk.json
//
// Script keys, all optional:
//   answers    question id → option id (single and range) or list of option ids (multi)
//   name, goal the texts typed on those steps
//   installed  [{"bundleID", "name"}]: the installed applications
//   account    null or {"signedIn": bool, "user": {"id", "name"}, "profile": {…}}: the account, its
//              server's answers kept in memory (no account file is written)
//   linkOn     a step ("name", "story:1", …) on which "I already have Stillwend" is pressed and the
//              sheet closed 1 s later, signed out
//
// Prints "t=<seconds> <step>" for every step entered, "profile <JSON>" when the profile goes to
// the account store, then "finished" (exit 0) or "stalled at <step>" (exit 1). Exit 2: bad usage.

#include "Corve/account/AccountStore.hpp"
#include "Corve/account/AuthBridge.hpp"
#include "Corve/onboarding/OnboardingModel.hpp"
#include "Corve/shell/AppLibrary.hpp"

#include "kit/engine/BrowserCatalogue.hpp"
#include "kit/foundation/Json.hpp"
#include "platform/sim/SimWorld.hpp"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

using namespace corve;
using Json = nlohmann::json;

namespace {

// No step for this long (virtual seconds): the walk is stuck.
constexpr double kStallAfter = 120;
constexpr double kTick = 0.01;

// A sign-in that already holds the script's session, or none.
class ScriptAuth final : public AuthService {
public:
    ScriptAuth(platform::RunLoop& runLoop, std::optional<std::string> user)
        : runLoop_(runLoop), user_(std::move(user)) {}
    bool isConfigured() const override { return true; }
    bool hasSession() const override { return user_.has_value(); }
    std::optional<std::string> currentUserID() const override { return user_; }
    std::optional<std::string> firstName() const override { return std::nullopt; }
    void token(bool, std::function<void(AccountResult<std::optional<std::string>>)> done) override {
        runLoop_.post([done = std::move(done), has = hasSession()] {
            done(has ? std::optional<std::string>("probe-token") : std::nullopt);
        });
    }
    void signIn(SignInProvider, std::function<void(std::optional<AccountError>)> done) override {
        runLoop_.post([done = std::move(done)] { done(AccountError::cancelled()); });
    }
    void signOut(std::function<void()> done) override {
        user_.reset();
        runLoop_.post(std::move(done));
    }

private:
    platform::RunLoop& runLoop_;
    std::optional<std::string> user_;
};

struct Script {
    std::map<std::string, std::vector<std::string>> answers;
    std::string name;
    std::string goal;
    std::vector<platform::CatalogueApp> installed;
    bool signedIn = false;
    Json user;
    std::optional<Json> profile;
    std::optional<std::string> linkOn;
};

Script readScript(const std::string& path) {
    std::ifstream file(path);
    if (!file) throw std::runtime_error("cannot read " + path);
    std::stringstream text;
    text << file.rdbuf();
    const Json json = Json::parse(text.str());
    Script script;
    if (json.contains("answers"))
        for (const auto& [id, value] : json.at("answers").items())
            script.answers[id] = value.is_array() ? value.get<std::vector<std::string>>()
                                                  : std::vector<std::string>{value.get<std::string>()};
    script.name = json.value("name", "");
    script.goal = json.value("goal", "");
    if (json.contains("installed"))
        for (const auto& app : json.at("installed")) {
            const std::string name = app.at("name").get<std::string>();
            script.installed.push_back({app.at("bundleID").get<std::string>(), name, std::nullopt, "/" + name});
        }
    if (json.contains("account") && json.at("account").is_object()) {
        const Json& account = json.at("account");
        script.signedIn = account.value("signedIn", false);
        script.user = account.value("user", Json{{"id", "probe"}});
        if (account.contains("profile") && !account.at("profile").is_null()) script.profile = account.at("profile");
    }
    if (json.contains("linkOn") && json.at("linkOn").is_string()) script.linkOn = json.at("linkOn").get<std::string>();
    return script;
}

class Walk {
public:
    Walk(Script script, platform::sim::SimWorld& world, AccountStore& account, AppLibrary& library)
        : script_(std::move(script)),
          world_(world),
          account_(account),
          model_(OnboardingModel::Environment{
              world.runLoop, world.clocks, world.haptics, account, Store::shared(), nullptr, &library, nullptr, {}}) {
        start_ = world_.timeline.loopTime();
        model_.setOnFinish([this] { finished_ = true; });
        watches_.push_back(model_.observe(OnboardingModel::Property::index, [this] { changed(); }));
        watches_.push_back(model_.observe(OnboardingModel::Property::path, [this] {
            ++pathVersion_;
            changed();
        }));
        watches_.push_back(account_.observe(AccountStore::Property::profile, [this] {
            if (!doorClosed_ || printedProfile_ || !account_.profile()) return;
            printedProfile_ = true;
            // After the step the door closed onto.
            world_.runLoop.post(
                [text = json::encodeText(*account_.profile())] { std::cout << "profile " << text << "\n"; });
        }));
    }

    // The flow's first show: browsers, the path, step 0.
    void begin() {
        std::vector<OnboardingBrowser> browsers;
        for (const auto& named : BrowserCatalog::named())
            for (const auto& app : script_.installed)
                if (app.bundleID == named.bundleID) browsers.push_back({named.bundleID, named.name});
        model_.setBrowsers(browsers);
        model_.setPath(model_.defaultPath());
        if (auto seeded = model_.phasePath()) model_.setPath(std::move(*seeded));
        model_.go(0);
        changed();
    }

    // Runs until the conversation finishes or stalls.
    int run() {
        while (true) {
            world_.settle();
            if (finished_) {
                std::cout << "finished\n";
                return 0;
            }
            if (now() - lastEntry_ > kStallAfter) {
                std::cout << "stalled at " << model_.currentStep().description() << "\n";
                return 1;
            }
            world_.advance(kTick);
        }
    }

private:
    double now() const { return world_.timeline.loopTime() - start_; }

    // A move or a new path: looked at on the next turn, once the move has finished, so a path that
    // is replaced before any step is entered (the flow's default path) is never reported.
    void changed() {
        world_.runLoop.post([this] { entered(); });
    }

    void entered() {
        const auto key = std::make_pair(model_.index(), pathVersion_);
        if (key == last_) return;
        last_ = key;
        lastEntry_ = now();
        char time[32];
        std::snprintf(time, sizeof time, "t=%.2f ", now());
        std::cout << time << model_.currentStep().description() << "\n";
        act();
    }

    void choose(const OnboardingQuestion& question) {
        const auto found = script_.answers.find(question.id);
        if (found == script_.answers.end()) return;
        for (const auto& id : found->second)
            if (const auto* option = question.option(id)) model_.choose(*option, question);
        if (question.takesSeveral()) model_.continueMulti(question);
    }

    void act() {
        using C = OnboardingStep::Case;
        const OnboardingStep step = model_.currentStep();
        for (const auto& line : model_.lines(step)) model_.markTyped(line.id);
        if (script_.linkOn && *script_.linkOn == step.description() && !linked_) {
            linked_ = true;
            model_.alreadyHaveAccount();
            world_.runLoop.postAfter(1.0, [this] {
                model_.signIn().dismiss();
                model_.signInChanged();
            });
            return;
        }
        switch (step.kind()) {
        case C::story:
        case C::planActive:
        case C::hardNews: model_.advanceOnClick(); break;
        case C::name: {
            auto answers = model_.answers();
            answers.name = script_.name;
            model_.setAnswers(answers);
            model_.submitName();
            break;
        }
        case C::goal: {
            auto answers = model_.answers();
            answers.goal = script_.goal;
            model_.setAnswers(answers);
            model_.submitGoal();
            break;
        }
        case C::ask:
            if (const auto* question = OnboardingQuestion::find(step.questionID())) choose(*question);
            break;
        case C::picker:
        case C::summary:
        case C::roll:
        case C::goodNews:
        case C::allSet: model_.advance(); break;
        case C::primer: model_.skipPrimer(); break;
        case C::plan:
            doorClosed_ = true;
            model_.closeDoor(nullptr);
            break;
        case C::welcomeBack: model_.applySavedPlan(nullptr); break;
        default: break; // timed steps move on by themselves
        }
    }

    Script script_;
    platform::sim::SimWorld& world_;
    AccountStore& account_;
    OnboardingModel model_;
    std::vector<platform::Subscription> watches_;
    double start_ = 0;
    double lastEntry_ = 0;
    std::size_t pathVersion_ = 0;
    std::pair<std::size_t, std::size_t> last_{static_cast<std::size_t>(-1), 0};
    bool finished_ = false;
    bool linked_ = false;
    bool doorClosed_ = false;
    bool printedProfile_ = false;
};

} // namespace

int main(int argc, char** argv) {
    std::string scriptPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--script" && i + 1 < argc) scriptPath = argv[++i];
    }
    if (scriptPath.empty()) {
        std::cerr << "usage: corve-onboarding-probe --script walk.json\n";
        return 2;
    }
    Script script;
    try {
        script = readScript(scriptPath);
    } catch (const std::exception& e) {
        std::cerr << "corve-onboarding-probe: " << e.what() << "\n";
        return 2;
    }

    platform::sim::SimWorld world;
    world.catalogue.apps = script.installed;
    // The account server of the script, in memory.
    const std::string base = "https://probe.invalid";
    world.http.answers[base + "/api/me"] = platform::HttpResponse{200, {}, Json{{"user", script.user}}.dump()};
    world.http.answers[base + "/api/me/profile"] =
        platform::HttpResponse{200, {}, Json{{"profile", script.profile.value_or(Json())}}.dump()};
    ScriptAuth auth(world.runLoop,
                    script.signedIn ? std::optional<std::string>(script.user.value("id", "probe")) : std::nullopt);
    AccountStore account(AccountStore::Environment{
        world.runLoop, world.clocks, world.files, world.haptics,
        APIClient(world.http, world.runLoop, base, "Corve/probe"),
        AccountCacheFile::inFolder(world.files, world.files.root() / "account"), auth, Store::shared(),
        [] { return Calendar::current(); }, [] {}, [](std::function<void()>) { return platform::Subscription(); }});
    // Brings the script's profile into the store before the path is chosen, as the cache would.
    account.syncProfile([](std::optional<AccountProfile>) {});
    world.settle();
    world.advance(1);

    // The application scans its apps at launch, before the onboarding shows.
    AppLibrary library(world.platform());
    library.load();
    world.settle();
    Walk walk(std::move(script), world, account, library);
    walk.begin();
    return walk.run();
}
