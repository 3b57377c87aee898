// A stand-in for the application in the watchdog's tests: it notes its process id and arguments
// in the file named by CORVE_STANDIN_RECORD, one line per start, and then waits to be killed. SIGUSR1
// makes it quit by itself (status 0), as the application does when the session ends. SIGUSR2 makes
// it tell the watchdog named in CORVE_STANDIN_GUARD_PID_FILE that its hold ended, as the
// application does when a session is ended early.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

volatile sig_atomic_t endHold = 0;

void tellHoldEnded() {
    const char* file = std::getenv("CORVE_STANDIN_GUARD_PID_FILE");
    if (!file) return;
    std::ifstream in(file);
    long pid = 0;
    if (!(in >> pid) || pid <= 1) return;
    sigval value{};
    value.sival_int = -1;
    (void)::sigqueue(static_cast<pid_t>(pid), SIGUSR1, value);
}

} // namespace

int main(int argc, char** argv) {
    ::signal(SIGUSR1, [](int) { ::_exit(0); });
    ::signal(SIGUSR2, [](int) { endHold = 1; });
    if (const char* record = std::getenv("CORVE_STANDIN_RECORD"); record && *record) {
        std::string line = std::to_string(::getpid());
        for (int i = 1; i < argc; ++i) {
            line += ' ';
            line += argv[i];
        }
        line += '\n';
        const int fd = ::open(record, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            (void)!::write(fd, line.data(), line.size());
            ::close(fd);
        }
    }
    for (;;) {
        ::pause();
        if (endHold) {
            endHold = 0;
            tellHoldEnded();
        }
    }
}
