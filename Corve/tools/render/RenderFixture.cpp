/*
 * Turns the text of a fixture into a `Fixture`, stopping at the first problem with a
 * `FixtureError` that carries the key path. `parse` refuses unknown root keys, then takes the
 * known ones in a fixed order: helpers check the form of a value that is present, and an absent
 * one keeps the default from the struct. Stored models, rules and `now` are checked only for their
 * JSON kind and kept raw, since decoding them needs the calendar or model that `run` in main.cpp
 * sets up later.
 */
#include "Corve/tools/render/RenderFixture.hpp"

#include <set>

namespace corve::render {

namespace {

using Json = json::Json;

[[noreturn]] void bad(const std::string& key) { throw FixtureError(key); }

// Checks that `object` is an object as well, so callers can pass a value they have not tested. An
// unknown key `x` is reported as `x` at the root and as `updater.x` under `updater`.
void onlyKeys(const Json& object, const std::string& path, const std::set<std::string>& allowed) {
    if (!object.is_object()) bad(path);
    for (const auto& [key, value] : object.items())
        if (!allowed.count(key)) bad(path.empty() ? key : path + "." + key);
}

double number(const Json& value, const std::string& key) {
    if (!value.is_number()) bad(key);
    return value.get<double>();
}
bool boolean(const Json& value, const std::string& key) {
    if (!value.is_boolean()) bad(key);
    return value.get<bool>();
}
std::string text(const Json& value, const std::string& key) {
    if (!value.is_string()) bad(key);
    return value.get<std::string>();
}
// A rule given by its id (a string) or in its stored form (an object).
Json ruleRef(const Json& value, const std::string& key) {
    // Only the kind is checked here: `ruleOf` in main.cpp looks an id up in the model's state,
    // which does not exist yet.
    if (!value.is_string() && !value.is_object()) bad(key);
    return value;
}

} // namespace

Fixture Fixture::parse(const std::string& source) {
    Json root;
    try {
        root = json::parse(source);
    } catch (const std::exception&) {
        // Parser errors become a `FixtureError` because that is what `run` catches around this
        // call and turns into exit code 2.
        bad("(not JSON)");
    }
    // `onboarding` is listed so that it passes, but is not read below: `run` takes it from the raw
    // JSON and hands it to `OnboardingScreen`.
    onlyKeys(root, "",
             {"size", "scheme", "reduceMotion", "locale", "timeZone", "now", "time", "state", "account", "defaults",
              "platform", "usage", "history", "navigator", "completed", "safeMode", "updater", "onboarding"});
    Fixture f;
    if (const auto it = root.find("size"); it != root.end()) {
        if (it->is_array() && it->size() == 2) {
            f.width = number((*it)[0], "size");
            f.height = number((*it)[1], "size");
        } else if (it->is_object()) {
            onlyKeys(*it, "size", {"width", "height"});
            // Either side may be left out of the object form: {"width": 900} keeps the height of
            // 800.
            f.width = number(it->value("width", Json(f.width)), "size.width");
            f.height = number(it->value("height", Json(f.height)), "size.height");
        } else {
            bad("size");
        }
        // Covers both forms. With the largest `--scale` of 4, a side of 8192 becomes 32768 pixels
        // in the bitmap.
        if (!(f.width > 0 && f.height > 0 && f.width <= 8192 && f.height <= 8192)) bad("size");
    }
    if (const auto it = root.find("scheme"); it != root.end()) {
        const std::string scheme = text(*it, "scheme");
        if (scheme != "light" && scheme != "dark") bad("scheme");
        f.dark = scheme == "dark";
    }
    if (const auto it = root.find("reduceMotion"); it != root.end()) f.reduceMotion = boolean(*it, "reduceMotion");
    if (const auto it = root.find("locale"); it != root.end()) f.locale = text(*it, "locale");
    if (const auto it = root.find("timeZone"); it != root.end()) f.timeZone = text(*it, "timeZone");
    if (const auto it = root.find("now"); it != root.end()) {
        if (!it->is_number() && !it->is_string()) bad("now");
        // Kept as given: a string is a local time in the fixture's zone, so `fixtureNow` resolves
        // it once the calendar is pinned, and reports a malformed one under the same key.
        f.now = *it;
    }
    if (const auto it = root.find("time"); it != root.end()) {
        f.time = number(*it, "time");
        // The views are drawn every 0.1 s of this time, so 600 means about 6000 frames.
        if (!(f.time >= 0 && f.time <= 600)) bad("time");
    }
    for (const char* key : {"state", "usage", "history", "account"}) {
        if (const auto it = root.find(key); it != root.end()) {
            if (!it->is_object()) bad(key);
            // The last arm takes whatever is not named before it, so a key added to the loop's
            // list needs its own arm or it lands in `account`.
            std::optional<Json>& slot = std::string(key) == "state"     ? f.state
                                        : std::string(key) == "usage"   ? f.usage
                                        : std::string(key) == "history" ? f.history
                                                                        : f.account;
            slot = *it;
        }
    }
    // Has to follow the loop, which fills `f.account`. The values under these keys are checked in
    // `installAccount`.
    if (f.account) onlyKeys(*f.account, "account", {"profile", "signedIn", "user", "signInFails"});
    if (const auto it = root.find("defaults"); it != root.end()) {
        if (!it->is_object()) bad("defaults");
        // Null and nested objects are refused. An array passes whatever it holds; `run` then
        // accepts only strings in it.
        for (const auto& [key, value] : it->items())
            if (!value.is_boolean() && !value.is_number() && !value.is_string() && !value.is_array())
                bad("defaults." + key);
        f.defaults = *it;
    }
    if (const auto it = root.find("platform"); it != root.end()) {
        onlyKeys(*it, "platform", {"installed", "notifications", "accessibility", "loginItem"});
        if (const auto apps = it->find("installed"); apps != it->end()) {
            if (!apps->is_array()) bad("platform.installed");
            for (const Json& app : *apps) {
                onlyKeys(app, "platform.installed", {"bundleID", "name"});
                // `app` is const, so `[]` cannot add a missing key: the presence test must come
                // before the lookups below.
                if (!app.contains("bundleID")) bad("platform.installed.bundleID");
                // Without a `name` the bundle ID serves as one: {"bundleID": "a.b"} gives "a.b"
                // for both.
                f.installed.push_back({text(app["bundleID"], "platform.installed.bundleID"),
                                       text(app.value("name", app["bundleID"]), "platform.installed.name")});
            }
        }
        if (const auto n = it->find("notifications"); n != it->end()) {
            const std::string value = text(*n, "platform.notifications");
            // `run` maps any value but the first two to `notDetermined`, so a misspelling would go
            // unnoticed without this test.
            if (value != "authorized" && value != "denied" && value != "notDetermined") bad("platform.notifications");
            f.notifications = value;
        }
        if (const auto a = it->find("accessibility"); a != it->end())
            f.accessibility = boolean(*a, "platform.accessibility");
        if (const auto l = it->find("loginItem"); l != it->end()) {
            const std::string value = text(*l, "platform.loginItem");
            if (value != "enabled" && value != "notRegistered" && value != "requiresApproval")
                bad("platform.loginItem");
            f.loginItem = value;
        }
    }
    if (const auto it = root.find("safeMode"); it != root.end()) f.safeMode = boolean(*it, "safeMode");
    if (const auto it = root.find("updater"); it != root.end()) {
        onlyKeys(*it, "updater", {"version", "build", "canCheck", "automatic"});
        // An empty object still counts: {"updater": {}} gives version "1.0", build "1", no check
        // possible and automatic updates on, and its presence alone makes `run` create an update
        // framework.
        f.updater.emplace();
        if (const auto v = it->find("version"); v != it->end()) f.updater->version = text(*v, "updater.version");
        if (const auto b = it->find("build"); b != it->end()) f.updater->build = text(*b, "updater.build");
        if (const auto c = it->find("canCheck"); c != it->end()) f.updater->canCheck = boolean(*c, "updater.canCheck");
        if (const auto a = it->find("automatic"); a != it->end())
            f.updater->automatic = boolean(*a, "updater.automatic");
    }
    if (const auto it = root.find("navigator"); it != root.end()) {
        onlyKeys(*it, "navigator", {"showsSession", "editing", "waiting"});
        if (const auto s = it->find("showsSession"); s != it->end())
            f.showsSession = boolean(*s, "navigator.showsSession");
        if (const auto e = it->find("editing"); e != it->end()) f.editing = ruleRef(*e, "navigator.editing");
        if (const auto w = it->find("waiting"); w != it->end()) {
            onlyKeys(*w, "navigator.waiting", {"rule", "purpose"});
            if (!w->contains("rule")) bad("navigator.waiting.rule");
            f.waitingRule = ruleRef((*w)["rule"], "navigator.waiting.rule");
            // Set whenever `waitingRule` is: `run` tests only the rule before it dereferences the
            // purpose.
            f.waitingPurpose = text(w->value("purpose", Json("takeBreak")), "navigator.waiting.purpose");
            if (*f.waitingPurpose != "takeBreak" && *f.waitingPurpose != "endSession" &&
                *f.waitingPurpose != "uninstall")
                bad("navigator.waiting.purpose");
        }
    }
    if (const auto it = root.find("completed"); it != root.end()) {
        onlyKeys(*it, "completed", {"rule", "minutes"});
        if (!it->contains("rule")) bad("completed.rule");
        f.completedRule = ruleRef((*it)["rule"], "completed.rule");
        const double minutes = number(it->value("minutes", Json(0)), "completed.minutes");
        // The range is tested before the cast below, as converting a double that does not fit the
        // integer type is undefined. The cast drops the fraction: 24.9 becomes 24.
        if (!(minutes >= 0 && minutes <= 100000)) bad("completed.minutes");
        f.completedMinutes = static_cast<std::int64_t>(minutes);
    }
    return f;
}

} // namespace corve::render
