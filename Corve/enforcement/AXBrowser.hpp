#pragma once

#include "kit/foundation/Url.hpp"
#include "platform/Accessibility.hpp"
#include "platform/Logger.hpp"
#include "platform/RunLoop.hpp"
#include "platform/SerialQueue.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <variant>

namespace corve {

// Reads the address a browser's focused window shows through the accessibility interface, and sends
// that window elsewhere by typing into its address field. All work runs on the serial queue
// "corve.accessibility", at most one read or navigation per process at a time; results come back on
// a later main-loop turn.
class AXBrowser {
public:
    static constexpr const char* kQueueLabel = "corve.accessibility";
    static constexpr double kMessagingTimeout = 1.0;
    // Elements are searched down to this depth below the window (whose children are searched only
    // while above it).
    static constexpr int kMaxDepth = 15;
    // Between typing the address and pressing Return, for the field to take the text.
    static constexpr double kTypingSettle = 0.15;
    // How long a typed address may take to move the page, and how often it is typed in all: a
    // page still loading (a browser's error page for a site that cannot be reached) may take the
    // field back from what was typed, or drop the Return.
    static constexpr double kConfirmWait = 3.0;
    static constexpr int kNavigateAttempts = 3;
    static constexpr std::chrono::milliseconds kConfirmPoll{100};
    static constexpr double kRefusedPause = 0.5;
    // How long a window that shows its page may go on showing no address field: a browser just
    // started exposes its page before its toolbar.
    static constexpr double kFieldWait = 5.0;

    struct Read {
        enum class Kind { url, empty, unreadable };
        Kind kind = Kind::empty;
        std::optional<URL> url;

        static Read address(URL u) { return {Kind::url, std::move(u)}; }
        static Read empty() { return {Kind::empty, std::nullopt}; }
        static Read unreadable() { return {Kind::unreadable, std::nullopt}; }
        friend bool operator==(const Read&, const Read&) = default;
    };

    // What became of a navigation. `sent`: the window shows something else now, after the address
    // was typed or the tab closed. `left`: nothing was shown either way (the window had moved on or
    // could not be read before anything was done, or the browser did not answer in time). `failed`:
    // the tab still shows the address it was to leave, and nothing more will be tried.
    enum class Outcome { sent, left, failed };

    // A closed tab is told to the logger, when one is given.
    AXBrowser(platform::Accessibility& accessibility, platform::QueueFactory& queues, platform::RunLoop& runLoop,
              double confirmWait = kConfirmWait, platform::Logger* logger = nullptr);
    AXBrowser(const AXBrowser&) = delete;
    AXBrowser& operator=(const AXBrowser&) = delete;

    // Dropped (the completion never runs) while the process has a read or navigation under way.
    void read(std::int32_t pid, std::function<void(Read)> completion);

    // Types `to` into the address field and presses Return, when the window still shows `from`,
    // then reads the address again: while the window still shows `from`, the address is typed
    // again, up to kNavigateAttempts times in all. A field not there yet is looked for again, for
    // up to kFieldWait. When the field takes the text at no attempt (or there is no field) the tab
    // is closed, unless `closeIfRefused` is false (a tab being given back is never closed) or the
    // browser left a question unanswered. A tab counts as closed only once its window shows
    // something else or is gone. A window that showed something else or could not be read is never
    // touched further. Returns false, doing nothing, while the process has other work under way.
    bool navigate(std::int32_t pid, const URL& from, const URL& to, bool closeIfRefused,
                  std::function<void(Outcome)> completion = nullptr);

    bool isInFlight(std::int32_t pid) const;

    // The tree walks, on the calling thread (the queue's); exposed for the tests.
    static std::optional<URL> url(platform::Accessibility& ax, std::int32_t pid);
    // The browser's own page for an address it could not open (Chromium's "chrome-error:",
    // Firefox's "about:neterror" and "about:certerror"): its document is not the address asked for,
    // which only the address field still shows.
    static bool isBrowserErrorPage(const URL& url);
    static bool hasAddressField(platform::Accessibility& ax, std::int32_t pid);
    static bool looksLikeAddressField(platform::Accessibility& ax, const platform::AXElementRef& element);

private:
    struct State {
        State(platform::Accessibility& a, platform::RunLoop& r) : ax(a), runLoop(r) {}
        platform::Accessibility& ax;
        platform::RunLoop& runLoop;
        mutable std::mutex mutex;
        std::set<std::int32_t> inFlight;
        double confirmWait = kConfirmWait;
        platform::Logger* logger = nullptr;
    };

    bool admit(std::int32_t pid);
    static void release(State& state, std::int32_t pid);
    static platform::AXElementRef focusedWindow(platform::Accessibility& ax, std::int32_t pid);
    static platform::AXElementRef findWebArea(platform::Accessibility& ax, const platform::AXElementRef& element,
                                              int depth, std::optional<std::string_view> stop);
    static platform::AXElementRef findAddressField(platform::Accessibility& ax, const platform::AXElementRef& element,
                                                   int depth, std::string_view skip);
    static std::optional<std::string> role(platform::Accessibility& ax, const platform::AXElementRef& element);
    // The address an address field's text names, with https where it shows no scheme.
    static std::optional<URL> fieldAddress(platform::Accessibility& ax, const platform::AXElementRef& field);
    static Outcome navigateNow(State& state, std::int32_t pid, const URL& from, const URL& to, bool closeIfRefused);
    // Whether the window shows something other than `from` within the wait; with `goneCounts`, a
    // browser that has no focused window any more counts too (its last tab was closed).
    static bool movedFrom(platform::Accessibility& ax, std::int32_t pid, const URL& from, double wait,
                          bool goneCounts = false);

    std::shared_ptr<State> state_;
    std::shared_ptr<platform::SerialQueue> queue_;
};

} // namespace corve
