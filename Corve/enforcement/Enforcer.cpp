/*
 * Decides which apps and websites are blocked and carries it out pass by pass. tick settles the
 * trusted time first, because the rules and the watchdog's hold are judged at that time; it then
 * copies the blocking rules, and after that releases, sweeps and turns to the browsers. Between
 * passes the app layer calls back into isBlocked and cover, which answer from blocking_ and the
 * verdicts kept from it. Code that changes blocking_ or websiteRules_ must therefore drop the
 * caches built on them. The owner may go away first, so it is reached through host, which can give
 * null.
 */
#include "Corve/enforcement/Enforcer.hpp"

#include "Corve/interface/LinuxWords.hpp"
#include "Corve/shell/MacModel.hpp"
#include "kit/enforcement/AppVerdict.hpp"
#include "kit/enforcement/GuardWindow.hpp"
#include "kit/enforcement/HoldLedger.hpp"
#include "kit/foundation/Calendar.hpp"
#include "kit/foundation/Json.hpp"
#include "kit/foundation/Url.hpp"
#include "kit/model/RuleMatching.hpp"
#include "platform/RecordFile.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <utility>

namespace corve {

namespace {

// Process-wide, because installedPage is asked without an instance. It is empty until start stores
// the page.
std::optional<BlockPage>& installedPageStorage() {
    static std::optional<BlockPage> page;
    return page;
}

void printLine(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    // Flushed at once, since output going to a pipe or a file would otherwise wait in the buffer.
    std::fflush(stdout);
}

// Why other applications cannot be seen, as far as this process can tell.
std::string workspaceUnavailableReason() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* session = std::getenv("XDG_SESSION_TYPE");
    // Wayland is looked for first because such a session often sets DISPLAY as well, for X11
    // programs. A variable that is set but empty counts as not set.
    if ((wayland && *wayland) || (session && std::string_view(session) == "wayland"))
        return "a Wayland session does not let one program see or hide the windows of others";
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return "there is no X11 display";
    return "the X11 display cannot be used";
}

std::optional<std::filesystem::path> ownResourceFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    // Two levels up from the executable: /opt/app/bin/prog gives /opt/app/Resources.
    return exe.parent_path().parent_path() / "Resources";
}

} // namespace

Enforcer::Factory Enforcer::factory(const platform::Platform& platform, Links links) {
    return [platform, links](EnforcementHost& host,
                             const std::filesystem::path& folder) -> std::unique_ptr<EnforcerInterface> {
        // A copy for each call, since the captured links must stay as the caller gave them. What
        // the caller set wins over the model's own parts. With another kind of host the gaps stay,
        // and the constructor falls back to its own panel and notifier.
        Links wired = links;
        if (auto* model = dynamic_cast<MacModel*>(&host)) {
            if (!wired.vault) wired.vault = &model->vault();
            if (!wired.panel) wired.panel = &model->blockPanel();
            if (!wired.notifier) wired.notifier = &model->notifier();
        }
        if (!wired.resources) wired.resources = ownResourceFolder();
        return std::make_unique<Enforcer>(platform, host, folder, std::move(wired));
    };
}

Enforcer::Factory Enforcer::factory(const platform::Platform& platform) { return factory(platform, Links{}); }

