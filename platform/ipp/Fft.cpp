// The transforms on FFTW single precision, on the plans of FftPlans.h: a descriptor points at
// the slot of its plan.
#include "FftPlans.h"
#include "ipps.h"

#include <fftw3.h>

#include <cstdint>
#include <cstring>

namespace {

bool isAligned(const void* p) {
    return fftwf_alignment_of(static_cast<float*>(const_cast<void*>(p))) == 0;
}

// The transform descriptors live in memory the callers own and may be freed without notice,
// so they are plain data, copied in and out (the memory need not be aligned for them).
constexpr std::uint32_t kFftMagic = 0x54464654;     // "TFFT"
constexpr std::uint32_t kHilbertMagic = 0x544C4948; // "HILT"

constexpr std::uint32_t kRealFftMagic = 0x52464654; // "TFFR"

struct FftRecord {
    std::uint32_t magic;
    int order;
    int n;
    TPlanSlot* outOfPlace; // the usual case, made at set-up: aligned, source != destination
};

struct HilbertRecord {
    std::uint32_t magic;
    int n;
    TPlanSlot* realForward; // aligned source into the buffer's spectrum
    TPlanSlot* backward;    // aligned destination, in place
};

constexpr int kMaxOrder = 27;

template <class Record> bool readRecord(const void* memory, std::uint32_t magic, Record& r) {
    std::memcpy(&r, memory, sizeof r);
    return r.magic == magic;
}

// The spectrum part of the Hilbert buffer, aligned inside it.
fftwf_complex* spectrumIn(Ipp8u* buffer) {
    auto p = reinterpret_cast<std::uintptr_t>(buffer);
    p = (p + 63) / 64 * 64;
    return reinterpret_cast<fftwf_complex*>(p);
}

IppStatus fftGetSize(int order, int minOrder, int flag, int* pSpecSize, int* pSpecBufferSize,
                     int* pBufferSize) {
    if (!pSpecSize || !pSpecBufferSize || !pBufferSize) return ippStsNullPtrErr;
    if (order < minOrder || order > kMaxOrder) return ippStsFftOrderErr;
    if (flag != IPP_FFT_DIV_INV_BY_N && flag != IPP_FFT_NODIV_BY_ANY) return ippStsFftFlagErr;
    *pSpecSize = static_cast<int>(sizeof(FftRecord));
    *pSpecBufferSize = 0;
    *pBufferSize = 0;
    return ippStsNoErr;
}

// Writes the descriptor of a ready transform of the shape into pSpec.
IppStatus fftInit(Shape shape, std::uint32_t magic, int order, int minOrder, int flag,
                  Ipp8u* pSpec) {
    if (!pSpec) return ippStsNullPtrErr;
    if (order < minOrder || order > kMaxOrder) return ippStsFftOrderErr;
    if (flag != IPP_FFT_DIV_INV_BY_N && flag != IPP_FFT_NODIV_BY_ANY) return ippStsFftFlagErr;
    FftRecord r{magic, order, 1 << order, nullptr};
    r.outOfPlace = PlanSlot({shape, r.n, false, true});
    if (!r.outOfPlace) return ippStsMemAllocErr;
    std::memcpy(pSpec, &r, sizeof r);
    return ippStsNoErr;
}

// The plan for one call on a descriptor: the one made at set-up in the usual case (aligned,
// source != destination), else one of the same shape for these arrays; nullptr with the
// status set when there is none.
TPlanSlot* planFor(const void* pSpec, std::uint32_t magic, Shape shape, const void* pSrc,
                   const void* pDst, IppStatus& status) {
    FftRecord r;
    if (!readRecord(pSpec, magic, r)) {
        status = ippStsContextMatchErr;
        return nullptr;
    }
    const bool inPlace = pSrc == pDst;
    const bool aligned = isAligned(pSrc) && isAligned(pDst);
    TPlanSlot* plan = !inPlace && aligned ? r.outOfPlace : PlanSlot({shape, r.n, inPlace, aligned});
    status = plan ? ippStsNoErr : ippStsMemAllocErr;
    return plan;
}

} // namespace

IppStatus ippsFFTGetSize_C_32fc(int order, int flag, IppHintAlgorithm, int* pSpecSize,
                                int* pSpecBufferSize, int* pBufferSize) {
    return fftGetSize(order, 0, flag, pSpecSize, pSpecBufferSize, pBufferSize);
}

IppStatus ippsFFTInit_C_32fc(IppsFFTSpec_C_32fc** ppFFTSpec, int order, int flag, IppHintAlgorithm,
                             Ipp8u* pSpec, Ipp8u*) {
    if (!ppFFTSpec) return ippStsNullPtrErr;
    const IppStatus status = fftInit(Shape::Forward, kFftMagic, order, 0, flag, pSpec);
    if (status == ippStsNoErr) *ppFFTSpec = reinterpret_cast<IppsFFTSpec_C_32fc*>(pSpec);
    return status;
}

IppStatus ippsFFTFwd_CToC_32fc(const Ipp32fc* pSrc, Ipp32fc* pDst,
                               const IppsFFTSpec_C_32fc* pFFTSpec, Ipp8u*) {
    if (!pSrc || !pDst || !pFFTSpec) return ippStsNullPtrErr;
    IppStatus status;
    TPlanSlot* slot = planFor(pFFTSpec, kFftMagic, Shape::Forward, pSrc, pDst, status);
    if (!slot) return status;
    // Ipp32fc is laid out as FFTW's complex (re then im); a complex-to-complex plan keeps its
    // input unless it works in place.
    slot->Run([&](fftwf_plan plan) {
        fftwf_execute_dft(plan, reinterpret_cast<fftwf_complex*>(const_cast<Ipp32fc*>(pSrc)),
                          reinterpret_cast<fftwf_complex*>(pDst));
    });
    return ippStsNoErr;
}

