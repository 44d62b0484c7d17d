#pragma once
// How the C library hands out the process's memory, set once as the program starts.

#include <cstddef>

// Blocks of this many bytes and more get pages of their own.
constexpr std::size_t LargeBlockBytes = std::size_t(1) << 20;

// A grabber runs for weeks. Its large blocks (the window's picture at every capture, its
// encoders' copies) are to go back to the system when freed. Left to itself glibc raises the
// limit above which it maps a block by itself to the size of the first such block freed and
// serves the later ones from its heaps, where a heap that grew for one of them can keep a
// picture's worth of resident memory long after, or for good. Fixes the limit at
// LargeBlockBytes; nothing on other C libraries.
void GiveLargeBlocksPagesOfTheirOwn();