// Members are initialised in the order the class declares them, and several read earlier ones:
// clockURL_ needs folder_, and notifier_ dereferences ownNotifier_, which exists only when no
// notifier was linked. The parameters folder and links are moved from, so later initialisers use
// folder_ and links_. page_ starts as a placeholder, and the body replaces it once the files can
// be installed.
Enforcer::Enforcer(const platform::Platform& platform, EnforcementHost& host, std::filesystem::path folder, Links links)
    : platform_(platform),
      host_(&host),
      hostWatch_(host.hostWatch()),
      folder_(std::move(folder)),
      clockURL_(folder_ / kClockFile),
      links_(std::move(links)),
      ownNotifier_(links_.notifier ? nullptr : std::make_unique<Notifier>(platform.notifications, platform.defaults)),
      panel_(links_.panel ? *links_.panel : ownPanel_),
      notifier_(links_.notifier ? *links_.notifier : *ownNotifier_),
      engine_(Calendar::current()),
      apps_(platform.workspace, platform.windowServer, platform.processes, platform.runLoop, platform.clocks),
      now_(platform.clocks.now()),
      guardAgent_(platform.files, platform.clocks, platform.launchAgent, platform.workspace.ownPID(), folder_,
                  platform.logger, links_.print),
      automation_(platform.scripts, platform.clocks, platform.queues),
      page_(URL::fileURL("/dev/null")),
      runner_(platform.scripts, platform.clocks, platform.queues, platform.runLoop),
      axBrowser_(platform.accessibility, platform.queues, platform.runLoop, AXBrowser::kConfirmWait, &platform.logger) {
    // A damaged clock file is moved aside before the next check writes it again.
    clock_ = platform::readRecord<TrustedClock>(platform_.files, platform_.logger, clockURL_).value_or(TrustedClock());
    page_ = installBlockPage(platform_.files, folder_, links_.resources);
}

// Drops a server clock request that may still be under way.
Enforcer::~Enforcer() { clockCheck_.cancel(); }

std::optional<BlockPage> Enforcer::installedPage() { return installedPageStorage(); }

void Enforcer::print(std::string_view line) const {
    if (links_.print)
        links_.print(line);
    else
        printLine(line);
}

// The three values belong together: uptime means something only within the boot it was read in, so
// the boot session travels with it.
ClockReading Enforcer::reading() const {
    return ClockReading(platform_.clocks.now(), platform_.clocks.uptime(), platform_.clocks.bootSession());
}

// The stored pointer may outlive its host, so it is handed out only while the watch is alive.
// Callers ask anew each time and handle null.
EnforcementHost* Enforcer::host() const { return hostWatch_.alive() ? host_ : nullptr; }

void Enforcer::hostStep() {
    if (auto* h = host()) h->tick();
}

// MARK: - Block page

BlockPage Enforcer::installBlockPage(platform::Files& files, const std::filesystem::path& folder,
                                     const std::optional<std::filesystem::path>& resources) {
    std::filesystem::path fallbackPath = "/dev/null";
    std::error_code ec;
    // If installing fails, the page is served straight from the resources when it is there, and
    // otherwise from an empty document. The first name in kPageFiles has to be the page itself, as
    // both this address and the installed one point to it.
    if (resources && std::filesystem::is_regular_file(*resources / kPageFiles[0], ec))
        fallbackPath = *resources / kPageFiles[0];
    const BlockPage fallback(URL::fileURL(fallbackPath.string()));

    const auto pageFolder = folder / kPageFolder;
    if (!files.createDirectories(pageFolder)) return fallback;
    for (const auto name : kPageFiles) {
        if (!resources) return fallback;
        // Shipped files, which a package may well link elsewhere: followed, still bounded and never waited on.
        const auto bytes = platform::posix::read(*resources / name, platform::posix::kReadLimit, true);
        if (!bytes) return fallback;
        const auto installed = files.read(pageFolder / name);
        // A file that already matches is not written again. One file that cannot be read or
        // written gives up the installed copy as a whole, so the page is not used with some of its
        // parts out of date.
        if (installed && *installed == *bytes) continue;
        if (!files.writeAtomically(pageFolder / name, *bytes)) return fallback;
    }
    return BlockPage(URL::fileURL((pageFolder / kPageFiles[0]).string()));
}

// MARK: - Start and stop

void Enforcer::start(bool paused) {
    // stop leaves started_ set, so a start after it returns here and the observers are not
    // registered twice.
    if (started_) return;
    started_ = true;
    isPaused_ = paused;
    const auto watch = lifetime_.watch();
    // The callbacks hold a plain this, so each checks the watch before touching it; once the
    // enforcer is gone, isBlocked answers no and nothing is covered. They are set before
    // apps_.start, so the app layer does not run without them.
    apps_.isBlocked = [this, watch](std::string_view bundleID) { return watch.alive() && isBlocked(bundleID); };
    apps_.onCover = [this, watch](const platform::RunningApp& app, std::optional<platform::Rect> frame) {
        if (watch.alive()) cover(app, frame);
    };
    apps_.onTurnedAway = [this, watch](const platform::RunningApp& app, bool isRepeat) {
        // An app turned away again is not covered a second time. There is no window to take a
        // frame from, so the default one is used.
        if (watch.alive() && !isRepeat) cover(app, turnedAwayFrame());
    };
    if (!platform_.workspace.isAvailable())
        print("Corve: app blocking is unavailable here: " + workspaceUnavailableReason());
    apps_.start();
    guardAgent_.install();
    observeSystemEvents();
    installedPageStorage() = page_;
    checkTrustedClock();
}

