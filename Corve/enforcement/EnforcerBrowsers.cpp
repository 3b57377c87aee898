// The browser half of the enforcer: reading tabs, redirecting blocked ones to the block page and
// giving them back when the block ends.
#include "Corve/enforcement/Enforcer.hpp"

#include "kit/enforcement/TabPolicy.hpp"
#include "kit/model/RuleMatching.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace corve {

namespace {

std::string tabKey(const BrowserTab& tab) { return tab.browser + "|" + tab.windowID + "|" + std::to_string(tab.index); }

std::string axKey(const std::string& browser) { return browser + "|ax"; }

bool isWebScheme(const URL& url) {
    const auto& scheme = url.scheme();
    return scheme && (*scheme == "https" || *scheme == "http");
}

} // namespace

bool Enforcer::blockPagesOpen() const { return platform_.defaults.boolValue(kBlockPagesOpenKey).value_or(false); }

bool Enforcer::frontShowsBlockPage() const {
    if (!frontURL_) return false;
    const auto url = URL::parse(frontURL_->url);
    return url && page_.original(*url).has_value();
}

void Enforcer::enforceBrowsers(const AppState& state) {
    // 1. Time-limit rules on sites meter the front tab even when nothing is blocked.
    const bool timeLimitSites = std::any_of(state.rules.begin(), state.rules.end(), [](const Rule& rule) {
        return rule.isEnabled && rule.kind == RuleKind::timeLimit && !rule.targets.sites.empty();
    });
    const bool flag = blockPagesOpen();
    // 2. A tab sent on through accessibility never sets the flag and is never in a scan: while the
    // front tab last read shows the block page, the front tab is read on, so that it is given back
    // once its block has ended (and reading stops once it shows something else).
    if (websiteRules_.empty() && !flag && !timeLimitSites && !frontShowsBlockPage()) {
        frontURL_.reset();
        return;
    }
    // 3.
    const double m = platform_.clocks.uptime();
    // Entries of tabs no longer read would otherwise keep the scans at one a second for good.
    std::erase_if(waiting_, [m](const auto& entry) { return m - entry.second > TabPolicy::maxWait + kWaitingSlack; });

    const double interval = waiting_.empty() ? kScanInterval : kWaitingScanInterval;
    const bool scanDue = (!websiteRules_.empty() || flag) && m - lastAllScan_ >= interval;

    // 4. The front read. A scan in this pass reads the front tab of a scriptable browser too, and a
    // second read of the same browser would only be refused as busy (leaving that browser unscanned
    // for as long as it stays in front).
    const auto front = platform_.workspace.frontmostApplication();
    if (front && front->bundleID) {
        const std::string& id = *front->bundleID;
        const BrowserKind kind = browserKind(id);
        if (kind.isSupported() && scanDue) {
            // Read with the scan below.
        } else if (kind.isSupported()) {
            const auto family =
                BrowserCatalog::kind(id).family().value_or(kind.family().value_or(BrowserFamily::safari));
            runner_.run(ScriptRunner::script(BrowserScripts::frontTabScript(family), id), id, false,
                        lifetime_.guard([this, id](ScriptRunner::Result result) {
                            handleFrontTabs(BrowserScripts::browserTabs(result, id, true), id);
                        }));
        } else if (kind == BrowserKind::accessibility()) {
            const std::int32_t pid = front->pid;
            axBrowser_.read(pid,
                            lifetime_.guard([this, id, pid](AXBrowser::Read read) { handleAXRead(read, id, pid); }));
        } else if (kind != BrowserKind::notBrowser()) {
            frontURL_.reset();
        }
        // Another app in front says nothing of the browser's tab: one last read at the block page
        // is read again once its browser is back in front, and given back then (an app released
        // as a block ends may come to the front before the tab was given back).
    }

    // 5. The scan of every scriptable browser.
    if (!scanDue) return;
    lastAllScan_ = m;
    std::set<std::string> browsers;
    const auto running = platform_.workspace.runningApplications();
    for (const auto& app : running)
        if (app.bundleID && browserKind(*app.bundleID).isSupported()) browsers.insert(*app.bundleID);
    auto scan = std::make_shared<ScanProgress>();
    scan->remaining = static_cast<int>(browsers.size());
    for (const auto& id : browsers) {
        const bool chromium = BrowserCatalog::kind(id).family() == BrowserFamily::chromium;
        runner_.run(ScriptRunner::script(BrowserScripts::tabListScript(chromium), id), id, false,
                    lifetime_.guard([this, id, front, scan](ScriptRunner::Result result) {
                        handleTabList(BrowserScripts::browserTabs(result, id, false), id, front, *scan);
                    }));
    }
    // A browser whose permission is still being asked for may yet show block pages.
    const bool undetermined = std::any_of(running.begin(), running.end(), [this](const platform::RunningApp& app) {
        return app.bundleID && BrowserCatalog::kind(*app.bundleID).isSupported() &&
               automation_.status(*app.bundleID) == Automation::Status::notDetermined;
    });
    if (browsers.empty() && websiteRules_.empty() && !undetermined)
        platform_.defaults.setBool(kBlockPagesOpenKey, false);
}

