#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Accessibility.hpp"
#include "platform/ScriptTransport.hpp"
#include "platform/sim/SimQueues.hpp"

namespace platform::sim {

class SimTimeline;

// Browsers that answer scripts the way the test scripts them. A script reaches the browser
// named by the first `application id "…"` in its text.
class SimScriptTransport : public ScriptTransport {
public:
    struct Browser {
        bool running = true;
        // The answer to a script; without one the script returns nothing.
        std::function<ScriptOutcome(const std::string& source)> respond;
        // Virtual seconds each script takes (the timeline moves on by that much).
        double latency = 0;
        // When set, the next script stops at this gate; it is cleared once used.
        std::optional<SimHang> hang;
        int permission = ScriptTransport::noError;
    };

    explicit SimScriptTransport(SimTimeline& timeline) : timeline_(timeline) {}

    bool isAvailable() const override { return available; }
    std::shared_ptr<CompiledScript> compile(const std::string& source) override;
    ScriptOutcome execute(const CompiledScript& script) override;
    int permissionStatus(const std::string& bundleID) override;

    // Test side; take the lock of the transport while the queues may run.
    Browser& browser(const std::string& bundleID);
    // Scripts whose text contains this never compile.
    std::string uncompilableMarker = "«syntax error»";
    bool available = true;
    // Texts executed so far, and how many compiles were made.
    std::vector<std::string> executed() const;
    int compiles() const;

private:
    mutable std::mutex mutex_;
    SimTimeline& timeline_;
    std::map<std::string, Browser> browsers_;
    std::vector<std::string> executed_;
    int compiles_ = 0;
};

// An accessibility tree per process. Nodes are built by the test; a process can be made to
// hang (every call stops at a gate) or to stop answering (every call fails).
class SimAXNode : public AXElement {
public:
    explicit SimAXNode(std::int32_t owner) : pid(owner) {}
    const std::int32_t pid;
    std::map<std::string, AXValue, std::less<>> attributes;
    // Attributes whose writes are refused.
    std::set<std::string, std::less<>> readOnly;
    // Attributes whose next writes are refused, and how many of them (a field that a page still
    // loading takes back).
    std::map<std::string, int, std::less<>> refuseNext;
    // Reads and writes of this node get no answer in time (a browser too busy for part of its tree).
    bool silent = false;
    // Reads of its children answer an empty list this many times first (a browser still building
    // that part of its tree).
    int childrenLater = 0;
};

class SimAccessibility : public Accessibility {
public:
    struct KeyPost {
        std::int32_t pid;
        AXKeyCommand command;
        friend bool operator==(const KeyPost&, const KeyPost&) = default;
    };
    struct Write {
        std::int32_t pid;
        std::string attribute;
        AXValue value;
    };

    explicit SimAccessibility(SimTimeline& timeline) : timeline_(timeline) {}

    bool isTrusted(bool prompt) override;
    void openSystemSettings() override { ++settingsOpened; }
    bool serviceAnswers() override;
    AXElementRef application(std::int32_t pid, double messagingTimeout) override;
    std::optional<AXValue> attribute(const AXElementRef& element, std::string_view name) override;
    bool setAttribute(const AXElementRef& element, std::string_view name, const AXValue& value) override;
    bool postKeys(std::int32_t pid, AXKeyCommand command) override;
    std::optional<bool> replaceFrontTab(std::int32_t pid, const std::string& url) override;
    std::uint64_t unansweredCalls() const override;

    // Test side.
    std::shared_ptr<SimAXNode> node(std::int32_t pid, std::map<std::string, AXValue, std::less<>> attributes = {});
    // The application element of a process (made on first use).
    std::shared_ptr<SimAXNode> app(std::int32_t pid);
    void setHang(std::int32_t pid, std::optional<SimHang> hang);
    std::set<std::int32_t> unresponsive;
    bool trusted = true;
    // Without the service nothing is trusted, whatever `trusted` says.
    bool answers = true;
    bool keysFail = false;
    // What the browser does with keys that reach it (a Return loading the typed address, say);
    // called after the keys were recorded, on the calling thread.
    std::function<void(std::int32_t pid, AXKeyCommand command)> onKeys;
    // Where set, no keys reach browsers and a front tab is replaced through this instead (its
    // answer is the call's); called on the calling thread.
    std::function<bool(std::int32_t pid, const std::string& url)> onReplaceFrontTab;
    int prompts = 0;
    int settingsOpened = 0;
    std::vector<KeyPost> keyPosts() const;
    std::vector<Write> writes() const;
    // Calls made while a process's messaging timeout was this many seconds.
    double lastMessagingTimeout() const;

private:
    void maybeHang(std::int32_t pid);

    mutable std::mutex mutex_;
    SimTimeline& timeline_;
    std::map<std::int32_t, std::shared_ptr<SimAXNode>> apps_;
    std::map<std::int32_t, SimHang> hangs_;
    std::vector<KeyPost> keyPosts_;
    std::vector<Write> writes_;
    double lastTimeout_ = 0;
    std::uint64_t unanswered_ = 0;
};

} // namespace platform::sim
