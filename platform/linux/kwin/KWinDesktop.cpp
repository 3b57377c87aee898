#include "platform/linux/kwin/KWinDesktop.hpp"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/Files.hpp"
#include "platform/linux/SessionIdle.hpp"
#include "platform/linux/kwin/KWinScriptText.hpp"
#include "posix/ProcFiles.hpp"

namespace platform::linux_backend {
namespace {

using json = nlohmann::json;

constexpr auto kKWinService = "org.kde.KWin";
constexpr auto kScriptingPath = "/Scripting";
constexpr auto kScriptingInterface = "org.kde.kwin.Scripting";
constexpr int kCallTimeoutMs = 2000;
constexpr std::string_view kPlaceholder = "@CORVE_SERVICE@";
// How often and how far apart a KWin that came back is asked to load the script while its
// scripting service is not up yet: 10 s in all.
constexpr int kReloadAttempts = 40;
constexpr int kReloadIntervalMs = 250;
// How often KWin is asked whether our script is still loaded: any program of the user may unload
// it, and it is loaded again at once.
constexpr int kLoadedCheckMs = 1000;

Rect rectFrom(const json& value) {
    if (!value.is_object()) return {};
    return Rect{value.value("x", 0.0), value.value("y", 0.0), value.value("width", 0.0), value.value("height", 0.0)};
}

// No answer in time, as opposed to an answer that refuses.
bool timedOut(const QDBusMessage& reply) {
    return reply.errorName() == "org.freedesktop.DBus.Error.NoReply" ||
           reply.errorName() == "org.freedesktop.DBus.Error.Timeout";
}

std::string stringAt(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The script's view of one KWin, behind our exported object.
class KWinConnection final : public CompositorConnection {
public:
    KWinConnection(QDBusConnection bus, Logger& logger, KWinOptions options)
        : bus_(std::move(bus)), logger_(logger), options_(options), endpoint_(*this) {
        keepAlive_.setSingleShot(true);
        QObject::connect(&keepAlive_, &QTimer::timeout, [this] { answerPending(); });
        retry_.setSingleShot(true);
        QObject::connect(&retry_, &QTimer::timeout, [this] { reload(retryAttempt_); });
        loadedCheck_.setInterval(kLoadedCheckMs);
        QObject::connect(&loadedCheck_, &QTimer::timeout, [this] { checkLoaded(); });
    }

    ~KWinConnection() override {
        retry_.stop();
        loadedCheck_.stop();
        // Requests still queued reach the script before it is unloaded: KWin reads in order. Those
        // queued after the script's last fetch (two requests in a row) wait for its next one, briefly.
        answerPending();
        if (loaded_ && !lost_ && !requests_.empty()) {
            QEventLoop wait;
            QTimer limit;
            limit.setSingleShot(true);
            QObject::connect(&limit, &QTimer::timeout, &wait, &QEventLoop::quit);
            limit.start(kCallTimeoutMs);
            flushing_ = &wait;
            wait.exec();
            flushing_ = nullptr;
        }
        if (loaded_) {
            auto m = QDBusMessage::createMethodCall(kKWinService, kScriptingPath, kScriptingInterface, "unloadScript");
            m << plugin_;
            bus_.call(m, QDBus::Block, kCallTimeoutMs);
        }
        if (registered_) bus_.unregisterObject(kKWinScriptPath);
        removeScriptFile();
        if (!recordFile_.empty()) {
            std::error_code ec;
            std::filesystem::remove(recordFile_, ec);
        }
    }

    // Loads and starts the script and waits for its first report; empty when it came, else why not.
    std::string open(const std::optional<std::string>& runtimeDir) {
        if (!bus_.isConnected()) return "no session bus";
        const auto owner = bus_.interface()->serviceOwner(kKWinService);
        if (!owner.isValid() || owner.value().isEmpty()) return "org.kde.KWin is not on the session bus";
        owner_ = owner.value();
        runtimeDir_ = runtimeDir;
        watcher_ = std::make_unique<QDBusServiceWatcher>(kKWinService, bus_, QDBusServiceWatcher::WatchForOwnerChange);
        QObject::connect(watcher_.get(), &QDBusServiceWatcher::serviceOwnerChanged,
                         [this](const QString&, const QString&, const QString& newOwner) { ownerChanged(newOwner); });

        const auto script = kwinScriptFor(bus_.baseService().toStdString());
        if (!script) return "this program has no unique name on the session bus";
        if (auto error = writeScriptFile(*script, runtimeDir); !error.empty()) return error;
        if (!bus_.registerVirtualObject(kKWinScriptPath, &endpoint_))
            return "the object " + std::string(kKWinScriptPath) + " cannot be exported on the session bus";
        registered_ = true;

        plugin_ = QString("corve-%1").arg(::getpid());
        // Scripts of earlier runs that were killed, and one of this name, go first (KWin takes calls in order).
        unloadStaleScripts();
        unloadScript(plugin_);
        // Kept before the load: a run killed any time after it leaves a script that is found.
        writeRecord();
        auto load = QDBusMessage::createMethodCall(kKWinService, kScriptingPath, kScriptingInterface, "loadScript");
        load << QString::fromStdString(scriptFile_.string()) << plugin_;
        // KWin takes its name before its scripting service is up (at session start): a short wait.
        auto loaded = bus_.call(load, QDBus::Block, kCallTimeoutMs);
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(options_.firstReportSeconds);
        while (loaded.type() == QDBusMessage::ErrorMessage &&
               loaded.errorName() == "org.freedesktop.DBus.Error.UnknownObject" &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            loaded = bus_.call(load, QDBus::Block, kCallTimeoutMs);
        }
        // A KWin too busy to answer in time (a loaded login) still carries out the calls in order
        // once it goes on: the script is started behind the load, and its first report awaited.
        bool busy = timedOut(loaded);
        if (!busy && loaded.type() != QDBusMessage::ReplyMessage)
            return "KWin's scripting does not answer (" + loaded.errorMessage().toStdString() + ")";
        if (!busy && loaded.arguments().value(0).toInt() < 0) return "KWin did not load the script";
        loaded_ = true;
        loadedCheck_.start();
        const auto start = QDBusMessage::createMethodCall(kKWinService, kScriptingPath, kScriptingInterface, "start");
        if (busy) {
            bus_.send(start);
        } else {
            const auto started = bus_.call(start, QDBus::Block, kCallTimeoutMs);
            busy = timedOut(started);
            if (!busy && started.type() != QDBusMessage::ReplyMessage)
                return "KWin did not start the script (" + started.errorMessage().toStdString() + ")";
        }

        if (!state_) {
            QEventLoop wait;
            QTimer limit;
            limit.setSingleShot(true);
            QObject::connect(&limit, &QTimer::timeout, &wait, &QEventLoop::quit);
            waiting_ = &wait;
            limit.start(static_cast<int>(options_.firstReportSeconds * 1000));
            wait.exec();
            waiting_ = nullptr;
        }
        if (!state_ && !busy) {
            removeScriptFile();
            return "the script loaded into KWin sent no report";
        }
        if (!state_)
            logger_.log(LogLevel::info, CompositorDesktop::kCategory,
                        "KWin is too busy to answer yet: the script's first report is awaited");
        return {};
    }

    bool isReady() const override { return state_.has_value() || lost_; }

    std::optional<CompositorState> read() override {
        if (lost_) return std::nullopt;
        return state_ ? *state_ : CompositorState{};
    }

    void subscribe(std::function<void()> changed) override { changed_ = std::move(changed); }

    // KWin keeps a minimized window's place, size and desktop itself.
    bool stash(const CompositorWindow& window, const StashRecord&) override { return request("minimize", window); }
    bool restore(const CompositorWindow& window, const StashRecord&) override { return request("unminimize", window); }
    // The script keeps what it minimized for us and carries out requests in order.
    bool restoresOnlyItsOwn() const override { return true; }
    bool focus(const CompositorWindow& window) override { return request("activate", window); }
    bool close(const CompositorWindow& window) override { return request("close", window); }
    bool present(const CompositorWindow& window, const CompositorOutput& output) override {
        return request("present", window, {{"output", output.name}});
    }

private:
    class Endpoint final : public QDBusVirtualObject {
    public:
        explicit Endpoint(KWinConnection& owner) : owner_(owner) {}
        bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
            return owner_.handle(message);
        }
        QString introspect(const QString&) const override {
            return QString(
                       "<interface name=\"%1\">"
                       "<method name=\"report\"><arg name=\"state\" type=\"s\" direction=\"in\"/></method>"
                       "<method name=\"next\"><arg name=\"requests\" type=\"s\" direction=\"out\"/></method>"
                       "</interface>")
                .arg(kKWinScriptInterface);
        }

    private:
        KWinConnection& owner_;
    };

    bool handle(const QDBusMessage& message) {
        if (message.type() != QDBusMessage::MethodCallMessage) return false;
        if (!message.interface().isEmpty() && message.interface() != kKWinScriptInterface) return false;
        // Only KWin itself speaks for the windows: any other connection is turned away.
        if (owner_.isEmpty() || message.service() != owner_) {
            bus_.send(message.createErrorReply(QDBusError::AccessDenied, "only KWin may call this object"));
            return true;
        }
        if (message.member() == "report" && message.signature() == "s") {
            auto parsed = parseKWinReport(message.arguments().value(0).toString().toStdString());
            if (message.isReplyRequired()) bus_.send(message.createReply());
            if (!parsed) {
                logger_.log(LogLevel::warning, CompositorDesktop::kCategory,
                            "KWin's script sent a report that is not one");
                return true;
            }
            state_ = std::move(*parsed);
            // A KWin that came back runs our script again: the workspace is back.
            lost_ = false;
            // KWin has read the script by the time it runs.
            removeScriptFile();
            if (waiting_) waiting_->quit();
            if (changed_) changed_();
            return true;
        }
        if (message.member() == "next" && message.signature().isEmpty()) {
            answerPending();
            message.setDelayedReply(true);
            pending_ = message;
            if (!requests_.empty()) {
                answerPending();
                if (flushing_) flushing_->quit();
            } else
                keepAlive_.start(static_cast<int>(options_.keepAliveSeconds * 1000));
            return true;
        }
        bus_.send(message.createErrorReply(QDBusError::UnknownMethod, "no such method"));
        return true;
    }

    bool request(const char* op, const CompositorWindow& window, json extra = json::object()) {
        if (lost_ || !loaded_) return false;
        extra["op"] = op;
        extra["id"] = window.id;
        requests_.push_back(std::move(extra));
        if (pending_) answerPending();
        return true;
    }

    // Hands the queued requests (maybe none) to the script's waiting fetch.
    void answerPending() {
        keepAlive_.stop();
        if (!pending_) return;
        json list = json::array();
        for (auto& r : requests_) list.push_back(std::move(r));
        requests_.clear();
        bus_.send(pending_->createReply(QString::fromStdString(list.dump())));
        pending_.reset();
    }

    void ownerChanged(const QString& newOwner) {
        if (newOwner == owner_) return;
        // KWin went away or was replaced: the script went with it and nothing it reported holds.
        const bool wasLost = lost_;
        lost_ = true;
        loaded_ = false;
        pending_.reset();
        requests_.clear();
        state_.reset();
        owner_ = newOwner;
        retry_.stop();
        if (!wasLost && changed_) changed_();
        // A KWin that started again (a restart, or a crash it came back from) gets our script again.
        if (!newOwner.isEmpty()) reload(0);
    }

    // Loads and starts the script in a KWin that took the name while this program runs, without
    // waiting on it: its first report brings the workspace back. KWin takes its name before its
    // scripting service is up: the load is tried again for a while.
    void reload(int attempt) {
        if (owner_.isEmpty() || loaded_) return;
        const auto script = kwinScriptFor(bus_.baseService().toStdString());
        if (!script) return;
        if (scriptFile_.empty())
            if (auto error = writeScriptFile(*script, runtimeDir_); !error.empty())
                return logger_.log(LogLevel::warning, CompositorDesktop::kCategory, "KWin is back, but " + error);
        unloadScript(plugin_);
        auto load = QDBusMessage::createMethodCall(kKWinService, kScriptingPath, kScriptingInterface, "loadScript");
        load << QString::fromStdString(scriptFile_.string()) << plugin_;
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(load, kCallTimeoutMs), &retry_);
        QObject::connect(
            watcher, &QDBusPendingCallWatcher::finished, watcher,
            [this, attempt, owner = owner_](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (owner != owner_ || loaded_) return;
                const QDBusMessage reply = finished->reply();
                if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toInt() >= 0) {
                    loaded_ = true;
                    loadedCheck_.start();
                    bus_.send(
                        QDBusMessage::createMethodCall(kKWinService, kScriptingPath, kScriptingInterface, "start"));
                    return;
                }
                if (attempt + 1 >= kReloadAttempts) {
                    logger_.log(
                        LogLevel::warning, CompositorDesktop::kCategory,
                        "KWin is back, but does not load our script (" + reply.errorMessage().toStdString() + ")");
                    removeScriptFile();
                    return;
                }
                retryAttempt_ = attempt + 1;
                retry_.start(kReloadIntervalMs);
            });
    }

