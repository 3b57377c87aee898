// A stand-in watchdog for the launch-agent tests: waits until it is told to end. With
// CORVE_STANDIN_LOCK set it first holds a write lock on that file, as the watchdog holds the lock of
// the state folder it serves.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

int main() {
    if (const char* file = std::getenv("CORVE_STANDIN_LOCK"); file && *file) {
        const int fd = ::open(file, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (fd < 0 || ::fcntl(fd, F_SETLKW, &lock) != 0) return 1;
    }
    for (;;) ::pause();
}
