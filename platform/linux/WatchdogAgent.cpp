#include "platform/linux/WatchdogAgent.hpp"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QStringList>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Files.hpp"
#include "platform/linux/LinuxFiles.hpp"
#include "posix/ReadFile.hpp"

extern char** environ;

namespace platform::linux_backend {
namespace {

const QString kService = QStringLiteral("org.freedesktop.systemd1");
const QString kPath = QStringLiteral("/org/freedesktop/systemd1");
const QString kManager = QStringLiteral("org.freedesktop.systemd1.Manager");

QString unitName() { return QString::fromUtf8(WatchdogAgent::kUnitName.data(), WatchdogAgent::kUnitName.size()); }

std::string describe(const QDBusMessage& reply) {
    return reply.errorName().toStdString() + ": " + reply.errorMessage().toStdString();
}

// The one-letter state of /proc/<pid>/stat (after the command name, which may hold anything).
std::optional<char> processState(pid_t pid) {
    const std::string file = "/proc/" + std::to_string(pid) + "/stat";
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0) return std::nullopt;
    const std::string_view text(buffer, static_cast<std::size_t>(n));
    const auto close = text.rfind(')');
    if (close == std::string_view::npos || close + 2 >= text.size()) return std::nullopt;
    return text[close + 2];
}

} // namespace

WatchdogAgent::Paths WatchdogAgent::pathsFor(const std::filesystem::path& guard, const std::filesystem::path& config,
                                             const std::filesystem::path& stateFolder) {
    return Paths{guard, config / "systemd" / "user" / std::string(kUnitName),
                 config / "autostart" / std::string(kAutostartName),
                 stateFolder.empty() ? std::filesystem::path() : stateFolder / std::string(kLockFileName)};
}

WatchdogAgent::Paths WatchdogAgent::defaultPaths() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return pathsFor(self.parent_path() / "CorveGuard", configHome(), dataHome() / "Corve");
}

WatchdogAgent::WatchdogAgent(RunLoop& runLoop, QDBusConnection userBus, ProcessTable& processes, Logger& logger,
                             Paths paths)
    : runLoop_(runLoop),
      bus_(std::move(userBus)),
      processes_(processes),
      logger_(logger),
      paths_(std::move(paths)),
      autostart_(runLoop, paths_.autostart, paths_.guard) {}

std::optional<std::string> WatchdogAgent::execStart(const std::filesystem::path& guard) {
    const auto path = guard.string();
    if (path.empty() || path.find_first_of("\n\r") != std::string::npos) return std::nullopt;
    std::string value = "\"";
    for (char c : path) {
        if (c == '\\' || c == '"') value += '\\';
        if (c == '%' || c == '$') value += c;
        value += c;
    }
    value += '"';
    return value;
}

std::optional<std::string> WatchdogAgent::unitText(const std::filesystem::path& guard,
                                                   const std::filesystem::path& dataHome) {
    auto exec = execStart(guard);
    if (!exec) return std::nullopt;
    std::string environment;
    if (!dataHome.empty()) {
        const auto path = dataHome.string();
        if (path.find_first_of("\n\r") != std::string::npos) return std::nullopt;
        // Quoted by the unit file's rules; only the specifier sign is special here.
        environment = "Environment=\"XDG_DATA_HOME=";
        for (char c : path) {
            if (c == '\\' || c == '"') environment += '\\';
            if (c == '%') environment += c;
            environment += c;
        }
        environment += "\"\n";
    }
    // Restarted whenever it ends, however often: the default start limit would give up after a
    // few quick restarts, and a watchdog killed again and again must still come back. One that
    // stops pinging (stopped with SIGSTOP) is ended and so restarted too.
    return "[Unit]\n"
           "Description=Stillwend watchdog\n"
           "StartLimitIntervalSec=0\n"
           "\n"
           "[Service]\n"
           "ExecStart=" +
           *exec + "\n" + environment +
           "Restart=always\n"
           "RestartSec=1\n"
           "WatchdogSec=" +
           std::to_string(kWatchdogSeconds) +
           "\n"
           "NotifyAccess=main\n"
           "\n"
           "[Install]\n"
           "WantedBy=default.target\n";
}

std::filesystem::path WatchdogAgent::servedDataHome() const {
    return paths_.lockFile.empty() ? std::filesystem::path() : paths_.lockFile.parent_path().parent_path();
}

bool WatchdogAgent::guardExists() const { return ::access(paths_.guard.c_str(), X_OK) == 0; }

WatchdogAgent::Manager WatchdogAgent::manager() const {
    Manager found = Manager::autostart;
    if (bus_.isConnected()) {
        auto message = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
        message << kService;
        const auto reply = bus_.call(message, QDBus::Block, kCallTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
            reply.arguments().first().toBool())
            found = Manager::systemd;
    }
    noteManager(found);
    return found;
}

