// Reads arbitrary bytes as the sign-in service's answers: the discovery document, a token
// endpoint's form reply and the user info, under a success status and a failing one. Whoever
// answers in the service's place must not make the client send a code or token to an address it
// would refuse, nor crash it.
#include "Corve/account/AuthReplies.hpp"
#include "platform/HttpClient.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    using namespace corve;
    for (const int status : {200, 400, 503}) {
        if (const auto found = auth_replies::discovery(status, body)) {
            require(status == 200);
            require(platform::isAllowedURL(found->authorizationEndpoint));
            require(platform::isAllowedURL(found->tokenEndpoint));
            require(platform::isAllowedURL(found->userinfoEndpoint));
            if (found->revocationEndpoint) require(platform::isAllowedURL(*found->revocationEndpoint));
        }
        const auto reply = auth_replies::formReply(status, body);
        if (const auto* json = std::get_if<json::Json>(&reply)) {
            require(status == 200);
            const auto tokens = auth_replies::tokens(*json);
            require(std::isfinite(tokens.lifetime));
        } else {
            require(status != 200);
        }
        if (const auto info = auth_replies::userInfo(status, body)) require(status == 200 && !info->subject.empty());
    }
    return 0;
}
