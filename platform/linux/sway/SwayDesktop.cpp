#include "platform/linux/sway/SwayDesktop.hpp"

#include <QSocketNotifier>

#include <nlohmann/json.hpp>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/linux/IpcSocket.hpp"

namespace platform::linux_backend {
namespace {

using nlohmann::json;

constexpr std::string_view kMagic = "i3-ipc";
constexpr std::uint32_t kRunCommand = 0;
constexpr std::uint32_t kSubscribe = 2;
constexpr std::uint32_t kGetTree = 4;
constexpr std::size_t kHeader = 14;
constexpr std::uint32_t kMaxPayload = 64u << 20;
// Marks a window this program moved to the scratchpad with where it was, so that any of its
// processes can bring it back as it was: "<prefix><con id>:<floating 0|1>:<workspace focus 0|1>:
// <x>,<y>,<width>,<height>:<workspace>". sway keeps a mark on one container only: the container's
// own id makes each window's mark its own.
constexpr std::string_view kStashMark = "_stillwend_hidden:";

std::string stashMarkFor(const std::string& id, const StashRecord& r) {
    const auto number = [](double v) { return std::to_string(std::llround(v)); };
    return std::string(kStashMark) + id + ":" + (r.floating ? "1:" : "0:") + (r.workspaceFocus ? "1:" : "0:") +
           number(r.bounds.x) + "," + number(r.bounds.y) + "," + number(r.bounds.width) + "," +
           number(r.bounds.height) + ":" + r.workspace;
}

// The record a mark of ours carries for the container `id`; none for another mark, or one that
// names another container (sway moved it on, or an older form).
std::optional<StashRecord> stashRecordOf(std::string_view mark, std::string_view id) {
    if (!mark.starts_with(kStashMark)) return std::nullopt;
    mark.remove_prefix(kStashMark.size());
    std::string_view fields[4];
    for (auto& field : fields) {
        const auto colon = mark.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        field = mark.substr(0, colon);
        mark.remove_prefix(colon + 1);
    }
    if (fields[0] != id || (fields[1] != "0" && fields[1] != "1") || (fields[2] != "0" && fields[2] != "1"))
        return std::nullopt;
    double numbers[4];
    std::string_view geometry = fields[3];
    for (int i = 0; i < 4; ++i) {
        const auto comma = i < 3 ? geometry.find(',') : geometry.size();
        if (comma == std::string_view::npos) return std::nullopt;
        long long value = 0;
        const auto part = geometry.substr(0, comma);
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (error != std::errc() || end != part.data() + part.size() || value < -1000000 || value > 1000000)
            return std::nullopt;
        numbers[i] = static_cast<double>(value);
        geometry.remove_prefix(std::min(geometry.size(), comma + 1));
    }
    StashRecord record;
    record.floating = fields[1] == "1";
    record.workspaceFocus = fields[2] == "1";
    record.bounds = Rect{numbers[0], numbers[1], numbers[2], numbers[3]};
    record.workspace = std::string(mark);
    return record;
}

std::string message(std::uint32_t type, std::string_view payload) {
    std::string out(kMagic);
    const auto length = static_cast<std::uint32_t>(payload.size());
    out.append(reinterpret_cast<const char*>(&length), 4);
    out.append(reinterpret_cast<const char*>(&type), 4);
    out.append(payload);
    return out;
}

// The header's payload length and type; none when it is not one.
std::optional<std::pair<std::uint32_t, std::uint32_t>> header(std::string_view bytes) {
    if (bytes.size() < kHeader || bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
    std::uint32_t length = 0, type = 0;
    std::memcpy(&length, bytes.data() + 6, 4);
    std::memcpy(&type, bytes.data() + 10, 4);
    if (length > kMaxPayload) return std::nullopt;
    return std::make_pair(length, type);
}

Rect rectOf(const json& node) {
    const auto& r = node.value("rect", json::object());
    if (!r.is_object()) return {};
    return Rect{r.value("x", 0.0), r.value("y", 0.0), r.value("width", 0.0), r.value("height", 0.0)};
}

std::string stringOf(const json& node, const char* key) {
    auto found = node.find(key);
    return found != node.end() && found->is_string() ? found->get<std::string>() : std::string();
}

struct Walk {
    CompositorState state;
    std::vector<CompositorWindow> floating, tiled, hidden;

    // `focusPath`: the node is its workspace's focus, or holds it.
    void visit(const json& node, const std::string& output, const std::string& workspace, bool shown, bool floating_,
               bool focusPath) {
        const auto type = stringOf(node, "type");
        std::string out = output, ws = workspace;
        bool visible = shown;
        bool onFocusPath = focusPath;
        if (type == "output") {
            out = stringOf(node, "name");
            if (out != "__i3") {
                CompositorOutput o{out, rectOf(node), rectOf(node)};
                const auto current = stringOf(node, "current_workspace");
                for (const auto& child : node.value("nodes", json::array()))
                    if (child.is_object() && stringOf(child, "name") == current) o.visibleFrame = rectOf(child);
                state.outputs.push_back(o);
            }
            visible = out != "__i3" && node.value("active", true);
        } else if (type == "workspace") {
            ws = stringOf(node, "name");
            onFocusPath = ws != "__i3_scratch";
        }
        const bool isView = (type == "con" || type == "floating_con") && node.contains("pid") &&
                            node["pid"].is_number_integer() && !node.value("nodes", json::array()).size() &&
                            !node.value("floating_nodes", json::array()).size();
        if (isView) {
            CompositorWindow w;
            w.id = std::to_string(node.value("id", 0LL));
            w.appID = stringOf(node, "app_id");
            if (w.appID.empty() && node.contains("window_properties") && node["window_properties"].is_object())
                w.appID = stringOf(node["window_properties"], "class");
            w.title = stringOf(node, "name");
            const auto pid = node.value("pid", 0LL);
            w.pid = pid > 0 && pid <= 0x7fffffff ? static_cast<std::int32_t>(pid) : 0;
            w.focused = node.value("focused", false);
            w.stashed = ws == "__i3_scratch";
            w.onScreen = !w.stashed && node.value("visible", visible);
            w.floating = floating_ || type == "floating_con";
            w.fullscreen = node.value("fullscreen_mode", 0) != 0;
            w.workspaceFocus = !w.stashed && focusPath;
            w.output = w.stashed ? std::string() : out;
            w.workspace = w.stashed ? std::string() : ws;
            w.bounds = rectOf(node);
            w.frame = w.bounds;
            // sway tells the window's area below its title bar; its commands take the whole.
            if (const auto deco = node.find("deco_rect"); deco != node.end() && deco->is_object()) {
                const double title = std::max(0.0, deco->value("height", 0.0));
                w.frame.y -= title;
                w.frame.height += title;
            }
            for (const auto& mark : node.value("marks", json::array())) {
                if (!mark.is_string()) continue;
                const auto text = mark.get<std::string>();
                // Kept on a window shown from the scratchpad by other means than ours (the user's
                // focus), so that it goes back there and later comes back as it was before.
                if (auto record = stashRecordOf(text, w.id)) {
                    w.stashedByUs = std::move(record);
                    w.stashMark = text;
                }
            }
            (w.stashed || !w.onScreen ? hidden : w.floating ? floating : tiled).push_back(std::move(w));
            return;
        }
        // The first of a node's focus list is the child it focuses.
        long long focusedChild = -1;
        if (const auto focus = node.find("focus");
            focus != node.end() && focus->is_array() && !focus->empty() && focus->front().is_number_integer())
            focusedChild = focus->front().get<long long>();
        const auto inFocus = [&](const json& child) { return onFocusPath && child.value("id", -2LL) == focusedChild; };
        for (const auto& child : node.value("nodes", json::array()))
            if (child.is_object()) visit(child, out, ws, visible, floating_, inFocus(child));
        // Later floating containers are drawn above earlier ones.
        const auto floats = node.value("floating_nodes", json::array());
        for (auto it = floats.rbegin(); it != floats.rend(); ++it)
            if (it->is_object()) visit(*it, out, ws, visible, true, inFocus(*it));
    }
};

class SwayConnection final : public CompositorConnection {
public:
    enum class EventsAnswer { answered, pending, refused };

    SwayConnection(IpcSocket commands, IpcSocket events, Logger& logger)
        : commands_(std::move(commands)), events_(std::move(events)), logger_(logger) {
        events_.setNonBlocking();
    }

    // Asks for the window and workspace events and waits up to `seconds` for sway's answer, which
    // comes first on the events' connection. A sway too busy to answer in time answers later: the
    // connection is ready once it has.
    EventsAnswer askForEvents(double seconds) {
        if (!events_.writeAll(message(kSubscribe, R"(["window","workspace"])"))) return EventsAnswer::refused;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!subscribed_ && !broken_) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return EventsAnswer::pending;
            pollfd p{events_.fd(), POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) broken_ = true;
            if (p.revents) take();
        }
        return subscribed_ ? EventsAnswer::answered : EventsAnswer::refused;
    }

