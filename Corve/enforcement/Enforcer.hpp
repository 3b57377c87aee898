#pragma once

#include "Corve/enforcement/AXBrowser.hpp"
#include "Corve/enforcement/AppGuard.hpp"
#include "Corve/enforcement/Automation.hpp"
#include "Corve/enforcement/BlockPanel.hpp"
#include "Corve/enforcement/BrowserScripts.hpp"
#include "Corve/enforcement/EnforcementHost.hpp"
#include "Corve/enforcement/GuardAgent.hpp"
#include "Corve/enforcement/HoldVault.hpp"
#include "Corve/shell/EnforcerQueries.hpp"
#include "Corve/shell/Notifier.hpp"
#include "kit/enforcement/BlockPage.hpp"
#include "kit/enforcement/ClockReading.hpp"
#include "kit/enforcement/TabPolicy.hpp"
#include "kit/enforcement/TrustedClock.hpp"
#include "kit/engine/BrowserCatalogue.hpp"
#include "kit/engine/Engine.hpp"
#include "kit/engine/RuleStatus.hpp"
#include "kit/foundation/Date.hpp"
#include "kit/model/AppState.hpp"
#include "kit/model/Rule.hpp"
#include "platform/Cancellation.hpp"
#include "platform/Lifetime.hpp"
#include "platform/Platform.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace corve {

// The enforcement engine inside the application: once a second its pass advances the trusted
// clock, tells the watchdog about the hold, works out the blocking rules, and has the frontmost-app
// guard hide, cover or turn away what they forbid. It owns the trusted clock (clock.json), the
// guard, the watchdog link (guard.json), the local block page and the system-event observers.
// Main loop only.
class Enforcer final : public EnforcerInterface, public EnforcerQueries {
public:
    // The block page's files, copied from the application's resources in this order.
    static constexpr std::array<std::string_view, 4> kPageFiles{"corve-blocked.html", "BlockPage-Next-Regular.ttf",
                                                                "BlockPage-Next-Bold.ttf", "BlockPage-Mono-Medium.ttf"};
    static constexpr std::string_view kPageFolder = "BlockPage";
    static constexpr std::string_view kClockFile = "clock.json";
    // How long the list of apps that open web pages is kept.
    static constexpr double kWebHandlersFor = 300;
    // The trusted clock may run this far ahead of the commitments' ceiling before it is pulled back.
    static constexpr double kCeilingSlack = 1;
    // A server date within this of the wall clock changes nothing.
    static constexpr double kServerClockTolerance = 120;
    static constexpr double kServerClockTimeout = 5;
    // The block screen takes the keyboard only when nobody typed for this long.
    static constexpr double kTypingPause = 2.0;
    // The turned-away block screen: 80 % of the visible frame, at most 960 × 600.
    static constexpr double kTurnedAwayShare = 0.8;
    static constexpr double kTurnedAwayMaxWidth = 960;
    static constexpr double kTurnedAwayMaxHeight = 600;

    // What the enforcer shares with its owner. Each may be left out (tests): the enforcer then keeps
    // an empty ledger, a panel or a notifier of its own.
    struct Links {
        const HoldVault* vault = nullptr;
        BlockPanel* panel = nullptr;
        Notifier* notifier = nullptr;
        // The application's resource folder, holding the block page's files.
        std::optional<std::filesystem::path> resources;
        // The account server's base address, for the once-per-launch clock check.
        std::optional<std::string> serverBase;
        // Receives the diagnostic lines (standard output by default).
        std::function<void(std::string_view line)> print;
    };

    using Factory =
        std::function<std::unique_ptr<EnforcerInterface>(EnforcementHost& host, const std::filesystem::path& folder)>;
    // Makes the enforcer for the model: its vault, block panel and notifier, this program's
    // resource folder (<executable's folder>/../Resources) unless `links` names one.
    static Factory factory(const platform::Platform& platform, Links links);
    static Factory factory(const platform::Platform& platform);

    // Reads clock.json and installs the block page. Never fails: every file problem falls back.
    Enforcer(const platform::Platform& platform, EnforcementHost& host, std::filesystem::path folder, Links links);
    Enforcer(const platform::Platform& platform, EnforcementHost& host, std::filesystem::path folder)
        : Enforcer(platform, host, std::move(folder), Links{}) {}
    ~Enforcer() override;
    Enforcer(const Enforcer&) = delete;
    Enforcer& operator=(const Enforcer&) = delete;

    // EnforcerInterface.
    void start(bool paused) override;
    Date tick() override;
    void stop() override;
    bool isPaused() const override { return isPaused_; }
    void setPaused(bool paused) override {
        isPaused_ = paused;
        verdicts_.clear();
    }
    const std::filesystem::path& folder() const override { return folder_; }
    bool isBlocked(std::string_view bundleID) override;
    bool isBlockedURL(std::string_view url) override;
    void reinstallGuardAgent() override { guardAgent_.install(); }
    void releaseForQuit(std::optional<Date> nextStart, bool keepHold = false) override;
    Date trustedNow() const override;

