#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/HttpClient.hpp"

namespace platform {

// The answer to one request as the transport hands it over, header lines and body pieces, held
// within bounds: the body to at most `maxBodySize` bytes (in memory or in the request's file),
// the headers of one response to kMaxHeaders lines of kMaxHeaderBytes together. The first piece
// past a bound stops the transfer; from then on nothing more is taken. One per transfer, one
// thread at a time.
class HttpReceiver {
public:
    static constexpr std::size_t kMaxHeaders = 200;
    static constexpr std::size_t kMaxHeaderBytes = 64 * 1024;

    HttpReceiver(std::uint64_t maxBodySize, int bodyFile);

    // One header line with its line end, or a status line ("HTTP/…"), which starts a new response
    // (after a redirect or a 100 Continue: only the last one's headers count). False: stop.
    bool takeHeaderLine(std::string_view line);
    // A piece of the body. False: stop.
    bool takeBody(std::string_view bytes);
    // Why the transfer was stopped, once it was.
    const std::optional<HttpError>& failure() const { return failure_; }

    // The headers and the body (empty when it went to the file); the status is the caller's.
    HttpResponse& response() { return response_; }
    std::uint64_t bodySize() const { return bodySize_; }

    // The message of a body past its bound.
    static std::string tooLargeMessage(std::uint64_t bound);

private:
    bool fail(HttpErrorCode code, std::string message);

    std::uint64_t maxBodySize_;
    int bodyFile_;
    HttpResponse response_;
    std::size_t headerBytes_ = 0;
    std::uint64_t bodySize_ = 0;
    std::optional<HttpError> failure_;
};

} // namespace platform
