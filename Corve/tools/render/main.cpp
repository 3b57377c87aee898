// corve-render: one screen of the app, as Corve builds its main window, from a fixture on the
// simulation platform to a PNG; with synthetic input before the views run, the accessibility tree,
// the saved state, the effects, and the fixture written out as a home for scripts/run.
//
//   corve-render <screen> --state F.json --out P.png [--ax A] [--scale s]
//                [--press T] [--key Return|Escape|Tab|Space] [--type T] [--advance S] [--scroll P] [--quit] …
//                [--saved-state F] [--effects F] [--seed DIR]
//
// Exit codes: 0 done, 1 usage or output error, 2 bad fixture (the key is named), 3 element not found.

#include "Corve/account/AccountRecords.hpp"
#include "Corve/account/AccountStore.hpp"
#include "Corve/account/AuthBridge.hpp"
#include "Corve/blocks/QuitFlow.hpp"
#include "Corve/blocks/TargetLevelList.hpp"
#include "Corve/settings/Updater.hpp"
#include "Corve/shell/AppLibrary.hpp"
#include "Corve/shell/BundleInfo.hpp"
#include "Corve/shell/MacModel.hpp"
#include "Corve/shell/MainWindow.hpp"
#include "Corve/shell/Navigator.hpp"
#include "Corve/shell/ShellEnvironment.hpp"
#include "Corve/sound/output/FakeAudioBackend.hpp"
#include "Corve/sound/output/SoundscapePlayer.hpp"
#include "Corve/tools/render/OnboardingScreen.hpp"
#include "Corve/tools/render/RenderFixture.hpp"
#include "CorveDesign/CorveColors.hpp"
#include "CorveDesign/CorveTypography.hpp"
#include "kit/engine/History.hpp"
#include "kit/engine/Usage.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/model/AppState.hpp"
#include "kit/model/Store.hpp"
#include "platform/sim/SimWorld.hpp"
#include "ui/draw/RasterRenderer.hpp"
#include "ui/view/Interaction.hpp"
#include "ui/view/PlatformEnvironment.hpp"
#include "ui/view/ViewWindowContent.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace corve::render {
namespace {

using Json = json::Json;

constexpr int kUsage = 1, kBadFixture = 2, kNotFound = 3;
constexpr double kFrameStep = 0.1;

struct ExitError {
    int code;
    std::string message;
};

// The screens: how the navigator is set for each. Other programs' screens join this table.
struct ScreenEntry {
    std::string name;
    std::function<void(Navigator&)> show;
};
const std::vector<ScreenEntry>& screens() {
    static const std::vector<ScreenEntry> table = [] {
        std::vector<ScreenEntry> list;
        for (const Screen screen : ScreenInfo::allCases())
            list.push_back(
                {std::string(ScreenInfo::rawValue(screen)), [screen](Navigator& nav) { nav.setScreen(screen); }});
        list.push_back({"onboarding", [](Navigator&) {}}); // the onboarding flow instead of the main window
        return list;
    }();
    return table;
}

// The update framework a fixture describes: its two settings together, and whether a check can start.
class FixtureUpdateFramework : public UpdateFramework {
public:
    FixtureUpdateFramework(bool automatic, bool canCheck)
        : checks_(automatic), downloads_(automatic), canCheck_(canCheck) {}
    void start(Callbacks) override {}
    bool automaticallyChecksForUpdates() const override { return checks_; }
    void setAutomaticallyChecksForUpdates(bool on) override { checks_ = on; }
    bool automaticallyDownloadsUpdates() const override { return downloads_; }
    void setAutomaticallyDownloadsUpdates(bool on) override { downloads_ = on; }
    bool canCheckForUpdates() const override { return canCheck_; }
    platform::Subscription observeCanCheck(std::function<void()>) override { return {}; }
    void checkForUpdates() override {}

private:
    bool checks_, downloads_, canCheck_;
};

struct Action {
    enum class Kind { press, key, type, advance, scroll, quit };
    Kind kind;
    std::string argument;
};

struct Options {
    std::string screen;
    std::string statePath, out;
    std::optional<std::string> ax, savedState, effects, seed;
    double scale = 1;
    std::vector<Action> actions;
};

Options parseArguments(int argc, char** argv) {
    if (argc < 2) throw ExitError{kUsage, "usage: corve-render <screen> --state F.json --out P.png [options]"};
    Options options;
    options.screen = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--quit") {
            options.actions.push_back({Action::Kind::quit, {}});
            continue;
        }
        if (i + 1 >= argc) throw ExitError{kUsage, flag + " needs a value"};
        const std::string value = argv[++i];
        if (flag == "--state")
            options.statePath = value;
        else if (flag == "--out")
            options.out = value;
        else if (flag == "--ax")
            options.ax = value;
        else if (flag == "--saved-state")
            options.savedState = value;
        else if (flag == "--effects")
            options.effects = value;
        else if (flag == "--seed")
            options.seed = value;
        else if (flag == "--scale") {
            char* end = nullptr;
            options.scale = std::strtod(value.c_str(), &end);
            if (end == value.c_str() || *end != '\0' || !(options.scale > 0 && options.scale <= 4))
                throw ExitError{kUsage, "--scale takes a number above 0 and at most 4"};
        } else if (flag == "--press")
            options.actions.push_back({Action::Kind::press, value});
        else if (flag == "--key")
            options.actions.push_back({Action::Kind::key, value});
        else if (flag == "--type")
            options.actions.push_back({Action::Kind::type, value});
        else if (flag == "--advance")
            options.actions.push_back({Action::Kind::advance, value});
        else if (flag == "--scroll")
            options.actions.push_back({Action::Kind::scroll, value});
        else
            throw ExitError{kUsage, "unknown option " + flag};
    }
    if (options.statePath.empty() || options.out.empty()) throw ExitError{kUsage, "--state and --out are required"};
    return options;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ExitError{kUsage, "cannot read " + path};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::error_code ignored;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw ExitError{kUsage, "cannot write " + path.string()};
}

