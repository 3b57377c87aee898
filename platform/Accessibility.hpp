#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

// One node of another application's accessibility tree. Opaque: only the backend that made it
// can use it.
class AXElement {
public:
    virtual ~AXElement() = default;
};
using AXElementRef = std::shared_ptr<AXElement>;

// An address as an element reports it (kept apart from plain text: a web area's address
// attribute may be either).
struct AXURL {
    std::string absoluteString;
    friend bool operator==(const AXURL&, const AXURL&) = default;
};

using AXValue = std::variant<bool, std::string, AXURL, AXElementRef, std::vector<AXElementRef>>;

// Keys sent to an application's focused element.
enum class AXKeyCommand {
    pressReturn, // Return down and up
    closeTab,    // the platform's close-tab shortcut
};

// Reading and changing other applications' interfaces. Calls may block for up to the
// messaging timeout: use them on a serial queue, never on the main loop. Attribute names are
// the usual ones: "AXFocusedWindow", "AXWindows", "AXChildren", "AXRole", "AXURL",
// "AXDescription", "AXIdentifier", "AXTitle", "AXValue", "AXFocused", "AXManualAccessibility".
class Accessibility {
public:
    virtual ~Accessibility() = default;

    // Whether this application may use the interface; with prompt, asks the user when not.
    // Any thread.
    virtual bool isTrusted(bool prompt) = 0;
    // Opens the system's settings page where the user grants the access.
    virtual void openSystemSettings() = 0;
    // Whether the desktop's accessibility service answers at all: without it nothing can be
    // trusted, whatever the user switches. Any thread; may block like the calls below.
    virtual bool serviceAnswers() { return true; }

    // The root element of a process, whose calls give up after the timeout (seconds).
    virtual AXElementRef application(std::int32_t pid, double messagingTimeout) = 0;
    // None when the element has no such attribute or does not answer.
    virtual std::optional<AXValue> attribute(const AXElementRef& element, std::string_view name) = 0;
    // Whether the element accepted the value.
    virtual bool setAttribute(const AXElementRef& element, std::string_view name, const AXValue& value) = 0;
    // Sends the keys to the process; false when the events cannot be made.
    virtual bool postKeys(std::int32_t pid, AXKeyCommand command) = 0;
    // Where no keys reach browsers: opens the address as a new front tab through the browser's own
    // program, then closes the tab that was in front with its own close button. True once both were
    // done; none where keys do reach the browser (the address is typed there instead).
    virtual std::optional<bool> replaceFrontTab(std::int32_t pid, const std::string& url) {
        (void)pid;
        (void)url;
        return std::nullopt;
    }
    // How many calls so far got no answer within their timeout (an application too busy to answer,
    // as opposed to one that answered that it has no such thing). Grown during a search, it says
    // the search proves nothing of what it did not find. Any thread.
    virtual std::uint64_t unansweredCalls() const { return 0; }
};

} // namespace platform