void Enforcer::stop() {
    // The pause and the emptied lists come before the release, so that isBlocked already answers
    // no when the app layer decides which apps to show again.
    isPaused_ = true;
    verdicts_.clear();
    blocking_.clear();
    websiteRules_.clear();
    forgetURLVerdicts();
    apps_.releaseUnblocked();
    guardAgent_.writeIdle(std::nullopt);
}

void Enforcer::releaseForQuit(std::optional<Date> nextStart, bool keepHold) {
    // The hold as the last pass saw it, written again in case the file went missing since.
    std::optional<Date> holdUntil;
    const EnforcementHost* h = host();
    // Worked out before isPaused_ is set below, because a pause that was already on means there is
    // no hold to keep. It uses now_, the time of the last pass, and not a new reading.
    if (keepHold && !isPaused_ && h) holdUntil = guardWindow(engine_, h->liveState(), now_).holdUntil;
    isPaused_ = true;
    verdicts_.clear();
    blocking_.clear();
    websiteRules_.clear();
    forgetURLVerdicts();
    apps_.releaseUnblocked();
    if (holdUntil)
        guardAgent_.update(holdUntil, nextStart, trustedNow(), reading());
    else
        guardAgent_.writeIdle(nextStart);
}

Date Enforcer::trustedNow() const {
    const ClockReading now = reading();
    Date trusted = clock_.now(now);
    const HoldLedger& ledger = links_.vault ? links_.vault->ledger : emptyLedger_;
    // The same limit as in tick, but without moving the anchor or writing the file. A time within
    // the slack is left alone; one beyond it falls back to the ceiling itself, not to the ceiling
    // plus slack. With a ceiling of 100 and a slack of 5, 104 stays 104 and 106 becomes 100. No
    // vault means an empty ledger and no limit.
    if (!ledger.holds.empty())
        if (const auto ceiling = ledger.ceiling(now); ceiling && trusted > ceiling->adding(kCeilingSlack))
            trusted = *ceiling;
    return trusted;
}

void Enforcer::observeSystemEvents() {
    // A browser read through accessibility that comes to the front while websites are blocked is
    // read at once, not at the next pass: its tab is in front of the user from now on.
    observers_.push_back(platform_.workspace.observe(lifetime_.guard([this](platform::WorkspaceEvent event,
                                                                            const platform::RunningApp& app) {
        if (event != platform::WorkspaceEvent::activated || isPaused_ || websiteRules_.empty() || !app.bundleID) return;
        const std::string id = *app.bundleID;
        if (browserKind(id) != BrowserKind::accessibility()) return;
        // The read answers later, when app may no longer be valid, so the callback takes copies of
        // the identifier and the pid.
        const std::int32_t pid = app.pid;
        axBrowser_.read(pid, lifetime_.guard([this, id, pid](AXBrowser::Read read) { handleAXRead(read, id, pid); }));
    })));
    observers_.push_back(platform_.systemEvents.observe(lifetime_.guard([this](platform::SystemEvent event) {
        switch (event) {
        case platform::SystemEvent::didWake:
        case platform::SystemEvent::screensDidWake:
        case platform::SystemEvent::sessionDidBecomeActive:
        case platform::SystemEvent::clockDidChange:
        case platform::SystemEvent::timeZoneDidChange: hostStep(); break;
        case platform::SystemEvent::screenLocked: isScreenLocked_ = true; break;
        case platform::SystemEvent::screenUnlocked:
            // Cleared before the step, so that whatever the step runs already sees an unlocked
            // screen.
            isScreenLocked_ = false;
            hostStep();
            break;
        }
    })));
}

