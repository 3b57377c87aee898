#pragma once
// The client of the account server: authenticated JSON requests on the platform's HTTP client,
// every failure turned into an AccountError.

#include "Corve/account/AccountRecords.hpp"

#include "platform/HttpClient.hpp"
#include "platform/RunLoop.hpp"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corve {

class BundleInfo;

// The failures that mean the machine cannot reach the server.
bool isOfflineError(platform::HttpErrorCode code);
// The AccountError of a failed transfer: cancelled, offline, or invalidResponse.
AccountError accountError(const platform::HttpError& error);

// A plain value: copies share the HTTP client and run loop they were made with, which must outlive
// them. Main loop only; each completion comes on a later turn of the main loop.
class APIClient {
public:
    // Seconds without progress before a request fails, and for the whole request.
    static constexpr double kStallTimeout = 20;
    static constexpr double kTotalTimeout = 60;

    struct Reply {
        int status = 0;
        std::string body;
    };
    // Body of a failing status: {"error": {"code", "message"}}.
    struct Body {
        struct Inner {
            std::string code;
            std::string message;
            static constexpr auto jsonFields() {
                return std::tuple{json::field("code", &Inner::code), json::field("message", &Inner::message)};
            }
        };
        Inner error;
        static constexpr auto jsonFields() { return std::tuple{json::field("error", &Body::error)}; }
    };

    // CorveAPIBaseURL as BundleInfo trims it, when it is https, or http to this machine; otherwise
    // the built-in origin: a bearer token never travels in clear text over the network.
    static std::string baseURL(const BundleInfo& info);
    // "Corve/<short version, else 0> macOS": the form the account server knows its clients by.
    static std::string userAgent(const BundleInfo& info);

    APIClient(platform::HttpClient& http, platform::RunLoop& runLoop, std::string baseURL, std::string userAgent);

    // The two timeouts of every request (shorter in tests).
    double stallTimeout = kStallTimeout;
    double totalTimeout = kTotalTimeout;

    const std::string& baseURL() const { return baseURL_; }
    const std::string& userAgent() const { return userAgent_; }

    void me(const std::string& token, std::function<void(AccountResult<MeResponse>)> done) const;
    void profile(const std::string& token,
                 std::function<void(AccountResult<std::optional<AccountProfile>>)> done) const;
    void saveProfile(const AccountProfile& profile, const std::string& token,
                     std::function<void(AccountResult<AccountProfile>)> done) const;

    // One request: path (beginning with "/") appended to the base, the token as bearer, extra
    // headers (replacing same-named ones), an optional JSON body. A body with no JSON form fails
    // at once with its encoding error and nothing is sent. Statuses below 400 succeed.
    void send(const std::string& path, const std::string& method, std::optional<std::string> token,
              std::vector<std::pair<std::string, std::string>> headers, std::optional<json::Json> body,
              std::function<void(AccountResult<Reply>)> done, platform::CancellationToken cancel = {}) const;

    // The error of a failing status and its body.
    static AccountError error(int status, std::string_view body);

    // Whether a bearer token may go to this address: https, or plain http to this machine.
    static bool bearerAllowed(std::string_view url);

private:
    platform::HttpClient* http_;
    platform::RunLoop* runLoop_;
    std::string baseURL_;
    std::string userAgent_;
};

} // namespace corve
