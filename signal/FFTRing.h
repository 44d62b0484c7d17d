#pragma once
// The newest N samples of the processed stream, N being the FFT size. A put overwrites the
// oldest samples; ReadAll hands the whole ring over, oldest first. Not locked itself: its users
// hold FFTRingLock.

#include "IppBuffer.h"

#include <cstdint>

class TFFTRing {
public:
    // Throws std::invalid_argument for a size below 1 and std::bad_alloc when the buffer
    // cannot be had.
    explicit TFFTRing(int size);
    ~TFFTRing() = default;
    TFFTRing(const TFFTRing&) = delete;
    TFFTRing& operator=(const TFFTRing&) = delete;

    void Clear();
    // Appends n samples (1 to size), overwriting the oldest; false, and nothing written, for
    // any other n.
    bool Put(const float* source, int n);
    // Copies all size samples, oldest first; always true.
    bool ReadAll(float* destination);
    // The samples ReadAll copies, in place: the run from the oldest sample to the end of the
    // buffer, then the run from its start (empty when the oldest sample is the first). Valid
    // until the next put or clear.
    struct TRun {
        const float* samples;
        int count;
    };
    TRun OldestRun() const { return {buffer.get() + write, size - write}; }
    TRun NewestRun() const { return {buffer.get(), write}; }

    int Size() const { return size; }
    // Changes with every change of the content, and is never the same for two rings of the
    // process: a reader that kept the stamp of what it read knows whether anything moved.
    std::uint64_t Stamp() const { return stamp; }

private:
    IppFloatArray buffer;
    int write = 0; // the oldest sample, where the next put begins
    int room = 0;  // size - write
    int size;
    std::uint64_t stamp = 0;
};