    // A connection that ended before sway answered is ready too: its reading then fails.
    bool isReady() const override { return subscribed_ || broken_; }
    bool tellsFullscreen() const override { return true; }

    std::optional<CompositorState> read() override {
        auto answer = request(kGetTree, "");
        if (!answer) return std::nullopt;
        return parseSwayTree(*answer);
    }

    void subscribe(std::function<void()> changed) override {
        changed_ = std::move(changed);
        notifier_ = std::make_unique<QSocketNotifier>(events_.fd(), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { onEvents(); });
    }

    bool stash(const CompositorWindow& w, const StashRecord& record) override {
        return run(criteria(w) + " mark --add " + quotedArgument(stashMarkFor(w.id, record)) + ", move scratchpad");
    }

    // The scratchpad shows a window floating on the current workspace: there it takes its size and
    // place (a place is on the workspace shown there, so before it moves), then goes to its
    // workspace, and back into the tiling (beside the one its workspace focuses, as sway places it).
    bool restore(const CompositorWindow& w, const StashRecord& record) override {
        std::string command = criteria(w);
        if (!w.stashMark.empty()) command += " unmark " + quotedArgument(w.stashMark) + ",";
        command += " scratchpad show";
        if (record.floating && record.bounds.width > 0 && record.bounds.height > 0) {
            const auto px = [](double v) { return std::to_string(std::llround(v)) + " px"; };
            command += ", resize set width " + px(record.bounds.width) + " height " + px(record.bounds.height) +
                       ", move absolute position " + px(record.bounds.x) + " " + px(record.bounds.y);
        }
        if (!record.workspace.empty()) command += ", move container to workspace " + quotedArgument(record.workspace);
        if (!record.floating) command += ", floating disable";
        return run(command);
    }

