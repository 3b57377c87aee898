#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/Cancellation.hpp"

namespace platform {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers; // a name given twice is sent once, with the last value
    std::string body;
    // Seconds without any progress (connecting, sending or receiving) before the request
    // fails with timedOut.
    double timeout = 60;
    // Seconds for the whole request, first byte sent to last byte received, however steadily it
    // trickles; 0: none beyond `timeout`. Past it the request fails with timedOut.
    double deadline = 0;
    // The most body bytes taken. An answer that announces or sends more is cut off at once and
    // the request fails (code other, message "the answer is larger than N bytes").
    std::uint64_t maxBodySize = kDefaultMaxBodySize;
    // An open file (kept the caller's) that takes the body instead of `body`, which then stays
    // empty; -1: the body is kept in memory.
    int bodyFile = -1;

    static constexpr std::uint64_t kDefaultMaxBodySize = 16u << 20;
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers; // of the final response, in the order received
    std::string body;

    // The first header of that name, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
};

enum class HttpErrorCode {
    cancelled,
    timedOut,
    cannotFindHost,
    cannotConnectToHost,
    networkConnectionLost,
    secureConnectionFailed,
    notConnectedToInternet,
    insecureRefused, // plain http to a host other than this machine
    badURL,
    other,
};

struct HttpError {
    HttpErrorCode code = HttpErrorCode::other;
    std::string message;
};

using HttpResult = std::variant<HttpResponse, HttpError>;

// Sends requests without blocking the caller. Only https is allowed, except to this machine
// (localhost, 127.0.0.0/8, ::1), where plain http is allowed too. Redirects are followed, to
// https only. No cookies, cache or credentials are kept. Main thread only; while the client
// lives, the completion is called exactly once, on a later main-loop turn, also after
// cancellation. The completion is run and destroyed on the main loop, also when it is dropped
// because the client is gone.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual void send(HttpRequest request, CancellationToken token, std::function<void(HttpResult)> completion) = 0;
};

// Whether a URL's host is this machine, and whether a request to the URL may be sent.
bool isLoopbackHost(std::string_view host);
bool isAllowedURL(std::string_view url);

} // namespace platform