// The fixture's "now": a stored date, or a local date and time in the fixture's zone.
Date fixtureNow(const Fixture& fixture, const Calendar& calendar, Date fallback) {
    if (!fixture.now) return fallback;
    if (fixture.now->is_number()) return Date{fixture.now->get<double>()};
    const std::string text = fixture.now->get<std::string>();
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    const int read = std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    if (read < 5) throw ExitError{kBadFixture, "bad fixture key: now"};
    const auto day = calendar.date(y, mo, d);
    const auto at = day ? calendar.settingTime(h, mi, s, *day) : std::nullopt;
    if (!at) throw ExitError{kBadFixture, "bad fixture key: now"};
    return *at;
}

template <class T>
T decodeKey(const Json& value, const std::string& key) {
    try {
        return json::decode<T>(value);
    } catch (const std::exception& e) {
        throw ExitError{kBadFixture, "bad fixture key: " + key + " (" + e.what() + ")"};
    }
}

Rule ruleOf(const Json& reference, const AppState& state, const std::string& key) {
    if (reference.is_object()) return decodeKey<Rule>(reference, key);
    const auto id = UUID::fromString(reference.get<std::string>());
    if (id)
        if (const auto rule = state.rule(*id)) return *rule;
    throw ExitError{kBadFixture, "bad fixture key: " + key + " (no rule with that id)"};
}

std::optional<ui::Key> keyNamed(const std::string& name) {
    static const std::map<std::string, ui::Key> keys{
        {"Return", ui::Key::returnKey}, {"Escape", ui::Key::escape}, {"Tab", ui::Key::tab}, {"Space", ui::Key::space}};
    const auto found = keys.find(name);
    if (found == keys.end()) return std::nullopt;
    return found->second;
}

