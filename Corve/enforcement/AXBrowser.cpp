#include "Corve/enforcement/AXBrowser.hpp"

#include "kit/foundation/Text.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <thread>

namespace corve {

namespace {

constexpr std::string_view kWebArea = "AXWebArea";

std::optional<std::string> stringAttribute(platform::Accessibility& ax, const platform::AXElementRef& element,
                                           std::string_view name) {
    auto value = ax.attribute(element, name);
    if (!value) return std::nullopt;
    if (const auto* text = std::get_if<std::string>(&*value)) return *text;
    return std::nullopt;
}

std::vector<platform::AXElementRef> children(platform::Accessibility& ax, const platform::AXElementRef& element) {
    auto value = ax.attribute(element, "AXChildren");
    if (!value) return {};
    if (auto* list = std::get_if<std::vector<platform::AXElementRef>>(&*value)) return std::move(*list);
    return {};
}

} // namespace

AXBrowser::AXBrowser(platform::Accessibility& accessibility, platform::QueueFactory& queues, platform::RunLoop& runLoop,
                     double confirmWait, platform::Logger* logger)
    : state_(std::make_shared<State>(accessibility, runLoop)), queue_(queues.makeQueue(kQueueLabel)) {
    state_->confirmWait = confirmWait;
    state_->logger = logger;
}

bool AXBrowser::admit(std::int32_t pid) {
    std::lock_guard lock(state_->mutex);
    return state_->inFlight.insert(pid).second;
}

void AXBrowser::release(State& state, std::int32_t pid) {
    std::lock_guard lock(state.mutex);
    state.inFlight.erase(pid);
}

bool AXBrowser::isInFlight(std::int32_t pid) const {
    std::lock_guard lock(state_->mutex);
    return state_->inFlight.contains(pid);
}

void AXBrowser::read(std::int32_t pid, std::function<void(Read)> completion) {
    if (!admit(pid)) return;
    queue_->async([state = state_, pid, completion = std::move(completion)]() mutable {
        Read result = Read::empty();
        const auto unanswered = state->ax.unansweredCalls();
        if (auto address = url(state->ax, pid))
            result = Read::address(std::move(*address));
        else if (!hasAddressField(state->ax, pid) && state->ax.unansweredCalls() == unanswered)
            // Only a browser that answered every question has shown that it has no field.
            result = Read::unreadable();
        state->runLoop.post([completion = std::move(completion), result = std::move(result)]() mutable {
            if (completion) completion(std::move(result));
        });
        release(*state, pid);
    });
}

bool AXBrowser::navigate(std::int32_t pid, const URL& from, const URL& to, bool closeIfRefused,
                         std::function<void(Outcome)> completion) {
    if (!admit(pid)) return false;
    queue_->async([state = state_, pid, from, to, closeIfRefused, completion = std::move(completion)]() mutable {
        const Outcome outcome = navigateNow(*state, pid, from, to, closeIfRefused);
        if (completion) state->runLoop.post([completion = std::move(completion), outcome] { completion(outcome); });
        release(*state, pid);
    });
    return true;
}

platform::AXElementRef AXBrowser::focusedWindow(platform::Accessibility& ax, std::int32_t pid) {
    auto app = ax.application(pid, kMessagingTimeout);
    if (!app) return nullptr;
    // Browsers build their tree for assistive tools only when asked.
    ax.setAttribute(app, "AXManualAccessibility", platform::AXValue(true));
    auto value = ax.attribute(app, "AXFocusedWindow");
    if (!value) return nullptr;
    if (auto* element = std::get_if<platform::AXElementRef>(&*value)) return *element;
    return nullptr;
}

std::optional<std::string> AXBrowser::role(platform::Accessibility& ax, const platform::AXElementRef& element) {
    return stringAttribute(ax, element, "AXRole");
}

platform::AXElementRef AXBrowser::findWebArea(platform::Accessibility& ax, const platform::AXElementRef& element,
                                              int depth, std::optional<std::string_view> stop) {
    const auto r = role(ax, element);
    if (r == kWebArea) return element;
    if (stop && r == *stop) return nullptr;
    if (depth > kMaxDepth) return nullptr;
    for (const auto& child : children(ax, element))
        if (auto hit = findWebArea(ax, child, depth + 1, stop)) return hit;
    return nullptr;
}

platform::AXElementRef AXBrowser::findAddressField(platform::Accessibility& ax, const platform::AXElementRef& element,
                                                   int depth, std::string_view skip) {
    const auto r = role(ax, element);
    if ((r == "AXComboBox" || r == "AXTextField") && looksLikeAddressField(ax, element)) return element;
    if (r == skip) return nullptr;
    if (depth > kMaxDepth) return nullptr;
    for (const auto& child : children(ax, element))
        if (auto hit = findAddressField(ax, child, depth + 1, skip)) return hit;
    return nullptr;
}

bool AXBrowser::looksLikeAddressField(platform::Accessibility& ax, const platform::AXElementRef& element) {
    std::string joined;
    for (const auto name : {"AXDescription", "AXIdentifier", "AXTitle"}) {
        auto text = stringAttribute(ax, element, name);
        if (!text) continue;
        std::transform(text->begin(), text->end(), text->begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (!joined.empty()) joined += ' ';
        joined += *text;
    }
    for (const std::string_view word : {"address", "url", "search or enter", "location"})
        if (joined.find(word) != std::string::npos) return true;
    return false;
}

std::optional<URL> AXBrowser::url(platform::Accessibility& ax, std::int32_t pid) {
    auto window = focusedWindow(ax, pid);
    if (!window) return std::nullopt;
    if (auto area = findWebArea(ax, window, 0, std::nullopt)) {
        std::optional<URL> address;
        if (auto value = ax.attribute(area, "AXURL")) {
            if (const auto* u = std::get_if<platform::AXURL>(&*value))
                address = URL::parse(u->absoluteString);
            else if (const auto* text = std::get_if<std::string>(&*value))
                address = URL::parse(*text);
        }
        if (address && address->scheme() && !isBrowserErrorPage(*address)) {
            // A page the tab has left can stay in the window's tree while the one replacing it
            // shows elsewhere (Chromium's error page for an address it cannot reach, made by
            // another process): the field, while nobody types into it, shows where the tab is.
            // It is taken over the page only when it names another host.
            if (auto field = findAddressField(ax, window, 0, kWebArea)) {
                const auto focused = ax.attribute(field, "AXFocused");
                const bool typing = !focused || !std::holds_alternative<bool>(*focused) || std::get<bool>(*focused);
                auto shown = typing ? std::nullopt : fieldAddress(ax, field);
                // A field showing a local file's path (Chromium leaves out "file://") names no host.
                if (shown && !shown->host().value_or("").empty() &&
                    text::asciiLowercased(shown->host().value_or("")) !=
                        text::asciiLowercased(address->host().value_or("")))
                    return shown;
            }
            return address;
        }
    }
    window = focusedWindow(ax, pid);
    if (!window) return std::nullopt;
    auto field = findAddressField(ax, window, 0, kWebArea);
    if (!field) return std::nullopt;
    return fieldAddress(ax, field);
}

std::optional<URL> AXBrowser::fieldAddress(platform::Accessibility& ax, const platform::AXElementRef& field) {
    auto text = stringAttribute(ax, field, "AXValue");
    if (!text || text->empty()) return std::nullopt;
    // Address fields often hide the scheme; a text that holds "://" but has no scheme of its own
    // ("example.com/://x") is an address without one too. What is read always has a scheme.
    auto address = URL::parse(text->find("://") == std::string::npos ? "https://" + *text : *text);
    if (address && !address->scheme()) address = URL::parse("https://" + *text);
    if (!address || !address->scheme()) return std::nullopt;
    return address;
}

bool AXBrowser::isBrowserErrorPage(const URL& url) {
    const auto scheme = url.scheme();
    if (!scheme) return false;
    const std::string lowered = text::asciiLowercased(*scheme);
    if (lowered == "chrome-error") return true;
    if (lowered != "about") return false;
    const auto path = text::asciiLowercased(url.path());
    return path == "neterror" || path == "certerror";
}

bool AXBrowser::hasAddressField(platform::Accessibility& ax, std::int32_t pid) {
    auto app = ax.application(pid, kMessagingTimeout);
    if (!app) return true;
    auto value = ax.attribute(app, "AXWindows");
    if (!value) return true;
    const auto* windows = std::get_if<std::vector<platform::AXElementRef>>(&*value);
    if (!windows || windows->empty()) return true;
    return std::any_of(windows->begin(), windows->end(), [&](const platform::AXElementRef& window) {
        return findAddressField(ax, window, 0, kWebArea) != nullptr;
    });
}

bool AXBrowser::movedFrom(platform::Accessibility& ax, std::int32_t pid, const URL& from, double wait,
                          bool goneCounts) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait);
    while (true) {
        // A window that cannot be read at this moment (between two pages) has not shown to have moved.
        const auto now = url(ax, pid);
        if (now && now->string() != from.string()) return true;
        if (!now && goneCounts && !focusedWindow(ax, pid)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kConfirmPoll);
    }
}

