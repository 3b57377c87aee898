#include "platform/HttpReceiver.hpp"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace platform {
namespace {

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// The digits of a Content-Length value; none when it is not one plain number.
std::optional<std::uint64_t> contentLength(const std::string& value) {
    std::uint64_t length = 0;
    const auto* end = value.data() + value.size();
    const auto [at, error] = std::from_chars(value.data(), end, length);
    if (error == std::errc::result_out_of_range) return UINT64_MAX;
    if (error != std::errc() || at != end) return std::nullopt;
    return length;
}

} // namespace

HttpReceiver::HttpReceiver(std::uint64_t maxBodySize, int bodyFile) : maxBodySize_(maxBodySize), bodyFile_(bodyFile) {}

std::string HttpReceiver::tooLargeMessage(std::uint64_t bound) {
    return "the answer is larger than " + std::to_string(bound) + " bytes";
}

bool HttpReceiver::fail(HttpErrorCode code, std::string message) {
    if (!failure_) failure_ = HttpError{code, std::move(message)};
    return false;
}

bool HttpReceiver::takeHeaderLine(std::string_view line) {
    if (failure_) return false;
    if (line.rfind("HTTP/", 0) == 0) {
        response_.headers.clear();
        headerBytes_ = 0;
        return true;
    }
    headerBytes_ += line.size();
    if (headerBytes_ > kMaxHeaderBytes) return fail(HttpErrorCode::other, "the answer's headers are too long");
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return true; // the blank line that ends them, or a stray line
    if (response_.headers.size() >= kMaxHeaders) return fail(HttpErrorCode::other, "the answer has too many headers");
    auto name = trimmed(line.substr(0, colon));
    auto value = trimmed(line.substr(colon + 1));
    // A folded or damaged line may carry a break inside: it never reaches a caller as part of a header.
    if (name.find_first_of("\r\n") != std::string::npos) return true;
    for (auto& c : value)
        if (c == '\r' || c == '\n') c = ' ';
    response_.headers.emplace_back(std::move(name), std::move(value));
    return true;
}

bool HttpReceiver::takeBody(std::string_view bytes) {
    if (failure_) return false;
    if (bodySize_ == 0 && !bytes.empty()) {
        // An answer that says at the start it is too long is refused before any of it is kept.
        if (const auto announced = response_.header("Content-Length"))
            if (const auto length = contentLength(*announced); length && *length > maxBodySize_)
                return fail(HttpErrorCode::other, tooLargeMessage(maxBodySize_));
    }
    if (bytes.size() > maxBodySize_ - bodySize_) return fail(HttpErrorCode::other, tooLargeMessage(maxBodySize_));
    bodySize_ += bytes.size();
    if (bodyFile_ < 0) {
        response_.body.append(bytes);
        return true;
    }
    while (!bytes.empty()) {
        const auto written = ::write(bodyFile_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail(HttpErrorCode::other, std::string("cannot write the answer: ") + std::strerror(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace platform