// Line feeds as spaces; a wrapped line's own trailing space is not doubled.
std::string oneLine(const std::string& text) {
    std::string line;
    for (const char c : text) {
        if (c == '\n' || c == '\r') {
            if (!line.empty() && line.back() == ' ') continue;
            line += ' ';
        } else if (c == ' ' && !line.empty() && line.back() == ' ') {
            continue;
        } else {
            line += c;
        }
    }
    return line;
}

// `text` with each no-break space as a plain one, as a label is typed on a command line.
std::string plainSpaces(std::string text) {
    const std::string noBreak = "\u00A0";
    for (std::size_t at = text.find(noBreak); at != std::string::npos; at = text.find(noBreak, at))
        text.replace(at, noBreak.size(), " ");
    return text;
}

// The first element whose label (on one line, as the dump writes it, no-break spaces read as
// spaces) or identifier is `target`, else whose label contains it.
std::optional<ui::Rect> findTarget(const ui::AccessibilityElement& tree, const ui::Element* root,
                                   const std::string& typed) {
    const std::string target = plainSpaces(typed);
    const auto all = tree.all();
    for (const auto* element : all)
        if (!element->isContainer && plainSpaces(oneLine(element->label)) == target) return element->frame;
    if (root)
        if (const ui::Element* found =
                root->find([&](const ui::Element& e) { return e.explicitId && e.explicitId->text() == typed; }))
            return found->frame;
    for (const auto* element : all)
        if (!element->isContainer && !element->label.empty() &&
            plainSpaces(oneLine(element->label)).find(target) != std::string::npos)
            return element->frame;
    return std::nullopt;
}

std::string hapticName(platform::HapticPattern pattern) {
    switch (pattern) {
    case platform::HapticPattern::generic: return "generic";
    case platform::HapticPattern::alignment: return "alignment";
    case platform::HapticPattern::levelChange: return "levelChange";
    }
    return "generic";
}

// The fixture's sign-in: a session for the account's user when signed in; a sign-in that succeeds,
// or fails as a connection that cannot reach the server.
class FixtureAuth final : public AuthService {
public:
    FixtureAuth(platform::RunLoop& runLoop, std::optional<std::string> user, std::string userOnSignIn, bool fails)
        : runLoop_(runLoop), user_(std::move(user)), userOnSignIn_(std::move(userOnSignIn)), fails_(fails) {}
    bool isConfigured() const override { return true; }
    bool hasSession() const override { return user_.has_value(); }
    std::optional<std::string> currentUserID() const override { return user_; }
    std::optional<std::string> firstName() const override { return std::nullopt; }
    void token(bool, std::function<void(AccountResult<std::optional<std::string>>)> done) override {
        runLoop_.post([done = std::move(done), has = hasSession()] {
            done(has ? std::optional<std::string>("render-token") : std::nullopt);
        });
    }
    void signIn(SignInProvider, std::function<void(std::optional<AccountError>)> done) override {
        if (!fails_) user_ = userOnSignIn_;
        runLoop_.post([done = std::move(done), fails = fails_] {
            done(fails ? std::optional<AccountError>(AccountError::offline()) : std::nullopt);
        });
    }
    void signOut(std::function<void()> done) override {
        user_.reset();
        runLoop_.post(std::move(done));
    }

private:
    platform::RunLoop& runLoop_;
    std::optional<std::string> user_;
    std::string userOnSignIn_;
    bool fails_;
};

