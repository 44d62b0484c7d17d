#pragma once
// The input FIFO between the sound callback and the processing thread. Puts and gets move a
// whole block or nothing; the ring holds at most size - 1 samples, so that a full ring never
// reads as empty. Not locked itself: its users hold FifoLock.

#include "IppBuffer.h"

class TFRing {
public:
    // Throws std::invalid_argument for a size below 1 and std::bad_alloc when the buffer
    // cannot be had.
    explicit TFRing(int size);
    ~TFRing() = default;
    TFRing(const TFRing&) = delete;
    TFRing& operator=(const TFRing&) = delete;

    void Clear();
    int Count() const;
    // Appends n samples, or nothing and false when they would not leave a slot free.
    bool Put(const float* source, int n);
    // Removes the n oldest samples into the destination, or nothing and false when fewer are
    // held.
    bool Get(float* destination, int n);

    int Size() const { return size; }

private:
    IppFloatArray buffer;
    int write = 0; // where the next put begins
    int read = 0;  // where the next get begins
    int room = 0;  // slots from the position in hand to the end of the buffer
    int size;
};
