#include "Dohilbert.h"

namespace {

// The transform is set up for one block length and made again only when the length changes.
int HilbertLength = 0;
IppsHilbertSpec* HilbertSpec = nullptr;
Ipp8u* HilbertBuffer = nullptr;

void release() {
    ippFree(HilbertSpec);
    ippFree(HilbertBuffer);
    HilbertSpec = nullptr;
    HilbertBuffer = nullptr;
}

bool setUp(int n) {
    HilbertLength = n;
    int specSize = 0, bufferSize = 0;
    release();
    if (ippsHilbertGetSize_32f32fc(n, ippAlgHintAccurate, &specSize, &bufferSize) != ippStsNoErr)
        return false;
    HilbertSpec = static_cast<IppsHilbertSpec*>(ippMalloc(specSize));
    HilbertBuffer = static_cast<Ipp8u*>(ippMalloc(bufferSize > 0 ? bufferSize : 1));
    if (!HilbertSpec || !HilbertBuffer ||
        ippsHilbertInit_32f32fc(n, ippAlgHintAccurate, HilbertSpec, HilbertBuffer) != ippStsNoErr) {
        release();
        return false;
    }
    return true;
}

} // namespace

void DoHilbert(const Ipp32f* source, Ipp32fc* destination, int n) {
    if (n != HilbertLength) setUp(n);
    if (!HilbertSpec) {
        // No transform could be made for this length: pass the real part through unchanged
        // rather than read an absent descriptor.
        for (int k = 0; k < n; ++k)
            destination[k] = {source[k], 0.0f};
        return;
    }
    ippsHilbert_32f32fc(source, destination, HilbertSpec, HilbertBuffer);
}
