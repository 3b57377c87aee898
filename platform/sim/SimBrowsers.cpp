/*
 * Plays the scripting and accessibility services of browsers in memory, with outcomes set by the
 * test. Compiling a script stores its text; executing it picks the browser from that text, lets
 * virtual time pass, may stop at a hang and then calls the browser's respond function.
 * Accessibility reads and writes pass a possible hang, then the trust and response checks, before
 * they touch a node's attribute map. Both services guard their records with a mutex but wait and
 * call test callbacks outside it.
 */
#include "platform/sim/SimBrowsers.hpp"

#include "platform/sim/SimWorld.hpp"

namespace platform::sim {
namespace {

class SimCompiledScript : public CompiledScript {
public:
    explicit SimCompiledScript(std::string text) : source(std::move(text)) {}
    const std::string source;
};

// Cuts out the text between the marker and the next quote: application id "org.example.web" gives
// org.example.web. A missing marker or closing quote gives an empty name.
std::string targetOf(const std::string& source) {
    static const std::string marker = "application id \"";
    const auto start = source.find(marker);
    if (start == std::string::npos) return {};
    const auto from = start + marker.size();
    const auto end = source.find('"', from);
    return end == std::string::npos ? std::string() : source.substr(from, end - from);
}

} // namespace

std::shared_ptr<CompiledScript> SimScriptTransport::compile(const std::string& source) {
    std::lock_guard lock(mutex_);
    ++compiles_;
    if (!uncompilableMarker.empty() && source.find(uncompilableMarker) != std::string::npos) return nullptr;
    return std::make_shared<SimCompiledScript>(source);
}

ScriptOutcome SimScriptTransport::execute(const CompiledScript& script) {
    // The cast is unchecked, so the script must come from this transport's compile.
    const auto& source = static_cast<const SimCompiledScript&>(script).source;
    std::optional<SimHang> hang;
    std::function<ScriptOutcome(const std::string&)> respond;
    double latency = 0;
    {
        std::lock_guard lock(mutex_);
        executed_.push_back(source);
        if (!available) return ScriptError{true, notPermittedError};
        // An identifier not seen before gets a default Browser here, which is running and has no
        // respond function, so its scripts return a default ScriptValue.
        auto& target = browsers_[targetOf(source)];
        if (!target.running) return ScriptValue();
        // Taken out under the lock, so one script uses the hang up and the next runs through.
        hang = std::exchange(target.hang, std::nullopt);
        respond = target.respond;
        latency = target.latency;
    }
    // From here the mutex is free: a script parked at the hang does not keep the test from using
    // the transport, and respond may call back into it.
    timeline_.elapse(latency);
    if (hang) hang->wait();
    return respond ? respond(source) : ScriptValue();
}

int SimScriptTransport::permissionStatus(const std::string& bundleID) {
    std::lock_guard lock(mutex_);
    if (!available) return notPermittedError;
    return browsers_[bundleID].permission;
}

SimScriptTransport::Browser& SimScriptTransport::browser(const std::string& bundleID) {
    std::lock_guard lock(mutex_);
    return browsers_[bundleID];
}

std::vector<std::string> SimScriptTransport::executed() const {
    std::lock_guard lock(mutex_);
    return executed_;
}

int SimScriptTransport::compiles() const {
    std::lock_guard lock(mutex_);
    return compiles_;
}

bool SimAccessibility::isTrusted(bool prompt) {
    std::lock_guard lock(mutex_);
    if (prompt && !(trusted && answers)) ++prompts;
    return trusted && answers;
}

bool SimAccessibility::serviceAnswers() {
    std::lock_guard lock(mutex_);
    return answers;
}

std::shared_ptr<SimAXNode> SimAccessibility::node(std::int32_t pid,
                                                  std::map<std::string, AXValue, std::less<>> attributes) {
    auto made = std::make_shared<SimAXNode>(pid);
    made->attributes = std::move(attributes);
    return made;
}

std::shared_ptr<SimAXNode> SimAccessibility::app(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    auto& slot = apps_[pid];
    if (!slot) slot = std::make_shared<SimAXNode>(pid);
    return slot;
}

void SimAccessibility::setHang(std::int32_t pid, std::optional<SimHang> hang) {
    std::lock_guard lock(mutex_);
    if (hang)
        hangs_.insert_or_assign(pid, *hang);
    else
        hangs_.erase(pid);
}

void SimAccessibility::maybeHang(std::int32_t pid) {
    // The hang is copied out so that waiting happens without the mutex. It stays in the map, so
    // later calls for this process stop too until the gate is released or setHang removes it.
    std::optional<SimHang> hang;
    {
        std::lock_guard lock(mutex_);
        if (auto found = hangs_.find(pid); found != hangs_.end()) hang = found->second;
    }
    if (hang) hang->wait();
}

AXElementRef SimAccessibility::application(std::int32_t pid, double messagingTimeout) {
    {
        std::lock_guard lock(mutex_);
        lastTimeout_ = messagingTimeout;
    }
    return app(pid);
}

std::optional<AXValue> SimAccessibility::attribute(const AXElementRef& element, std::string_view name) {
    auto node = std::dynamic_pointer_cast<SimAXNode>(element);
    if (!node) return std::nullopt;
    maybeHang(node->pid);
    std::lock_guard lock(mutex_);
    if (!trusted) return std::nullopt;
    if (unresponsive.count(node->pid) || node->silent) {
        ++unanswered_;
        return std::nullopt;
    }
    // With childrenLater at 2, two reads give an empty list and the third reaches the stored
    // attribute. Unanswered reads return earlier and do not use up the count.
    if (name == "AXChildren" && node->childrenLater > 0) {
        --node->childrenLater;
        return AXValue(std::vector<AXElementRef>{});
    }
    auto found = node->attributes.find(name);
    if (found == node->attributes.end()) return std::nullopt;
    return found->second;
}

bool SimAccessibility::setAttribute(const AXElementRef& element, std::string_view name, const AXValue& value) {
    auto node = std::dynamic_pointer_cast<SimAXNode>(element);
    if (!node) return false;
    maybeHang(node->pid);
    std::lock_guard lock(mutex_);
    if (!trusted) return false;
    if (unresponsive.count(node->pid) || node->silent) {
        ++unanswered_;
        return false;
    }
    if (node->readOnly.count(name)) return false;
    // A count of 1 refuses one write and lets the next through. Read-only names return before this
    // and leave the count alone.
    if (auto refused = node->refuseNext.find(name); refused != node->refuseNext.end() && refused->second > 0) {
        --refused->second;
        return false;
    }
    node->attributes.insert_or_assign(std::string(name), value);
    writes_.push_back({node->pid, std::string(name), value});
    return true;
}

bool SimAccessibility::postKeys(std::int32_t pid, AXKeyCommand command) {
    {
        std::lock_guard lock(mutex_);
        if (keysFail) return false;
        keyPosts_.push_back({pid, command});
    }
    // Called without the mutex, so the callback can read or write attributes through this object.
    if (onKeys) onKeys(pid, command);
    return true;
}

std::optional<bool> SimAccessibility::replaceFrontTab(std::int32_t pid, const std::string& url) {
    if (!onReplaceFrontTab) return std::nullopt;
    return onReplaceFrontTab(pid, url);
}

std::uint64_t SimAccessibility::unansweredCalls() const {
    std::lock_guard lock(mutex_);
    return unanswered_;
}

std::vector<SimAccessibility::KeyPost> SimAccessibility::keyPosts() const {
    std::lock_guard lock(mutex_);
    return keyPosts_;
}

std::vector<SimAccessibility::Write> SimAccessibility::writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

double SimAccessibility::lastMessagingTimeout() const {
    std::lock_guard lock(mutex_);
    return lastTimeout_;
}

} // namespace platform::sim
