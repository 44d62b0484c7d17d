#pragma once
// Ownership of the vector library's aligned arrays.

#include "ipps.h"

#include <memory>

struct IppsFreeDeleter {
    void operator()(void* p) const { ippsFree(p); }
};

// An aligned float array from ippsMalloc_32f, released with ippsFree; indexable like the plain
// pointer it replaces.
using IppFloatArray = std::unique_ptr<Ipp32f[], IppsFreeDeleter>;
using IppComplexArray = std::unique_ptr<Ipp32fc[], IppsFreeDeleter>;
using IppByteArray = std::unique_ptr<Ipp8u[], IppsFreeDeleter>;

// An aligned float array of n elements, or throws std::bad_alloc.
IppFloatArray MakeFloatArray(int n);

// A ring's buffer of size floats; throws std::invalid_argument for a size below 1 and
// std::bad_alloc when the memory cannot be had.
IppFloatArray MakeRingBuffer(const char* ring, int size);