// The account a fixture gives (`account.signedIn`, `account.user`, `account.profile`,
// `account.signInFails`), served by an account server in memory and installed as the app's store.
// Without `signedIn` the account is signed out, as a new user's is. Answers the sign-in the
// onboarding uses.
AuthService* installAccount(const Fixture& fixture, platform::sim::SimWorld& world,
                            const std::filesystem::path& folder) {
    const Json account = fixture.account.value_or(Json::object());
    const auto flag = [&](const char* key) {
        const auto it = account.find(key);
        if (it == account.end()) return false;
        if (!it->is_boolean()) throw ExitError{kBadFixture, std::string("bad fixture key: account.") + key};
        return it->get<bool>();
    };
    const bool signedIn = flag("signedIn");
    const bool fails = flag("signInFails");
    Json user = account.value("user", Json{{"id", "render-user"}});
    if (!user.is_object() || !user.contains("id") || !user["id"].is_string())
        throw ExitError{kBadFixture, "bad fixture key: account.user"};
    decodeKey<ProfileEnvelope>(account, "account");
    const std::string base = "https://render.invalid";
    // The server is in this process: it answers on the loop's next turn, before anything is drawn.
    world.http.latency = 0;
    world.http.answers[base + "/api/me"] = platform::HttpResponse{200, {}, Json{{"user", user}}.dump()};
    world.http.answers[base + "/api/me/profile"] =
        platform::HttpResponse{200, {}, Json{{"profile", account.value("profile", Json())}}.dump()};
    const std::string id = user["id"].get<std::string>();
    auto auth = std::make_shared<FixtureAuth>(world.runLoop, signedIn ? std::optional<std::string>(id) : std::nullopt,
                                              id, fails);
    AuthService& service = *auth;
    AccountStore::installShared(std::make_unique<AccountStore>(
        AccountStore::Environment{world.runLoop, world.clocks, world.files, world.haptics,
                                  APIClient(world.http, world.runLoop, base, "Corve/render"),
                                  AccountCacheFile::inFolder(world.files, folder / "account"), service,
                                  Store(folder / "state.json"), [] { return Calendar::current(); }, [] {},
                                  [](std::function<void()>) { return platform::Subscription(); }, auth}));
    // The server's profile in the store before anything reads it, as the cache would have it.
    if (signedIn) AccountStore::shared().syncProfile([](std::optional<AccountProfile>) {});
    world.settle();
    return &service;
}

// The quit flow's windows in a render: the waiting room's panel is a second content that takes the
// input and becomes the picture while it is up; every answered quit request is kept.
class RenderQuitDesktop final : public QuitDesktop {
public:
    class Panel final : public QuitPanel {
    public:
        explicit Panel(RenderQuitDesktop& owner) : owner_(owner) {}
        ~Panel() override { owner_.shown_ = false; }
        void center() override {}
        void makeKeyAndOrderFront() override { owner_.shown_ = true; }
        void orderOut() override { owner_.shown_ = false; }

    private:
        RenderQuitDesktop& owner_;
    };

    void activateMainWindow() override {}
    std::unique_ptr<QuitPanel> makePanel(ui::Size contentSize, ui::View content, std::function<void()>) override {
        ui::Environment environment;
        environment.colorScheme = ui::ColorScheme::light;
        panel = std::make_shared<ui::ViewWindowContent>(std::move(content), environment);
        panelSize = contentSize;
        return std::make_unique<Panel>(*this);
    }
    void terminate() override { answer(flow->shouldTerminate(false)); }

    void answer(TerminateReply reply) {
        replies.push_back(reply);
        if (reply == TerminateReply::now) terminated = true;
    }
    bool panelShown() const { return shown_ && panel; }

    QuitFlow* flow = nullptr;
    std::shared_ptr<ui::ViewWindowContent> panel;
    ui::Size panelSize;
    std::vector<TerminateReply> replies;
    bool terminated = false;

private:
    bool shown_ = false;
};

