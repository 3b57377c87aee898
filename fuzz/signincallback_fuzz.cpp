// Reads arbitrary bytes as the request head a sign-in callback listener received on its loopback
// port. Anyone on this machine may connect: only a GET of /callback with the awaited state may
// count, and only it brings a code or an error back.
#include "Corve/account/CallbackRequest.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

constexpr std::string_view kState = "s7Yq-2vB_k";

void require(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view head(reinterpret_cast<const char*>(data), size);
    const auto request = corve::CallbackRequest::read(head, kState);
    using Answer = corve::CallbackRequest::Answer;
    if (request.answer == Answer::callback) {
        require(head.starts_with("GET "));
        require(head.find(kState) != std::string_view::npos || head.find('%') != std::string_view::npos);
    } else {
        require(!request.code && !request.error);
    }
    if (request.answer != Answer::methodNotAllowed) require(head.starts_with("GET "));
    // The same head read twice gives the same answer.
    const auto again = corve::CallbackRequest::read(head, kState);
    require(again.answer == request.answer && again.code == request.code && again.error == request.error);
    return 0;
}
