// platform-probe's accessibility commands: the browser reader's steps over the Accessibility
// service, run on the queue "corve.accessibility".
#include "AccessibilityCommands.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <thread>

using nlohmann::json;
using platform::Accessibility;
using platform::AXElementRef;
using platform::AXValue;

namespace {

constexpr double kMessagingTimeout = 1.0;
// The window counts as depth 0, and the limit is tested after an element's own role. Elements down
// to depth 16 are therefore looked at, but children of those are not read, which bounds the walk
// in a very deep tree.
constexpr int kMaxDepth = 15;
// How long a typed address or a closed tab may take to show.
constexpr auto kConfirmWait = std::chrono::seconds(3);

// Reads and steers a browser through the Accessibility service. It holds just a reference to the
// service and keeps no state between calls. Its methods are meant to run inside work handed to
// onQueue. A missing attribute and one of an unexpected type both come back as empty, so the
// searches treat either as "not there".
struct Reader {
    Accessibility& ax;

    std::optional<std::string> string(const AXElementRef& e, const char* name) {
        auto value = ax.attribute(e, name);
        if (!value) return std::nullopt;
        if (auto* text = std::get_if<std::string>(&*value)) return *text;
        return std::nullopt;
    }

    std::vector<AXElementRef> children(const AXElementRef& e) {
        auto value = ax.attribute(e, "AXChildren");
        if (!value) return {};
        if (auto* list = std::get_if<std::vector<AXElementRef>>(&*value)) return *list;
        return {};
    }

    // Null when the application, its focused window or the expected value type is missing. The
    // manual-accessibility flag is set before the window is read, and its result is dropped, so an
    // application that refuses the flag is still read.
    AXElementRef focusedWindow(std::int32_t pid) {
        auto app = ax.application(pid, kMessagingTimeout);
        if (!app) return nullptr;
        (void)ax.setAttribute(app, "AXManualAccessibility", AXValue(true));
        auto value = ax.attribute(app, "AXFocusedWindow");
        if (!value) return nullptr;
        if (auto* element = std::get_if<AXElementRef>(&*value)) return *element;
        return nullptr;
    }

    // Depth first, parent before children, so the first web area in child order wins. A missing
    // role compares unequal to the text and the search goes on below that element.
    AXElementRef findWebArea(const AXElementRef& e, int depth) {
        if (string(e, "AXRole") == "AXWebArea") return e;
        if (depth > kMaxDepth) return nullptr;
        for (const auto& child : children(e))
            if (auto hit = findWebArea(child, depth + 1)) return hit;
        return nullptr;
    }

