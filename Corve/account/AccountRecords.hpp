#pragma once
// The account's plain values: the errors with their texts, the server's replies, the profile, the
// cache file's content, any-JSON values, and the ISO 8601 date coding they share.

#include "kit/foundation/Date.hpp"
#include "kit/foundation/Json.hpp"

#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corve {

// Every failure of the account code. what() is the text shown to the user; empty for a
// cancellation, which shows none.
class AccountError : public std::exception {
public:
    enum class Kind {
        server,
        notConfigured,
        hardcoreBlockRunning,
        offline,
        unauthorized,
        sessionUnavailable,
        invalidResponse,
        cancelled
    };

    static AccountError server(int status, std::string code, std::string message);
    static AccountError notConfigured(std::string what);
    static AccountError hardcoreBlockRunning(std::string reason);
    static AccountError offline() { return AccountError(Kind::offline); }
    static AccountError unauthorized() { return AccountError(Kind::unauthorized); }
    static AccountError sessionUnavailable() { return AccountError(Kind::sessionUnavailable); }
    static AccountError invalidResponse() { return AccountError(Kind::invalidResponse); }
    static AccountError cancelled() { return AccountError(Kind::cancelled); }

    Kind kind() const { return kind_; }
    int status() const { return status_; }
    const std::string& code() const { return code_; }
    // server: the message; notConfigured: what is not set up; hardcoreBlockRunning: the reason.
    const std::string& message() const { return message_; }

    // The text for the user; none for a cancellation.
    std::optional<std::string> errorDescription() const;
    const char* what() const noexcept override { return description_.c_str(); }

    // The texts of the server codes the product knows; none for any other code.
    static std::optional<std::string> textForServerCode(std::string_view code);

    friend bool operator==(const AccountError& a, const AccountError& b) {
        return a.kind_ == b.kind_ && a.status_ == b.status_ && a.code_ == b.code_ && a.message_ == b.message_;
    }

private:
    explicit AccountError(Kind kind, int status = 0, std::string code = {}, std::string message = {});
    Kind kind_;
    int status_;
    std::string code_;
    std::string message_;
    std::string description_;
};

// A failure of an account call: an AccountError, or an error of another kind passed on as it came
// (a body with no JSON form). Callers that sort failures treat the other kind as "any other error".
struct AccountFailure {
    std::variant<AccountError, std::string> error;

    AccountFailure(AccountError e) : error(std::move(e)) {} // NOLINT: a failure is made from either
    static AccountFailure other(std::string what) { return AccountFailure(std::move(what), 0); }

    const AccountError* accountError() const { return std::get_if<AccountError>(&error); }
    bool is(AccountError::Kind kind) const { return accountError() && accountError()->kind() == kind; }
    std::string description() const;
    friend bool operator==(const AccountFailure&, const AccountFailure&) = default;

private:
    AccountFailure(std::string what, int) : error(std::move(what)) {}
};

// A value or the failure that took its place.
template <class T>
using AccountResult = std::variant<T, AccountFailure>;

enum class ConnectionProblem { offline, signIn, unavailable };

enum class SignInProvider { apple, google };
std::string_view rawValue(SignInProvider provider);
std::optional<SignInProvider> fromRawValue(std::string_view raw, std::type_identity<SignInProvider>);

enum class AccountPhase { active, signedOut };

// Any JSON value, compared by content (objects regardless of member order).
class JSONValue {
public:
    enum class Kind { string, number, boolean, array, object, null };
    using Array = std::vector<JSONValue>;
    using Object = std::map<std::string, JSONValue>;

    JSONValue() = default; // null
    static JSONValue string(std::string value);
    static JSONValue number(double value);
    static JSONValue boolean(bool value);
    static JSONValue array(Array value);
    static JSONValue object(Object value);

    Kind kind() const { return kind_; }
    const std::string& stringValue() const { return string_; }
    double numberValue() const { return number_; }
    bool boolValue() const { return bool_; }
    const Array& arrayValue() const { return array_; }
    const Object& objectValue() const { return object_; }

