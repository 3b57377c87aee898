// DenormalFlush: flushes subnormal floats to zero for the lifetime of a scope.
//
//   void render(...) {
//       corve::DenormalFlush flush;   // first statement of every render entry point
//       ...
//   }
//
// Decaying filters and reverb tails drift into subnormal numbers, which the FPU handles up to a
// hundred times slower: a quiet tail could then overrun the audio deadline. Sets the SSE
// flush-to-zero and denormals-are-zero bits of this thread's MXCSR and restores the previous
// value on exit. Costs two register moves; no system call. A no-op where SSE is absent.
#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace corve {

class DenormalFlush {
public:
#if defined(__SSE__) || defined(__x86_64__)
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;

    DenormalFlush() noexcept : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | kFlushToZero | kDenormalsAreZero); }
    ~DenormalFlush() { _mm_setcsr(saved_); }
#else
    DenormalFlush() noexcept {}
    ~DenormalFlush() {}
#endif

    DenormalFlush(const DenormalFlush&) = delete;
    DenormalFlush& operator=(const DenormalFlush&) = delete;

private:
#if defined(__SSE__) || defined(__x86_64__)
    unsigned saved_;
#endif
};

} // namespace corve
