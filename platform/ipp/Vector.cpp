// Plain loops over contiguous arrays: the compiler vectorises them (this library is built
// with -O3), which is all the speed the signal chain needs from them.
#include "ipps.h"

#include <cmath>

namespace {

// Zero or negative lengths are size errors. Every caller checks its pointers first, so a null
// pointer with length 0 reports ippStsNullPtrErr.
inline bool badLength(int len) {
    return len <= 0;
}

// Starts from element 0 and keeps a later value only when it compares greater. So a float NaN at
// element 0 stays the result, and a NaN later on is passed over.
template <class T> IppStatus signedMax(const T* pSrc, int len, T* pMax) {
    if (!pSrc || !pMax) return ippStsNullPtrErr;
    if (badLength(len)) return ippStsSizeErr;
    T m = pSrc[0];
    for (int i = 1; i < len; ++i)
        m = pSrc[i] > m ? pSrc[i] : m;
    *pMax = m;
    return ippStsNoErr;
}

} // namespace

// Squares and the root are taken in float, so (3, 4) gives 5.
IppStatus ippsMagnitude_32fc(const Ipp32fc* pSrc, Ipp32f* pDst, int len) {
    if (!pSrc || !pDst) return ippStsNullPtrErr;
    if (badLength(len)) return ippStsSizeErr;
    for (int i = 0; i < len; ++i) {
        const float re = pSrc[i].re, im = pSrc[i].im;
        pDst[i] = std::sqrt(re * re + im * im);
    }
    return ippStsNoErr;
}

IppStatus ippsMul_32f(const Ipp32f* pSrc1, const Ipp32f* pSrc2, Ipp32f* pDst, int len) {
    if (!pSrc1 || !pSrc2 || !pDst) return ippStsNullPtrErr;
    if (badLength(len)) return ippStsSizeErr;
    for (int i = 0; i < len; ++i)
        pDst[i] = pSrc1[i] * pSrc2[i];
    return ippStsNoErr;
}

IppStatus ippsMul_32f_I(const Ipp32f* pSrc, Ipp32f* pSrcDst, int len) {
    if (!pSrc || !pSrcDst) return ippStsNullPtrErr;
    if (badLength(len)) return ippStsSizeErr;
    for (int i = 0; i < len; ++i)
        pSrcDst[i] *= pSrc[i];
    return ippStsNoErr;
}

IppStatus ippsMulC_32f_I(Ipp32f val, Ipp32f* pSrcDst, int len) {
    if (!pSrcDst) return ippStsNullPtrErr;
    if (badLength(len)) return ippStsSizeErr;
    for (int i = 0; i < len; ++i)
        pSrcDst[i] *= val;
    return ippStsNoErr;
}

IppStatus ippsAdd_32f_I(const Ipp32f* pSrc, Ipp32f* pSrcDst, int len) {
    if (!pSrc || !pSrcDst) return ippStsNullPtrErr;
    if (badLength(len)) return ippStsSizeErr;
    for (int i = 0; i < len; ++i)
        pSrcDst[i] += pSrc[i];
    return ippStsNoErr;
}

IppStatus ippsCopy_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len) {
    if (!pSrc || !pDst) return ippStsNullPtrErr;
    if (badLength(len)) return ippStsSizeErr;
    for (int i = 0; i < len; ++i)
        pDst[i] = pSrc[i];
    return ippStsNoErr;
}

// Both operands are read into locals before the write, so pDst may be the same array as either
// source. Worked: (1+2i)(3+4i) = (3-8) + (4+6)i = -5+10i.
IppStatus ippsMul_64fc(const Ipp64fc* pSrc1, const Ipp64fc* pSrc2, Ipp64fc* pDst, int len) {
    if (!pSrc1 || !pSrc2 || !pDst) return ippStsNullPtrErr;
    if (badLength(len)) return ippStsSizeErr;
    for (int i = 0; i < len; ++i) {
        const Ipp64fc a = pSrc1[i], b = pSrc2[i];
        pDst[i] = {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
    }
    return ippStsNoErr;
}

IppStatus ippsMax_16s(const Ipp16s* pSrc, int len, Ipp16s* pMax) {
    return signedMax(pSrc, len, pMax);
}

IppStatus ippsMax_32f(const Ipp32f* pSrc, int len, Ipp32f* pMax) {
    return signedMax(pSrc, len, pMax);
}

// Every 16-bit integer is exactly representable in float, so this conversion never rounds.
IppStatus ippsConvert_16s32f(const Ipp16s* pSrc, Ipp32f* pDst, int len) {
    if (!pSrc || !pDst) return ippStsNullPtrErr;
    if (badLength(len)) return ippStsSizeErr;
    for (int i = 0; i < len; ++i)
        pDst[i] = static_cast<Ipp32f>(pSrc[i]);
    return ippStsNoErr;
}

IppStatus ippsConvert_32f16s_Sfs(const Ipp32f* pSrc, Ipp16s* pDst, int len, IppRoundMode rndMode,
                                 int scaleFactor) {
    if (!pSrc || !pDst) return ippStsNullPtrErr;
    if (badLength(len)) return ippStsSizeErr;
    // An unknown mode is rejected before any element is written.
    if (rndMode != ippRndZero && rndMode != ippRndNear && rndMode != ippRndFinancial)
        return ippStsRoundModeNotSupportedErr;
    // A power of two in double: the product of a float and it is exact.
    const double scale = std::ldexp(1.0, -scaleFactor);
    for (int i = 0; i < len; ++i) {
        // Worked: scaleFactor 2 and 10.0 give 2.5, which becomes 2 under ippRndZero, 2 under
        // ippRndNear and 3 under ippRndFinancial. A negative scaleFactor multiplies instead: -1
        // doubles the value.
        const double v = static_cast<double>(pSrc[i]) * scale;
        double r;
        switch (rndMode) {
        case ippRndZero:
            r = std::trunc(v);
            break;
        case ippRndNear:
            r = std::nearbyint(v);
            break; // the default mode: halves to even
        default:
            r = std::round(v);
            break; // halves away from zero
        }
        // NaN becomes 0. Infinities and large values are clamped before the cast, so the cast
        // always gets an in-range value: 40000.0 gives 32767.
        if (std::isnan(r)) r = 0;
        if (r > 32767.0) r = 32767.0;
        if (r < -32768.0) r = -32768.0;
        pDst[i] = static_cast<Ipp16s>(r);
    }
    return ippStsNoErr;
}
