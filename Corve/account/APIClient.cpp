/*
 * Sends the account's JSON requests and turns each outcome into a value or an AccountFailure.
 * me(), profile() and saveProfile() go through send(), which builds the request, starts a deadline
 * for the whole transfer and sorts the result by status; they then decode the reply body and
 * report invalidResponse when it doesn't fit. Encoding errors and undecodable replies reach the
 * caller through the completion, not as exceptions. The bearer token is added only after
 * bearerAllowed() has accepted the full address.
 */
#include "Corve/account/APIClient.hpp"

#include "Corve/shell/BundleInfo.hpp"

#include "kit/foundation/Text.hpp"
#include "kit/foundation/Url.hpp"

#include <cmath>
#include <memory>

namespace corve {

namespace {

// A plain encoder writes a non-finite number as null; the account's JSON refuses it instead.
bool allFinite(const json::Json& value) {
    // Only floating-point numbers can be NaN or infinite; integers, strings, booleans and null
    // fall through to true.
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (value.is_array() || value.is_object())
        for (const auto& item : value)
            if (!allFinite(item)) return false;
    return true;
}

} // namespace

bool isOfflineError(platform::HttpErrorCode code) {
    using C = platform::HttpErrorCode;
    // There is no default case, so a compiler that checks enum switches can point out a code added
    // later. The return after the switch answers for values outside the enumerators.
    switch (code) {
    case C::timedOut:
    case C::cannotFindHost:
    case C::cannotConnectToHost:
    case C::networkConnectionLost:
    case C::secureConnectionFailed:
    case C::notConnectedToInternet: return true;
    case C::cancelled:
    case C::insecureRefused:
    case C::badURL:
    case C::other: return false;
    }
    return false;
}

AccountError accountError(const platform::HttpError& error) {
    // Cancellation is tested first to keep it apart from a lost connection. Codes that are
    // neither, such as badURL, end as invalidResponse.
    if (error.code == platform::HttpErrorCode::cancelled) return AccountError::cancelled();
    if (isOfflineError(error.code)) return AccountError::offline();
    return AccountError::invalidResponse();
}

bool APIClient::bearerAllowed(std::string_view url) {
    const auto parsed = URL::parse(url);
    if (!parsed || !parsed->scheme() || !parsed->host()) return false;
    // Lower case first, so that "HTTPS" passes like "https".
    const auto scheme = text::asciiLowercased(*parsed->scheme());
    if (scheme == "https") return !parsed->host()->empty();
    return scheme == "http" && platform::isLoopbackHost(*parsed->host());
}

std::string APIClient::baseURL(const BundleInfo& info) {
    std::string base = info.apiBaseURL();
    if (!bearerAllowed(base)) return std::string(BundleInfo::kDefaultAPIOrigin);
    return base;
}

std::string APIClient::userAgent(const BundleInfo& info) {
    const auto version = info.string(BundleInfo::kShortVersionKey);
    return "Corve/" + version.value_or("0") + " macOS";
}

APIClient::APIClient(platform::HttpClient& http, platform::RunLoop& runLoop, std::string baseURL, std::string userAgent)
    : http_(&http), runLoop_(&runLoop), baseURL_(std::move(baseURL)), userAgent_(std::move(userAgent)) {}

AccountError APIClient::error(int status, std::string_view body) {
    std::optional<Body> decoded;
    try {
        decoded = json::decodeText<Body>(body);
    } catch (const std::exception&) {
        // Not an error body: the status alone speaks.
    }
    // A 401 wins over whatever the body says. For other statuses a readable body supplies code and
    // message; a 503 with an HTML page becomes server(503, "http_503", "Request failed.").
    if (status == 401) return AccountError::unauthorized();
    if (decoded) return AccountError::server(status, decoded->error.code, decoded->error.message);
    return AccountError::server(status, "http_" + std::to_string(status), "Request failed.");
}

// One of two paths calls done: the posted encoding failure, or the HTTP client's completion. If
// bearerAllowed() refuses the address, the request still goes out, but without the token.
void APIClient::send(const std::string& path, const std::string& method, std::optional<std::string> token,
                     std::vector<std::pair<std::string, std::string>> headers, std::optional<json::Json> body,
                     std::function<void(AccountResult<Reply>)> done, platform::CancellationToken cancel) const {
    platform::HttpRequest request;
    request.method = method;
    // Trailing slashes are dropped because path begins with one: a base ending in "/" plus
    // "/api/me" would give "//api/me".
    std::string base = baseURL_;
    while (!base.empty() && base.back() == '/') base.pop_back();
    request.url = base + path;
    request.timeout = stallTimeout;
    request.headers = {{"User-Agent", userAgent_}, {"Accept", "application/json"}};
    // The token goes only where nobody on the way can read it.
    if (token && bearerAllowed(request.url)) request.headers.emplace_back("Authorization", "Bearer " + *token);
    for (auto& header : headers) request.headers.push_back(std::move(header));
    if (body) {
        try {
            if (!allFinite(*body)) throw EncodingError({}, "non-finite number");
            request.body = body->dump();
        } catch (const std::exception& e) {
            const std::string what = e.what();
            // Posted instead of called directly, so that done doesn't run before send() has
            // returned to its caller.
            runLoop_->post([done = std::move(done), what] { done(AccountFailure::other(what)); });
            return;
        }
        request.headers.emplace_back("Content-Type", "application/json");
    }

    // The whole request has kTotalTimeout; a stall of kStallTimeout ends it sooner.
    struct Deadline {
        // Tells a cancellation by the timer from one by the caller, which look the same in the
        // HTTP result.
        bool passed = false;
        platform::TimerHandle timer;
    };
    auto deadline = std::make_shared<Deadline>();
    // The flag is set before the token is cancelled, so the completion finds it set however soon
    // the cancellation brings it about.
    deadline->timer = runLoop_->postAfter(totalTimeout, [deadline, cancel] {
        deadline->passed = true;
        cancel.cancel();
    });
    http_->send(std::move(request), cancel, [deadline, done = std::move(done)](platform::HttpResult result) {
        // Stopped first, so the timer of a finished request can't cancel the token later.
        deadline->timer.cancel();
        if (const auto* failed = std::get_if<platform::HttpError>(&result)) {
            // Running out of time is reported as offline. Left as cancelled, it would have no text
            // for the user.
            if (deadline->passed) return done(AccountFailure(AccountError::offline()));
            return done(AccountFailure(accountError(*failed)));
        }
        auto& response = std::get<platform::HttpResponse>(result);
        if (response.status < 100) return done(AccountFailure(AccountError::invalidResponse()));
        // Statuses from 100 to 399 give a Reply, redirects included; whether the body is usable is
        // decided where it is decoded.
        if (response.status >= 400) return done(AccountFailure(error(response.status, response.body)));
        done(Reply{response.status, std::move(response.body)});
    });
}

namespace {

// Turns a decoding exception into an empty optional, so that it doesn't escape into the HTTP
// client's callback.
template <class T>
std::optional<T> decodeReply(const std::string& body) {
    try {
        return json::decodeText<T>(body);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

void APIClient::me(const std::string& token, std::function<void(AccountResult<MeResponse>)> done) const {
    send("/api/me", "GET", token, {{"X-Corve-Client", "mac"}}, std::nullopt,
         [done = std::move(done)](AccountResult<Reply> result) {
             if (auto* failure = std::get_if<AccountFailure>(&result)) return done(std::move(*failure));
             auto me = decodeReply<MeResponse>(std::get<Reply>(result).body);
             if (!me) return done(AccountFailure(AccountError::invalidResponse()));
             done(std::move(*me));
         });
}

void APIClient::profile(const std::string& token,
                        std::function<void(AccountResult<std::optional<AccountProfile>>)> done) const {
    send("/api/me/profile", "GET", token, {}, std::nullopt, [done = std::move(done)](AccountResult<Reply> result) {
        if (auto* failure = std::get_if<AccountFailure>(&result)) return done(std::move(*failure));
        auto envelope = decodeReply<ProfileEnvelope>(std::get<Reply>(result).body);
        if (!envelope) return done(AccountFailure(AccountError::invalidResponse()));
        // An envelope without a profile is a success holding nullopt, which callers must keep
        // apart from a failure.
        done(std::move(envelope->profile));
    });
}

void APIClient::saveProfile(const AccountProfile& profile, const std::string& token,
                            std::function<void(AccountResult<AccountProfile>)> done) const {
    std::optional<json::Json> body;
    try {
        body = json::encode(ProfileEnvelope{profile});
    } catch (const std::exception& e) {
        // A number with no JSON form: nothing is sent.
        const std::string what = e.what();
        runLoop_->post([done = std::move(done), what] { done(AccountFailure::other(what)); });
        return;
    }
    send("/api/me/profile", "PUT", token, {}, std::move(body),
         [done = std::move(done), profile](AccountResult<Reply> result) {
             if (auto* failure = std::get_if<AccountFailure>(&result)) return done(std::move(*failure));
             auto envelope = decodeReply<ProfileEnvelope>(std::get<Reply>(result).body);
             if (!envelope) return done(AccountFailure(AccountError::invalidResponse()));
             // If the reply carries no profile, the one that was sent is returned as the saved
             // one. The lambda holds its own copy, since the caller's reference may be gone by
             // then.
             done(envelope->profile.value_or(profile));
         });
}

} // namespace corve
