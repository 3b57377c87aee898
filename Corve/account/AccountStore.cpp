/*
 * Holds the state of the signed-in account, tells observers what changed and mirrors it in
 * account.json, so the last known user is there before the network answers. Refreshes run at
 * start, on activation and hourly; each fetches the user and then sends a profile still pending.
 * Server calls go through authorized(), which supplies the token and repeats a refused call once.
 * Profile edits reach the cache with their owner before they are sent. HardcoreCheck can refuse
 * sign-out and deletion. Asynchronous callbacks share `self_`, a pointer to the store that its
 * destructor nulls.
 */
#include "Corve/account/AccountStore.hpp"

#include "Corve/settings/UninstallerFlag.hpp"
#include "Corve/shell/AppDelegate.hpp"
#include "platform/SetAside.hpp"

#include "kit/engine/Engine.hpp"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <sys/stat.h>

#include <map>

namespace corve {

// ---------------------------------------------------------------------------------------------
// The cache file.

AccountCacheFile AccountCacheFile::inFolder(platform::Files& files, const std::filesystem::path& folder) {
    (void)files.createPrivateFolder(folder);
    return AccountCacheFile{folder / "account.json"};
}

// An unreadable file and one that does not decode take the same path and give an empty account;
// only a file that was really moved is noted.
CachedAccount AccountCacheFile::read(platform::Files& files) const {
    if (const auto bytes = files.read(url)) {
        try {
            return json::decodeText<CachedAccount>(*bytes);
        } catch (const std::exception&) {
        }
    }
    // Damaged (or not a regular file): kept aside, so that the next write cannot destroy a profile
    // not yet sent.
    const auto moved = files.moveAside(url);
    if (moved.outcome == platform::posix::MovedAside::Outcome::moved) platform::noteSetAside(files, url, moved.to);
    return {};
}

// A failed write is not reported. The whole account stays in memory, and the next write puts all
// of it into the file again.
void AccountCacheFile::write(platform::Files& files, const CachedAccount& cached) const {
    // The state folder is being removed: account.json is not written back into it.
    if (isUninstalling()) return;
    std::string bytes;
    try {
        bytes = json::encodeText(cached);
    } catch (const std::exception&) {
        return; // no JSON form: the old file stays
    }
    (void)files.writeAtomically(url, bytes);
}

// ---------------------------------------------------------------------------------------------
// The Hardcore check.

namespace {

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The locale's hour and minute, the hour in two digits, without a day-period marker.
icu::SimpleDateFormat* hourMinuteFormat(const std::string& localeId, const std::string& zoneId) {
    // One formatter for each pair of locale and zone, kept for the life of the process because the
    // pattern generator is costly to create. The map owns them and callers get a bare pointer. It
    // has no lock, so calls belong on one thread.
    static std::map<std::pair<std::string, std::string>, std::unique_ptr<icu::SimpleDateFormat>> cache;
    const auto key = std::make_pair(localeId, zoneId);
    if (auto found = cache.find(key); found != cache.end()) return found->second.get();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(localeId.c_str());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    // The skeleton letter j asks for the hour cycle the locale prefers, 12 or 24 hours. If the
    // generator or its pattern fails, 24-hour HH:mm is used.
    icu::UnicodeString best =
        U_SUCCESS(status) ? generator->getBestPattern(u"jjmm", status) : icu::UnicodeString(u"HH:mm");
    if (U_FAILURE(status)) best = u"HH:mm";
    // Drop the day period (a, b, B) outside quoted text, then the blanks it leaves at either end.
    icu::UnicodeString pattern;
    bool quoted = false;
    for (int32_t i = 0; i < best.length(); ++i) {
        const char16_t c = best.charAt(i);
        // Quote marks are copied too, so literal text stays literal. A doubled quote flips the
        // flag twice and leaves it as it was.
        if (c == u'\'') quoted = !quoted;
        if (!quoted && (c == u'a' || c == u'b' || c == u'B')) continue;
        pattern.append(c);
    }
    // Locales differ in the space before the day period, hence the no-break, narrow and thin ones.
    // "h:mm a" has become "h:mm " by now and ends as "h:mm".
    auto isBlank = [](char16_t c) { return c == u' ' || c == u'\u00A0' || c == u'\u202F' || c == u'\u2009'; };
    while (pattern.length() > 0 && isBlank(pattern.charAt(0))) pattern.remove(0, 1);
    while (pattern.length() > 0 && isBlank(pattern.charAt(pattern.length() - 1)))
        pattern.truncate(pattern.length() - 1);
    // Two-digit hours whatever letter the locale uses.
    icu::UnicodeString doubled;
    // Only an hour letter with no equal neighbour is doubled: "h:mm" becomes "hh:mm", so five past
    // nine reads 09:05, while "HH:mm" stays as it is.
    for (int32_t i = 0; i < pattern.length(); ++i) {
        const char16_t c = pattern.charAt(i);
        doubled.append(c);
        const bool hour = c == u'h' || c == u'H' || c == u'k' || c == u'K';
        const bool single =
            (i == 0 || pattern.charAt(i - 1) != c) && (i + 1 >= pattern.length() || pattern.charAt(i + 1) != c);
        if (hour && single) doubled.append(c);
    }
    status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(doubled, locale, status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(u"HH:mm"), locale, status);
    }
    // The formatter takes ownership of the zone. ICU answers an unknown id with a zone that
    // behaves as GMT, not with null.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId)));
    return cache.emplace(key, std::move(format)).first->second.get();
}

} // namespace