    // Asks KWin whether our script is still loaded, and loads it again when something unloaded it.
    void checkLoaded() {
        if (!loaded_ || lost_ || owner_.isEmpty() || checking_) return;
        auto ask = QDBusMessage::createMethodCall(kKWinService, kScriptingPath, kScriptingInterface, "isScriptLoaded");
        ask << plugin_;
        checking_ = true;
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(ask, kCallTimeoutMs), &loadedCheck_);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [this, owner = owner_](QDBusPendingCallWatcher* finished) {
                             finished->deleteLater();
                             checking_ = false;
                             const QDBusMessage reply = finished->reply();
                             // No answer in time, or another KWin by now: the next check or the
                             // owner's change decides.
                             if (owner != owner_ || !loaded_ || lost_ || reply.type() != QDBusMessage::ReplyMessage ||
                                 reply.arguments().value(0).toBool())
                                 return;
                             logger_.log(LogLevel::warning, CompositorDesktop::kCategory,
                                         "our KWin script was unloaded; loading it again");
                             loaded_ = false;
                             loadedCheck_.stop();
                             // The fetch it left waiting reaches no script: requests wait for the
                             // next one's.
                             keepAlive_.stop();
                             pending_.reset();
                             reload(0);
                         });
    }

    void unloadScript(const QString& plugin) {
        auto unload = QDBusMessage::createMethodCall(kKWinService, kScriptingPath, kScriptingInterface, "unloadScript");
        unload << plugin;
        bus_.send(unload);
    }

    // Each run keeps a record of the script it loaded in the runtime folder (its name, and its
    // process's start, so that a process id used again is told apart) until it unloads it. A run
    // that was killed left its script loaded, answering no one: the next start unloads it.
    std::filesystem::path recordFolder() const {
        if (!runtimeDir_ || runtimeDir_->empty()) return {};
        return std::filesystem::path(*runtimeDir_) / "corve-kwin-scripts";
    }

    static std::optional<std::string> startOf(std::int32_t pid) {
        const auto text = posix::read("/proc/" + std::to_string(pid) + "/stat");
        const auto stat = text ? corve::posix::readProcStat(*text) : std::nullopt;
        if (!stat || !stat->startTicks) return std::nullopt;
        return std::to_string(*stat->startTicks);
    }

    void writeRecord() {
        const auto folder = recordFolder();
        const auto start = startOf(static_cast<std::int32_t>(::getpid()));
        if (folder.empty() || !start || !recordFile_.empty()) return;
        recordFile_ = folder / plugin_.toStdString();
        if (!posix::createDirectories(folder) || !posix::writeAtomically(recordFile_, *start)) recordFile_.clear();
    }

    void unloadStaleScripts() {
        const auto folder = recordFolder();
        std::error_code ec;
        if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            const auto name = entry.path().filename().string();
            std::int32_t pid = 0;
            const auto digits = std::string_view(name).substr(std::min<std::size_t>(name.size(), 6));
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
            if (!name.starts_with("corve-") || error != std::errc() || end != digits.data() + digits.size() ||
                pid <= 0 || pid == ::getpid())
                continue;
            const auto recorded = posix::read(entry.path(), 64);
            if (recorded && startOf(pid) == *recorded) continue; // that run goes on
            unloadScript(QString::fromStdString(name));
            std::filesystem::remove(entry.path(), ec);
            logger_.log(
                LogLevel::info, CompositorDesktop::kCategory,
                "unloaded the KWin script " + name + " of a run of this program that ended without unloading it");
        }
    }

    std::string writeScriptFile(const std::string& script, const std::optional<std::string>& runtimeDir) {
        std::filesystem::path folder = runtimeDir && !runtimeDir->empty() ? *runtimeDir : "/tmp";
        auto pattern = (folder / "corve-kwin-XXXXXX.js").string();
        const int fd = ::mkstemps(pattern.data(), 3);
        if (fd < 0) return "the script cannot be written to " + folder.string() + ": " + std::strerror(errno);
        scriptFile_ = pattern;
        std::size_t done = 0;
        while (done < script.size()) {
            const auto n = ::write(fd, script.data() + done, script.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ::close(fd);
                return "the script cannot be written to " + scriptFile_.string();
            }
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
        return {};
    }

    void removeScriptFile() {
        if (scriptFile_.empty()) return;
        std::error_code ec;
        std::filesystem::remove(scriptFile_, ec);
        scriptFile_.clear();
    }

    QDBusConnection bus_;
    Logger& logger_;
    KWinOptions options_;
    Endpoint endpoint_;
    QTimer keepAlive_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
    QTimer retry_; // the next load into a KWin that came back
    QTimer loadedCheck_;
    bool checking_ = false;
    int retryAttempt_ = 0;
    std::optional<std::string> runtimeDir_;
    std::filesystem::path recordFile_;
    QString owner_;
    QString plugin_;
    std::filesystem::path scriptFile_;
    bool registered_ = false;
    bool loaded_ = false;
    bool lost_ = false;
    QEventLoop* waiting_ = nullptr;
    QEventLoop* flushing_ = nullptr; // while the last requests wait for the script's fetch
    std::optional<CompositorState> state_;
    std::function<void()> changed_;
    std::optional<QDBusMessage> pending_;
    std::deque<json> requests_;
};

} // namespace

