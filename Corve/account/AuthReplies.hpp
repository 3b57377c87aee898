#pragma once
// The sign-in service's answers as the client reads them: discovery, the token endpoint's form
// replies and the user info. Every body is the service's (or whoever answers in its place): read
// strictly, never trusted for more than the members named here.

#include "Corve/account/AuthClient.hpp"

#include "kit/foundation/Json.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace corve::auth_replies {

// The text of a string member of an object; none for anything else.
std::optional<std::string> stringMember(const json::Json& object, const char* key);

// The endpoints of a discovery document; none unless the answer is a success whose three
// required endpoints are addresses requests may go to. A revocation endpoint that is not such
// an address is dropped.
std::optional<AuthClient::Discovery> discovery(int status, std::string_view body);

// A form post's answer: the body of a success (an empty object when it is not JSON), or the
// error the service or the status names.
std::variant<json::Json, AuthClientError> formReply(int status, std::string_view body);

struct Tokens {
    std::optional<std::string> access;
    std::optional<std::string> refresh;
    // Seconds the access token lasts: "expires_in" when it is a finite number, 60 when it is
    // absent, 0 when it is not finite.
    double lifetime = 60;
};
Tokens tokens(const json::Json& reply);

struct UserInfo {
    std::string subject;
    std::optional<std::string> givenName;
};
// None unless the answer is a success with a non-empty subject.
std::optional<UserInfo> userInfo(int status, std::string_view body);

} // namespace corve::auth_replies
