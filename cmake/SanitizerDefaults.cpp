// Linked into every program of the AddressSanitizer build (see CorveBuild.cmake).
//
// GCC 12's LeakSanitizer follows each thread's dynamic TLS blocks through its __tls_get_addr hook and
// takes a block that starts 16 bytes past a page boundary for the block layout of old glibc (2.19 to
// 2.24), reading its size and start from the 16 bytes before it. With this glibc those bytes are the
// allocator's chunk header, so the leak check at exit scans a made-up range and its tracer crashes
// ("Tracer caught signal 11"): it happens whenever a library loaded with dlopen (Mesa's, LLVM's)
// gets such a block, which is up to the heap's layout in that run. This glibc allocates those blocks
// with malloc and keeps them in each thread's DTV, so the leak check reaches them without the hook.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