AXBrowser::Outcome AXBrowser::navigateNow(State& state, std::int32_t pid, const URL& from, const URL& to,
                                          bool closeIfRefused) {
    platform::Accessibility& ax = state.ax;
    const auto say = [&](platform::LogLevel level, const std::string& line) {
        if (state.logger) state.logger->log(level, "enforcement", line);
    };
    const std::string process = "process " + std::to_string(pid);
    const auto unanswered = ax.unansweredCalls();
    int typings = 0;
    bool found = false;
    const auto begun = std::chrono::steady_clock::now();
    const auto fieldDeadline = begun + std::chrono::duration<double>(kFieldWait);
    bool waited = false;
    for (int attempt = 0; attempt < kNavigateAttempts;) {
        // Moved on (by what was typed before, or by the user), or unreadable: nothing more to do.
        const auto current = url(ax, pid);
        if (!current) return Outcome::left;
        if (current->string() != from.string()) return typings > 0 ? Outcome::sent : Outcome::left;
        // Where no keys reach the browser its own program opens the new address in a tab of its own,
        // and the tab left behind is closed.
        if (attempt == 0 && !found && !waited) {
            if (const auto replaced = ax.replaceFrontTab(pid, to.string())) {
                if (*replaced && movedFrom(ax, pid, from, state.confirmWait, true)) {
                    say(platform::LogLevel::debug,
                        "opened the address in a new tab of " + process + " and closed the one it replaces");
                    return Outcome::sent;
                }
                say(platform::LogLevel::info, "could not replace the front tab of " + process);
                return Outcome::failed;
            }
        }
        auto window = focusedWindow(ax, pid);
        auto field = window ? findAddressField(ax, window, 0, kWebArea) : nullptr;
        if (!field) {
            if (found || std::chrono::steady_clock::now() >= fieldDeadline) break;
            // A browser just started shows its page before its toolbar: no try is spent on that.
            std::this_thread::sleep_for(std::chrono::duration<double>(kRefusedPause));
            waited = true;
            continue;
        }
        if (waited && !found) {
            const std::chrono::duration<double> after = std::chrono::steady_clock::now() - begun;
            say(platform::LogLevel::debug,
                "the address field of " + process + " showed after " + std::to_string(after.count()) + " s");
        }
        ++attempt;
        found = true;
        ax.setAttribute(field, "AXFocused", platform::AXValue(true));
        if (!ax.setAttribute(field, "AXValue", platform::AXValue(to.string()))) {
            say(platform::LogLevel::debug,
                "the address field of " + process + " took no address (try " + std::to_string(attempt) + ")");
            // A page that is still loading takes its field back; it has settled by the next try.
            std::this_thread::sleep_for(std::chrono::duration<double>(kRefusedPause));
            continue;
        }
        ++typings;
        std::this_thread::sleep_for(std::chrono::duration<double>(kTypingSettle));
        ax.postKeys(pid, platform::AXKeyCommand::pressReturn);
        if (movedFrom(ax, pid, from, state.confirmWait)) return Outcome::sent;
    }
    if (typings > 0) {
        say(platform::LogLevel::info, "the front tab of " + process + " did not move after its address was typed " +
                                          std::to_string(typings) + " times");
        return Outcome::failed;
    }
    if (!closeIfRefused) return Outcome::failed;
    if (ax.unansweredCalls() != unanswered) {
        // A browser too busy to answer has not shown that its field refuses: the tab stays, and
        // the next pass reads it again.
        say(platform::LogLevel::debug, "left the front tab of " + process + ": it did not answer in time");
        return Outcome::left;
    }
    const std::string why = found ? "its address field took no address" : "no address field was found";
    if (!ax.postKeys(pid, platform::AXKeyCommand::closeTab)) {
        say(platform::LogLevel::info, "could not close the front tab of " + process + ": " + why);
        return Outcome::failed;
    }
    // Keys that were sent have not yet closed anything: the window must show it.
    if (!movedFrom(ax, pid, from, state.confirmWait, true)) {
        say(platform::LogLevel::info, "the front tab of " + process + " stayed open after its close keys: " + why);
        return Outcome::failed;
    }
    say(platform::LogLevel::info, "closed the front tab of " + process + ": " + why);
    return Outcome::sent;
}

} // namespace corve