void Enforcer::handleFrontTabs(const BrowserScripts::TabsResult& result, const std::string& browser) {
    if (const auto* failure = std::get_if<ScriptRunner::Failure>(&result)) {
        // Front reads never count as failed reads.
        if (failure->kind == ScriptRunner::Failure::Kind::notPermitted) automation_.markDenied(browser);
        return;
    }
    const auto& tabs = std::get<std::vector<BrowserTab>>(result);
    if (tabs.empty()) return;
    const std::string w = tabs.front().windowID;
    for (const auto& tab : tabs) {
        const bool isFront = tab.isActive && tab.windowID == w;
        if (isFront) frontURL_ = FrontTab{browser, tab.url.string()};
        handle(tab, isFront);
    }
}

void Enforcer::handleTabList(const BrowserScripts::TabsResult& result, const std::string& browser,
                             const std::optional<platform::RunningApp>& front, ScanProgress& scan) {
    const auto* failure = std::get_if<ScriptRunner::Failure>(&result);
    const auto* tabs = std::get_if<std::vector<BrowserTab>>(&result);
    // 1.
    if (failure)
        scan.sawBlockPage = true;
    else if (std::any_of(tabs->begin(), tabs->end(), [&](const BrowserTab& t) { return page_.original(t.url); }))
        scan.sawBlockPage = true;
    // 2.
    const bool isFrontBrowser = front && front->bundleID == browser;
    if (failure) {
        // 3.
        switch (failure->kind) {
        case ScriptRunner::Failure::Kind::notPermitted: automation_.markDenied(browser); break;
        case ScriptRunner::Failure::Kind::busy: break;
        case ScriptRunner::Failure::Kind::failed:
        case ScriptRunner::Failure::Kind::timedOut:
        case ScriptRunner::Failure::Kind::unreadable: noteReadFailure(browser); break;
        }
    } else {
        // 4.
        readFailures.erase(browser);
        // A complete list of this browser: keys of its tabs not on it are of tabs that closed.
        std::set<std::string> seen;
        for (const auto& tab : *tabs) seen.insert(tabKey(tab));
        const std::string prefix = browser + "|";
        const std::string ax = axKey(browser);
        auto closed = [&](const std::string& key) {
            return key.starts_with(prefix) && key != ax && !seen.contains(key);
        };
        std::erase_if(waiting_, [&](const auto& entry) { return closed(entry.first); });
        std::erase_if(lastAllowed_, [&](const auto& entry) { return closed(entry.first); });
        if (!tabs->empty()) {
            const std::string w = tabs->front().windowID;
            for (const auto& tab : *tabs) {
                const bool isFront = isFrontBrowser && tab.isActive && tab.windowID == w;
                if (isFront) frontURL_ = FrontTab{browser, tab.url.string()};
                handle(tab, isFront);
            }
        }
    }
    // 5.
    scan.remaining -= 1;
    if (scan.remaining == 0 && !scan.sawBlockPage && websiteRules_.empty())
        platform_.defaults.setBool(kBlockPagesOpenKey, false);
}

void Enforcer::noteReadFailure(const std::string& browser) {
    if (websiteRules_.empty() || unreadable.contains(browser)) return;
    const int n = ++readFailures[browser];
    if (n < kUnreadableAfter) return;
    platform_.logger.log(platform::LogLevel::info, "enforcement",
                         browser + " could not be read " + std::to_string(n) + " times in a row");
    unreadable.insert(browser);
    kinds.erase(browser);
    readFailures.erase(browser);
    apps_.sweep();
}

void Enforcer::noteRedirect(const std::string& browser, AXBrowser::Outcome outcome) {
    switch (outcome) {
    case AXBrowser::Outcome::sent:
        platform_.logger.log(platform::LogLevel::info, "enforcement",
                             "redirected the front tab of " + browser + " to the block page");
        unsteerable.erase(browser);
        return;
    case AXBrowser::Outcome::left: return;
    case AXBrowser::Outcome::failed:
        // Rules that ended while the redirect ran leave nothing to cover.
        if (websiteRules_.empty() || !unsteerable.insert(browser).second) return;
        platform_.logger.log(platform::LogLevel::info, "enforcement",
                             "the front tab of " + browser + " could not be sent to the block page");
        apps_.sweep();
        return;
    }
}

