// How the C library's allocator holds the game's memory on the desktop.
#pragma once

namespace window {

// Before any thread starts: one heap for every thread, and freed memory handed back to the system
// at a fixed size rather than one that grows with the largest block freed so far.
void tune_allocator();

}  // namespace window