// MARK: - Server clock check

std::optional<Date> Enforcer::parseHTTPDate(std::string_view text) {
    // "Sun, 06 Nov 1994 08:49:37 GMT": the one form servers send.
    static constexpr std::string_view weekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static constexpr std::string_view months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The length is tested first, as the fixed positions read here and below rely on all 29
    // characters being there.
    if (text.size() != 29 || text[3] != ',' || text[4] != ' ' || text[7] != ' ' || text[11] != ' ' || text[16] != ' ' ||
        text[19] != ':' || text[22] != ':' || text[25] != ' ')
        return std::nullopt;
    // The weekday has to be a known name but is not compared with the date.
    if (std::find(std::begin(weekdays), std::end(weekdays), text.substr(0, 3)) == std::end(weekdays))
        return std::nullopt;
    const auto zone = text.substr(26);
    if (zone != "GMT" && zone != "UTC") return std::nullopt;
    // Digits only: a sign or a space gives no number. With at most four digits the value cannot
    // overflow.
    auto number = [&](std::size_t at, std::size_t length) -> std::optional<int> {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const auto day = number(5, 2), year = number(12, 4), hour = number(17, 2), minute = number(20, 2),
               second = number(23, 2);
    const auto month = std::find(std::begin(months), std::end(months), text.substr(8, 3));
    if (!day || !year || !hour || !minute || !second || month == std::end(months)) return std::nullopt;
    const int m = static_cast<int>(month - std::begin(months)) + 1;
    // Second 60 is a leap second and comes out as the start of the next minute, so 08:49:60 equals
    // 08:50:00.
    if (*day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
    // Days since 1970-01-01 of a civil date (proleptic Gregorian).
    const int y = *year - (m <= 2 ? 1 : 0);
    // The year is counted from March, which puts the leap day last. For 6 Nov 1994, m is 11 and y
    // 1994, so era is 4, yoe 394, doy 250 and doe 144155. That makes 584388 + 144155 - 719468 =
    // 9075 days, and with 08:49:37 a total of 784111777 seconds.
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + *day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long days = static_cast<long long>(era) * 146097 + doe - 719468;
    const double seconds = static_cast<double>(days) * 86400.0 + *hour * 3600.0 + *minute * 60.0 + *second;
    return Date::fromUnix(seconds);
}

void Enforcer::checkTrustedClock() {
    const ClockReading now = reading();
    const HoldLedger& ledger = links_.vault ? links_.vault->ledger : emptyLedger_;
    if (ledger.holds.empty()) return;
    // An anchor from this boot can be carried forward by uptime, so the server is asked only when
    // there is none or it comes from another boot. Without holds there is nothing to protect and
    // no request is made.
    if (ledger.anchor && ledger.anchor->boot == now.boot) return;
    if (!links_.serverBase || links_.serverBase->empty()) return;
    std::string url = *links_.serverBase;
    if (!url.ends_with('/')) url += '/';
    url += "health";
    platform::HttpRequest request;
    request.method = "HEAD";
    request.url = std::move(url);
    // A cached answer could bring back an old "Date" header. HEAD is enough, as the header is the
    // one thing read.
    request.headers = {{"Cache-Control", "no-cache"}};
    request.timeout = kServerClockTimeout;
    // The platform client refuses plain http except to this machine, so a "Date" header comes from
    // the server we meant (or from a local test server).
    platform_.http.send(std::move(request), clockCheck_, lifetime_.guard([this](platform::HttpResult result) {
        const auto* response = std::get_if<platform::HttpResponse>(&result);
        // A failed request, a missing header or a date that does not parse leaves the clock as it
        // was.
        if (!response) return;
        const auto header = response->header("Date");
        if (!header) return;
        if (const auto date = parseHTTPDate(*header)) applyServerDate(*date);
    }));
}

void Enforcer::applyServerDate(Date serverDate) {
    // Read again because time has passed since the request went out. A difference within the
    // tolerance, in either direction, is ignored.
    const ClockReading fresh = reading();
    if (std::fabs(serverDate.timeIntervalSince(fresh.wall)) <= kServerClockTolerance) return;
    // Ties the server's time to the present uptime, so that later readings count on from it. It is
    // written before the step, which then runs on the corrected clock.
    clock_.anchor = ClockAnchor(fresh.boot, fresh.uptime, serverDate);
    writeClock();
    hostStep();
}

bool Enforcer::writeClock() {
    std::string bytes;
    try {
        bytes = json::encodeText(clock_);
    } catch (const std::exception&) {
        bytes.clear();
    }
    if (!bytes.empty() && platform_.files.writeAtomically(clockURL_, bytes)) return true;
    platform_.logger.log(platform::LogLevel::error, "enforcement", "Corve: could not write " + std::string(kClockFile));
    return false;
}

// MARK: - The pass

bool Enforcer::isHoldingAny(const AppState& state, Date at) const {
    for (const Rule& rule : state.rules)
        if (engine_.isHolding(rule, state.state(rule.id), at)) return true;
    return false;
}

Date Enforcer::tick() {
    // 1. Nothing to enforce for an owner that is gone.
    EnforcementHost* h = host();
    if (!h) return now_;
    // 2. This pass's state and reading.
    const AppState& state = h->liveState();
    const ClockReading now = reading();
    // 3. The trusted clock.
    auto ticked = clock_.tick(now, [this, &state](Date at) { return isHoldingAny(state, at); });
    now_ = ticked.now;
    bool persist = ticked.persist;
    // 4. Never ahead of the running commitments' own clock.
    const HoldLedger& ledger = links_.vault ? links_.vault->ledger : emptyLedger_;
    if (!ledger.holds.empty()) {
        // Here the limit is made to last: the anchor moves to the ceiling, so the next pass counts
        // on from there instead of running ahead again, and the clock file is written even if the
        // tick alone did not ask for it.
        if (const auto ceiling = ledger.ceiling(now); ceiling && now_ > ceiling->adding(kCeilingSlack)) {
            now_ = *ceiling;
            clock_.anchor = ClockAnchor(now.boot, now.uptime, *ceiling);
            persist = true;
        }
    }
    // 5.
    if (persist) writeClock();
    // 6-7. The watchdog learns of the hold (none while paused) and the next scheduled start.
    const GuardWindow window = guardWindow(engine_, state, now_);
    // A pause hides the hold from the watchdog but still passes on the next start.
    const std::optional<Date> holdUntil = isPaused_ ? std::nullopt : window.holdUntil;
    guardAgent_.update(holdUntil, window.nextStart, now_, now);
    // 8. The blocking rules.
    bool blockingChanged = false;
    if (isPaused_) {
        // Only the first paused pass finds rules to drop; later ones report no change and skip the
        // work below.
        blockingChanged = !blocking_.empty();
        blocking_.clear();
        verdicts_.clear();
    } else {
        if (window.holdUntil) guardAgent_.checkAlive(now.uptime);
        // The rules blocking now, compared with the last pass's before any is copied: they rarely change.
        blockingNow_.clear();
        // These point into the host's own rules and are good for this pass alone, which is why
        // blocking_ gets copies. The vector is a member so that its storage is used again.
        for (const Rule& rule : state.rules)
            if (engine_.status(rule, state.state(rule.id), now_).isBlocking()) blockingNow_.push_back(&rule);
        // Rules are compared in order and in full, so an edited or moved rule counts as a change.
        // The sizes are compared first, which keeps std::equal within blocking_.
        const bool same = blockingNow_.size() == blocking_.size() &&
                          std::equal(blockingNow_.begin(), blockingNow_.end(), blocking_.begin(),
                                     [](const Rule* a, const Rule& b) { return *a == b; });
        if (!same) {
            verdicts_.clear();
            blocking_.clear();
            blocking_.reserve(blockingNow_.size());
            for (const Rule* rule : blockingNow_) blocking_.push_back(*rule);
            blockingChanged = true;
        }
    }
    // 9. Taken from the blocking rules only when they changed: copying them every second costs more
    // than the rest of a quiet pass.
    if (blockingChanged) {
        websiteRules_.clear();
        forgetURLVerdicts();
        for (const Rule& rule : blocking_)
            if (BrowserCatalog::blocksWebsites(rule)) websiteRules_.push_back(rule);
    }
    // 10. Browsers given up on get another chance once no website is blocked.
    if (websiteRules_.empty() && (!readFailures.empty() || !unreadable.empty() || !unsteerable.empty())) {
        readFailures.clear();
        unreadable.clear();
        unsteerable.clear();
        kinds.clear();
        verdicts_.clear();
    }
    // Lets postUnsupportedBrowserNotice write its log line again the next time websites are
    // blocked.
    if (websiteRules_.empty()) browsersCovered_.clear();
    // 11.
    apps_.releaseUnblocked();
    // 12. Website rules count: unreadable browsers are covered as apps while websites are blocked.
    const bool sweep = !websiteRules_.empty() || std::any_of(blocking_.begin(), blocking_.end(), [](const Rule& r) {
        return !r.targets.apps.empty() || r.allowOnly;
    });
    // Released just above under the same verdicts: the sweep's own release would find nothing more.
    if (sweep) apps_.sweep(false);
    // 13.
    enforceBrowsers(state);
    // 14.
    flushQuietNotice();
    // 15.
    return now_;
}

RuleStatus Enforcer::status(const Rule& rule) const {
    const EnforcementHost* h = host();
    // Judged at the last pass's time, so the answer agrees with what is being enforced. Without a
    // host the rule gets a default state.
    return engine_.status(rule, h ? h->liveState().state(rule.id) : RuleState{}, now_);
}

// MARK: - Verdicts

const std::unordered_set<std::string>& Enforcer::alwaysAllowed(const AppState& state) {
    static const std::vector<std::string> none;
    const auto& list = state.settings.alwaysAllowed ? *state.settings.alwaysAllowed : none;
    // Compared by value with the list last seen, so the set is rebuilt only after a change. The
    // verdicts go at the same moment, since they were made with the old list.
    if (list != alwaysAllowedSource_) {
        verdicts_.clear();
        alwaysAllowedSource_ = list;
        alwaysAllowedSet_ = std::unordered_set<std::string>(list.begin(), list.end());
    }
    return alwaysAllowedSet_;
}

bool Enforcer::isBlocked(std::string_view bundleID) {
    if (isPaused_ || blocking_.empty()) return false;
    EnforcementHost* h = host();
    if (!h) return false;
    // Has to come before the lookup in verdicts_, because a changed list empties that map.
    const auto& allowed = alwaysAllowed(h->liveState());
    // Asked about every running app at every pass: a known answer is found without a copy of the name.
    const BrowserKind kind = browserKind(bundleID);
    const auto found = verdicts_.find(bundleID);
    // The kind is kept beside the verdict: a browser whose permission was withdrawn, or that was
    // given up on, now has another kind and is judged afresh.
    if (found != verdicts_.end() && found->second.kind == kind) return found->second.blocked;
    const bool blocked = AppVerdict::isBlocked(bundleID, kind, blocking_, allowed);
    if (found != verdicts_.end())
        found->second = Verdict{kind, blocked};
    else
        verdicts_.emplace(std::string(bundleID), Verdict{kind, blocked});
    return blocked;
}

// Call this whenever websiteRules_ changes, since what is kept here was worked out from the rules
// before.
void Enforcer::forgetURLVerdicts() {
    urlVerdicts_.clear();
    siteMatches_.clear();
    pagesMade_.clear();
}

bool Enforcer::isBlockedURL(std::string_view text) {
    // The pause is not tested here; stop, releaseForQuit and a paused pass empty websiteRules_,
    // and that gives the same answer.
    if (websiteRules_.empty()) return false;
    if (const auto found = urlVerdicts_.find(text); found != urlVerdicts_.end()) return found->second;
    // Read once, as the browser reads it; text the browser would refuse shows no site.
    const MatchableURL address(text);
    const bool blocked = std::any_of(websiteRules_.begin(), websiteRules_.end(),
                                     [&](const Rule& rule) { return blocksUrl(rule, address); });
    // Bounded: a browser that wanders through many addresses starts the list afresh.
    if (urlVerdicts_.size() >= kUrlVerdictsKept) urlVerdicts_.clear();
    urlVerdicts_.emplace(std::string(text), blocked);
    return blocked;
}

std::vector<Rule> Enforcer::rulesBlocking(std::string_view bundleID) const {
    std::vector<Rule> rules;
    for (const Rule& rule : blocking_)
        if (blocksApp(rule, bundleID)) rules.push_back(rule);
    // A browser covered because it cannot be read may be named by no rule itself. The website
    // rules are then the reason it is covered, so they are the ones shown.
    return rules.empty() ? websiteRules_ : rules;
}

BrowserKind Enforcer::browserKind(std::string_view bundleID) {
    BrowserKind kind = BrowserKind::notBrowser();
    // The catalogue's kind is remembered, but failures and permissions are looked at on each call
    // because they can change at any time.
    if (auto found = kinds.find(bundleID); found != kinds.end()) {
        kind = found->second;
    } else {
        const std::string id(bundleID);
        const double m = platform_.clocks.uptime();
        // Asked again once the list is older than kWebHandlersFor. The negated form also refreshes
        // when the age is not a number, where a plain greater-than would be false.
        if (!(m - webHandlers_.at <= kWebHandlersFor)) {
            webHandlers_.ids = platform_.catalogue.webHandlers();
            webHandlers_.at = m;
        }
        // Traits are looked up just for apps that handle web addresses; others are classified by
        // identifier alone.
        const auto traits = webHandlers_.ids.contains(id) ? appTraits(id) : std::nullopt;
        kind = BrowserCatalog::kind(id, traits);
        kinds.insert_or_assign(id, kind);
    }
    if (kind == BrowserKind::notBrowser()) return kind;
    // Being given up on outweighs any permission. Otherwise scripts come first and accessibility
    // second: a supported browser without the script permission is still read through
    // accessibility if that is trusted, and is unsupported if not.
    if (unreadable.contains(bundleID) || unsteerable.contains(bundleID)) return BrowserKind::unsupported();
    if (kind.isSupported() && automation_.status(std::string(bundleID)) == Automation::Status::granted) return kind;
    return platform_.accessibility.isTrusted(false) ? BrowserKind::accessibility() : BrowserKind::unsupported();
}

std::optional<AppTraits> Enforcer::appTraits(const std::string& bundleID) const {
    const auto traits = platform_.catalogue.traits(bundleID);
    if (!traits) return std::nullopt;
    return AppTraits(traits->urlSchemes, traits->documentTypes, traits->category);
}

std::string Enforcer::displayName(const std::string& bundleID) const {
    // From the best name to the plainest: the catalogue's, the running app's, the file name
    // without its extension, and at last the identifier, so the result is not empty for a
    // non-empty identifier.
    if (auto name = BrowserCatalog::name(bundleID)) return *name;
    for (const auto& app : platform_.workspace.runningApplications())
        if (app.bundleID && *app.bundleID == bundleID && !app.name.empty()) return app.name;
    if (auto location = platform_.catalogue.location(bundleID); location && !location->stem().empty())
        return location->stem().string();
    return bundleID;
}

// MARK: - Covering

std::optional<platform::Rect> Enforcer::turnedAwayFrame() const {
    const auto screens = platform_.windowServer.screens();
    if (screens.empty()) return std::nullopt;
    const platform::ScreenInfo* screen = &screens.front();
    // The first screen is the fallback when the pointer's place is unknown or lies on no screen.
    if (const auto mouse = platform_.windowServer.mouseLocation()) {
        const auto under = std::find_if(screens.begin(), screens.end(),
                                        [&](const platform::ScreenInfo& s) { return s.frame.contains(*mouse); });
        if (under != screens.end()) screen = &*under;
    }
    const platform::Rect& v = screen->visibleFrame;
    const double width = std::min(kTurnedAwayShare * v.width, kTurnedAwayMaxWidth);
    const double height = std::min(kTurnedAwayShare * v.height, kTurnedAwayMaxHeight);
    // Centred in the visible part: with x 0 and a width of 1000, a window 600 wide starts at 500 -
    // 300 = 200.
    return platform::Rect{v.x + v.width / 2 - width / 2, v.y + v.height / 2 - height / 2, width, height};
}

void Enforcer::cover(const platform::RunningApp& app, std::optional<platform::Rect> frame) {
    if (!app.bundleID) return;
    const EnforcementHost* h = host();
    if (!h) return;
    const std::string& bundleID = *app.bundleID;
    postUnsupportedBrowserNotice(bundleID);
    const std::string name = app.name.empty() ? bundleID : app.name;
    const bool shared = apps_.isScreenShared();
    const bool presenting = apps_.isPresenting();
    const auto sinceKeyDown = platform_.inputIdle.secondsSinceLastKeyDown();
    // Nothing may appear while others are watching the screen. The name is noted once, however
    // often the app is covered, and flushQuietNotice reports it afterwards.
    if (shared || presenting) {
        if (std::find(pendingQuiet_.begin(), pendingQuiet_.end(), name) == pendingQuiet_.end())
            pendingQuiet_.push_back(name);
        return;
    }
    const auto rules = rulesBlocking(bundleID);
    const auto where = frame ? frame : turnedAwayFrame();
    // Unknown typing counts as none: the screen takes the keyboard.
    const bool makeKey = !sinceKeyDown || *sinceKeyDown >= kTypingPause;
    panel_.show(h->blockNotice(BlockedThing::app(bundleID, name), rules), dynamic_cast<MacModel*>(host()), where,
                makeKey);
}

void Enforcer::postUnsupportedBrowserNotice(const std::string& bundleID) {
    if (browserKind(bundleID) != BrowserKind::unsupported()) return;
    const std::string name = displayName(bundleID);
    // The log line is written once per browser, until tick empties the set when no website is
    // blocked. The reasons found for this browser come before the general ones.
    if (browsersCovered_.insert(bundleID).second) {
        const std::string why = unreadable.contains(bundleID)    ? "its tabs could not be read"
                                : unsteerable.contains(bundleID) ? "its blocked tab could not be sent to the block page"
                                : !platform_.accessibility.isTrusted(false)
                                    ? "browsers cannot be read through the accessibility interface"
                                    : "it is a browser that cannot be read";
        platform_.logger.log(platform::LogLevel::info, "enforcement",
                             "covering " + bundleID + " as an app while websites are blocked: " + why);
    }
    // One hardcore website rule is enough to leave out the hint about allowing the browser in the
    // settings.
    const bool hardcore = std::any_of(websiteRules_.begin(), websiteRules_.end(),
                                      [](const Rule& r) { return r.difficulty == Difficulty::hardcore; });
    std::string body = AppVerdict::unsupportedBrowserReason(name);
    if (!platform_.accessibility.isTrusted(false)) body += words::kAccessibilityToBlockPages;
    if (!hardcore) body += " If you use " + name + " for work, you can always allow it in Settings › Protection.";
    // The identifier carries the browser's own, so notices about different browsers stay apart.
    notifier_.post("unsupported." + bundleID, name + " is paused for now", body);
}

std::string Enforcer::joinedNames(const std::vector<std::string>& names) {
    if (names.empty()) return "";
    if (names.size() == 1) return names.front();
    if (names.size() == 2) return names[0] + " and " + names[1];
    std::string joined;
    // Stops before the last name, which gets the "and": three names read "A, B, and C".
    for (std::size_t i = 0; i + 1 < names.size(); ++i) joined += names[i] + ", ";
    return joined + "and " + names.back();
}

void Enforcer::flushQuietNotice() {
    if (pendingQuiet_.empty()) return;
    // The names stay pending while sharing or presenting goes on; tick asks again at the end of
    // the next pass.
    if (apps_.isScreenShared() || apps_.isPresenting()) return;
    const std::string names = joinedNames(pendingQuiet_);
    pendingQuiet_.clear();
    // The time in the identifier tells this notice from those of earlier presentations.
    notifier_.post("quiet." + std::to_string(platform_.clocks.now().unixSecondsSaturated()),
                   "Stillwend kept " + names + " out of the way", "It was hidden quietly while you were presenting.");
}

} // namespace corve
