#include "utils/heap_warmup.h"

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// How many of the pages under [start, start + bytes) are resident.
std::size_t residentPages(const void* start, std::size_t bytes, std::size_t* pages) {
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(start) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(start) + bytes + page - 1) & ~(page - 1);
    std::vector<unsigned char> states((end - first) / page);
    *pages = states.size();
    if (mincore(reinterpret_cast<void*>(first), end - first, states.data()) != 0) return 0;
    std::size_t resident = 0;
    for (const unsigned char state : states) resident += state & 1;
    return resident;
}

// A block of a few megabytes would otherwise be a fresh mapping of its own, none of it resident
// until written.
TEST(HeapWarmup, TheFirstScreensBlocksAreResidentBeforeTheyAreWritten) {
    ASSERT_TRUE(HeapWarmup::prepare(HeapWarmup::firstFrameBytes(1280, 800)));
    // A window's backing store, then the screen's smaller allocations.
    void* backingStore = std::malloc(std::size_t(1280) * 800 * 4);
    std::vector<void*> small;
    for (int i = 0; i < 200; ++i) small.push_back(std::malloc(512));
    ASSERT_NE(backingStore, nullptr);
    std::size_t pages = 0;
    EXPECT_EQ(residentPages(backingStore, std::size_t(1280) * 800 * 4, &pages), pages);
    for (void* block : small) {
        EXPECT_EQ(residentPages(block, 512, &pages), pages);
        std::free(block);
    }
    std::free(backingStore);
}

} // namespace
