#pragma once
// The vector-library operations the signal chain calls, under their usual names, on FFTW
// single precision and plain loops. Only the results the program relies on are promised:
// see each declaration.

#include <cstdint>

using Ipp8u = std::uint8_t;
using Ipp16s = std::int16_t;
using Ipp32s = std::int32_t;
using Ipp32f = float;
using Ipp64f = double;
struct Ipp32fc {
    Ipp32f re, im;
};
struct Ipp64fc {
    Ipp64f re, im;
};

using IppStatus = int;
constexpr IppStatus ippStsNoErr = 0;
constexpr IppStatus ippStsNullPtrErr = -8;
constexpr IppStatus ippStsSizeErr = -6;
constexpr IppStatus ippStsFftOrderErr = -15;
constexpr IppStatus ippStsFftFlagErr = -16;
constexpr IppStatus ippStsMemAllocErr = -9;
constexpr IppStatus ippStsRoundModeNotSupportedErr = -213;
constexpr IppStatus ippStsContextMatchErr = -13;
// ippInit's answer when the processor cannot run the library.
constexpr IppStatus ippStsCpuNotSupportedErr = 36;

enum IppHintAlgorithm { ippAlgHintNone = 0, ippAlgHintFast = 1, ippAlgHintAccurate = 2 };
enum IppRoundMode { ippRndZero = 0, ippRndNear = 1, ippRndFinancial = 2 };

// FFT normalisation flags.
constexpr int IPP_FFT_DIV_FWD_BY_N = 1;
constexpr int IPP_FFT_DIV_INV_BY_N = 2;
constexpr int IPP_FFT_DIV_BY_SQRTN = 4;
constexpr int IPP_FFT_NODIV_BY_ANY = 8;

struct IppsFFTSpec_C_32fc;
struct IppsFFTSpec_R_32f;
struct IppsHilbertSpec;

// The library's set-up: ippStsNoErr, or ippStsCpuNotSupportedErr on a processor without the
// instructions the build relies on.
IppStatus ippInit();
const char* ippGetStatusString(IppStatus status);

// Aligned memory (64 bytes), released with the matching free; null when it cannot be had.
void* ippMalloc(int length);
void ippFree(void* ptr);
Ipp8u* ippsMalloc_8u(int len);
Ipp32f* ippsMalloc_32f(int len);
Ipp32fc* ippsMalloc_32fc(int len);
void ippsFree(void* ptr);

// Complex FFT of 2^order points (order 0 to 27). GetSize gives the sizes of the transform
// descriptor, of its set-up buffer and of the work buffer (the last two may be 0: no buffer is
// needed); Init makes a ready transform in the descriptor memory. Flags IPP_FFT_DIV_INV_BY_N and
// IPP_FFT_NODIV_BY_ANY are taken (the forward transform is unscaled under both); others give
// ippStsFftFlagErr. The transform plans are made once per size and kept for the process, so the
// descriptor memory may simply be freed; planning is serialised, transforms may run in any
// thread.
IppStatus ippsFFTGetSize_C_32fc(int order, int flag, IppHintAlgorithm hint, int* pSpecSize,
                                int* pSpecBufferSize, int* pBufferSize);
IppStatus ippsFFTInit_C_32fc(IppsFFTSpec_C_32fc** ppFFTSpec, int order, int flag,
                             IppHintAlgorithm hint, Ipp8u* pSpec, Ipp8u* pSpecBuffer);
// X[k] = sum x[n] e^(-2 pi i k n / N), not scaled. Source and destination may be the same.
IppStatus ippsFFTFwd_CToC_32fc(const Ipp32fc* pSrc, Ipp32fc* pDst,
                               const IppsFFTSpec_C_32fc* pFFTSpec, Ipp8u* pBuffer);

// Real FFT of 2^order points (order 1 to 27), set up as the complex one. The forward transform
// writes the CCS form: the 2^order / 2 + 1 complex bins from DC to Nyquist as re, im pairs
// (2^order + 2 floats; the imaginary parts of DC and Nyquist are 0), not scaled. The source is
// kept; source and destination may be the same only when the destination holds the 2 floats
// more.
IppStatus ippsFFTGetSize_R_32f(int order, int flag, IppHintAlgorithm hint, int* pSpecSize,
                               int* pSpecBufferSize, int* pBufferSize);
IppStatus ippsFFTInit_R_32f(IppsFFTSpec_R_32f** ppFFTSpec, int order, int flag,
                            IppHintAlgorithm hint, Ipp8u* pSpec, Ipp8u* pSpecBuffer);
IppStatus ippsFFTFwd_RToCCS_32f(const Ipp32f* pSrc, Ipp32f* pDst, const IppsFFTSpec_R_32f* pFFTSpec,
                                Ipp8u* pBuffer);

// Analytic signal of a real block of the given length: real part the input, imaginary part its
// Hilbert transform; each block by itself (the spectrum's negative frequencies removed, the
// positive ones doubled, DC and Nyquist kept). The buffer holds the block's spectrum; source and
// destination must not overlap.
IppStatus ippsHilbertGetSize_32f32fc(int length, IppHintAlgorithm hint, int* pSpecSize,
                                     int* pBufferSize);
IppStatus ippsHilbertInit_32f32fc(int length, IppHintAlgorithm hint, IppsHilbertSpec* pSpec,
                                  Ipp8u* pBuffer);
IppStatus ippsHilbert_32f32fc(const Ipp32f* pSrc, Ipp32fc* pDst, IppsHilbertSpec* pSpec,
                              Ipp8u* pBuffer);

IppStatus ippsMagnitude_32fc(const Ipp32fc* pSrc, Ipp32f* pDst, int len);
IppStatus ippsMul_32f(const Ipp32f* pSrc1, const Ipp32f* pSrc2, Ipp32f* pDst, int len);
IppStatus ippsMul_32f_I(const Ipp32f* pSrc, Ipp32f* pSrcDst, int len);
IppStatus ippsMulC_32f_I(Ipp32f val, Ipp32f* pSrcDst, int len);
IppStatus ippsAdd_32f_I(const Ipp32f* pSrc, Ipp32f* pSrcDst, int len);
IppStatus ippsCopy_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len);
IppStatus ippsMul_64fc(const Ipp64fc* pSrc1, const Ipp64fc* pSrc2, Ipp64fc* pDst, int len);
// Largest value, signed (not absolute).
IppStatus ippsMax_16s(const Ipp16s* pSrc, int len, Ipp16s* pMax);
IppStatus ippsMax_32f(const Ipp32f* pSrc, int len, Ipp32f* pMax);
IppStatus ippsConvert_16s32f(const Ipp16s* pSrc, Ipp32f* pDst, int len);
// value x 2^(-scaleFactor), rounded (ippRndFinancial: to nearest, halves away from zero;
// ippRndNear: halves to even; ippRndZero: toward zero), saturated to -32768..32767.
IppStatus ippsConvert_32f16s_Sfs(const Ipp32f* pSrc, Ipp16s* pDst, int len, IppRoundMode rndMode,
                                 int scaleFactor);
