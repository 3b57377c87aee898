// Preloaded ahead of libfaketime in the tests that move the wall clock. libfaketime takes every
// absolute timerfd time for a wall-clock time and shifts it by the fake offset, whatever the
// timer's clock (it cannot tell it from the descriptor); a boot-clock deadline moved two hours
// back is then refused as negative when the machine has been up less than two hours, and the
// watchdog's timer is never armed. A clock the user sets moves no boot-clock timer: these go to
// the kernel untouched.
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <unistd.h>

extern "C" int timerfd_settime(int fd, int flags, const struct itimerspec* value, struct itimerspec* old) {
    return static_cast<int>(::syscall(SYS_timerfd_settime, fd, flags, value, old));
}

extern "C" int timerfd_gettime(int fd, struct itimerspec* value) {
    return static_cast<int>(::syscall(SYS_timerfd_gettime, fd, value));
}
