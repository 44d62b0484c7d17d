/*
 * Checks two float rings. TFRing is a fixed-size queue: Put and Get move a whole run or refuse it
 * and change nothing, a put may never fill the last free slot (so a ring of N holds at most N -
 * 1), and sizes below one throw. TFFTRing keeps the newest N samples by overwriting the oldest,
 * reads them oldest first with zeros before the first samples, and refuses puts of zero, negative
 * or more than N samples. Its stamp changes with each put and clear and is never repeated by
 * another ring.
 */
#include "FFTRing.h"
#include "FRing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <numeric>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

// Returns n floats rising by one from from, so each sample's place can be read from its value.
std::vector<float> counting(int n, float from = 1) {
    std::vector<float> v(n);
    std::iota(v.begin(), v.end(), from);
    return v;
}

TEST(FRing, IsEmptyAfterConstructionAndClear) {
    TFRing ring(8);
    EXPECT_EQ(ring.Count(), 0);
    const auto v = counting(5);
    ASSERT_TRUE(ring.Put(v.data(), 5));
    ring.Clear();
    EXPECT_EQ(ring.Count(), 0);
    float out = -1;
    EXPECT_FALSE(ring.Get(&out, 1));
}

TEST(FRing, PutsThatWouldFillTheLastFreeSlotAreRefused) {
    TFRing ring(8);
    const auto v = counting(8);
    ASSERT_TRUE(ring.Put(v.data(), 3));
    EXPECT_FALSE(ring.Put(v.data(), 5)) << "3 + 5 would fill the ring";
    EXPECT_EQ(ring.Count(), 3) << "a refused put writes nothing";
    EXPECT_TRUE(ring.Put(v.data(), 4));
    EXPECT_EQ(ring.Count(), 7);

    TFRing empty(8);
    // An empty ring of 8 takes 7 samples but not 8.
    EXPECT_FALSE(empty.Put(v.data(), 8));
    EXPECT_TRUE(empty.Put(v.data(), 7));
    EXPECT_EQ(empty.Count(), 7);
    EXPECT_FALSE(empty.Put(v.data(), 1)) << "a full ring takes nothing more";
    // A negative count is refused as well.
    EXPECT_FALSE(empty.Put(v.data(), -1));
}

TEST(FRing, GetsOfMoreThanIsHeldAreRefusedAndLeaveTheDestination) {
    TFRing ring(8);
    const auto v = counting(4);
    ASSERT_TRUE(ring.Put(v.data(), 4));
    std::vector<float> out(5, -1);
    EXPECT_FALSE(ring.Get(out.data(), 5));
    EXPECT_EQ(out, std::vector<float>(5, -1));
    EXPECT_EQ(ring.Count(), 4);
    EXPECT_FALSE(ring.Get(out.data(), -1));

    ASSERT_TRUE(ring.Get(out.data(), 4)) << "a get of exactly what is held";
    EXPECT_EQ(ring.Count(), 0);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 4), v);
}

// Every split of the wrap: puts and gets of odd sizes run many times round a small ring, and
// every sample comes out once, in order.
TEST(FRing, KeepsSampleOrderAcrossTheEndOfTheBuffer) {
    TFRing ring(11);
    float next = 0, expected = 0;
    for (int round = 0; round < 40; ++round) {
        // Puts of 1 to 7 and gets that leave 0 to 2 samples behind keep the count at 9 or less,
        // below the 10 a ring of 11 holds, so no put is refused.
        const int putSize = 1 + round % 7;
        std::vector<float> in(putSize);
        for (float& x : in)
            x = next++;
        ASSERT_TRUE(ring.Put(in.data(), putSize)) << "round " << round;
        const int getSize = ring.Count() - round % 3;
        if (getSize <= 0) continue;
        std::vector<float> out(getSize);
        ASSERT_TRUE(ring.Get(out.data(), getSize));
        for (float x : out)
            ASSERT_EQ(x, expected++) << "round " << round;
    }
    // More than 33 samples out means the positions went round the 11 slots at least three times.
    EXPECT_GT(expected, 3 * 11) << "the test went round the ring several times";
}

