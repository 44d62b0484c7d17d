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

// Storage of the buffers last released, kept for the next AllocBuffers. Every start and every
// mode change releases and makes the buffers again (twice for a mode change while running),
// mostly at the same sizes, and the FIFO has the same size in every mode: fresh memory would
// have its pages faulted in and cleared again each time (some 30 MB for the FIFO, over 60 MB at
// the largest FFT size), which made a start take about a tenth of a second. A kept buffer is
// cleared as a new one is; one of another size is let go before anything new is made.
struct TSpareBuffers {
    std::unique_ptr<TFFTRing> ring;
    IppFloatArray magnitudes, averages;
    int spectrumLength = 0;
    std::unique_ptr<TFRing> fifo;
};
TSpareBuffers Spare;

} // namespace

bool AllocBuffers() {
    if (BuffersAllocated) return true;
    const int size = SpecSize;
    const int spectrumLength = size / 2 + 1024;
    if (Spare.ring && Spare.ring->Size() != size) Spare.ring.reset();
    if (Spare.spectrumLength != spectrumLength) {
        Spare.magnitudes.reset();
        Spare.averages.reset();
    }
    std::unique_ptr<TFFTRing> ring;
    IppFloatArray magnitudes, averages;
    std::unique_ptr<TFRing> fifo;
    try {
        // Everything is made first, so that a failure leaves nothing half made.
        if (Spare.ring) {
            ring = std::move(Spare.ring);
            ring->Clear();
        } else {
            ring = std::make_unique<TFFTRing>(size);
        }
        magnitudes =
            Spare.magnitudes ? std::move(Spare.magnitudes) : MakeFloatArray(spectrumLength);
        averages = Spare.averages ? std::move(Spare.averages) : MakeFloatArray(spectrumLength);
        if (Spare.fifo) {
            fifo = std::move(Spare.fifo);
            fifo->Clear();
        } else {
            fifo = std::make_unique<TFRing>(FifoSize);
        }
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
        Spare.ring = std::move(FftRing);
        Spare.magnitudes = std::move(Magnitudes);
        Spare.averages = std::move(Averages);
        Spare.spectrumLength = AllocatedSize / 2 + 1024;
    });
    underLock(&TMainFormState::FifoLock, [] { Spare.fifo = std::move(Fifo); });
}
