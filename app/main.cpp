#include "WinMain.h"

#include <cstdlib> // any C library header says whether this is glibc (__GLIBC__)

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // A grabber runs for weeks. Blocks of a megabyte and more (the window's picture at every
    // capture, its encoders' copies) get pages of their own, which go back to the system when
    // the block is freed. Left to itself glibc raises that limit to the size of the first such
    // block freed and serves the later ones from its heaps, where a heap that grew for one of
    // them can keep a picture's worth of resident memory long after, or for good.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    return WinMain(argc, argv);
}
