#pragma once
// A fixture of corve-render: the world a screen is drawn in (size, look, locale and zone, the
// model's time and files, the simulated platform, the navigator), read strictly: a key that is
// unknown or of the wrong form is an error naming it.

#include "kit/foundation/Json.hpp"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace corve::render {

struct FixtureError : std::runtime_error {
    using std::runtime_error::runtime_error; // the message is the key path
};

struct InstalledApp {
    std::string bundleID;
    std::string name;
};

struct Fixture {
    double width = 1280, height = 800;
    bool dark = false;
    bool reduceMotion = false;
    std::string locale = "en_US";
    std::string timeZone = "Europe/Berlin";
    std::optional<json::Json> now; // a stored date (seconds since 2001) or "YYYY-MM-DDTHH:MM[:SS]" in the zone
    double time = 10;              // seconds the views run
    std::optional<json::Json> state, usage, history, account;
    json::Json defaults = json::Json::object();
    std::vector<InstalledApp> installed;
    std::optional<std::string> notifications; // "authorized", "denied", "notDetermined"
    std::optional<bool> accessibility;        // whether the app is trusted
    std::optional<std::string> loginItem;     // "enabled", "notRegistered", "requiresApproval"
    // settings: enforcement paused after a crash loop, and the update controller's answers
    bool safeMode = false;
    struct Updater {
        std::string version = "1.0";
        std::string build = "1";
        bool canCheck = false;
        bool automatic = true;
    };
    std::optional<Updater> updater; // none: the program's own bundle, no update framework
    // navigator
    std::optional<bool> showsSession;
    std::optional<json::Json> editing; // a rule id or a stored rule
    std::optional<json::Json> waitingRule;
    std::optional<std::string> waitingPurpose;
    // completed
    std::optional<json::Json> completedRule;
    std::int64_t completedMinutes = 0;

    static Fixture parse(const std::string& text);
};

} // namespace corve::render