void WatchdogAgent::noteManager(Manager manager) const {
    if (noted_ == manager) return;
    noted_ = manager;
    if (manager == Manager::systemd)
        logger_.log(LogLevel::info, "watchdog", "the watchdog runs as the systemd user unit " + std::string(kUnitName));
    else
        logger_.log(
            LogLevel::info, "watchdog",
            "no systemd user manager: the watchdog starts from the autostart entry " + paths_.autostart.string());
}

std::optional<std::string> WatchdogAgent::call(const char* method, const QList<QVariant>& arguments,
                                               QVariant* reply) const {
    auto message = QDBusMessage::createMethodCall(kService, kPath, kManager, QString::fromLatin1(method));
    message.setArguments(arguments);
    const auto answer = bus_.call(message, QDBus::Block, kCallTimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage) return std::string(method) + " failed: " + describe(answer);
    if (reply && !answer.arguments().isEmpty()) *reply = answer.arguments().first();
    return std::nullopt;
}

ServiceStatus WatchdogAgent::status() const {
    if (!guardExists()) return ServiceStatus::notFound;
    if (manager() == Manager::autostart) return autostart_.status();
    // A unit written for another place of the program would start nothing: it counts as absent.
    auto wanted = unitText(paths_.guard, servedDataHome());
    if (!wanted || posix::read(paths_.unitFile) != wanted) return ServiceStatus::notRegistered;
    QVariant state;
    if (call("GetUnitFileState", {unitName()}, &state)) return ServiceStatus::notRegistered;
    const auto text = state.toString();
    return text == QStringLiteral("enabled") || text == QStringLiteral("enabled-runtime")
               ? ServiceStatus::enabled
               : ServiceStatus::notRegistered;
}

std::optional<std::string> WatchdogAgent::registerService() {
    reap();
    if (!guardExists()) return "the watchdog program is missing: " + paths_.guard.string();
    if (manager() == Manager::systemd) return registerWithSystemd();
    if (auto failure = autostart_.registerService()) return failure;
    if (runningGuards().empty()) return spawnGuard();
    return std::nullopt;
}

std::optional<std::string> WatchdogAgent::registerWithSystemd() {
    auto text = unitText(paths_.guard, servedDataHome());
    if (!text) return std::string("the watchdog's path cannot be written into a unit file");
    if (!posix::createDirectories(paths_.unitFile.parent_path()))
        return "cannot create " + paths_.unitFile.parent_path().string();
    if (!posix::writeAtomically(paths_.unitFile, *text)) return "cannot write " + paths_.unitFile.string();
    if (auto failure = call("Reload", {})) return failure;
    if (auto failure = call("EnableUnitFiles", {QStringList{unitName()}, false, true})) return failure;
    if (auto failure = call("StartUnit", {unitName(), QStringLiteral("replace")})) return failure;
    return std::nullopt;
}

std::optional<std::string> WatchdogAgent::unregisterFromSystemd() {
    std::optional<std::string> failure;
    // A unit that is not loaded has nothing to stop; every other failure is reported.
    auto stopped = call("StopUnit", {unitName(), QStringLiteral("replace")});
    if (stopped && stopped->find("NoSuchUnit") == std::string::npos) failure = stopped;
    auto disabled = call("DisableUnitFiles", {QStringList{unitName()}, false});
    if (disabled && !failure) failure = disabled;
    if (::unlink(paths_.unitFile.c_str()) != 0 && errno != ENOENT && !failure)
        failure = "cannot remove " + paths_.unitFile.string() + ": " + std::strerror(errno);
    auto reloaded = call("Reload", {});
    if (reloaded && !failure) failure = reloaded;
    return failure;
}

void WatchdogAgent::unregisterService(std::function<void(std::optional<std::string>)> completion) {
    reap();
    std::optional<std::string> failure;
    const auto current = manager();
    if (current == Manager::systemd) failure = unregisterFromSystemd();
    // The autostart entry goes in either case, so that no manager change leaves one behind.
    if (::unlink(paths_.autostart.c_str()) != 0 && errno != ENOENT && !failure)
        failure = "cannot remove " + paths_.autostart.string() + ": " + std::strerror(errno);
    if (current == Manager::autostart)
        for (pid_t pid : runningGuards()) ::kill(pid, SIGTERM);
    runLoop_.post([completion = std::move(completion), failure] {
        if (completion) completion(failure);
    });
}

std::optional<char> WatchdogAgent::programState(pid_t pid) const {
    if (pid <= 1 || pid == ::getpid()) return std::nullopt;
    struct stat program {};
    if (::stat(paths_.guard.c_str(), &program) != 0) return std::nullopt;
    const std::string proc = "/proc/" + std::to_string(pid);
    struct stat owner {};
    if (::stat(proc.c_str(), &owner) != 0 || owner.st_uid != ::getuid()) return std::nullopt;
    // The file the process runs, even when its name was since taken by another: a copy of some
    // other program under the watchdog's name has another inode.
    struct stat running {};
    if (::stat((proc + "/exe").c_str(), &running) != 0) return std::nullopt;
    if (running.st_dev != program.st_dev || running.st_ino != program.st_ino) return std::nullopt;
    const auto state = processState(pid);
    if (!state || *state == 'Z' || *state == 'X' || *state == 'x') return std::nullopt;
    return *state == 'T' || *state == 't' ? 'T' : 'R';
}

