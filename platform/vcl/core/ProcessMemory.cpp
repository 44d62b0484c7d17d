#include "ProcessMemory.h"

#include <cstdlib> // any C library header says whether this is glibc (__GLIBC__)

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void GiveLargeBlocksPagesOfTheirOwn() {
#if defined(__GLIBC__)
    // A limit set by hand is kept: glibc no longer moves it (nor the heap trim threshold).
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(LargeBlockBytes));
#endif
}