int run(int argc, char** argv) {
    const Options options = parseArguments(argc, argv);
    const auto entry = std::find_if(screens().begin(), screens().end(),
                                    [&](const ScreenEntry& e) { return e.name == options.screen; });
    if (entry == screens().end()) throw ExitError{kUsage, "unknown screen " + options.screen};

    Fixture fixture;
    std::optional<Json> onboardingFixture;
    try {
        const std::string text = readFile(options.statePath);
        fixture = Fixture::parse(text);
        const Json raw = json::parse(text);
        if (raw.contains("onboarding")) onboardingFixture = raw["onboarding"];
        // The onboarding's window is its canvas.
        if (options.screen == "onboarding" && !raw.contains("size")) fixture.width = 980, fixture.height = 680;
    } catch (const FixtureError& e) {
        throw ExitError{kBadFixture, std::string("bad fixture key: ") + e.what()};
    }
    const bool onboarding = options.screen == "onboarding";
    Calendar::pinCurrent(fixture.timeZone, fixture.locale);
    const Calendar calendar = Calendar::current();
    CorveFonts::registerFonts();

    platform::sim::SimWorld world;
    world.setWallClock(fixtureNow(fixture, calendar, world.clocks.now()));
    for (const InstalledApp& app : fixture.installed)
        world.catalogue.apps.push_back({app.bundleID, app.name, std::nullopt, {}});
    if (fixture.notifications)
        world.notifications.authorization =
            *fixture.notifications == "authorized" ? platform::NotificationAuthorization::authorized
            : *fixture.notifications == "denied"   ? platform::NotificationAuthorization::denied
                                                   : platform::NotificationAuthorization::notDetermined;
    if (fixture.accessibility) world.accessibility.trusted = *fixture.accessibility;
    if (fixture.loginItem)
        world.loginItem.currentStatus = *fixture.loginItem == "enabled" ? platform::ServiceStatus::enabled
                                        : *fixture.loginItem == "requiresApproval"
                                            ? platform::ServiceStatus::requiresApproval
                                            : platform::ServiceStatus::notRegistered;
    for (const auto& [key, value] : fixture.defaults.items()) {
        if (value.is_boolean())
            world.defaults.setBool(key, value.get<bool>());
        else if (value.is_number())
            world.defaults.setFloat(key, value.get<double>());
        else if (value.is_string())
            world.defaults.setString(key, value.get<std::string>());
        else {
            std::vector<std::string> items;
            for (const Json& item : value) {
                if (!item.is_string()) throw ExitError{kBadFixture, "bad fixture key: defaults." + key};
                items.push_back(item.get<std::string>());
            }
            world.defaults.setStringArray(key, items);
        }
    }
    if (!onboarding) world.defaults.setBool(MacModel::kOnboardedKey, true);

    // The day files as stored, read by the model as it starts.
    const std::filesystem::path folder = world.files.applicationSupportFolder() / "Corve";
    std::filesystem::create_directories(folder);
    if (fixture.usage) {
        decodeKey<Usage>(*fixture.usage, "usage");
        writeFile(folder / "usage.json", fixture.usage->dump());
    }
    if (fixture.history) {
        decodeKey<History>(*fixture.history, "history");
        writeFile(folder / "history.json", fixture.history->dump());
    }
    std::optional<AppState> state;
    if (fixture.state) state = decodeKey<AppState>(*fixture.state, "state");

    MacModel::Services services;
    // A crash loop recorded before this start pauses enforcement (unless Hardcore holds).
    services.installCrashRecorder = [crashed = fixture.safeMode, &world](const std::filesystem::path&) {
        CrashLedger ledger;
        if (crashed)
            for (const double ago : {30.0, 20.0, 10.0}) ledger.crashes.push_back(world.clocks.now().adding(-ago));
        return ledger;
    };
    services.stateFolder = folder;
    // The account stand-in until the app installs its account store: the cached profile's name and goal.
    if (fixture.account) {
        const std::optional<AccountProfile> profile = decodeKey<ProfileEnvelope>(*fixture.account, "account").profile;
        const std::optional<std::string> name = profile ? profile->name : std::nullopt;
        const std::optional<std::string> goal = profile ? profile->goal : std::nullopt;
        services.firstName = [name]() -> std::optional<std::string> {
            if (!name) return std::nullopt;
            const auto start = name->find_first_not_of(' ');
            if (start == std::string::npos) return std::nullopt;
            return name->substr(start, name->find(' ', start) - start);
        };
        services.profileGoal = [goal] { return goal; };
    }
    AuthService* auth = installAccount(fixture, world, folder);
    // The soundscape player on an output nobody listens to: what it plays is in the effects.
    SoundscapePlayer player({world.runLoop, world.clocks, world.defaults, world.logger},
                            std::make_unique<FakeAudioBackend>(), 1);
    services.player = &player;
    MacModel model(world.platform(), services);
    model.markStarted();
    model.evaluate();
    if (state) {
        model.commit(*state);
        model.syncSoundscape();
    }

    Navigator nav;
    entry->show(nav);
    if (fixture.showsSession) nav.setShowsSession(*fixture.showsSession);
    if (fixture.editing) nav.setEditing(ruleOf(*fixture.editing, model.state(), "navigator.editing"));
    if (fixture.waitingRule) {
        const WaitingRoomPurpose purpose = *fixture.waitingPurpose == "endSession"  ? WaitingRoomPurpose::endSession
                                           : *fixture.waitingPurpose == "uninstall" ? WaitingRoomPurpose::uninstall
                                                                                    : WaitingRoomPurpose::takeBreak;
        nav.setWaiting(
            Navigator::Waiting{ruleOf(*fixture.waitingRule, model.state(), "navigator.waiting.rule"), purpose});
    }
    if (fixture.completedRule)
        model.setCompleted(CompletedSession{ruleOf(*fixture.completedRule, model.state(), "completed.rule"),
                                            fixture.completedMinutes});

    AppLibrary library(world.platform());
    library.load();
    world.settle();

    // The app's quit path: the delegate's update controller (no update framework) and quit flow.
    // The desktop first: the flow's panels, which it outlives, report to it as they go.
    RenderQuitDesktop quitDesktop;
    std::unique_ptr<UpdateFramework> framework;
    BundleInfo bundle = BundleInfo::main();
    if (fixture.updater) {
        Json info = Json::object();
        info[std::string(BundleInfo::kShortVersionKey)] = fixture.updater->version;
        info[std::string(BundleInfo::kVersionKey)] = fixture.updater->build;
        bundle = BundleInfo::fromJSON(info.dump());
        framework = std::make_unique<FixtureUpdateFramework>(fixture.updater->automatic, fixture.updater->canCheck);
    }
    Updater updater(world.clocks, bundle, std::move(framework));
    QuitFlow quit(world.platform(), model, updater);
    quitDesktop.flow = &quit;
    quit.setDesktop(&quitDesktop);

    platform::Platform platform = world.platform();
    platform::Platform* p = &platform;
    MacModel* m = &model;
    Navigator* n = &nav;
    AppLibrary* l = &library;
    Updater* u = &updater;
    std::unique_ptr<OnboardingScreen> onboardingScreen;
    if (onboarding) {
        try {
            onboardingScreen = std::make_unique<OnboardingScreen>(world, &library, auth, onboardingFixture);
        } catch (const OnboardingFixtureError& e) {
            throw ExitError{kBadFixture, std::string("bad fixture key: ") + e.what()};
        }
    }
    ui::View root = (onboardingScreen ? onboardingScreen->root() : ui::View(QuitConfirmationHost{MainWindow{}, &quit}))
                        .environment([p, m, n, l, u](ui::Environment& e) {
                            e.set<ui::PlatformKey>(p);
                            e.set<ModelKey>(m);
                            e.set<NavigatorKey>(n);
                            e.set<AppLibraryKey>(l);
                            e.set<UpdaterKey>(u);
                        });
    ui::Environment environment;
    environment.colorScheme = fixture.dark ? ui::ColorScheme::dark : ui::ColorScheme::light;
    environment.reduceMotion = fixture.reduceMotion;
    ui::ViewWindowContent content(root, environment);
    const ui::Size size{fixture.width, fixture.height};
    double time = 0;
    ui::DisplayList list;
    // As the window does on any change it observes: rebuild, and let the rebuild's actions settle.
    auto redraw = [&] {
        for (int i = 0; i < 3; ++i) {
            content.host().invalidate();
            list = content.draw(size, time += 0.01);
            if (quitDesktop.panelShown()) {
                quitDesktop.panel->host().invalidate();
                quitDesktop.panel->draw(quitDesktop.panelSize, time);
            }
        }
    };
    // Input goes to the waiting room's panel while it is up.
    auto front = [&]() -> ui::ViewWindowContent& { return quitDesktop.panelShown() ? *quitDesktop.panel : content; };
    redraw();
    // What the views asked for as they appeared (the notification status) arrives on later turns.
    world.settle();
    redraw();
    if (onboardingScreen) {
        try {
            onboardingScreen->settle();
        } catch (const OnboardingFixtureError& e) {
            throw ExitError{kBadFixture, std::string("bad fixture key: ") + e.what()};
        }
        redraw();
    }

    for (const Action& action : options.actions) {
        // The app has quit: nothing after that happens.
        if (quitDesktop.terminated) break;
        ui::ViewWindowContent& target = front();
        switch (action.kind) {
        case Action::Kind::press: {
            const auto frame = findTarget(target.accessibility(), target.host().root(), action.argument);
            if (!frame) throw ExitError{kNotFound, "no element " + action.argument};
            const ui::Point at{frame->midX(), frame->midY()};
            target.pointer(ui::PointerEvent{ui::PointerEvent::Kind::down, at, ui::PointerButton::primary, {}, time});
            target.pointer(ui::PointerEvent{ui::PointerEvent::Kind::up, at, ui::PointerButton::primary, {}, time});
            break;
        }
        case Action::Kind::key: {
            const auto key = keyNamed(action.argument);
            if (!key) throw ExitError{kUsage, "--key takes Return, Escape, Tab or Space"};
            target.key(ui::KeyEvent::down(*key));
            break;
        }
        case Action::Kind::type: target.commitText(action.argument); break;
        case Action::Kind::quit:
            quitDesktop.answer(quit.shouldTerminate(world.systemEvents.isSessionEnding()));
            // The alert or the panel comes in by a fade: let it arrive, so that its buttons can be pressed.
            world.settle();
            redraw();
            for (double ran = 0; ran < 1; ran += kFrameStep)
                front().draw(quitDesktop.panelShown() ? quitDesktop.panelSize : size, time += kFrameStep);
            break;
        case Action::Kind::scroll: {
            // A turn of the wheel over the middle of the window: points down (negative: up).
            char* end = nullptr;
            const double points = std::strtod(action.argument.c_str(), &end);
            if (end == action.argument.c_str() || *end != '\0' || !std::isfinite(points))
                throw ExitError{kUsage, "--scroll takes points"};
            target.scroll(ui::ScrollEvent{{size.width / 2, size.height / 2}, {0, points}, true, {}});
            break;
        }
        case Action::Kind::advance: {
            char* end = nullptr;
            const double seconds = std::strtod(action.argument.c_str(), &end);
            if (end == action.argument.c_str() || *end != '\0' || !(seconds >= 0 && seconds <= 86400 * 30))
                throw ExitError{kUsage, "--advance takes seconds"};
            world.advance(seconds);
            break;
        }
        }
        world.settle();
        redraw();
    }
    // The views run; the model's own timed moves are held, so its clock stays. The picture is the
    // waiting room's panel while it is up (light, as it is drawn), else the main window.
    ui::ViewWindowContent& shown = front();
    const ui::Size shownSize = quitDesktop.panelShown() ? quitDesktop.panelSize : size;
    const ui::ColorScheme shownScheme = quitDesktop.panelShown() ? ui::ColorScheme::light : environment.colorScheme;
    // The lights' frames are drawn off the view and handed back on the run loop's next turn: that
    // turn is taken after every frame (the clock does not move for it), so a light that changes as
    // the views run, such as a rising sun, is shown as it is now and not as it first appeared.
    for (double ran = 0; ran < fixture.time; ran += kFrameStep) {
        if (onboarding)
            world.advance(kFrameStep); // the views' own timers (typing, fields) run
        else
            world.runLoop.runPending();
        list = shown.draw(shownSize, time += kFrameStep);
    }
    world.runLoop.runPending();
    shown.host().invalidate();
    list = shown.draw(shownSize, time);

    ui::Bitmap bitmap(static_cast<int>(std::ceil(shownSize.width * options.scale)),
                      static_cast<int>(std::ceil(shownSize.height * options.scale)));
    bitmap.fill(CorvePalette::bg.resolve(shownScheme).color());
    ui::RasterRenderer renderer;
    renderer.render(list, bitmap, options.scale);
    if (!bitmap.savePng(options.out)) throw ExitError{kUsage, "cannot write " + options.out};

    if (options.ax) {
        std::string lines;
        const ui::AccessibilityElement tree = shown.accessibility();
        for (const auto* element : tree.all()) {
            if (element->isContainer || element->label.empty()) continue;
            lines += oneLine(element->label);
            if (!element->value.empty()) lines += " = " + oneLine(element->value);
            if (!element->enabled) lines += " [disabled]";
            if (element->traits.has(ui::AccessibilityTraits::selected)) lines += " [selected]";
            lines += "\n";
        }
        writeFile(*options.ax, lines);
    }
    if (options.savedState) writeFile(*options.savedState, json::encode(model.state()).dump(2) + "\n");
    if (options.effects) {
        Json effects = Json::object();
        effects["notifications"] = Json::array();
        for (const auto& request : world.notifications.delivered)
            effects["notifications"].push_back(
                {{"id", request.identifier}, {"title", request.title}, {"body", request.body}});
        effects["haptics"] = Json::array();
        for (const auto pattern : world.haptics.performed) effects["haptics"].push_back(hapticName(pattern));
        effects["player"] = Json::array();
        if (const auto playing = player.current())
            effects["player"].push_back({{"soundscape", std::string(rawValue(*playing))},
                                         {"playing", player.isPlaying()},
                                         {"volume", player.volume()}});
        effects["openedFolders"] = Json::array();
        for (const auto& items : world.fileManager.shown)
            for (const auto& item : items) effects["openedFolders"].push_back(item.string());
        effects["quitReplies"] = Json::array();
        for (const auto reply : quitDesktop.replies)
            effects["quitReplies"].push_back(reply == TerminateReply::now ? "terminate" : "cancel");
        writeFile(*options.effects, effects.dump(2) + "\n");
    }
    if (options.seed) {
        const std::filesystem::path home = *options.seed;
        const std::filesystem::path data = home / "data" / "Corve";
        std::filesystem::create_directories(data);
        if (state && !Store(data / "state.json").save(*state).ok)
            throw ExitError{kUsage, "cannot write " + (data / "state.json").string()};
        if (fixture.usage) writeFile(data / "usage.json", fixture.usage->dump());
        if (fixture.history) writeFile(data / "history.json", fixture.history->dump());
        Json defaults = fixture.defaults;
        defaults[std::string(MacModel::kOnboardedKey)] = true;
        writeFile(home / "config" / "Corve" / "defaults.json", defaults.dump(2) + "\n");
    }
    return 0;
}

} // namespace
} // namespace corve::render

int main(int argc, char** argv) {
    try {
        return corve::render::run(argc, argv);
    } catch (const corve::render::ExitError& e) {
        std::cerr << "corve-render: " << e.message << "\n";
        return e.code;
    }
}