// With the action "sign out", an end later today gives "You can sign out when this block ends at
// 18:30."; an end on another day adds its weekday, as in "ends on Friday at 18:30".
std::string HardcoreCheck::sentence(const std::string& action, Date end, Date now, const Calendar& calendar) {
    icu::UnicodeString time;
    // ICU counts dates in milliseconds, `unixTime()` in seconds.
    hourMinuteFormat(calendar.localeId(), calendar.timeZoneId())->format(end.unixTime() * 1000.0, time);
    if (calendar.isSameDay(end, now)) return "You can " + action + " when this block ends at " + utf8(time) + ".";
    return "You can " + action + " when this block ends on " + calendar.formatted(end, "EEEE") + " at " + utf8(time) +
           ".";
}

// Keeps the loaded state between calls and reads the file again only when its stamp differs, so
// asking often costs one stat call and a pass over the rules.
std::optional<std::string> HardcoreCheck::reason(const std::string& action, Date now, const Calendar& calendar) {
    auto stampNow = [this]() -> std::optional<Stamp> {
        struct stat info {};
        if (::stat(store_.url.c_str(), &info) != 0) return std::nullopt;
        // The time is held in whole nanoseconds: 2 s and 5 ns give 2000000005. The inode tells
        // apart a file replaced by another of the same size and time.
        return Stamp{static_cast<std::uintmax_t>(info.st_size),
                     static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                     static_cast<std::uint64_t>(info.st_ino)};
    };
    const auto current = stampNow();
    // Without a file there is no stamp, so each call loads again until one appears.
    if (!current || current != stamp_) {
        state_ = store_.loadChecked().state;
        // The load may have written the file back from its backup: remember what it left.
        stamp_ = current ? stampNow() : std::nullopt;
    }
    const Engine engine(calendar);
    // The latest end among the locked rules counts: with blocks until 14:00 and 16:30 the sentence
    // names 16:30, since at 14:00 the other one still runs.
    std::optional<Date> end;
    for (const auto& rule : state_.rules) {
        if (!engine.isLocked(rule, state_, now)) continue;
        if (auto until = engine.status(rule, state_.state(rule.id), now).changesAt())
            if (!end || *until > *end) end = until;
    }
    if (!end) return std::nullopt;
    return sentence(action, *end, now, engine.calendar);
}

// ---------------------------------------------------------------------------------------------
// The store.

namespace {

std::unique_ptr<AccountStore>& installedStore() {
    static std::unique_ptr<AccountStore> store;
    return store;
}

} // namespace

// The bare store is a separate object: a reference taken before installShared() keeps pointing to
// it and does not turn into the installed one.
AccountStore& AccountStore::shared() {
    if (auto& store = installedStore()) return *store;
    static AccountStore bare;
    return bare;
}

void AccountStore::installShared(std::unique_ptr<AccountStore> store) {
    // The previous store may still be referred to by views: it lives on, unused.
    if (auto& old = installedStore()) (void)old.release();
    installedStore() = std::move(store);
}

// Until the application installs its store (programs and tests without the account side) there
// is no sign-in to speak of: the screens behave as they did without an account.
AccountStore::AccountStore() : phase_(AccountPhase::active), self_(std::make_shared<AccountStore*>(this)) {}

