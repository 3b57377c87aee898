// Catches heap use on a thread that promised not to allocate (the audio render path).
//
//   {
//       test::ForbidAllocations forbid;   // this thread must not allocate or free from here
//       ... render ...
//   }
//   EXPECT_EQ(test::forbiddenAllocations(), 0);
//
// The test binary replaces every global operator new and delete; while a ForbidAllocations is
// alive on a thread, each call from that thread is counted (and still served, so the test can
// report instead of crashing). Works under AddressSanitizer: the replacements sit on malloc/free.
#pragma once

namespace corve::test {

class ForbidAllocations {
public:
    ForbidAllocations() noexcept;
    ~ForbidAllocations();
    ForbidAllocations(const ForbidAllocations&) = delete;
    ForbidAllocations& operator=(const ForbidAllocations&) = delete;
};

// Number of allocations and frees made by any thread while it was forbidden, since the start.
int forbiddenAllocations() noexcept;

} // namespace corve::test
