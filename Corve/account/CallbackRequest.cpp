/*
 * Sorts one request head into an answer for the listener. The request line is checked first, then
 * the path, then the state, and the first check that fails settles the answer. Code and error are
 * handed over only once the state has matched.
 */
#include "Corve/account/CallbackRequest.hpp"

#include "kit/foundation/Url.hpp"

#include <vector>

namespace corve {

CallbackRequest CallbackRequest::read(std::string_view head, std::string_view state) {
    CallbackRequest request;
    const std::string_view line = head.substr(0, head.find("\r\n"));
    const auto firstSpace = line.find(' ');
    const auto secondSpace = firstSpace == std::string_view::npos ? firstSpace : line.find(' ', firstSpace + 1);
    // Both spaces must be there: "GET /callback" without a version after it keeps the default
    // answer.
    if (secondSpace == std::string_view::npos || line.substr(0, firstSpace) != "GET") return request;
    const auto target = URLComponents::parse(line.substr(firstSpace + 1, secondSpace - firstSpace - 1));
    if (!target || target->path() != "/callback") {
        request.answer = Answer::notFound;
        return request;
    }
    std::optional<std::string> givenState;
    std::optional<std::string> code;
    std::optional<std::string> error;
    for (const auto& item : target->queryItems().value_or(std::vector<URLQueryItem>{})) {
        // A repeated name overwrites the earlier value, so the last one counts.
        if (item.name == "state") givenState = item.value;
        if (item.name == "code") code = item.value;
        if (item.name == "error") error = item.value;
    }
    // A missing state is an empty optional, which equals no text, so it is refused like a wrong
    // one.
    if (givenState != state) {
        request.answer = Answer::wrongState;
        return request;
    }
    request.answer = Answer::callback;
    request.code = std::move(code);
    request.error = std::move(error);
    return request;
}

} // namespace corve