// Shows what the cache knows at once and posts the first refresh to the run loop, so the
// constructor returns before any request starts.
AccountStore::AccountStore(Environment environment)
    : env_(std::make_unique<Environment>(std::move(environment))), self_(std::make_shared<AccountStore*>(this)) {
    hardcore_.emplace(env_->stateStore);
    cached_ = env_->cacheFile.read(env_->files);
    const std::optional<std::string> id = env_->auth.isConfigured() ? env_->auth.currentUserID() : std::nullopt;
    // With sign-in not configured or nobody signed in, `id` is empty and differs from every cached
    // id, so the cached reply is dropped in that case too.
    if (cached_.me && cached_.me->user.id != id) {
        // Someone else's account: only a profile not yet sent stays.
        CachedAccount reduced;
        // The owner stays with the profile, so that dropForeignPendingProfile() can decide at the
        // next sign-in whether it may be sent.
        if (cached_.profilePending) {
            reduced.profile = cached_.profile;
            reduced.profilePending = true;
            reduced.profileOwner = cached_.profileOwner;
        }
        cached_ = reduced;
    }
    // Assigned directly and not through the setters: nobody can observe a store that is still
    // being built.
    provider_ = cached_.provider;
    profile_ = cached_.profile;
    derivePhase();
    start();
    env_->runLoop.post([self = self_] {
        if (*self) (*self)->refresh(false);
    });
}

// Callbacks still queued or under way hold their own copy of the shared pointer, find null in it
// and return before they touch the store. The `done` a caller passed may then never run.
AccountStore::~AccountStore() {
    *self_ = nullptr;
    hourlyTimer_.cancel();
}