    // EnforcerQueries: the guard's hand-back of activation and reveal, for the block screen and
    // the model, and the front tab of the frontmost browser as last read.
    std::optional<FrontTab> frontURL() const override { return frontURL_; }
    bool isScreenLocked() const override { return isScreenLocked_; }
    void reveal(std::string_view bundleID) override { apps_.reveal(bundleID); }
    void activate(std::int32_t pid, bool retried) override { apps_.activate(pid, retried); }
    std::optional<platform::RunningApp> previousApp() const override { return apps_.previousApp(); }
    void openInFrontTab(const std::string& url, const std::string& browser) override {
        BrowserScripts::openInFrontTab(url, browser, runner_, automation_, platform_.catalogue);
    }

    // The trusted time of the last pass.
    Date now() const { return now_; }
    RuleStatus status(const Rule& rule) const;

    // Shows the block screen over an app the guard hid or turned away, or queues its name for the
    // quiet notice while the screen is shared or the user presents.
    void cover(const platform::RunningApp& app, std::optional<platform::Rect> frame);
    // The block screen's rectangle when it covers no window: on the screen under the pointer.
    std::optional<platform::Rect> turnedAwayFrame() const override;
    // The rules the block screen names for an app; the website rules for a covered browser.
    std::vector<Rule> rulesBlocking(std::string_view bundleID) const;
    // The browser kind after permissions and read failures.
    BrowserKind browserKind(std::string_view bundleID);
    std::optional<AppTraits> appTraits(const std::string& bundleID) const;
    std::string displayName(const std::string& bundleID) const;
    void postUnsupportedBrowserNotice(const std::string& bundleID);
    void flushQuietNotice();
    bool isHoldingAny(const AppState& state, Date at) const;

    // MARK: The browser half of the pass

    // Set while some tab may still show the block page, so that it is sent back after the blocks end,
    // also across a relaunch.
    static constexpr std::string_view kBlockPagesOpenKey = "corve.enforcement.blockPagesOpen";
    // Seconds between scans of every scriptable browser, and while some tab waits.
    static constexpr double kScanInterval = 5.0;
    static constexpr double kWaitingScanInterval = 1.0;
    // Failed reads in a row, while websites are blocked, after which a browser is covered as an app.
    static constexpr int kUnreadableAfter = 5;
    // A waiting entry older than the policy's longest wait by this much belongs to a tab no longer
    // read (closed, or its browser quit): it is dropped so that scans slow down again.
    static constexpr double kWaitingSlack = 5.0;
    // What the uninstaller waits after giving the tabs back.
    static constexpr double kRestoreSettle = 1.5;

    // One scan of every scriptable browser, shared by the completions of its reads.
    struct ScanProgress {
        int remaining = 0;
        bool sawBlockPage = false;
    };

    // Reads the front tab every pass, scans every scriptable browser every 5 s (every second while a
    // tab waits), and redirects or restores tabs through the tab policy.
    void enforceBrowsers(const AppState& state);
    void handleFrontTabs(const BrowserScripts::TabsResult& result, const std::string& browser);
    void handleAXRead(const AXBrowser::Read& read, const std::string& browser, std::int32_t pid);
    void handleTabList(const BrowserScripts::TabsResult& result, const std::string& browser,
                       const std::optional<platform::RunningApp>& front, ScanProgress& scan);
    void noteReadFailure(const std::string& browser);
    // What became of a redirect sent through accessibility: a browser whose blocked tab could not be
    // sent away is covered as an app from then on, until one of its redirects goes through or
    // website rules end.
    void noteRedirect(const std::string& browser, AXBrowser::Outcome outcome);
    void handle(const BrowserTab& tab, bool isFront);
    BlockPage::Context blockContext(const URL& url, const std::optional<URL>& back) const;
    // Sends every tab on the block page, in every running browser this application may script, back
    // to the page it replaced; `done` runs 1.5 s after the last browser answered. Nothing happens
    // before an enforcer has started in this process.
    static void restoreAll(const platform::Platform& platform, std::function<void()> done);

    bool blockPagesOpen() const;
    // Whether the front tab, as last read, shows the block page.
    bool frontShowsBlockPage() const;
    const std::map<std::string, double>& waiting() const { return waiting_; }
    const std::map<std::string, URL>& lastAllowed() const { return lastAllowed_; }
    ScriptRunner& scriptRunner() { return runner_; }
    AXBrowser& axBrowser() { return axBrowser_; }

    const BlockPage& page() const { return page_; }
    const TrustedClock& clock() const { return clock_; }
    const std::vector<Rule>& blocking() const { return blocking_; }
    const std::vector<Rule>& websiteRules() const { return websiteRules_; }
    const std::vector<std::string>& pendingQuiet() const { return pendingQuiet_; }
    AppGuard& apps() { return apps_; }
    GuardAgent& guardAgent() { return guardAgent_; }
    Automation& automation() { return automation_; }
    BlockPanel& panel() { return panel_; }