const TabPolicy& Enforcer::tabPolicy() {
    // The page is installed once, when the enforcer is made.
    if (!tabPolicy_) tabPolicy_.emplace(page_);
    return *tabPolicy_;
}

void Enforcer::handle(const BrowserTab& tab, bool isFront) {
    const std::string key = tabKey(tab);
    const double m = platform_.clocks.uptime();
    const TabPolicy& policy = tabPolicy();
    const TabSnapshot snapshot{tab.url, tab.isLoading, isFront};
    // No reading of the keyboard counts as no recent typing.
    const double sinceTyping =
        platform_.inputIdle.secondsSinceLastKeyDown().value_or(std::numeric_limits<double>::infinity());
    std::optional<double> waited;
    if (auto found = waiting_.find(key); found != waiting_.end()) waited = m - found->second;
    const URL* back = nullptr;
    if (auto found = lastAllowed_.find(key); found != lastAllowed_.end()) back = &found->second;
    // An address already found allowed under these rules, and no block page, is left as the policy
    // would leave it, without reading its host again: most tabs of a scan are such.
    const auto known = urlVerdicts_.find(tab.url.string());
    const bool allowed = known != urlVerdicts_.end() && !known->second && !page_.original(tab.url);
    const TabAction action =
        allowed ? TabAction::leave()
                : policy.action(
                      snapshot, [this](const URL& url) { return isBlockedURL(url.string()); },
                      [&](std::string_view) {
                          return blockContext(tab.url, back ? std::optional<URL>(*back) : std::nullopt);
                      },
                      sinceTyping, waited,
                      [this](const URL& blocked, const BlockPage::Context& c) { return blockPageURL(blocked, c); });
    switch (action.kind()) {
    case TabAction::Case::redirect:
        waiting_.erase(key);
        platform_.defaults.setBool(kBlockPagesOpenKey, true);
        BrowserScripts::redirectTab(runner_, tab, tab.url, *action.url());
        break;
    case TabAction::Case::restore:
        // Only ever back to a web page.
        if (BlockPage::isRestorable(*action.url())) BrowserScripts::redirectTab(runner_, tab, tab.url, *action.url());
        break;
    case TabAction::Case::leave:
        waiting_.erase(key);
        if (isWebScheme(tab.url)) lastAllowed_.insert_or_assign(key, tab.url);
        break;
    case TabAction::Case::wait: waiting_.try_emplace(key, m); break;
    }
}

void Enforcer::handleAXRead(const AXBrowser::Read& read, const std::string& browser, std::int32_t pid) {
    switch (read.kind) {
    case AXBrowser::Read::Kind::unreadable: noteReadFailure(browser); return;
    case AXBrowser::Read::Kind::empty: readFailures.erase(browser); return;
    case AXBrowser::Read::Kind::url: break;
    }
    const URL& u = *read.url;
    readFailures.erase(browser);
    frontURL_ = FrontTab{browser, u.string()};
    const std::string key = axKey(browser);
    const double m = platform_.clocks.uptime();
    const TabPolicy& policy = tabPolicy();
    const TabSnapshot snapshot{u, false, true};
    const double sinceTyping =
        platform_.inputIdle.secondsSinceLastKeyDown().value_or(std::numeric_limits<double>::infinity());
    std::optional<double> waited;
    if (auto found = waiting_.find(key); found != waiting_.end()) waited = m - found->second;
    std::optional<URL> back;
    if (auto found = lastAllowed_.find(key); found != lastAllowed_.end()) back = found->second;
    const TabAction action = policy.action(
        snapshot, [this](const URL& url) { return isBlockedURL(url.string()); },
        [&](std::string_view) { return blockContext(u, back); }, sinceTyping, waited,
        [this](const URL& blocked, const BlockPage::Context& c) { return blockPageURL(blocked, c); });
    switch (action.kind()) {
    case TabAction::Case::redirect:
        waiting_.erase(key);
        axBrowser_.navigate(pid, u, *action.url(), true, lifetime_.guard([this, browser](AXBrowser::Outcome outcome) {
            noteRedirect(browser, outcome);
        }));
        break;
    case TabAction::Case::restore:
        // A tab being given back is never closed when its field refuses the address.
        if (BlockPage::isRestorable(*action.url())) axBrowser_.navigate(pid, u, *action.url(), false);
        break;
    case TabAction::Case::leave:
        waiting_.erase(key);
        lastAllowed_.insert_or_assign(key, u);
        break;
    case TabAction::Case::wait: waiting_.try_emplace(key, m); break;
    }
}