    friend bool operator==(const JSONValue& a, const JSONValue& b);

private:
    Kind kind_ = Kind::null;
    std::string string_;
    double number_ = 0;
    bool bool_ = false;
    Array array_;
    Object object_;
};

struct AccountProfile {
    std::optional<std::string> name;
    std::optional<std::string> goal;
    std::map<std::string, JSONValue> answers;
    std::map<std::string, JSONValue> plan;

    // Name and goal without white space and line breaks at both ends, cut to 80 and 200
    // user-perceived characters; answers and plan as they are.
    AccountProfile sanitized() const;

    static constexpr auto jsonFields() {
        return std::tuple{json::optional("name", &AccountProfile::name), json::optional("goal", &AccountProfile::goal),
                          json::defaulted("answers", &AccountProfile::answers),
                          json::defaulted("plan", &AccountProfile::plan)};
    }
    friend bool operator==(const AccountProfile&, const AccountProfile&) = default;
};

struct MeResponse {
    struct User {
        std::string id;
        std::optional<std::string> email;
        std::optional<std::string> name;
        std::optional<std::string> image;
        static constexpr auto jsonFields() {
            return std::tuple{json::field("id", &User::id), json::optional("email", &User::email),
                              json::optional("name", &User::name), json::optional("image", &User::image)};
        }
        friend bool operator==(const User&, const User&) = default;
    };
    User user;
    static constexpr auto jsonFields() { return std::tuple{json::field("user", &MeResponse::user)}; }
    friend bool operator==(const MeResponse&, const MeResponse&) = default;
};

// The signed-in user as the screens show it.
struct AccountUser {
    std::string id;
    std::optional<std::string> name;
    std::optional<std::string> email;

    // Name: the server's when it sent one (empty counts as sent), else the profile's; empty → none.
    static AccountUser make(const MeResponse::User& user, const std::optional<AccountProfile>& profile);
    friend bool operator==(const AccountUser&, const AccountUser&) = default;
};

// The body of PUT /api/me/profile and the reply of GET and PUT /api/me/profile.
struct ProfileEnvelope {
    std::optional<AccountProfile> profile;
    static constexpr auto jsonFields() { return std::tuple{json::optional("profile", &ProfileEnvelope::profile)}; }
};

// The content of account.json. profileOwner: the user id the pending profile was made under; none
// for a profile made while signed out (onboarding), which goes to the first account signed in.
struct CachedAccount {
    std::optional<MeResponse> me;
    std::optional<SignInProvider> provider;
    std::optional<AccountProfile> profile;
    bool profilePending = false;
    std::optional<std::string> profileOwner;

    static constexpr auto jsonFields() {
        return std::tuple{json::optional("me", &CachedAccount::me),
                          json::optional("provider", &CachedAccount::provider),
                          json::optional("profile", &CachedAccount::profile),
                          json::field("profilePending", &CachedAccount::profilePending),
                          json::optional("profileOwner", &CachedAccount::profileOwner)};
    }
    friend bool operator==(const CachedAccount&, const CachedAccount&) = default;
};

// Dates of the account JSON: UTC, ISO 8601 with three fraction digits and "Z" when written;
// with or without a fraction when read.
std::string encodeISO8601Date(Date date);
std::optional<Date> parseISO8601Date(std::string_view text);
// DecodingError "Not an ISO 8601 date: <text>" at the decoder's path when it is neither form.
Date decodeISO8601Date(const json::Decoder& decoder);

// Keeps the first `count` user-perceived characters of UTF-8 text.
std::string prefixGraphemes(std::string_view utf8, std::size_t count);

} // namespace corve

namespace corve::json {
template <>
struct Coder<JSONValue> {
    static JSONValue decode(const Decoder& d);
    static Json encode(const JSONValue& value);
};
} // namespace corve::json
