#include "ProcessMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TOVI_SANITIZER_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TOVI_SANITIZER_ALLOCATOR 1
#endif

namespace {

#if defined(__GLIBC__) && !defined(TOVI_SANITIZER_ALLOCATOR)
// Bytes in blocks that have pages of their own.
std::size_t mappedBytes() {
    return mallinfo2().hblkhd;
}

// A window picture made, freed and made again at every capture keeps getting pages of its own,
// given back each time it is freed; without the setting glibc serves the second one from its
// heap. Smaller blocks still come from the heap.
TEST(ProcessMemory, APictureMadeAgainAndAgainGetsPagesOfItsOwnEveryTime) {
    GiveLargeBlocksPagesOfTheirOwn();
    const std::size_t picture = 1190 * 600 * 4;
    for (std::size_t bytes : {picture, LargeBlockBytes}) {
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(std::to_string(bytes) + " bytes, block " + std::to_string(k));
            const std::size_t before = mappedBytes();
            auto* block = static_cast<unsigned char*>(std::malloc(bytes));
            ASSERT_NE(block, nullptr);
            std::memset(block, k + 1, bytes);
            EXPECT_GE(mappedBytes(), before + bytes) << "served from a heap";
            std::free(block);
            EXPECT_EQ(mappedBytes(), before) << "not given back";
        }
    }
    const std::size_t before = mappedBytes();
    void* small = std::malloc(LargeBlockBytes / 2);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(mappedBytes(), before) << "half the limit got pages of its own";
    std::free(small);
}
#else
TEST(ProcessMemory, APictureMadeAgainAndAgainGetsPagesOfItsOwnEveryTime) {
    GTEST_SKIP() << "glibc's allocator only (a sanitizer brings its own)";
}
#endif

} // namespace
