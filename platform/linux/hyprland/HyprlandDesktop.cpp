#include "platform/linux/hyprland/HyprlandDesktop.hpp"

#include <QSocketNotifier>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "platform/linux/IpcSocket.hpp"

namespace platform::linux_backend {
namespace {

using nlohmann::json;

constexpr std::string_view kSpecial = "special:stillwend";
constexpr std::size_t kAnswerLimit = 16u << 20;
// A window this program put on its special workspace carries a tag with where it was, so that any
// of its processes can bring it back as it was: "<prefix><floating 0|1>:<workspace focus 0|1>:
// <x>_<y>_<width>_<height>:<workspace>" (dispatch lines split on commas, semicolons and spaces).
constexpr std::string_view kStashTag = "stillwend:";

std::string stringOf(const json& node, const char* key) {
    auto found = node.find(key);
    return found != node.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Window addresses are hexadecimal numbers; nothing else may reach a dispatch line.
bool isAddress(std::string_view text) {
    if (text.size() < 3 || text.size() > 18 || text.substr(0, 2) != "0x") return false;
    return std::all_of(text.begin() + 2, text.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Monitor and workspace names go into dispatch lines, which split on commas and semicolons.
bool isPlainName(std::string_view text) {
    return !text.empty() && text.size() < 128 && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == ':';
    });
}

std::string stashTagFor(const StashRecord& r) {
    const auto number = [](double v) { return std::to_string(std::llround(v)); };
    return std::string(kStashTag) + (r.floating ? "1:" : "0:") + (r.workspaceFocus ? "1:" : "0:") + number(r.bounds.x) +
           "_" + number(r.bounds.y) + "_" + number(r.bounds.width) + "_" + number(r.bounds.height) + ":" + r.workspace;
}

// The record a tag of ours carries; none for another tag. Hyprland lists a tag set by a dispatch
// with a "*" after it.
std::optional<StashRecord> stashRecordOf(std::string_view tag) {
    if (tag.ends_with('*')) tag.remove_suffix(1);
    if (!tag.starts_with(kStashTag)) return std::nullopt;
    tag.remove_prefix(kStashTag.size());
    std::string_view fields[3];
    for (auto& field : fields) {
        const auto colon = tag.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        field = tag.substr(0, colon);
        tag.remove_prefix(colon + 1);
    }
    if ((fields[0] != "0" && fields[0] != "1") || (fields[1] != "0" && fields[1] != "1") || !isPlainName(tag))
        return std::nullopt;
    double numbers[4];
    std::string_view geometry = fields[2];
    for (int i = 0; i < 4; ++i) {
        const auto end = i < 3 ? geometry.find('_') : geometry.size();
        if (end == std::string_view::npos) return std::nullopt;
        long long value = 0;
        const auto part = geometry.substr(0, end);
        const auto [last, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (error != std::errc() || last != part.data() + part.size() || value < -1000000 || value > 1000000)
            return std::nullopt;
        numbers[i] = static_cast<double>(value);
        geometry.remove_prefix(std::min(geometry.size(), end + 1));
    }
    return StashRecord{std::string(tag), fields[0] == "1", Rect{numbers[0], numbers[1], numbers[2], numbers[3]},
                       fields[1] == "1"};
}

class HyprlandConnection final : public CompositorConnection {
public:
    HyprlandConnection(std::string folder, IpcSocket events, Logger& logger)
        : folder_(std::move(folder)), events_(std::move(events)), logger_(logger) {}

    std::optional<std::string> request(std::string_view line) {
        if (broken_) return std::nullopt;
        auto socket = IpcSocket::connect(folder_ + "/.socket.sock");
        if (!socket || !socket->writeAll(line)) return std::nullopt;
        return socket->readToEnd(kAnswerLimit);
    }

    std::optional<CompositorState> read() override {
        auto clients = request("j/clients");
        auto monitors = clients ? request("j/monitors") : std::nullopt;
        auto state = monitors ? parseHyprlandState(*clients, *monitors) : std::nullopt;
        if (!state) broken_ = true;
        return state;
    }

    void subscribe(std::function<void()> changed) override {
        changed_ = std::move(changed);
        events_.setNonBlocking();
        notifier_ = std::make_unique<QSocketNotifier>(events_.fd(), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { onEvents(); });
    }

    bool stash(const CompositorWindow& w, const StashRecord& record) override {
        // A Hyprland without tags (before 0.40) still hides: the record is asked for on its own.
        if (isPlainName(record.workspace)) dispatch({"tagwindow +" + stashTagFor(record) + " address:" + w.id}, w);
        return dispatch({"movetoworkspacesilent " + std::string(kSpecial) + ",address:" + w.id}, w);
    }

    bool restore(const CompositorWindow& w, const StashRecord& record) override {
        if (!isPlainName(record.workspace)) return false;
        std::vector<std::string> lines{"movetoworkspacesilent name:" + record.workspace + ",address:" + w.id};
        if (!record.floating) {
            lines.push_back("settiled address:" + w.id);
        } else if (record.bounds.width > 0 && record.bounds.height > 0) {
            const auto number = [](double v) { return std::to_string(std::llround(v)); };
            lines.push_back("resizewindowpixel exact " + number(record.bounds.width) + " " +
                            number(record.bounds.height) + ",address:" + w.id);
            lines.push_back("movewindowpixel exact " + number(record.bounds.x) + " " + number(record.bounds.y) +
                            ",address:" + w.id);
        }
        if (!dispatch(lines, w)) return false;
        if (!w.stashMark.empty()) dispatch({"tagwindow -" + w.stashMark + " address:" + w.id}, w);
        return true;
    }

    bool focus(const CompositorWindow& w) override { return dispatch({"focuswindow address:" + w.id}, w); }
    bool close(const CompositorWindow& w) override { return dispatch({"closewindow address:" + w.id}, w); }

    bool present(const CompositorWindow& w, const CompositorOutput& output) override {
        if (!isPlainName(output.name)) return false;
        return dispatch({"focuswindow address:" + w.id, "setfloating address:" + w.id, "movewindow mon:" + output.name,
                         "pin address:" + w.id, "fullscreen 0"},
                        w);
    }

private:
    bool dispatch(const std::vector<std::string>& lines, const CompositorWindow& w) {
        if (!isAddress(w.id)) return false;
        std::string batch = "[[BATCH]]";
        for (std::size_t i = 0; i < lines.size(); ++i) batch += (i ? ";dispatch " : "dispatch ") + lines[i];
        auto answer = request(lines.size() == 1 ? "dispatch " + lines.front() : batch);
        if (!answer) return false;
        // Each command answers "ok", or says why not.
        std::string expected;
        for (std::size_t i = 0; i < lines.size(); ++i) expected += "ok";
        std::string compact;
        for (char c : *answer)
            if (!std::isspace(static_cast<unsigned char>(c))) compact += c;
        if (compact == expected) return true;
        logger_.log(LogLevel::info, CompositorDesktop::kCategory, "Hyprland refused a command: " + *answer);
        return false;
    }

    void onEvents() {
        auto bytes = events_.readAvailable();
        if (!bytes) {
            notifier_->setEnabled(false);
            broken_ = true;
            if (changed_) changed_();
            return;
        }
        pending_ += *bytes;
        bool any = false;
        for (auto end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
            const std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            const auto name = line.substr(0, line.find(">>"));
            // Window, focus, workspace and monitor events change what the backend answers.
            static const char* const kRelevant[] = {
                "openwindow",   "closewindow",   "movewindow",       "movewindowv2",    "activewindowv2",
                "windowtitle",  "windowtitlev2", "workspace",        "workspacev2",     "focusedmon",
                "focusedmonv2", "monitoradded",  "monitoraddedv2",   "monitorremoved",  "changefloatingmode",
                "fullscreen",   "pin",           "destroyworkspace", "createworkspace", "moveworkspace",
                "activespecial"};
            if (std::find(std::begin(kRelevant), std::end(kRelevant), name) != std::end(kRelevant)) any = true;
        }
        if (pending_.size() > 65536) pending_.clear();
        if (any && changed_) changed_();
    }

    std::string folder_;
    IpcSocket events_;
    Logger& logger_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> changed_;
    std::string pending_;
    bool broken_ = false;
};

} // namespace

std::optional<CompositorState> parseHyprlandState(const std::string& clientsText, const std::string& monitorsText) {
    auto clients = json::parse(clientsText, nullptr, false);
    auto monitors = json::parse(monitorsText, nullptr, false);
    if (!clients.is_array() || !monitors.is_array()) return std::nullopt;
    CompositorState state;
    try {
        std::map<long long, std::string> monitorNames;
        std::map<long long, long long> shownWorkspace, shownSpecial;
        std::map<long long, std::string> activeNames;
        for (const auto& m : monitors) {
            if (!m.is_object()) continue;
            const auto id = m.value("id", -1LL);
            const double scale = std::max(0.1, m.value("scale", 1.0));
            CompositorOutput o;
            o.name = stringOf(m, "name");
            o.frame = Rect{m.value("x", 0.0), m.value("y", 0.0), m.value("width", 0.0) / scale,
                           m.value("height", 0.0) / scale};
            o.visibleFrame = o.frame;
            if (auto r = m.find("reserved"); r != m.end() && r->is_array() && r->size() == 4) {
                const double left = (*r)[0].get<double>(), top = (*r)[1].get<double>();
                const double right = (*r)[2].get<double>(), bottom = (*r)[3].get<double>();
                o.visibleFrame = Rect{o.frame.x + left, o.frame.y + top, std::max(0.0, o.frame.width - left - right),
                                      std::max(0.0, o.frame.height - top - bottom)};
            }
            monitorNames[id] = o.name;
            if (auto w = m.find("activeWorkspace"); w != m.end() && w->is_object()) {
                shownWorkspace[id] = w->value("id", 0LL);
                activeNames[id] = stringOf(*w, "name");
            }
            if (auto w = m.find("specialWorkspace"); w != m.end() && w->is_object())
                shownSpecial[id] = w->value("id", 0LL);
            state.outputs.push_back(std::move(o));
        }
        std::vector<std::pair<long long, CompositorWindow>> ordered;
        for (const auto& c : clients) {
            if (!c.is_object() || !c.value("mapped", true)) continue;
            CompositorWindow w;
            w.id = stringOf(c, "address");
            w.appID = stringOf(c, "class");
            w.title = stringOf(c, "title");
            const auto pid = c.value("pid", 0LL);
            w.pid = pid > 0 && pid <= 0x7fffffff ? static_cast<std::int32_t>(pid) : 0;
            const auto history = c.value("focusHistoryID", 1LL << 40);
            w.focused = history == 0;
            w.floating = c.value("floating", false);
            const auto monitor = c.value("monitor", -1LL);
            w.output = monitorNames.contains(monitor) ? monitorNames[monitor] : std::string();
            long long workspaceID = 0;
            if (auto ws = c.find("workspace"); ws != c.end() && ws->is_object()) {
                workspaceID = ws->value("id", 0LL);
                w.workspace = stringOf(*ws, "name");
            }
            w.stashed = w.workspace.starts_with("special:");
            if (w.workspace == kSpecial) {
                for (const auto& tag : c.value("tags", json::array())) {
                    if (!tag.is_string()) continue;
                    auto text = tag.get<std::string>();
                    if (auto record = stashRecordOf(text)) {
                        w.stashedByUs = std::move(record);
                        if (text.ends_with('*')) text.pop_back();
                        w.stashMark = text;
                    }
                }
                // Put away by an earlier form of this program, without a record: back to the
                // workspace its monitor shows, tiled.
                if (!w.stashedByUs && activeNames.contains(monitor))
                    w.stashedByUs = StashRecord{activeNames[monitor], false, {}, false};
            }
            const bool shown = (shownWorkspace.contains(monitor) && shownWorkspace[monitor] == workspaceID) ||
                               (w.stashed && shownSpecial.contains(monitor) && shownSpecial[monitor] == workspaceID);
            w.onScreen = shown && !c.value("hidden", false) && !(w.stashed && w.workspace == kSpecial);
            if (w.stashed) w.stashed = !w.onScreen || w.workspace == kSpecial;
            if (w.stashed) w.workspace.clear();
            if (auto at = c.find("at"); at != c.end() && at->is_array() && at->size() == 2)
                w.bounds.x = (*at)[0].get<double>(), w.bounds.y = (*at)[1].get<double>();
            if (auto size = c.find("size"); size != c.end() && size->is_array() && size->size() == 2)
                w.bounds.width = (*size)[0].get<double>(), w.bounds.height = (*size)[1].get<double>();
            w.frame = w.bounds;
            ordered.emplace_back(history, std::move(w));
        }
        // Each workspace's focus is its most recently focused window.
        std::map<std::string, long long> latest;
        for (const auto& [history, w] : ordered)
            if (!w.stashed && (!latest.contains(w.workspace) || history < latest[w.workspace]))
                latest[w.workspace] = history;
        for (auto& [history, w] : ordered) w.workspaceFocus = !w.stashed && latest[w.workspace] == history;
        // The focus history orders them: the most recently focused first.
        std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
            if (a.second.onScreen != b.second.onScreen) return a.second.onScreen;
            return a.first < b.first;
        });
        for (auto& [history, w] : ordered) state.windows.push_back(std::move(w));
    } catch (const json::exception&) {
        return std::nullopt;
    }
    return state;
}

std::optional<std::string> hyprlandSocketFolder(const SessionEnvironment& environment) {
    const auto& signature = environment.hyprlandSignature;
    if (!signature || signature->empty() || signature->size() > 200) return std::nullopt;
    // The signature becomes part of a path: it may not climb out of the folder.
    if (!std::all_of(
            signature->begin(), signature->end(),
            [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'; }) ||
        signature->find("..") != std::string::npos)
        return std::nullopt;
    std::error_code ec;
    if (environment.runtimeDir && !environment.runtimeDir->empty()) {
        const auto folder = *environment.runtimeDir + "/hypr/" + *signature;
        if (std::filesystem::is_socket(folder + "/.socket.sock", ec)) return folder;
    }
    const auto legacy = "/tmp/hypr/" + *signature;
    if (std::filesystem::is_socket(legacy + "/.socket.sock", ec)) return legacy;
    if (environment.runtimeDir && !environment.runtimeDir->empty())
        return *environment.runtimeDir + "/hypr/" + *signature;
    return legacy;
}

DesktopOpening openHyprlandDesktop(const DesktopContext& context) {
    auto folder = hyprlandSocketFolder(context.environment);
    if (!folder) return {nullptr, "HYPRLAND_INSTANCE_SIGNATURE does not name an instance"};
    std::string error;
    auto events = IpcSocket::connect(*folder + "/.socket2.sock", &error);
    if (!events) return {nullptr, "the event socket " + *folder + "/.socket2.sock does not answer (" + error + ")"};
    auto connection = std::make_unique<HyprlandConnection>(*folder, std::move(*events), context.logger);
    if (!connection->read())
        return {nullptr, "the request socket " + *folder + "/.socket.sock gives no windows and monitors"};
    auto desktop =
        std::make_unique<CompositorDesktop>(std::move(connection), makeSessionIdle(context.clocks, context.logger),
                                            context.runLoop, context.clocks, context.logger, context.entries);
    return {std::move(desktop), "Hyprland's sockets in " + *folder + " answer"};
}

} // namespace platform::linux_backend
