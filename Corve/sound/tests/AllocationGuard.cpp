// AllocationGuard: global allocation functions that count heap use where it is forbidden.
#include "Corve/sound/tests/AllocationGuard.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace corve::test {
namespace {

// Replaces the global new and delete with versions on malloc and free that count the calls made
// while the calling thread is forbidden, and still serve them. The depth belongs to one thread, so
// other threads may allocate meanwhile without being counted. The count is shared by all threads
// and never reset, so it covers the whole run of the process.
thread_local int forbidDepth = 0;
std::atomic<int> violations{0};

void note() noexcept {
    if (forbidDepth > 0) {
        violations.fetch_add(1, std::memory_order_relaxed);
    }
}

void* allocate(std::size_t size) {
    note();
    // malloc(0) may return null, which would read as out of memory here, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    note();
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a multiple of the alignment: 100 bytes at 64 become 163 / 64 * 64 = 128.
    // Size 0 stays 0, hence the fallback to one whole alignment unit.
    const std::size_t rounded = (size + align - 1) / align * align;
    if (void* p = std::aligned_alloc(align, rounded == 0 ? align : rounded)) {
        return p;
    }
    throw std::bad_alloc();
}

void release(void* p) noexcept {
    // Deleting null touches no heap, so it is not counted.
    if (p != nullptr) {
        note();
        std::free(p);
    }
}

} // namespace

// A depth instead of a flag lets guards nest: the thread stays forbidden until the outermost one
// is gone.
ForbidAllocations::ForbidAllocations() noexcept { ++forbidDepth; }
ForbidAllocations::~ForbidAllocations() { --forbidDepth; }

int forbiddenAllocations() noexcept { return violations.load(std::memory_order_relaxed); }

} // namespace corve::test

using corve::test::allocate;
using corve::test::allocateAligned;
using corve::test::release;

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // The exception must end here, since leaving a noexcept function would terminate the program.
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return allocateAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    try {
        return allocateAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

// Memory from malloc and aligned_alloc alike goes back through free, so these forms can ignore
// size and alignment.
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
