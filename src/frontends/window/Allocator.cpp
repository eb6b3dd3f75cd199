// The allocator's settings. With glibc's defaults each thread that allocates (the loader, the sound
// worker, the software rasteriser's threads) gets a heap of its own, each keeping its own free
// memory, and after a large block is freed (a decoded image, a shader's compile) the limits below
// which memory is kept rise to that block's size, so the next such blocks stay resident for good.
// Up to 4 MB free at the heap's top stay: what a frame allocates and frees again (the software
// rasteriser's data for the frame) would otherwise be handed back and faulted in anew many times a
// frame (some 20 times, a tenth of a menu's frame time on two cores).
#include "frontends/window/Allocator.h"

#include <cstdlib>  // defines __GLIBC__ with the C library's headers
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace window {

void tune_allocator() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
#endif
}

}  // namespace window
