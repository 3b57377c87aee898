// A library with thread-local storage of its own, loaded with dlopen by the leak-check test: each
// thread that touches it gets a dynamic TLS block.
thread_local char probeBlock[8];

extern "C" char* touchProbeBlock() {
    probeBlock[0] = 1;
    return probeBlock;
}