std::optional<std::string> kwinScriptFor(const std::string& uniqueName) {
    // A unique name is ":" and digits and dots: nothing that could end the script's string.
    if (uniqueName.size() < 2 || uniqueName.front() != ':') return std::nullopt;
    for (char c : uniqueName.substr(1))
        if (!(c == '.' || (c >= '0' && c <= '9'))) return std::nullopt;
    std::string script = kKWinScriptText;
    const auto at = script.find(kPlaceholder);
    if (at == std::string::npos) return std::nullopt;
    script.replace(at, kPlaceholder.size(), uniqueName);
    return script;
}

std::optional<CompositorState> parseKWinReport(const std::string& report) {
    const auto root = json::parse(report, nullptr, false);
    if (!root.is_object() || !root.contains("windows") || !root["windows"].is_array()) return std::nullopt;
    CompositorState state;
    for (const auto& w : root["windows"]) {
        if (!w.is_object()) continue;
        CompositorWindow window;
        window.id = stringAt(w, "id");
        if (window.id.empty()) continue;
        // A native Wayland app names its desktop entry; an X11 one (and some Wayland ones) only its class.
        window.appID = stringAt(w, "desktopFileName");
        if (window.appID.ends_with(".desktop")) window.appID.resize(window.appID.size() - 8);
        if (window.appID.empty()) window.appID = stringAt(w, "resourceClass");
        window.title = stringAt(w, "caption");
        if (const auto pid = w.find("pid"); pid != w.end() && pid->is_number_integer())
            window.pid = pid->get<std::int32_t>();
        window.focused = w.value("active", false);
        window.stashed = w.value("minimized", false);
        window.onScreen = !window.stashed && w.value("onCurrentDesktop", true);
        window.floating = true;
        window.output = stringAt(w, "output");
        window.bounds = rectFrom(w.value("frame", json()));
        window.frame = window.bounds;
        state.windows.push_back(std::move(window));
    }
    if (const auto outputs = root.find("outputs"); outputs != root.end() && outputs->is_array()) {
        for (const auto& o : *outputs) {
            if (!o.is_object()) continue;
            CompositorOutput output{stringAt(o, "name"), rectFrom(o.value("frame", json())),
                                    rectFrom(o.value("visibleFrame", json()))};
            state.outputs.push_back(std::move(output));
        }
    }
    return state;
}

DesktopOpening openKWinDesktop(const DesktopContext& context, QDBusConnection sessionBus, QDBusConnection systemBus,
                               KWinOptions options) {
    auto connection = std::make_unique<KWinConnection>(sessionBus, context.logger, options);
    if (auto why = connection->open(context.environment.runtimeDir); !why.empty()) return {nullptr, why};
    auto idle = std::make_unique<SessionIdle>(sessionBus, systemBus, context.clocks, context.logger);
    auto desktop = std::make_unique<CompositorDesktop>(std::move(connection), std::move(idle), context.runLoop,
                                                       context.clocks, context.logger, context.entries);
    return {std::move(desktop), "KWin runs our script and reports its windows"};
}

DesktopOpening makeKWinDesktop(const DesktopContext& context) {
    return openKWinDesktop(context, QDBusConnection::sessionBus(), QDBusConnection::systemBus());
}

} // namespace platform::linux_backend
