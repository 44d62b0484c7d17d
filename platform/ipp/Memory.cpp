/*
 * Gives the layer's aligned allocations, its start-up processor check and the text of its status
 * codes. Every block comes from posix_memalign on 64 bytes, sized up to whole 64-byte units, and
 * is released with std::free by either free function.
 */
#include "ipps.h"

#include <cstdlib>
#include <limits>

namespace {

// Wide enough for every vector instruction set and a cache line.
constexpr std::size_t kAlignment = 64;

// Zero bytes yields nullptr, not a block; for example, 100 bytes rounds up to 128.
void* alignedBytes(std::size_t bytes) {
    if (bytes == 0) return nullptr;
    void* p = nullptr;
    // Round up so that the last vector load of a block never reaches past the allocation.
    const std::size_t rounded = (bytes + kAlignment - 1) / kAlignment * kAlignment;
    if (posix_memalign(&p, kAlignment, rounded) != 0) return nullptr;
    return p;
}

template <class T> T* alignedElements(int len) {
    if (len <= 0) return nullptr;
    // Rejects counts whose byte size would overflow size_t; zero or negative counts also give
    // nullptr.
    if (static_cast<std::size_t>(len) > std::numeric_limits<std::size_t>::max() / sizeof(T))
        return nullptr;
    return static_cast<T*>(alignedBytes(static_cast<std::size_t>(len) * sizeof(T)));
}

} // namespace

// Checks only the extensions this build was compiled to use; on other architectures it always
// succeeds.
IppStatus ippInit() {
#if defined(__x86_64__) || defined(__i386__)
    // GCC requires this before __builtin_cpu_supports when it may run ahead of static
    // constructors.
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("sse2")) return ippStsCpuNotSupportedErr;
#if defined(__AVX__)
    if (!__builtin_cpu_supports("avx")) return ippStsCpuNotSupportedErr;
#endif
#if defined(__AVX2__)
    if (!__builtin_cpu_supports("avx2")) return ippStsCpuNotSupportedErr;
#endif
#endif
    return ippStsNoErr;
}

const char* ippGetStatusString(IppStatus status) {
    switch (status) {
    case ippStsNoErr:
        return "ippStsNoErr: No errors";
    case ippStsNullPtrErr:
        return "ippStsNullPtrErr: Null pointer error";
    case ippStsSizeErr:
        return "ippStsSizeErr: Incorrect value for data size";
    case ippStsMemAllocErr:
        return "ippStsMemAllocErr: Not enough memory for the operation";
    case ippStsFftOrderErr:
        return "ippStsFftOrderErr: Invalid value for the FFT order";
    case ippStsFftFlagErr:
        return "ippStsFftFlagErr: Incorrect value for the FFT flag";
    case ippStsCpuNotSupportedErr:
        return "ippStsCpuNotSupportedErr: The target CPU is not supported";
    // Any status without a case here, including success codes other than ippStsNoErr, gets this
    // text.
    default:
        return "Unknown status";
    }
}

void* ippMalloc(int length) {
    return length > 0 ? alignedBytes(static_cast<std::size_t>(length)) : nullptr;
}
// std::free matches posix_memalign and accepts nullptr.
void ippFree(void* ptr) {
    std::free(ptr);
}
Ipp8u* ippsMalloc_8u(int len) {
    return alignedElements<Ipp8u>(len);
}
Ipp32f* ippsMalloc_32f(int len) {
    return alignedElements<Ipp32f>(len);
}
Ipp32fc* ippsMalloc_32fc(int len) {
    return alignedElements<Ipp32fc>(len);
}
void ippsFree(void* ptr) {
    std::free(ptr);
}
