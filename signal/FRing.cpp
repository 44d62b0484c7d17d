/*
 * Keeps a float FIFO in a circular buffer, with Count derived from the write and read positions,
 * so puts and gets move whole blocks only.
 */
#include "FRing.h"

#include <algorithm>

TFRing::TFRing(int size) : buffer(MakeRingBuffer("TFRing", size)), size(size) {
    Clear();
}

void TFRing::Clear() {
    std::fill_n(buffer.get(), size, 0.0f);
    write = 0;
    read = 0;
}

int TFRing::Count() const {
    // write - read may be negative, and % keeps its sign: size 8, write 2, read 6 gives -4, then 4
    // after adding size and reducing again.
    return ((write - read) % size + size) % size;
}

bool TFRing::Put(const float* source, int n) {
    // Refusing n equal to the free room keeps one slot empty: size 8 holding 3 takes at most 4.
    if (n < 0 || n >= size - Count()) return false;
    room = size - write;
    if (room >= n) {
        std::copy_n(source, n, buffer.get() + write);
    } else {
        std::copy_n(source, room, buffer.get() + write);
        std::copy_n(source + room, n - room, buffer.get());
    }
    write = (write + n) % size;
    return true;
}

bool TFRing::Get(float* destination, int n) {
    if (n < 0 || Count() < n) return false;
    room = size - read;
    if (room > n) {
        std::copy_n(buffer.get() + read, n, destination);
    } else {
        std::copy_n(buffer.get() + read, room, destination);
        std::copy_n(buffer.get(), n - room, destination + room);
    }
    read = (read + n) % size;
    return true;
}