    // Browser bookkeeping shared with the browser half: consecutive failed reads, browsers given
    // up on (unreadable, or whose blocked tab could not be sent away), and the catalogue kind of each
    // identifier asked about. App verdicts follow a change from the next pass on.
    std::map<std::string, int> readFailures;
    std::set<std::string, std::less<>> unreadable;
    std::set<std::string, std::less<>> unsteerable;
    std::unordered_map<std::string, BrowserKind, BrowserCatalog::StringHash, std::equal_to<>> kinds;

    // The page of the last started enforcer.
    static std::optional<BlockPage> installedPage();

    // Copies the page's files into <folder>/BlockPage where their bytes differ; on any failure the
    // page is the resources' own copy, or /dev/null without one.
    static BlockPage installBlockPage(platform::Files& files, const std::filesystem::path& folder,
                                      const std::optional<std::filesystem::path>& resources);
    // An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT"); none for anything else.
    static std::optional<Date> parseHTTPDate(std::string_view text);
    // "A", "A and B", "A, B, and C".
    static std::string joinedNames(const std::vector<std::string>& names);

private:
    ClockReading reading() const;
    EnforcementHost* host() const;
    void hostStep();
    void observeSystemEvents();
    void checkTrustedClock();
    void applyServerDate(Date serverDate);
    // False when clock.json could not be written (logged; the clock in memory goes on).
    bool writeClock();
    const std::unordered_set<std::string>& alwaysAllowed(const AppState& state);
    void print(std::string_view line) const;

    platform::Platform platform_;
    EnforcementHost* host_;
    platform::Lifetime::Watch hostWatch_;
    std::filesystem::path folder_;
    std::filesystem::path clockURL_;
    Links links_;
    HoldLedger emptyLedger_;
    BlockPanel ownPanel_;
    std::unique_ptr<Notifier> ownNotifier_;
    BlockPanel& panel_;
    Notifier& notifier_;
    Engine engine_;

    AppGuard apps_;
    Date now_;
    bool isPaused_ = false;
    bool isScreenLocked_ = false;
    TrustedClock clock_;
    GuardAgent guardAgent_;
    Automation automation_;
    BlockPage page_;
    std::vector<Rule> blocking_;
    // The pass's own list of the rules blocking now, kept for its storage.
    std::vector<const Rule*> blockingNow_;
    std::vector<Rule> websiteRules_;
    struct WebHandlers {
        std::set<std::string> ids;
        double at = -std::numeric_limits<double>::infinity();
    } webHandlers_;
    std::vector<std::string> pendingQuiet_;
    // Browsers covered as apps while these website rules run, each said once in the log.
    std::set<std::string> browsersCovered_;
    ScriptRunner runner_;
    AXBrowser axBrowser_;
    double lastAllScan_ = -std::numeric_limits<double>::infinity();
    // Tab key → uptime when it began to wait; tab key → its last allowed address.
    std::map<std::string, double> waiting_;
    std::map<std::string, URL> lastAllowed_;
    std::optional<FrontTab> frontURL_;
    std::vector<platform::Subscription> observers_;
    bool started_ = false;
    platform::CancellationToken clockCheck_;

    std::vector<std::string> alwaysAllowedSource_;
    std::unordered_set<std::string> alwaysAllowedSet_;
    // Verdicts under the current blocking rules and always-allowed list: the guard asks about every
    // running app at every pass. Each is kept with the browser kind it was decided for.
    struct Verdict {
        BrowserKind kind;
        bool blocked;
    };
    std::unordered_map<std::string, Verdict, BrowserCatalog::StringHash, std::equal_to<>> verdicts_;
    // Whether an address is blocked under the current website rules, by its text: a scan reads the
    // same tabs every few seconds.
    static constexpr std::size_t kUrlVerdictsKept = 512;
    std::unordered_map<std::string, bool, BrowserCatalog::StringHash, std::equal_to<>> urlVerdicts_;
    // Which website rules match an address and the feed wording they give, by its text, and the block
    // page addresses made with the context each was made for: a blocked tab is sent on at every
    // read until it shows the page. Both follow the website rules (cleared with the verdicts).
    struct SiteMatch {
        std::vector<std::size_t> rules; // into websiteRules_
        std::optional<BlockPage::Context::FeedWording> wording;
    };
    mutable std::unordered_map<std::string, SiteMatch, BrowserCatalog::StringHash, std::equal_to<>> siteMatches_;
    struct PageMade {
        URLComponents blocked;
        BlockPage::Context context;
        URL page;
    };
    mutable std::unordered_map<std::string, PageMade, BrowserCatalog::StringHash, std::equal_to<>> pagesMade_;
    std::optional<TabPolicy> tabPolicy_;
    const SiteMatch& siteMatch(const URL& url) const;
    URL blockPageURL(const URL& blocked, const BlockPage::Context& context) const;
    const TabPolicy& tabPolicy();
    void forgetURLVerdicts();

    platform::Lifetime lifetime_;
};

} // namespace corve
