/*
 * Widens each 512-sample analytic block to double precision and, unless the shift is zero,
 * multiplies it sample by sample by a complex oscillator generated at the shift frequency.
 */
#include "Downshift.h"

#include "Oscillator.h"

void DoDownshift(const Ipp32fc* source, Ipp64fc* destination, double rate, double shift) {
    if (shift == 0) {
        // Base band: no shift, and the oscillator stands still.
        for (int k = 0; k < DownshiftBlock; ++k)
            destination[k] = {source[k].re, source[k].im};
        return;
    }
    Ipp64fc oscillator[DownshiftBlock];
    Ipp64fc widened[DownshiftBlock];
    GenerateOscillator(shift, oscillator, DownshiftBlock, rate);
    for (int k = 0; k < DownshiftBlock; ++k)
        widened[k] = {source[k].re, source[k].im};
    ippsMul_64fc(widened, oscillator, destination, DownshiftBlock);
}