std::optional<pid_t> WatchdogAgent::lockHolder() const {
    if (paths_.lockFile.empty()) return std::nullopt;
    // Never waits on what stands in its place (a FIFO) and follows no link. Read-only, and no lock
    // of ours is ever taken on it: closing it drops nothing of the watchdog's.
    int fd;
    do fd = ::open(paths_.lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<pid_t> holder;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fcntl(fd, F_GETLK, &probe) == 0 &&
        probe.l_type != F_UNLCK && probe.l_pid > 1)
        holder = probe.l_pid;
    ::close(fd);
    return holder;
}

ServiceProcess WatchdogAgent::process() const {
    std::vector<pid_t> candidates;
    if (auto pid = lockHolder()) candidates.push_back(*pid);
    // One we started may not have taken the lock yet; it was started for this folder.
    candidates.insert(candidates.end(), spawned_.begin(), spawned_.end());
    std::optional<pid_t> stopped;
    for (const pid_t pid : candidates) {
        const auto state = programState(pid);
        if (state == 'R') return {ServiceProcess::State::running, pid};
        if (state == 'T' && !stopped) stopped = pid;
    }
    if (stopped) return {ServiceProcess::State::stopped, *stopped};
    return {ServiceProcess::State::none, 0};
}

bool WatchdogAgent::isThisFoldersGuard(pid_t pid) const {
    if (!programState(pid)) return false;
    return lockHolder() == pid || std::find(spawned_.begin(), spawned_.end(), pid) != spawned_.end();
}

bool WatchdogAgent::continueProcess(std::int32_t pid) {
    if (!isThisFoldersGuard(pid)) return false;
    return ::kill(pid, SIGCONT) == 0;
}

bool WatchdogAgent::tellProgramReplaced(std::int32_t pid) {
    // Checked by the caller before the swap, when its program was still the file beside us; now
    // only that it is still a live process of ours.
    if (pid <= 1 || pid == ::getpid()) return false;
    struct stat owner {};
    if (::stat(("/proc/" + std::to_string(pid)).c_str(), &owner) != 0 || owner.st_uid != ::getuid()) return false;
    return ::kill(pid, SIGHUP) == 0;
}

bool WatchdogAgent::tellRecordChanged(std::int32_t pid, int holdEnd) {
    // The watchdog takes the word only from the application's own process; it goes only to ours,
    // never to the watchdog of another state folder, which would take it for its own app's word.
    if (!isThisFoldersGuard(pid)) return false;
    sigval value{};
    value.sival_int = holdEnd;
    return ::sigqueue(pid, SIGUSR1, value) == 0;
}

std::vector<pid_t> WatchdogAgent::runningGuards() const {
    std::vector<pid_t> found;
    if (auto pid = lockHolder(); pid && programState(*pid)) found.push_back(*pid);
    for (const pid_t pid : spawned_)
        if (std::find(found.begin(), found.end(), pid) == found.end() && programState(pid)) found.push_back(pid);
    return found;
}

std::optional<std::string> WatchdogAgent::spawnGuard() {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // Its own session, and no stream of ours: a caller reading our output is not held open.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // The word sent to a watchdog (a changed record, a replaced program) waits, blocked, until it
    // reads such signals: sent before then (we write the record as soon as it runs) it would end
    // the watchdog by the signal's default action.
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGUSR1);
    sigaddset(&held, SIGHUP);
    posix_spawnattr_setsigmask(&attributes, &held);
    sigset_t defaults;
    sigfillset(&defaults);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = paths_.guard.string();
    char* argv[] = {program.data(), nullptr};
    // Ours, with the data folder this object serves: the watchdog serves the state folder in it.
    std::vector<std::string> variables;
    for (char** each = environ; *each; ++each)
        if (!std::string_view(*each).starts_with("XDG_DATA_HOME=")) variables.emplace_back(*each);
    if (!paths_.lockFile.empty()) variables.push_back("XDG_DATA_HOME=" + servedDataHome().string());
    std::vector<char*> envp;
    for (std::string& each : variables) envp.push_back(each.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) return "cannot start " + program + ": " + std::strerror(rc);
    spawned_.push_back(pid);
    logger_.log(LogLevel::info, "watchdog", "started the watchdog, process " + std::to_string(pid));
    return std::nullopt;
}

void WatchdogAgent::reap() {
    std::erase_if(spawned_, [](pid_t pid) {
        const pid_t r = ::waitpid(pid, nullptr, WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

} // namespace platform::linux_backend