    bool focus(const CompositorWindow& w) override { return run(criteria(w) + " focus"); }
    bool close(const CompositorWindow& w) override { return run(criteria(w) + " kill"); }

    bool present(const CompositorWindow& w, const CompositorOutput& output) override {
        return run(criteria(w) + " floating enable, sticky enable, border none, move container to output " +
                   quotedArgument(output.name) + ", fullscreen enable, focus");
    }

private:
    static std::string criteria(const CompositorWindow& w) {
        // The id came from sway as a number; nothing else reaches the command.
        return "[con_id=" + std::to_string(std::stoll(w.id)) + "]";
    }

    std::optional<std::string> request(std::uint32_t type, std::string_view payload) {
        if (broken_) return std::nullopt;
        if (commands_.writeAll(message(type, payload))) {
            if (auto head = commands_.readExactly(kHeader)) {
                if (auto parsed = header(*head); parsed && parsed->second == type) {
                    if (auto body = commands_.readExactly(parsed->first)) return body;
                }
            }
        }
        broken_ = true;
        return std::nullopt;
    }

    bool run(const std::string& command) {
        auto answer = request(kRunCommand, command);
        if (!answer) return false;
        auto results = json::parse(*answer, nullptr, false);
        if (!results.is_array() || results.empty()) return false;
        for (const auto& r : results)
            if (!r.is_object() || !r.value("success", false)) {
                logger_.log(LogLevel::info, CompositorDesktop::kCategory,
                            "sway refused a command: " + (r.is_object() ? stringOf(r, "error") : std::string()));
                return false;
            }
        return true;
    }

