/*
 * Keeps a fixed-size float ring where each put overwrites from the oldest sample onward, and reads
 * it back oldest first; every clear and put takes a fresh stamp.
 */
#include "FFTRing.h"

#include <algorithm>
#include <atomic>

namespace {

// One counter for all rings, so no two rings or contents ever share a stamp.
std::atomic<std::uint64_t> LastStamp{0};

} // namespace

TFFTRing::TFFTRing(int size) : buffer(MakeRingBuffer("TFFTRing", size)), size(size) {
    Clear();
}

void TFFTRing::Clear() {
    std::fill_n(buffer.get(), size, 0.0f);
    write = 0;
    stamp = ++LastStamp;
}

bool TFFTRing::Put(const float* source, int n) {
    if (n <= 0 || n > size) return false;
    stamp = ++LastStamp;
    if (write == 0) {
        std::copy_n(source, n, buffer.get());
        // A put of exactly size samples leaves write at 0, so the oldest sample is then the first.
        write = n % size;
        return true;
    }
    room = size - write;
    if (n <= room) {
        std::copy_n(source, n, buffer.get() + write);
        write = (write + n) % size;
    } else {
        std::copy_n(source, room, buffer.get() + write);
        std::copy_n(source + room, n - room, buffer.get());
        // The wrapped tail ends at n - room, already below size.
        write = n - room;
    }
    return true;
}

bool TFFTRing::ReadAll(float* destination) {
    std::copy(buffer.get() + write, buffer.get() + size, destination);
    std::copy(buffer.get(), buffer.get() + write, destination + (size - write));
    return true;
}