TEST(FRing, RefusesSizesBelowOne) {
    EXPECT_THROW(TFRing(0), std::invalid_argument);
    EXPECT_THROW(TFRing(-3), std::invalid_argument);
}

TEST(FFTRing, OverwritesTheOldestAndReadsOldestFirst) {
    TFFTRing ring(8);
    const auto v = counting(10);
    ASSERT_TRUE(ring.Put(v.data(), 5));
    ASSERT_TRUE(ring.Put(v.data() + 5, 5));
    std::vector<float> out(8);
    EXPECT_TRUE(ring.ReadAll(out.data()));
    // Ten samples go into a ring of 8: the first two are overwritten, leaving 3 to 10.
    EXPECT_EQ(out, counting(8, 3));
}

TEST(FFTRing, ShowsTheClearedZerosBeforeTheFirstSamples) {
    TFFTRing ring(8);
    const auto v = counting(3);
    ASSERT_TRUE(ring.Put(v.data(), 3));
    std::vector<float> out(8, -1);
    ring.ReadAll(out.data());
    // After three samples in a cleared ring of 8, five zeros come first.
    EXPECT_EQ(out, (std::vector<float>{0, 0, 0, 0, 0, 1, 2, 3}));
}

TEST(FFTRing, RefusesEmptyAndOversizedPuts) {
    TFFTRing ring(8);
    const auto v = counting(9);
    EXPECT_FALSE(ring.Put(v.data(), 9));
    EXPECT_FALSE(ring.Put(v.data(), 0));
    EXPECT_FALSE(ring.Put(v.data(), -2));
    std::vector<float> out(8, -1);
    ring.ReadAll(out.data());
    EXPECT_EQ(out, std::vector<float>(8, 0)) << "refused puts write nothing";
}

// Whole-ring and wrapping puts of every length keep the newest N samples in order.
TEST(FFTRing, HoldsTheNewestSamplesWhateverTheBlockSizes) {
    TFFTRing ring(8);
    float next = 1;
    for (int n : {8, 3, 7, 1, 8, 5, 6, 2, 4}) {
        std::vector<float> in(n);
        for (float& x : in)
            x = next++;
        ASSERT_TRUE(ring.Put(in.data(), n));
        std::vector<float> out(8);
        ring.ReadAll(out.data());
        // next counts one past the last sample put, so the window is the 8 values below it.
        EXPECT_EQ(out, counting(8, next - 8)) << "after a put of " << n;
    }
    ring.Clear();
    std::vector<float> out(8, -1);
    ring.ReadAll(out.data());
    EXPECT_EQ(out, std::vector<float>(8, 0));
}

// A reader that kept the stamp of what it read knows whether the ring moved since: every put
// and every clear changes it, a refused put does not, and a ring made again (at the address of
// the old one, or with the same history) never shows an earlier ring's stamp.
TEST(FFTRing, ItsStampChangesWithEveryChangeOfTheContent) {
    const auto v = counting(9);
    std::set<std::uint64_t> seen;
    // fresh is true only for a stamp not seen before, in either round.
    auto fresh = [&](const TFFTRing& ring) { return seen.insert(ring.Stamp()).second; };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The second round builds a new ring, possibly at the freed address of the first, and
        // repeats the same puts. Its stamps must still be new.
        auto ring = std::make_unique<TFFTRing>(8);
        EXPECT_TRUE(fresh(*ring));
        ASSERT_TRUE(ring->Put(v.data(), 5));
        EXPECT_TRUE(fresh(*ring));
        const std::uint64_t afterPut = ring->Stamp();
        EXPECT_FALSE(ring->Put(v.data(), 9));
        EXPECT_FALSE(ring->Put(v.data(), 0));
        std::vector<float> out(8);
        ring->ReadAll(out.data());
        EXPECT_EQ(ring->Stamp(), afterPut) << "refused puts and reads change nothing";
        ring->Clear();
        EXPECT_TRUE(fresh(*ring));
    }
}

} // namespace
