/*
 * Allocates aligned float arrays through the vector library; a null result becomes std::bad_alloc.
 */
#include "IppBuffer.h"

#include <new>
#include <stdexcept>
#include <string>

IppFloatArray MakeFloatArray(int n) {
    IppFloatArray a(ippsMalloc_32f(n));
    if (!a) throw std::bad_alloc();
    return a;
}

IppFloatArray MakeRingBuffer(const char* ring, int size) {
    // Checked before allocating, so a size below 1 throws with the ring's name and never reaches
    // the allocator.
    if (size < 1)
        throw std::invalid_argument(std::string(ring) + ": size (" + std::to_string(size) +
                                    ") must be at least 1");
    return MakeFloatArray(size);
}
