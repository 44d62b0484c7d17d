#include "SoundBuffers.h"

#include "MainState.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <stdexcept>

std::unique_ptr<TFRing> Fifo;
std::unique_ptr<TFFTRing> FftRing;
IppFloatArray Magnitudes;
IppFloatArray Averages;
int AllocatedSize = 0;

namespace {

// The locks live in the main form; without one (as in a test of the buffers alone) there is
// nobody to keep out.
template <class F> void underLock(TCriticalSection TMainFormState::*lock, F&& f) {
    if (MainForm) {
        std::lock_guard guard(MainForm->*lock);
        f();
    } else {
        f();
    }
}

} // namespace

bool AllocBuffers() {
    if (BuffersAllocated) return true;
    const int size = SpecSize;
    const int spectrumLength = size / 2 + 1024;
    std::unique_ptr<TFFTRing> ring;
    IppFloatArray magnitudes, averages;
    std::unique_ptr<TFRing> fifo;
    try {
        // Everything is made first, so that a failure leaves nothing half made.
        ring = std::make_unique<TFFTRing>(size);
        magnitudes = MakeFloatArray(spectrumLength);
        averages = MakeFloatArray(spectrumLength);
        fifo = std::make_unique<TFRing>(FifoSize);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::invalid_argument&) {
        return false;
    }
    std::fill_n(magnitudes.get(), spectrumLength, 0.0f);
    std::fill_n(averages.get(), spectrumLength, 0.0f);
    underLock(&TMainFormState::FFTRingLock, [&] {
        FftRing = std::move(ring);
        Magnitudes = std::move(magnitudes);
        Averages = std::move(averages);
    });
    underLock(&TMainFormState::FifoLock, [&] { Fifo = std::move(fifo); });
    BuffersAllocated = true;
    AllocatedSize = size;
    return true;
}

void FreeBuffers() {
    if (!BuffersAllocated) return;
    BuffersAllocated = false;
    underLock(&TMainFormState::FFTRingLock, [] {
        FftRing.reset();
        Magnitudes.reset();
        Averages.reset();
    });
    underLock(&TMainFormState::FifoLock, [] { Fifo.reset(); });
}