const Enforcer::SiteMatch& Enforcer::siteMatch(const URL& url) const {
    if (const auto found = siteMatches_.find(url.string()); found != siteMatches_.end()) return found->second;
    const MatchableURL address(url.string());
    SiteMatch match;
    std::vector<Rule> matching;
    for (std::size_t i = 0; i < websiteRules_.size(); ++i) {
        if (!blocksUrl(websiteRules_[i], address)) continue;
        match.rules.push_back(i);
        matching.push_back(websiteRules_[i]);
    }
    match.wording = BlockPage::Context::feedWording(url, matching);
    if (siteMatches_.size() >= kUrlVerdictsKept) siteMatches_.clear();
    return siteMatches_.emplace(url.string(), std::move(match)).first->second;
}

URL Enforcer::blockPageURL(const URL& blocked, const BlockPage::Context& context) const {
    const auto found = pagesMade_.find(blocked.string());
    if (found != pagesMade_.end() && found->second.context == context && found->second.blocked == blocked.components())
        return found->second.page;
    URL made = page_.url(blocked, context);
    if (pagesMade_.size() >= kUrlVerdictsKept) pagesMade_.clear();
    pagesMade_.insert_or_assign(blocked.string(), PageMade{blocked.components(), context, made});
    return made;
}

BlockPage::Context Enforcer::blockContext(const URL& url, const std::optional<URL>& back) const {
    const SiteMatch& match = siteMatch(url);
    const Rule* latest = nullptr;
    std::optional<Date> latestEnd;
    for (const std::size_t i : match.rules) {
        const Rule& rule = websiteRules_[i];
        const auto end = status(rule).changesAt();
        if (!latest || end.value_or(Date::distantPast()) > latestEnd.value_or(Date::distantPast())) {
            latest = &rule;
            latestEnd = end;
        }
    }
    BlockPage::Context context;
    auto has = [&](Difficulty d) {
        return std::any_of(match.rules.begin(), match.rules.end(),
                           [&](std::size_t i) { return websiteRules_[i].difficulty == d; });
    };
    context.difficulty = has(Difficulty::hardcore) ? Difficulty::hardcore
                         : has(Difficulty::harder) ? Difficulty::harder
                                                   : Difficulty::easy;
    // Trusted time moved onto the wall clock the page reads.
    if (latestEnd) context.until = latestEnd->adding(platform_.clocks.now().timeIntervalSince(now_));
    if (const auto* h = host()) context.goal = h->goal();
    if (latest) context.ruleID = latest->id;
    context.back = back;
    if (match.wording) {
        context.what = match.wording->what;
        context.note = match.wording->note;
    }
    return context;
}

void Enforcer::restoreAll(const platform::Platform& platform, std::function<void()> done) {
    const auto page = installedPage();
    if (!page) {
        if (done) done();
        return;
    }
    struct Restore {
        Restore(const platform::Platform& p, BlockPage bp)
            : platform(p),
              page(std::move(bp)),
              runner(p.scripts, p.clocks, p.queues, p.runLoop),
              automation(p.scripts, p.clocks, p.queues) {}
        platform::Platform platform;
        BlockPage page;
        ScriptRunner runner;
        Automation automation;
        std::vector<std::string> browsers;
        std::size_t next = 0;
        std::function<void()> done;
        std::function<void()> step;
    };
    auto restore = std::make_shared<Restore>(platform, *page);
    restore->done = std::move(done);
    std::set<std::string> ids;
    for (const auto& app : platform.workspace.runningApplications())
        if (app.bundleID && BrowserCatalog::kind(*app.bundleID).isSupported() &&
            restore->automation.checkNow(*app.bundleID))
            ids.insert(*app.bundleID);
    restore->browsers.assign(ids.begin(), ids.end());
    std::weak_ptr<Restore> weak = restore;
    // One browser after another; the chain keeps itself alive through the pending completion.
    restore->step = [weak] {
        auto self = weak.lock();
        if (!self) return;
        if (self->next == self->browsers.size()) {
            self->platform.runLoop.postAfter(kRestoreSettle, [self] {
                auto finish = std::move(self->done);
                self->step = nullptr;
                if (finish) finish();
            });
            return;
        }
        const std::string id = self->browsers[self->next++];
        const bool chromium = BrowserCatalog::kind(id).family() == BrowserFamily::chromium;
        self->runner.run(ScriptRunner::script(BrowserScripts::tabListScript(chromium), id), id, false,
                         [self, id](ScriptRunner::Result result) {
                             const auto tabs = BrowserScripts::browserTabs(result, id, false);
                             if (const auto* list = std::get_if<std::vector<BrowserTab>>(&tabs)) {
                                 for (const auto& tab : *list) {
                                     const auto original = self->page.original(tab.url);
                                     // Only ever back to a web page.
                                     if (original && BlockPage::isRestorable(*original))
                                         BrowserScripts::redirectTab(self->runner, tab, tab.url, *original);
                                 }
                             }
                             self->step();
                         });
    };
    restore->step();
}

} // namespace corve
