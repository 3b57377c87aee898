#pragma once
// What the sign-in callback listener makes of a request head the browser (or anyone on this
// machine) sent to its loopback port: the answer it owes, and the callback when it is the awaited one.

#include <optional>
#include <string>
#include <string_view>

namespace corve {

struct CallbackRequest {
    enum class Answer {
        methodNotAllowed, // not a GET request line
        notFound,         // another path than /callback
        wrongState,       // a callback, but not with the state the listener waits for
        callback,         // the awaited callback
    };
    Answer answer = Answer::methodNotAllowed;
    // From the query, for the awaited callback only.
    std::optional<std::string> code;
    std::optional<std::string> error;

    // `head` is the request up to and including its blank line, as received.
    static CallbackRequest read(std::string_view head, std::string_view state);
};

} // namespace corve
