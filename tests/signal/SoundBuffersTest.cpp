/*
 * Checks the global sound buffers: AllocBuffers builds the FIFO, the FFT ring and the two spectrum
 * arrays for the current SpecSize, and FreeBuffers releases them. All of this state is global, so
 * the fixture frees the buffers and saves SpecSize before each test, and frees and restores them
 * after. The order of calls matters: a second AllocBuffers keeps the buffers it finds, so a new
 * SpecSize takes effect only after a FreeBuffers.
 */
#include "SoundBuffers.h"
#include "MainState.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class SoundBuffers : public ::testing::Test {
protected:
    void SetUp() override {
        FreeBuffers();
        // SpecSize is global and the tests change it, so it is saved here and put back in
        // TearDown.
        savedSize = SpecSize;
    }
    void TearDown() override {
        FreeBuffers();
        SpecSize = savedSize;
    }
    int savedSize = 0;
};

TEST_F(SoundBuffers, AllocMakesEveryBufferForTheFftSize) {
    SpecSize = 2048;
    ASSERT_TRUE(AllocBuffers());
    EXPECT_TRUE(BuffersAllocated);
    EXPECT_EQ(AllocatedSize, 2048);
    ASSERT_TRUE(Fifo && FftRing && Magnitudes && Averages);
    // The FIFO's size is fixed and does not follow SpecSize; only the FFT ring does.
    EXPECT_EQ(Fifo->Size(), 8388608);
    EXPECT_EQ(FftRing->Size(), 2048);
    // The spectrum arrays are SpecSize / 2 + 1024 long and start cleared.
    for (int k = 0; k < 2048 / 2 + 1024; ++k) {
        ASSERT_EQ(Magnitudes[k], 0.0f);
        ASSERT_EQ(Averages[k], 0.0f);
    }
}

TEST_F(SoundBuffers, ASecondAllocKeepsTheBuffersItFinds) {
    SpecSize = 2048;
    ASSERT_TRUE(AllocBuffers());
    const TFFTRing* ring = FftRing.get();
    const TFRing* fifo = Fifo.get();
    SpecSize = 4096;
    // The call still reports success, but the buffers stay as they were, at size 2048.
    EXPECT_TRUE(AllocBuffers());
    EXPECT_EQ(FftRing.get(), ring);
    EXPECT_EQ(Fifo.get(), fifo);
    EXPECT_EQ(FftRing->Size(), 2048);
    EXPECT_EQ(AllocatedSize, 2048);

    FreeBuffers();
    ASSERT_TRUE(AllocBuffers());
    EXPECT_EQ(FftRing->Size(), 4096) << "the new size takes effect after a release";
    EXPECT_EQ(AllocatedSize, 4096);
}

TEST_F(SoundBuffers, FreeReleasesEverythingAndASecondFreeDoesNothing) {
    SpecSize = 2048;
    ASSERT_TRUE(AllocBuffers());
    FreeBuffers();
    EXPECT_FALSE(BuffersAllocated);
    EXPECT_FALSE(Fifo || FftRing || Magnitudes || Averages);
    FreeBuffers();
    EXPECT_FALSE(BuffersAllocated);
    // After a release, AllocatedSize still reports the size of the buffers last made.
    EXPECT_EQ(AllocatedSize, 2048) << "the size of the buffers last made is kept";
}

TEST_F(SoundBuffers, BuffersMadeAgainStartEmptyWhateverTheOldOnesHeld) {
    std::vector<float> samples(512, 0.5f);
    // Sizes are repeated, with 4096 in between, to show that remade buffers start empty however
    // they were filled before.
    for (int size : {2048, 2048, 4096, 2048}) {
        SCOPED_TRACE(size);
        SpecSize = size;
        ASSERT_TRUE(AllocBuffers());
        ASSERT_EQ(FftRing->Size(), size);
        EXPECT_EQ(Fifo->Count(), 0);
        std::vector<float> ring(size, -1.0f);
        ASSERT_TRUE(FftRing->ReadAll(ring.data()));
        EXPECT_EQ(ring, std::vector<float>(size, 0.0f));
        for (int k = 0; k < size / 2 + 1024; ++k) {
            ASSERT_EQ(Magnitudes[k], 0.0f);
            ASSERT_EQ(Averages[k], 0.0f);
        }
        // Fill everything before the buffers go.
        for (int i = 0; i < 8; ++i) {
            ASSERT_TRUE(Fifo->Put(samples.data(), 512));
            ASSERT_TRUE(FftRing->Put(samples.data(), 512));
        }
        ASSERT_TRUE(Fifo->Get(samples.data(), 512));
        std::fill_n(Magnitudes.get(), size / 2 + 1024, 3.0f);
        std::fill_n(Averages.get(), size / 2 + 1024, 3.0f);
        FreeBuffers();
        EXPECT_FALSE(Fifo || FftRing || Magnitudes || Averages);
    }
}

TEST_F(SoundBuffers, AFailedAllocLeavesNothingMade) {
    // Failure leaves no buffer behind, not even those that need no SpecSize.
    SpecSize = 0; // no FFT ring can be made of that
    EXPECT_FALSE(AllocBuffers());
    EXPECT_FALSE(BuffersAllocated);
    EXPECT_FALSE(Fifo || FftRing || Magnitudes || Averages);
}

} // namespace
