// A stand-in watchdog for the launch-agent tests: waits until it is told to end.
#include <unistd.h>

int main() {
    for (;;) ::pause();
}