// A real transform of one point has no use here; FFTW's planner would take it, IPP does not.
IppStatus ippsFFTGetSize_R_32f(int order, int flag, IppHintAlgorithm, int* pSpecSize,
                               int* pSpecBufferSize, int* pBufferSize) {
    return fftGetSize(order, 1, flag, pSpecSize, pSpecBufferSize, pBufferSize);
}

IppStatus ippsFFTInit_R_32f(IppsFFTSpec_R_32f** ppFFTSpec, int order, int flag, IppHintAlgorithm,
                            Ipp8u* pSpec, Ipp8u*) {
    if (!ppFFTSpec) return ippStsNullPtrErr;
    const IppStatus status = fftInit(Shape::RealForward, kRealFftMagic, order, 1, flag, pSpec);
    if (status == ippStsNoErr) *ppFFTSpec = reinterpret_cast<IppsFFTSpec_R_32f*>(pSpec);
    return status;
}

IppStatus ippsFFTFwd_RToCCS_32f(const Ipp32f* pSrc, Ipp32f* pDst, const IppsFFTSpec_R_32f* pFFTSpec,
                                Ipp8u*) {
    if (!pSrc || !pDst || !pFFTSpec) return ippStsNullPtrErr;
    IppStatus status;
    TPlanSlot* slot = planFor(pFFTSpec, kRealFftMagic, Shape::RealForward, pSrc, pDst, status);
    if (!slot) return status;
    // The CCS form is FFTW's half spectrum of n / 2 + 1 complex values; an out-of-place
    // real-to-complex plan keeps its input.
    slot->Run([&](fftwf_plan plan) {
        fftwf_execute_dft_r2c(plan, const_cast<float*>(pSrc),
                              reinterpret_cast<fftwf_complex*>(pDst));
    });
    return ippStsNoErr;
}

IppStatus ippsHilbertGetSize_32f32fc(int length, IppHintAlgorithm, int* pSpecSize,
                                     int* pBufferSize) {
    if (!pSpecSize || !pBufferSize) return ippStsNullPtrErr;
    if (length < 1 || length > (1 << kMaxOrder)) return ippStsSizeErr;
    *pSpecSize = static_cast<int>(sizeof(HilbertRecord));
    *pBufferSize = static_cast<int>(sizeof(fftwf_complex)) * (length / 2 + 1) + 64;
    return ippStsNoErr;
}

IppStatus ippsHilbertInit_32f32fc(int length, IppHintAlgorithm, IppsHilbertSpec* pSpec, Ipp8u*) {
    if (!pSpec) return ippStsNullPtrErr;
    if (length < 1 || length > (1 << kMaxOrder)) return ippStsSizeErr;
    HilbertRecord r{kHilbertMagic, length, nullptr, nullptr};
    r.realForward = PlanSlot({Shape::RealForward, length, false, true});
    r.backward = PlanSlot({Shape::Backward, length, true, true});
    if (!r.realForward || !r.backward) return ippStsMemAllocErr;
    std::memcpy(static_cast<void*>(pSpec), &r, sizeof r);
    return ippStsNoErr;
}

IppStatus ippsHilbert_32f32fc(const Ipp32f* pSrc, Ipp32fc* pDst, IppsHilbertSpec* pSpec,
                              Ipp8u* pBuffer) {
    if (!pSrc || !pDst || !pSpec || !pBuffer) return ippStsNullPtrErr;
    HilbertRecord r;
    if (!readRecord(pSpec, kHilbertMagic, r)) return ippStsContextMatchErr;
    const int n = r.n;
    fftwf_complex* spectrum = spectrumIn(pBuffer);
    auto* out = reinterpret_cast<fftwf_complex*>(pDst);

    TPlanSlot* forward =
        isAligned(pSrc) ? r.realForward : PlanSlot({Shape::RealForward, n, false, false});
    TPlanSlot* backward =
        isAligned(pDst) ? r.backward : PlanSlot({Shape::Backward, n, true, false});
    if (!forward || !backward) return ippStsMemAllocErr;
    forward->Run(
        [&](fftwf_plan plan) { fftwf_execute_dft_r2c(plan, const_cast<float*>(pSrc), spectrum); });

    // The analytic signal's spectrum: DC (and Nyquist for even n) kept, the positive
    // frequencies doubled, the negative ones removed.
    const int half = n / 2;
    const int lastPositive = (n % 2 == 0) ? half - 1 : half;
    out[0][0] = spectrum[0][0];
    out[0][1] = spectrum[0][1];
    for (int k = 1; k <= lastPositive; ++k) {
        out[k][0] = 2 * spectrum[k][0];
        out[k][1] = 2 * spectrum[k][1];
    }
    int k = lastPositive + 1;
    if (n % 2 == 0 && n > 1) {
        out[half][0] = spectrum[half][0];
        out[half][1] = spectrum[half][1];
        k = half + 1;
    }
    for (; k < n; ++k)
        out[k][0] = out[k][1] = 0;
    backward->Run([&](fftwf_plan plan) { fftwf_execute_dft(plan, out, out); });

    // The real part is the input itself, not its round trip through two transforms.
    const float scale = 1.0f / static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
        pDst[i].re = pSrc[i];
        pDst[i].im *= scale;
    }
    return ippStsNoErr;
}