// The name in the profile goes before the account's own. Only the first word is returned: " Ada
// Lovelace" gives "Ada", and a name of blanks alone gives none.
std::optional<std::string> AccountStore::firstName() const {
    auto name = profileName();
    if (!name || name->empty()) name = userName();
    if (!name) return std::nullopt;
    const auto start = name->find_first_not_of(" \t");
    if (start == std::string::npos) return std::nullopt;
    const auto end = name->find_first_of(" \t", start);
    return name->substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Each change is announced to all observers with its property; this wrapper lets through only the
// one asked for.
platform::Subscription AccountStore::observe(Property property, std::function<void()> onChange) {
    return observers_.add([property, onChange = std::move(onChange)](Property changed) {
        if (changed == property) onChange();
    });
}

// The setters compare first, store, and then call this, so an observer that reads the store sees
// the new value, and setting an equal value notifies nobody.
void AccountStore::set(Property property, bool changed) {
    if (changed) observers_.notify(property);
}
void AccountStore::setPhase(AccountPhase phase) {
    const bool changed = phase_ != phase;
    phase_ = phase;
    set(Property::phase, changed);
}
void AccountStore::setUser(std::optional<AccountUser> user) {
    const bool changed = user_ != user;
    user_ = std::move(user);
    set(Property::user, changed);
}
void AccountStore::setProvider(std::optional<SignInProvider> provider) {
    const bool changed = provider_ != provider;
    provider_ = provider;
    set(Property::provider, changed);
}
void AccountStore::setProfile(std::optional<AccountProfile> profile) {
    const bool changed = profile_ != profile;
    profile_ = std::move(profile);
    set(Property::profile, changed);
}
void AccountStore::setRefreshing(bool refreshing) {
    const bool changed = isRefreshing_ != refreshing;
    isRefreshing_ = refreshing;
    set(Property::isRefreshing, changed);
}
void AccountStore::setConnectionProblem(std::optional<ConnectionProblem> problem) {
    const bool changed = connectionProblem_ != problem;
    connectionProblem_ = problem;
    set(Property::connectionProblem, changed);
}

// Needs an environment, a configured adapter and a session, so code that has seen true here may
// use `env_` without a further check.
bool AccountStore::signedIn() const { return env_ && env_->auth.isConfigured() && env_->auth.hasSession(); }

void AccountStore::writeCache() {
    if (env_) env_->cacheFile.write(env_->files, cached_);
}

void AccountStore::start() {
    // Becoming active asks for an unforced refresh, so switching back and forth within the quiet
    // interval does not send a request each time.
    if (env_->observeActivation)
        activation_ = env_->observeActivation([self = self_] {
            if (*self) (*self)->refresh(false);
        });
    nextHourly_ = env_->clocks.uptime() + kRefreshInterval;
    scheduleHourly();
}

void AccountStore::scheduleHourly() {
    // On the boot-time clock, which counts the time asleep: a wake past the hour refreshes within
    // a minute rather than an hour of awake time later.
    const double remaining = nextHourly_ - env_->clocks.uptime();
    if (remaining > 0) {
        // Sleeps at most a minute at a time and then looks at the clock again: with 150 seconds
        // left it waits 60, 60 and 30, then refreshes.
        hourlyTimer_ = env_->runLoop.postAfter(std::min(remaining, 60.0), [self = self_] {
            if (*self) (*self)->scheduleHourly();
        });
        return;
    }
    // The next interval starts when this refresh has ended, and no timer is armed until then, so
    // hourly refreshes cannot pile up.
    refresh(true, [self = self_] {
        if (!*self) return;
        (*self)->nextHourly_ = (*self)->env_->clocks.uptime() + kRefreshInterval;
        (*self)->scheduleHourly();
    });
}

void AccountStore::derivePhase() {
    // The user is set before the phase turns active, and in the other branch goes only after the
    // phase says signed out, so observers woken here do not meet an active phase whose user was
    // just removed.
    if (signedIn() && cached_.me) {
        setUser(AccountUser::make(cached_.me->user, profile_));
        setPhase(AccountPhase::active);
    } else if (!signedIn()) {
        setPhase(AccountPhase::signedOut);
        setUser(std::nullopt);
    }
    // A session without a known reply keeps what is shown until a refresh answers.
}

// With no environment `done` runs before this returns; when the refresh is skipped as too recent,
// it is posted to the run loop instead.
void AccountStore::refresh(bool force, std::function<void()> done) {
    if (!env_) {
        if (done) done();
        return;
    }
    // One refresh runs at a time. Callers that arrive meanwhile, forced or not, wait for its end
    // and start no second request.
    if (refreshWaiters_) {
        refreshWaiters_->push_back(std::move(done));
        return;
    }
    // `lastRefresh_` is set only by a successful reply, so a failed attempt does not hold back the
    // next one.
    if (!force && lastRefresh_ && env_->clocks.now().timeIntervalSince(*lastRefresh_) < kQuietInterval) {
        if (done) env_->runLoop.post(std::move(done));
        return;
    }
    refreshWaiters_.emplace();
    refreshWaiters_->push_back(std::move(done));
    performRefresh([this] {
        // The list is moved out and cleared before the waiters run: one that calls refresh() again
        // then starts a new run and does not grow the list being walked.
        auto waiters = std::move(*refreshWaiters_);
        refreshWaiters_.reset();
        for (auto& waiter : waiters)
            if (waiter) waiter();
    });
}

// Gets a token, makes the call and hands on the result. `call` may run twice with different
// tokens, so it must hold what it sends by value and bear repeating.
template <class T>
void AccountStore::authorized(std::function<void(const std::string&, std::function<void(AccountResult<T>)>)> call,
                              std::function<void(AccountResult<T>)> done) {
    env_->auth.token(false, [self = self_, call, done](AccountResult<std::optional<std::string>> first) {
        if (!*self) return;
        if (auto* failure = std::get_if<AccountFailure>(&first)) return done(*failure);
        const auto& token = std::get<std::optional<std::string>>(first);
        if (!token) return done(AccountFailure(AccountError::unauthorized()));
        call(*token, [self, call, done](AccountResult<T> result) {
            if (!*self) return;
            auto* failure = std::get_if<AccountFailure>(&result);
            // Only an unauthorized reply leads to a second try; other failures, being offline
            // among them, go straight to `done`.
            if (!failure || !failure->is(AccountError::Kind::unauthorized)) return done(std::move(result));
            // Once more with a token the service makes anew; there is no third try.
            (*self)->env_->auth.token(true, [self, call, done](AccountResult<std::optional<std::string>> second) {
                if (!*self) return;
                if (auto* failed = std::get_if<AccountFailure>(&second)) return done(*failed);
                const auto& fresh = std::get<std::optional<std::string>>(second);
                if (!fresh) return done(AccountFailure(AccountError::unauthorized()));
                call(*fresh, done);
            });
        });
    });
}

void AccountStore::performRefresh(std::function<void()> done) {
    // The id is noted now and compared when the reply arrives, because the user may sign out or
    // change accounts in between.
    const auto id = signedIn() ? env_->auth.currentUserID() : std::nullopt;
    if (!id) {
        resetSignedOut(true);
        env_->runLoop.post(std::move(done));
        return;
    }
    setRefreshing(true);
    // A copy, so that the request's lambda holds its own client and does not reach into the store.
    const APIClient api = env_->api;
    authorized<MeResponse>(
        [api](const std::string& token, std::function<void(AccountResult<MeResponse>)> reply) {
            api.me(token, std::move(reply));
        },
        [this, self = self_, id, done](AccountResult<MeResponse> result) {
            if (!*self) return;
            const bool sameUser = signedIn() && env_->auth.currentUserID() == id;
            if (auto* reply = std::get_if<MeResponse>(&result)) {
                // The reply belongs to a user who is no longer the current one: neither the cache
                // nor the time of the last refresh changes.
                if (!sameUser) {
                    setRefreshing(false);
                    return done();
                }
                lastRefresh_ = env_->clocks.now();
                setConnectionProblem(std::nullopt);
                // The reply goes into the file before observers hear of it. The refreshing flag
                // stays set until the pending profile has been dealt with too.
                cached_.me = *reply;
                writeCache();
                apply(*reply);
                return pushPendingProfile([this, self, done] {
                    if (!*self) return;
                    setRefreshing(false);
                    done();
                });
            }
            const auto& failure = std::get<AccountFailure>(result);
            if (failure.is(AccountError::Kind::unauthorized)) {
                if (sameUser) {
                    // The token was missing or the retry was refused as well, so the session is of
                    // no more use. A profile not yet sent survives for the next sign-in.
                    resetSignedOut(true);
                    env_->auth.signOut([] {});
                }
            } else if (sameUser) {
                ConnectionProblem problem = ConnectionProblem::unavailable;
                if (failure.is(AccountError::Kind::offline)) problem = ConnectionProblem::offline;
                if (failure.is(AccountError::Kind::sessionUnavailable)) problem = ConnectionProblem::signIn;
                setConnectionProblem(problem);
                // With a cached reply the phase stays active on a network failure; only the
                // connection problem tells that the data may be old.
                derivePhase();
            } else if (!signedIn()) {
                // The session went while the request ran. If another user signed in instead, no
                // branch applies and only the refreshing flag is cleared.
                resetSignedOut(true);
            }
            setRefreshing(false);
            done();
        });
}

void AccountStore::apply(const MeResponse& reply) {
    setUser(AccountUser::make(reply.user, profile_));
    setPhase(AccountPhase::active);
}

// A pending profile without an owner was made while signed out; it is not foreign and goes to
// whichever account signs in next.
void AccountStore::dropForeignPendingProfile() {
    if (!cached_.profilePending || !cached_.profileOwner || !signedIn()) return;
    if (env_->auth.currentUserID() == cached_.profileOwner) return;
    // Made under another account: pushing it would overwrite this account's profile.
    cached_.profile.reset();
    cached_.profilePending = false;
    cached_.profileOwner.reset();
    setProfile(std::nullopt);
    writeCache();
}

void AccountStore::pushPendingProfile(std::function<void()> done) {
    dropForeignPendingProfile();
    if (!cached_.profilePending || !cached_.profile || !signedIn()) {
        env_->runLoop.post(std::move(done));
        return;
    }
    // Both copies are compared with the state at reply time. If A is being sent and the user saves
    // B, the reply for A finds B in the cache and leaves it pending.
    const AccountProfile sent = *cached_.profile;
    const auto id = env_->auth.currentUserID();
    const APIClient api = env_->api;
    authorized<AccountProfile>(
        [api, sent](const std::string& token, std::function<void(AccountResult<AccountProfile>)> reply) {
            api.saveProfile(sent, token, std::move(reply));
        },
        [this, self = self_, sent, id, done](AccountResult<AccountProfile> result) {
            if (!*self) return;
            if (auto* stored = std::get_if<AccountProfile>(&result)) {
                // Changed meanwhile, or another account now: the newer profile stays pending.
                if (cached_.profile == sent && env_->auth.currentUserID() == id) {
                    // What the server stored replaces what was sent, so both sides hold the same
                    // profile afterwards.
                    setProfile(*stored);
                    cached_.profile = *stored;
                    cached_.profilePending = false;
                    cached_.profileOwner = id;
                    writeCache();
                }
            } else if (const auto* error = std::get<AccountFailure>(result).accountError();
                       error && error->kind() == AccountError::Kind::server && error->code() == "invalid_profile") {
                // The server refuses this content, so sending it again would only fail again. The
                // profile stays here but is no longer pending; after other failures the flag
                // remains and the next refresh tries once more.
                cached_.profilePending = false;
                writeCache();
            }
            done();
        });
}

// Sends or fetches, never both in one call: a pending local change is pushed, and only without one
// is the server's profile pulled. `done` gets the profile held here, also after a failure.
void AccountStore::syncProfile(std::function<void(std::optional<AccountProfile>)> done) {
    if (!env_) {
        done(profile_);
        return;
    }
    dropForeignPendingProfile();
    if (cached_.profilePending) {
        pushPendingProfile([this, self = self_, done] {
            if (*self) done(profile_);
        });
        return;
    }
    if (!signedIn()) {
        env_->runLoop.post([self = self_, done] {
            if (*self) done((*self)->profile_);
        });
        return;
    }
    const auto id = env_->auth.currentUserID();
    const APIClient api = env_->api;
    authorized<std::optional<AccountProfile>>(
        [api](const std::string& token, std::function<void(AccountResult<std::optional<AccountProfile>>)> reply) {
            api.profile(token, std::move(reply));
        },
        [this, self = self_, id, done](AccountResult<std::optional<AccountProfile>> result) {
            if (!*self) return;
            auto* pulled = std::get_if<std::optional<AccountProfile>>(&result);
            // A failure, no profile on the server, another account meanwhile, or a change made
            // here while the pull ran: the local profile stays.
            if (!pulled || !*pulled || env_->auth.currentUserID() != id || cached_.profilePending)
                return done(profile_);
            setProfile(**pulled);
            cached_.profile = **pulled;
            cached_.profileOwner = id;
            writeCache();
            // The user is built from the reply and the profile together, so a new profile means
            // building it anew.
            if (cached_.me) setUser(AccountUser::make(cached_.me->user, profile_));
            done(profile_);
        });
}

void AccountStore::didSignIn(SignInProvider provider, std::function<void()> done) {
    if (!env_) {
        if (done) done();
        return;
    }
    const auto id = env_->auth.isConfigured() ? env_->auth.currentUserID() : std::nullopt;
    // Removes the reply of a previous account before the cache is written, or it would be stored
    // next to the new provider.
    if (cached_.me && cached_.me->user.id != id) cached_.me.reset();
    dropForeignPendingProfile();
    setProvider(provider);
    cached_.provider = provider;
    // The provider's first name fills only a gap: there must be a profile that has no name and
    // still waits to be sent. The name then travels with that push.
    if (auto first = env_->auth.firstName(); first && profile_ && !profile_->name && cached_.profilePending) {
        auto named = *profile_;
        named.name = *first;
        setProfile(named);
        cached_.profile = named;
    }
    writeCache();
    env_->haptics.perform(platform::HapticPattern::generic);
    // The refresh comes first because it already sends a pending profile. The sync after it then
    // pulls the server's profile, or tries the push again if it failed.
    refresh(true, [this, self = self_, done] {
        if (!*self) return;
        syncProfile([done](std::optional<AccountProfile>) {
            if (done) done();
        });
    });
}

// True is for a session that was lost and keeps an unsent profile with its owner; false is for a
// sign-out or deletion by the user and keeps nothing.
void AccountStore::resetSignedOut(bool keepPendingProfile) {
    CachedAccount kept;
    if (keepPendingProfile && cached_.profilePending && cached_.profile) {
        kept.profile = cached_.profile;
        kept.profilePending = true;
        kept.profileOwner = cached_.profileOwner;
    }
    cached_ = kept;
    writeCache();
    setProfile(cached_.profile);
    setProvider(std::nullopt);
    setUser(std::nullopt);
    // Otherwise the quiet interval of the old session could suppress an unforced refresh after the
    // next sign-in.
    lastRefresh_.reset();
    setConnectionProblem(std::nullopt);
    // Comes last, so whoever reacts to the signed-out phase finds user, provider and connection
    // problem already cleared.
    setPhase(AccountPhase::signedOut);
}

// False means the link is not one of ours or there is no environment. A recognised link brings the
// application forward, but only the open kind refreshes, and only with a session.
bool AccountStore::handleDeepLink(const std::string& url) {
    if (!env_) return false;
    const auto kind = deepLinkKind(url);
    if (!kind) return false;
    if (env_->activateApp) env_->activateApp();
    if (*kind == DeepLinkKind::open && signedIn())
        env_->runLoop.post([self = self_] {
            if (*self) (*self)->refresh(true);
        });
    return true;
}

// ---------------------------------------------------------------------------------------------
// The user's actions.

void AccountStore::updateProfile(const AccountProfile& profile, std::function<void()> done) {
    if (!env_) {
        if (done) done();
        return;
    }
    // The cleaned form is what is shown, stored and sent, so the comparison after the push is
    // between like and like.
    const AccountProfile clean = profile.sanitized();
    setProfile(clean);
    cached_.profile = clean;
    // Marked pending and written to the file before the request, so a quit or a failed push does
    // not lose the edit. The owner is none while signed out.
    cached_.profilePending = true;
    cached_.profileOwner = signedIn() ? env_->auth.currentUserID() : std::nullopt;
    writeCache();
    if (cached_.me) setUser(AccountUser::make(cached_.me->user, profile_));
    pushPendingProfile([done] {
        if (done) done();
    });
}

// The calendar is asked for at each call, so the sentence follows a changed time zone or locale.
std::optional<std::string> AccountStore::signOutBlockedReason(const std::string& action) {
    if (!env_) return std::nullopt;
    return hardcore_->reason(action, env_->clocks.now(), env_->calendar());
}

// Throws while a block runs, so callers must be ready to catch. The check comes before any change:
// a refused sign-out leaves everything in place.
void AccountStore::signOut() {
    if (auto reason = signOutBlockedReason()) throw AccountError::hardcoreBlockRunning(*reason);
    if (!env_) return;
    resetSignedOut(false);
    // The service's session goes here and now; only its revocation waits for the network.
    env_->auth.signOut([] {});
}

// Local data goes only after the server has confirmed the deletion or refused the session; after
// other failures the user stays signed in. `done` gets none on success.
void AccountStore::deleteAccount(std::function<void(std::optional<AccountError>)> done) {
    if (!env_) {
        done(AccountError::notConfigured("Sign-in"));
        return;
    }
    if (auto reason = signOutBlockedReason()) {
        env_->runLoop.post([done, error = AccountError::hardcoreBlockRunning(*reason)] { done(error); });
        return;
    }
    struct Deleted {};
    const APIClient api = env_->api;
    authorized<Deleted>(
        [api](const std::string& token, std::function<void(AccountResult<Deleted>)> reply) {
            api.send("/api/me", "DELETE", token, {}, std::nullopt,
                     [reply = std::move(reply)](AccountResult<APIClient::Reply> result) {
                         // Failures pass through unchanged. Of the replies only 200 to 299 count
                         // as deleted: 204 / 100 is 2, while 302 / 100 is 3.
                         if (auto* failure = std::get_if<AccountFailure>(&result)) return reply(*failure);
                         // A redirect that was not followed deleted nothing on the server.
                         if (std::get<APIClient::Reply>(result).status / 100 != 2)
                             return reply(AccountFailure(AccountError::invalidResponse()));
                         reply(Deleted{});
                     });
        },
        [this, self = self_, done](AccountResult<Deleted> result) {
            if (!*self) return;
            if (std::holds_alternative<Deleted>(result)) {
                resetSignedOut(false);
                if (!env_->auth.isConfigured()) return done(std::nullopt);
                return env_->auth.signOut([done] { done(std::nullopt); });
            }
            const auto& failure = std::get<AccountFailure>(result);
            if (failure.is(AccountError::Kind::unauthorized)) {
                // Not a confirmed deletion: the session is gone, but the error is still reported
                // and an unsent profile is kept.
                resetSignedOut(true);
                if (!env_->auth.isConfigured()) return done(AccountError::unauthorized());
                return env_->auth.signOut([done] { done(AccountError::unauthorized()); });
            }
            // A failure that carries no AccountError is reported as an invalid response, so `done`
            // receives an error in each failing case.
            if (const auto* error = failure.accountError()) return done(*error);
            done(AccountError::invalidResponse());
        });
}

// Uses no state of the store. Results are ignored, so a failure with the first service does not
// keep the second from being removed.
void AccountStore::purgeStoredCredentials(platform::Keychain& keychain) {
    (void)keychain.removeAll(AuthBridge::kKeychainService);
    (void)keychain.removeAll(kSessionKeychainService);
}

} // namespace corve