    // Puts the three texts into one lower-case string, so that "Search or Enter Address" matches
    // whichever attribute holds it. The space between them stops a word from forming across the
    // end of one text and the start of the next.
    bool looksLikeAddressField(const AXElementRef& e) {
        std::string joined;
        for (const char* name : {"AXDescription", "AXIdentifier", "AXTitle"}) {
            auto text = string(e, name);
            if (!text) continue;
            std::transform(text->begin(), text->end(), text->begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (!joined.empty()) joined += ' ';
            joined += *text;
        }
        for (const char* word : {"address", "url", "search or enter", "location"})
            if (joined.find(word) != std::string::npos) return true;
        return false;
    }

    // The search doesn't go into a web area, so a text field of the page itself isn't taken for
    // the browser's address field.
    AXElementRef findAddressField(const AXElementRef& e, int depth) {
        auto role = string(e, "AXRole");
        if ((role == "AXComboBox" || role == "AXTextField") && looksLikeAddressField(e)) return e;
        if (role == "AXWebArea" || depth > kMaxDepth) return nullptr;
        for (const auto& child : children(e))
            if (auto hit = findAddressField(child, depth + 1)) return hit;
        return nullptr;
    }

    // Takes a letter followed by letters, digits, "+", "-" or "." up to the first colon: "https:"
    // passes, while ":x", "/path" and text without a colon fail.
    static bool hasScheme(const std::string& text) {
        const auto colon = text.find(':');
        if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
            return false;
        return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon),
                           [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
    }

    // Asks the page's web area first, because it holds the full address. When there is no area, or
    // its address has no scheme, the text of the address field is used.
    std::optional<std::string> url(std::int32_t pid) {
        auto window = focusedWindow(pid);
        if (!window) return std::nullopt;
        if (auto area = findWebArea(window, 0)) {
            if (auto value = ax.attribute(area, "AXURL")) {
                std::optional<std::string> text;
                // The attribute may arrive as a URL value or as plain text, and both are accepted.
                if (auto* address = std::get_if<platform::AXURL>(&*value)) text = address->absoluteString;
                if (auto* plain = std::get_if<std::string>(&*value)) text = *plain;
                if (text && hasScheme(*text)) return text;
            }
        }
        // Looked up again, so the second attempt works on the window that has the focus by now.
        window = focusedWindow(pid);
        if (!window) return std::nullopt;
        auto field = findAddressField(window, 0);
        if (!field) return std::nullopt;
        auto text = string(field, "AXValue");
        if (!text || text->empty()) return std::nullopt;
        // An address field may show its text without the scheme, so one is added; results on this
        // path thus contain "://".
        if (text->find("://") == std::string::npos) text = "https://" + *text;
        return text;
    }

    // Answers true when it can't tell: no application, no window list or an empty one. False means
    // that windows exist and none of them has an address field. Unlike url, it looks at all the
    // windows and not just the focused one.
    bool hasAddressField(std::int32_t pid) {
        auto app = ax.application(pid, kMessagingTimeout);
        if (!app) return true;
        auto value = ax.attribute(app, "AXWindows");
        auto* windows = value ? std::get_if<std::vector<AXElementRef>>(&*value) : nullptr;
        if (!windows || windows->empty()) return true;
        for (const auto& window : *windows)
            if (findAddressField(window, 0)) return true;
        return false;
    }

    // Gives "url" with the address, "empty" when no address was found but a field exists or there
    // was no window to judge by, and "unreadable" when there are windows without a field.
    std::pair<std::string, std::optional<std::string>> read(std::int32_t pid) {
        if (auto address = url(pid)) return {"url", address};
        return {hasAddressField(pid) ? "empty" : "unreadable", std::nullopt};
    }

    // Whether the focused window shows something other than `from` within the wait (or, with
    // `goneCounts`, has no focused window any more).
    bool movedFrom(std::int32_t pid, const std::string& from, bool goneCounts) {
        // The deadline is tested after a read, so at least one read takes place. The steady clock
        // keeps the wait unaffected by changes to the system time.
        const auto deadline = std::chrono::steady_clock::now() + kConfirmWait;
        while (true) {
            const auto now = url(pid);
            if (now && *now != from) return true;
            // No address alone isn't enough, since a window may lack one for a moment while a page
            // loads; the window itself must be gone too.
            if (!now && goneCounts && !focusedWindow(pid)) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // True only once the window shows something else: the typed address, or another tab after
    // the blocked one was closed.
    bool navigate(std::int32_t pid, const std::string& expected, const std::string& next) {
        // Acts just while the tab still shows the expected address, so a tab the user has switched
        // to isn't changed. The comparison is exact, so the caller must pass the address in the
        // form url returns it.
        auto current = url(pid);
        if (!current || *current != expected) return false;
        auto window = focusedWindow(pid);
        auto field = window ? findAddressField(window, 0) : nullptr;
        if (field) {
            (void)ax.setAttribute(field, "AXFocused", AXValue(true));
            // When the field refuses the text, or there is no field, control falls through to
            // closing the tab.
            if (ax.setAttribute(field, "AXValue", AXValue(next))) {
                // Gives the browser a moment to take in the new text before Return is sent.
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                (void)ax.postKeys(pid, platform::AXKeyCommand::pressReturn);
                // The key's own result is dropped, because the change of address is what counts. A
                // window that disappears isn't a success here.
                return movedFrom(pid, expected, false);
            }
        }
        // If the key can't be posted there is no wait. A missing window counts as success here,
        // since closing the last tab may close its window.
        return ax.postKeys(pid, platform::AXKeyCommand::closeTab) && movedFrom(pid, expected, true);
    }
};

// Runs the work on the accessibility queue and waits for it.
template <typename T>
T onQueue(const std::shared_ptr<platform::SerialQueue>& queue, std::function<T()> work) {
    // The queued work refers to these locals, which is sound because get blocks until the result
    // is set. Don't call this from the same serial queue: the work would wait behind its own
    // caller.
    std::promise<T> promise;
    auto future = promise.get_future();
    queue->async([&] { promise.set_value(work()); });
    return future.get();
}

// stol stops at the first character that isn't part of the number, so "12ab" uses 2 of 4
// characters and is refused. Text without a number and overflow both throw and end in the catch.
// The upper bound keeps the cast to 32 bits exact.
std::optional<std::int32_t> pidArgument(const std::string& text) {
    try {
        std::size_t used = 0;
        const long value = std::stol(text, &used);
        if (used != text.size() || value <= 0 || value > 0x7fffffffL) return std::nullopt;
        return static_cast<std::int32_t>(value);
    } catch (...) {
        return std::nullopt;
    }
}

double millisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// Returns nothing when the command isn't one of these three, so that the caller can tell it apart.
// Otherwise 2 means wrong arguments and 0 means that the command ran; its outcome is in the JSON
// line, and a false result still exits with 0.
std::optional<int> runAccessibilityCommand(const std::vector<std::string>& args, long repeat,
                                           platform::Platform& services) {
    if (args.empty()) return std::nullopt;
    const std::string& command = args[0];
    if (command != "trusted" && command != "tab-url" && command != "navigate") return std::nullopt;
    auto queue = services.queues.makeQueue("corve.accessibility");
    Reader reader{services.accessibility};

    if (command == "trusted") {
        if (args.size() > 2 || (args.size() == 2 && args[1] != "--prompt")) return 2;
        const bool prompt = args.size() == 2;
        const bool trusted = onQueue<bool>(queue, [&] { return reader.ax.isTrusted(prompt); });
        std::cout << json{{"trusted", trusted}}.dump() << std::endl;
        return 0;
    }
    if (command == "tab-url") {
        if (args.size() == 4 && args[2] == "--repeat") {
            try {
                // Overrides the count passed in by the caller and holds it between 0 and 100000,
                // so -5 becomes 0.
                repeat = std::clamp(std::stol(args[3]), 0L, 100000L);
            } catch (...) {
                return 2;
            }
        } else if (args.size() != 2) {
            return 2;
        }
        auto pid = pidArgument(args[1]);
        if (!pid) return 2;
        using Result = std::pair<std::string, std::optional<std::string>>;
        auto start = std::chrono::steady_clock::now();
        // The first read is timed by itself and left out of the median, since it may include
        // set-up that later reads don't repeat. The times also cover the way to the queue and
        // back.
        auto result = onQueue<Result>(queue, [&] { return reader.read(*pid); });
        const double first = millisSince(start);
        std::vector<double> times;
        for (long i = 0; i < repeat; ++i) {
            start = std::chrono::steady_clock::now();
            (void)onQueue<Result>(queue, [&] { return reader.read(*pid); });
            times.push_back(millisSince(start));
        }
        json out{{"read", result.first},
                 {"url", result.second ? json(*result.second) : json(nullptr)},
                 {"firstMillis", first}};
        if (!times.empty()) {
            // Puts just the middle element in its sorted place, which is all that is needed. With
            // an even count this is the upper of the two middle values: 1, 2, 3 and 4 ms give 3.
            std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
            out["medianMillis"] = times[times.size() / 2];
        } else {
            // Without repeats the first time stands in, so the key is present either way.
            out["medianMillis"] = first;
        }
        std::cout << out.dump() << std::endl;
        return 0;
    }
    // What remains is "navigate", with a process id, the address expected now and the address to
    // go to.
    if (args.size() != 4) return 2;
    auto pid = pidArgument(args[1]);
    if (!pid) return 2;
    const bool result = onQueue<bool>(queue, [&] { return reader.navigate(*pid, args[2], args[3]); });
    std::cout << json{{"result", result}}.dump() << std::endl;
    return 0;
}
