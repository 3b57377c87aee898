/*
 * Puts the onboarding flow into a state described by a JSON fixture, so that a chosen step can be
 * rendered. The model runs on a held loop and clocks of its own, apart from the world's, and its
 * cold open is moved on by an explicit advance. The fixture is applied in two passes over the same
 * model: the constructor sets what survives the flow's appearance, and settle() sets the browsers,
 * the step and what depends on them. The order is therefore construct, show root(), then settle().
 * Bad fixture content is reported as an OnboardingFixtureError naming the key.
 */
#include "Corve/tools/render/OnboardingScreen.hpp"

#include "Corve/account/AccountStore.hpp"
#include "Corve/onboarding/OnboardingFlow.hpp"
#include "Corve/onboarding/OnboardingModel.hpp"

#include "kit/model/BlockTargets.hpp"
#include "kit/model/Store.hpp"

#include <set>
#include <string>

namespace corve::render {

namespace {

using Json = json::Json;

// Being noreturn, it can end a function that must return a value, as in permissionNamed. The key
// is a dotted path below the root, giving for example "onboarding.browsers.bundleID".
[[noreturn]] void bad(const std::string& key) { throw OnboardingFixtureError("onboarding." + key); }

// Accepts strings only, without conversion: a number 5 is refused. The key serves just the error
// message.
std::string text(const Json& value, const std::string& key) {
    if (!value.is_string()) bad(key);
    return value.get<std::string>();
}

// The accessibility permission is built with the browser list, so the browsers must be in the
// model before this is called.
OnboardingPermission permissionNamed(const std::string& id, const std::vector<OnboardingBrowser>& browsers,
                                     const std::string& key) {
    if (id == "accessibility") return OnboardingPermission::accessibility(browsers);
    if (id == "notifications") return OnboardingPermission::notifications();
    if (id == "login") return OnboardingPermission::openAtLogin();
    bad(key);
}

// Seconds after entering the cold open at which the model has reached each stage.
constexpr double kColdStageTimes[] = {0, 0.45, 1.6};

} // namespace

OnboardingScreen::OnboardingScreen(platform::sim::SimWorld& world, AppLibrary* library, AuthService* auth,
                                   const std::optional<json::Json>& fixture)
    : fixture_(fixture) {
    // A key outside this list is an error, so a misspelt one cannot be silently ignored. A new key
    // has to be added here as well as in apply().
    static const std::set<std::string> keys{"step",        "answers",   "name",      "goal",  "targets",
                                            "blockAdult",  "foundApps", "coldStage", "focus", "typed",
                                            "permissions", "asking",    "browsers",  "signIn"};
    // Without a fixture the model keeps its initial state and settle() does nothing.
    if (fixture_) {
        if (!fixture_->is_object()) throw OnboardingFixtureError("onboarding");
        for (const auto& [key, value] : fixture_->items())
            if (!keys.count(key)) bad(key);
    }
    const std::filesystem::path folder = world.files.applicationSupportFolder() / "Corve";
    // Gives the held timeline the world's date and time before the model is built on it.
    heldTimeline_.setWall(world.clocks.now());
    // With the held loop and clocks in the first two places, advancing the world's loop does not
    // fire the model's timers.
    OnboardingModel::Environment environment{
        held_,   heldClocks_, world.haptics, AccountStore::shared(), Store(folder / "state.json"), auth, library,
        nullptr, {}};
    // Shared because the view from root() is given the model too, which is how changes made in
    // settle() reach it.
    model_ = std::make_shared<OnboardingModel>(std::move(environment));
    if (fixture_) apply(*fixture_, true);
}

OnboardingScreen::~OnboardingScreen() = default;

ui::View OnboardingScreen::root() const { return ui::View(OnboardingFlow{model_}); }

// Call it once the flow is on screen; whatever the flow resets as it appears would undo these
// values if they were set earlier.
void OnboardingScreen::settle() {
    if (fixture_) apply(*fixture_, false);
}

// Each key is checked in the pass that uses it, so a bad "name" throws from the constructor and a
// bad "step" from settle().
void OnboardingScreen::apply(const json::Json& f, bool beforeShow) {
    OnboardingModel& m = *model_;
    if (beforeShow) {
        // What the flow does not reset when it comes on screen.
        OnboardingAnswers answers = m.answers();
        if (const auto it = f.find("answers"); it != f.end()) {
            if (!it->is_object()) bad("answers");
            // The JSON type decides the kind of answer: {"a": "x", "b": ["y", "z"]} sets
            // single["a"] to x and multi["b"] to y and z. The ids are not compared with the real
            // questions here.
            for (const auto& [question, value] : it->items()) {
                if (value.is_string())
                    answers.single[question] = value.get<std::string>();
                else if (value.is_array()) {
                    std::vector<std::string> ids;
                    for (const Json& id : value) ids.push_back(text(id, "answers." + question));
                    answers.multi[question] = ids;
                } else
                    bad("answers." + question);
            }
        }
        if (const auto it = f.find("name"); it != f.end()) answers.name = text(*it, "name");
        if (const auto it = f.find("goal"); it != f.end()) answers.goal = text(*it, "goal");
        m.setAnswers(answers);
        if (const auto it = f.find("targets"); it != f.end()) {
            // Decoding errors are turned into the fixture error, so callers meet the same
            // exception type as for the other keys.
            try {
                m.setTargets(json::decode<BlockTargets>(*it));
            } catch (const std::exception&) {
                bad("targets");
            }
        }
        if (const auto it = f.find("blockAdult"); it != f.end()) {
            if (!it->is_boolean()) bad("blockAdult");
            m.setBlockAdult(it->get<bool>());
        }
        if (const auto it = f.find("foundApps"); it != f.end()) {
            if (!it->is_array()) bad("foundApps");
            std::vector<std::string> names;
            for (const Json& n : *it) names.push_back(text(n, "foundApps"));
            m.setFoundApps(names);
        }
        return;
    }
    // After the flow has built its path: the browsers, the step and what the step shows.
    if (const auto it = f.find("browsers"); it != f.end()) {
        if (!it->is_array()) bad("browsers");
        std::vector<OnboardingBrowser> browsers;
        for (const Json& b : *it) {
            // Checked first because b is const, and operator[] on a const object must not be used
            // with a missing key. The name is optional and falls back to the bundle id.
            if (!b.is_object() || !b.contains("bundleID")) bad("browsers");
            browsers.push_back(
                {text(b["bundleID"], "browsers.bundleID"), text(b.value("name", b["bundleID"]), "browsers.name")});
        }
        m.setBrowsers(browsers);
        // Rebuilt once the browsers are set and before "step" is looked up, because a step's index
        // is only valid for the current path.
        m.setPath(m.defaultPath());
    }
    if (const auto it = f.find("step"); it != f.end()) {
        const std::string wanted = text(*it, "step");
        // Finds the first step whose description equals the wanted text, such as "story:1". It
        // asks the model for its path on each call, so the second search sees the replaced one.
        const auto find = [&]() -> std::optional<std::size_t> {
            const auto& path = m.path();
            for (std::size_t i = 0; i < path.size(); ++i)
                if (path[i].description() == wanted) return i;
            return std::nullopt;
        };
        // A step of a new user's conversation while the account reads as signed in: that path.
        auto index = find();
        if (!index) {
            m.setPath(m.defaultPath());
            index = find();
        }
        if (!index) bad("step");
        // Must come before the cold stage and the typed lines, which both act on the current step.
        m.go(*index);
    }
    if (const auto it = f.find("coldStage"); it != f.end()) {
        // The type test comes first, as get<int> on a string would throw a different exception.
        // The range matches the three entries of kColdStageTimes.
        if (!it->is_number_integer() || it->get<int>() < 0 || it->get<int>() > 2) bad("coldStage");
        // On another step a valid stage has no effect. On the cold open, stage 1 advances the held
        // loop by 0.45 s and stage 2 by 1.6 s.
        if (m.currentStep().is(OnboardingStep::Case::coldOpen))
            held_.advance(kColdStageTimes[static_cast<std::size_t>(it->get<int>())]);
    }
    // Without the key the step's lines count as fully typed; "none" leaves them as they are.
    const std::string typed = f.contains("typed") ? text(f["typed"], "typed") : "all";
    if (typed != "all" && typed != "none") bad("typed");
    if (typed == "all")
        for (const ConversationLine& line : m.lines(m.currentStep())) m.markTyped(line.id);
    if (const auto it = f.find("focus"); it != f.end()) {
        if (!it->is_number_integer()) bad("focus");
        m.setFocus(it->get<std::int64_t>());
    }
    if (const auto it = f.find("permissions"); it != f.end()) {
        if (!it->is_object()) bad("permissions");
        for (const auto& [id, value] : it->items()) {
            const std::string state = text(value, "permissions." + id);
            // In the last branch bad() throws, and the value after the comma only gives the
            // expression its type.
            const PermissionState s = state == "granted"         ? PermissionState::granted
                                      : state == "needed"        ? PermissionState::needed
                                      : state == "needsApproval" ? PermissionState::needsApproval
                                      : state == "unknown"       ? PermissionState::unknown
                                                                 : (bad("permissions." + id), PermissionState::unknown);
            // Sets the result directly in the model, using the browsers applied earlier in this
            // pass.
            m.setPermissionResult(permissionNamed(id, m.browsers(), "permissions." + id), s);
        }
    }
    if (const auto it = f.find("asking"); it != f.end())
        m.setAsking(permissionNamed(text(*it, "asking"), m.browsers(), "asking"));
    if (const auto it = f.find("signIn"); it != f.end()) {
        // The returning mode is the one sign-in sheet a fixture can open; other texts are errors.
        if (text(*it, "signIn") != "returning") bad("signIn");
        m.signIn().present(SignInMode::returning);
    }
}

} // namespace corve::render
