/*
 * Turns the status and body of the service's replies into the values AuthClient works with. Bodies
 * are parsed without exceptions, and text that is not JSON yields a discarded value in which
 * stringMember finds nothing, so damaged and incomplete replies take the same path. The functions
 * keep no state.
 */
#include "Corve/account/AuthReplies.hpp"

#include "platform/HttpClient.hpp"

#include <cmath>

namespace corve::auth_replies {

namespace {

AuthClientError otherError(std::string code) {
    AuthClientError error;
    error.kind = AuthClientError::Kind::other;
    error.code = std::move(code);
    return error;
}

// Integer division keeps the hundreds: 204 gives 2 and passes, 302 gives 3 and does not.
bool isSuccess(int status) { return status / 100 == 2; }

} // namespace

// The object check comes first because a reply may be an array, a bare value or discarded, none of
// which has members to look up.
std::optional<std::string> stringMember(const json::Json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::optional<AuthClient::Discovery> discovery(int status, std::string_view body) {
    const auto document = json::Json::parse(body, nullptr, false);
    AuthClient::Discovery found{stringMember(document, "authorization_endpoint").value_or(""),
                                stringMember(document, "token_endpoint").value_or(""),
                                stringMember(document, "userinfo_endpoint").value_or(""),
                                stringMember(document, "revocation_endpoint")};
    if (!isSuccess(status) || !platform::isAllowedURL(found.authorizationEndpoint) ||
        !platform::isAllowedURL(found.tokenEndpoint) || !platform::isAllowedURL(found.userinfoEndpoint))
        return std::nullopt;
    if (found.revocationEndpoint && !platform::isAllowedURL(*found.revocationEndpoint))
        found.revocationEndpoint.reset();
    return found;
}

std::variant<json::Json, AuthClientError> formReply(int status, std::string_view body) {
    auto document = json::Json::parse(body, nullptr, false);
    if (isSuccess(status)) {
        // A success needs no JSON body, as with a revocation. If it was a token reply, tokens then
        // finds no access token and the caller reports that.
        if (document.is_discarded()) document = json::Json::object();
        return document;
    }
    if (auto code = stringMember(document, "error")) {
        AuthClientError error;
        error.kind = AuthClientError::Kind::api;
        error.code = *code;
        error.message = stringMember(document, "error_description");
        return error;
    }
    // For example, a 502 with an HTML page becomes "http_502".
    return otherError("http_" + std::to_string(status));
}

Tokens tokens(const json::Json& reply) {
    Tokens read;
    read.access = stringMember(reply, "access_token");
    read.refresh = stringMember(reply, "refresh_token");
    if (reply.is_object()) {
        const auto found = reply.find("expires_in");
        // A number in quotes, such as "3600", is not a number here and leaves the default of 60.
        if (found != reply.end() && found->is_number()) {
            const double lifetime = found->get<double>();
            read.lifetime = std::isfinite(lifetime) ? lifetime : 0;
        }
    }
    return read;
}

std::optional<UserInfo> userInfo(int status, std::string_view body) {
    const auto info = json::Json::parse(body, nullptr, false);
    auto subject = stringMember(info, "sub");
    // The subject becomes the session's user id, so an empty one is refused.
    if (!isSuccess(status) || !subject || subject->empty()) return std::nullopt;
    return UserInfo{std::move(*subject), stringMember(info, "given_name")};
}

} // namespace corve::auth_replies
