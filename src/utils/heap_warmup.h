#pragma once

#include <cstddef>

// The start's first screen takes a few megabytes from the heap (its widgets, styles and fonts, and
// the window's first backing store where the platform draws into memory of its own). Taking each of
// those pages as it is first written costs a fault apiece; making them resident in one call
// beforehand costs a fraction of that, most of all in a virtual machine.
namespace HeapWarmup {

// Fixes the allocator's large-block and trim thresholds at the values it settles on by itself once
// a large block has been freed (so a block of a few megabytes comes from the heap, not a mapping of
// its own, and the heap is not handed back as soon as the top is free), then makes the next `bytes`
// of this thread's heap resident. Contents are never touched. Returns whether they were made
// resident: not on a system without the means, where nothing else changes either.
bool prepare(std::size_t bytes);

// What the first frame of a window of `width` by `height` device pixels will take: the backing store
// and room for the screen's own allocations.
std::size_t firstFrameBytes(int width, int height);

} // namespace HeapWarmup