    // Reads what the events' connection has; true when a whole message came (or the connection ended).
    bool take() {
        auto bytes = events_.readAvailable();
        if (!bytes) {
            broken_ = true;
            return true;
        }
        pending_ += *bytes;
        bool any = false;
        while (auto parsed = header(pending_)) {
            if (pending_.size() < kHeader + parsed->first) break;
            if (!subscribed_) {
                // The first message is the answer to the subscription.
                const auto body = json::parse(pending_.substr(kHeader, parsed->first), nullptr, false);
                if (parsed->second != kSubscribe || !body.is_object() || body.value("success", false) != true) {
                    logger_.log(LogLevel::warning, CompositorDesktop::kCategory, "sway took no subscription");
                    broken_ = true;
                    return true;
                }
                subscribed_ = true;
            }
            pending_.erase(0, kHeader + parsed->first);
            any = true;
        }
        if (pending_.size() >= kHeader && !header(pending_)) pending_.clear(); // not the protocol: start again
        return any;
    }

    void onEvents() {
        const bool any = take();
        if (broken_) notifier_->setEnabled(false);
        if ((any || broken_) && changed_) changed_();
    }

    IpcSocket commands_;
    IpcSocket events_;
    Logger& logger_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> changed_;
    std::string pending_;
    bool subscribed_ = false;
    bool broken_ = false;
};

} // namespace

std::optional<CompositorState> parseSwayTree(const std::string& text) {
    auto tree = json::parse(text, nullptr, false);
    if (!tree.is_object() || stringOf(tree, "type") != "root") return std::nullopt;
    Walk walk;
    try {
        walk.visit(tree, {}, {}, true, false, false);
    } catch (const json::exception&) {
        return std::nullopt;
    }
    auto& windows = walk.state.windows;
    // Front to back: the focused window, floating ones above tiled ones, then what is out of sight.
    for (auto* group : {&walk.floating, &walk.tiled, &walk.hidden})
        for (auto& w : *group) windows.push_back(std::move(w));
    std::stable_partition(windows.begin(), windows.end(), [](const auto& w) { return w.focused; });
    return std::move(walk.state);
}

DesktopOpening openSwayDesktop(const DesktopContext& context) {
    const auto& path = context.environment.swaySocket;
    if (!path) return {nullptr, "SWAYSOCK is not set"};
    std::string error;
    auto commands = IpcSocket::connect(*path, &error);
    if (!commands) return {nullptr, "the IPC socket " + *path + " does not answer (" + error + ")"};
    auto events = IpcSocket::connect(*path, &error);
    if (!events) return {nullptr, "the IPC socket " + *path + " does not answer (" + error + ")"};
    // The events come on their own connection.
    auto connection = std::make_unique<SwayConnection>(std::move(*commands), std::move(*events), context.logger);
    const auto subscription = connection->askForEvents(IpcSocket::kTimeout);
    if (subscription == SwayConnection::EventsAnswer::refused)
        return {nullptr, "the IPC socket " + *path + " took no subscription"};
    const bool answered = subscription == SwayConnection::EventsAnswer::answered;
    if (answered && !connection->read()) return {nullptr, "the IPC socket " + *path + " gave no window tree"};
    auto desktop =
        std::make_unique<CompositorDesktop>(std::move(connection), makeSessionIdle(context.clocks, context.logger),
                                            context.runLoop, context.clocks, context.logger, context.entries);
    if (!answered)
        return {std::move(desktop), "sway's IPC socket " + *path + " takes connections but sway has not answered yet"};
    return {std::move(desktop), "sway's IPC socket " + *path + " answers"};
}

} // namespace platform::linux_backend
