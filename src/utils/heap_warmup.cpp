#include "utils/heap_warmup.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

constexpr std::size_t kMegabyte = std::size_t(1) << 20;
// The allocator's own ceiling for the large-block threshold on 64-bit systems, and the trim
// threshold it pairs with it.
constexpr int kLargeBlockThreshold = 32 << 20;
constexpr int kTrimThreshold = 2 * kLargeBlockThreshold;
// Below the large-block threshold, so that the block comes from the heap. A large screen's backing
// store may not be in the heap at all (where the display server lends shared memory), so no more
// than this is made resident ahead.
constexpr std::size_t kMostBytes = 16 * kMegabyte;
// The first screen's own allocations besides the backing store, with room to spare.
constexpr std::size_t kScreenAllocations = 4 * kMegabyte;

} // namespace

namespace HeapWarmup {

bool prepare(std::size_t bytes) {
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    bytes = std::min(bytes, kMostBytes);
    if (bytes == 0) return false;
    if (mallopt(M_MMAP_THRESHOLD, kLargeBlockThreshold) != 1 || mallopt(M_TRIM_THRESHOLD, kTrimThreshold) != 1)
        return false;
    // A block of that size is cut from the top of the heap, which grows to hold it; once freed it
    // stays there (below the trim threshold) for the allocations that follow.
    void* block = std::malloc(bytes);
    if (!block) return false;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    std::free(block);
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t end = (start + bytes) & ~(page - 1);
    if (end <= first) return false;
    // Populating never changes what the pages hold, so freed memory is safe to name here.
    return madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0;
#else
    (void)bytes;
    return false;
#endif
}

std::size_t firstFrameBytes(int width, int height) {
    const std::size_t backingStore = std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0)) * 4;
    return kScreenAllocations + backingStore;
}

} // namespace HeapWarmup
