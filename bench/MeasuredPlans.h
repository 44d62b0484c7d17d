#pragma once
// The benchmarks run the long transforms as the program does once it has measured their plans:
// with the wisdom in the user's cache folder, made by the helper built beside the program. The
// first run on a machine waits while the helper measures each long size (minutes for the
// largest); later runs find the wisdom ready. With TOVI_BENCH_ESTIMATED_PLANS set in the
// environment they run the estimated plans, as the program does until the helper is done.

#include "FftWisdom.h"
#include "IppBuffer.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

// A transform of n points is set up, its plan measured when it is not yet, and the wait for the
// helper is over; true when the transform runs a measured plan.
inline bool MeasuredPlanReady(int n) {
    static const bool used = [] {
        if (std::getenv("TOVI_BENCH_ESTIMATED_PLANS")) return false;
        UseFftWisdom(UserFftWisdomFile("ToviV2"),
                     std::string(TOVI_BINARY_DIR) + "/tovi_fftw_wisdom");
        return true;
    }();
    int specSize = 0, initSize = 0, workSize = 0;
    const int order = static_cast<int>(std::lround(std::log2(n)));
    if (ippsFFTGetSize_R_32f(order, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone, &specSize, &initSize,
                             &workSize) != ippStsNoErr)
        return false;
    IppByteArray spec(ippsMalloc_8u(specSize));
    IppsFFTSpec_R_32f* made = nullptr;
    if (ippsFFTInit_R_32f(&made, order, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone, spec.get(),
                          nullptr) != ippStsNoErr)
        return false;
    if (!used) return false;
    WaitForFftMeasurements(std::chrono::hours(1));
    return MeasuredFftPlanInUse(n);
}
