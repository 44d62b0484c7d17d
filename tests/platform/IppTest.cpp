/*
 * Checks the signal-processing calls the program relies on, and the ParallelFor helper, with one
 * gtest case per promise. The Transform and Hilbert wrappers run the library's size query, then
 * the allocation, then init, and keep the buffers alive for their own lifetime, so each test just
 * calls them on its arrays. Results are compared with a direct double-precision DFT sum, with a
 * one-thread FFTW plan, or with numbers worked by hand. Every library allocation is owned through
 * the IppsFree deleter, so it is released even when an ASSERT returns early.
 */
#include "Parallel.h"
#include "ipps.h"

#include <gtest/gtest.h>

#include <fftw3.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace {

// Deleter that hands ippsMalloc_* and ippMalloc memory back to ippsFree; std::default_delete would
// call delete[] on memory the library allocated.
struct IppsFree {
    void operator()(void* p) const { ippsFree(p); }
};
// The T[] form gives operator[], which the tests use on src and dst.
template <class T> using Owned = std::unique_ptr<T[], IppsFree>;

// Reference DFT in double, X[k] = sum of x[j]·e^(-2πi·kj/n), costing n² terms, so it is used only
// for the small sizes.
std::vector<std::complex<double>> directDft(const std::vector<std::complex<double>>& x) {
    const std::size_t n = x.size();
    std::vector<std::complex<double>> out(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::complex<double> sum = 0;
        for (std::size_t j = 0; j < n; ++j)
            sum += x[j] * std::polar(1.0, -2 * M_PI * double((k * j) % n) / double(n));
        out[k] = sum;
    }
    return out;
}

// A ready forward transform of 2^order points, complex or real, as the FFT step makes one.
template <class Spec, class In, class Out,
          IppStatus (*GetSize)(int, int, IppHintAlgorithm, int*, int*, int*),
          IppStatus (*Init)(Spec**, int, int, IppHintAlgorithm, Ipp8u*, Ipp8u*),
          IppStatus (*Forward)(const In*, Out*, const Spec*, Ipp8u*)>
class Transform {
public:
    // Follows the library's order: GetSize gives the descriptor, init and work byte counts for
    // this order, the memory is allocated, and then Init builds the descriptor inside specMemory.
    // IPP_FFT_DIV_INV_BY_N leaves the forward transform unscaled, which the comparisons with
    // unscaled sums rely on. Failures are EXPECTs, so a bad order is reported and leaves a null
    // descriptor instead of stopping the constructor.
    explicit Transform(int order) {
        int specSize = 0, initSize = 0, workSize = 0;
        EXPECT_EQ(
            GetSize(order, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone, &specSize, &initSize, &workSize),
            ippStsNoErr);
        specMemory.reset(ippsMalloc_8u(specSize));
        // A zero count leaves the pointer null, and null is then what Init or Forward receives.
        if (initSize > 0) initBuffer.reset(ippsMalloc_8u(initSize));
        if (workSize > 0) work.reset(ippsMalloc_8u(workSize));
        EXPECT_EQ(Init(&spec, order, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone, specMemory.get(),
                       initBuffer.get()),
                  ippStsNoErr);
    }
    // Runs the forward transform on caller-owned arrays with this object's descriptor and work
    // buffer; src and dst may be the same array, as in the in-place checks.
    IppStatus operator()(const In* src, Out* dst) { return Forward(src, dst, spec, work.get()); }
    // Lets the refusal test hand one kind's descriptor to the other kind's transform.
    const Spec* Descriptor() const { return spec; }

private:
    // spec points into specMemory, so the descriptor is valid only while this object lives; the
    // unique_ptr members make the class move-only.
    Owned<Ipp8u> specMemory, initBuffer, work;
    Spec* spec = nullptr;
};
using Fft = Transform<IppsFFTSpec_C_32fc, Ipp32fc, Ipp32fc, ippsFFTGetSize_C_32fc,
                      ippsFFTInit_C_32fc, ippsFFTFwd_CToC_32fc>;
using RealFft = Transform<IppsFFTSpec_R_32f, Ipp32f, Ipp32f, ippsFFTGetSize_R_32f,
                          ippsFFTInit_R_32f, ippsFFTFwd_RToCCS_32f>;

// A ready Hilbert transform of n points, as DoHilbert makes one.
class Hilbert {
public:
    // Same size-then-init order as Transform, for n points with the accurate hint; n need not be a
    // power of two, and the tests use 15. The buffer given to Init is the one kept for every later
    // call.
    explicit Hilbert(int n) {
        int specSize = 0, bufferSize = 0;
        EXPECT_EQ(ippsHilbertGetSize_32f32fc(n, ippAlgHintAccurate, &specSize, &bufferSize),
                  ippStsNoErr);
        specMemory.reset(ippMalloc(specSize));
        buffer.reset(static_cast<Ipp8u*>(ippMalloc(bufferSize)));
        // The descriptor is the start of the ippMalloc block itself.
        spec = static_cast<IppsHilbertSpec*>(specMemory.get());
        EXPECT_EQ(ippsHilbertInit_32f32fc(n, ippAlgHintAccurate, spec, buffer.get()), ippStsNoErr);
    }
    IppStatus operator()(const Ipp32f* src, Ipp32fc* dst) {
        return ippsHilbert_32f32fc(src, dst, spec, buffer.get());
    }

private:
    // Held as void because ippMalloc returns untyped memory.
    std::unique_ptr<void, IppsFree> specMemory;
    Owned<Ipp8u> buffer;
    IppsHilbertSpec* spec = nullptr;
};

// ippInit selects code paths for the running processor; only its success is required.
TEST(Ipp, InitAcceptsThisProcessor) {
    EXPECT_EQ(ippInit(), ippStsNoErr);
}

// Checks 64-byte alignment for each element type, including a 1-byte and an odd 1001-float
// request. Zero or negative counts must give null rather than a block.
TEST(Ipp, MallocGivesAlignedMemoryOrNullForNothing) {
    Owned<Ipp32f> f(ippsMalloc_32f(1001));
    Owned<Ipp32fc> c(ippsMalloc_32fc(3));
    Owned<Ipp8u> b(ippsMalloc_8u(1));
    std::unique_ptr<void, IppsFree> raw(ippMalloc(100));
    for (const void* p : {static_cast<const void*>(f.get()), static_cast<const void*>(c.get()),
                          static_cast<const void*>(b.get()), static_cast<const void*>(raw.get())}) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u);
    }
    EXPECT_EQ(ippsMalloc_32f(0), nullptr);
    EXPECT_EQ(ippsMalloc_32f(-4), nullptr);
    EXPECT_EQ(ippMalloc(0), nullptr);
}

// The forward transform against the textbook sum, out of place, in place and on arrays that
// are not aligned, for the sizes a direct sum can check quickly.
TEST(IppFft, ForwardTransformMatchesTheDirectSumUnscaled) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1);
    // Orders 0 to 9 run from the one-point transform to 512 points, where the direct sum is about
    // 262 thousand terms.
    for (int order = 0; order <= 9; ++order) {
        SCOPED_TRACE("order " + std::to_string(order));
        const int n = 1 << order;
        std::vector<std::complex<double>> x(n);
        Owned<Ipp32fc> src(ippsMalloc_32fc(n + 1)), dst(ippsMalloc_32fc(n + 1));
        for (int i = 0; i < n; ++i) {
            src[i] = {u(rng), u(rng)};
            x[i] = {src[i].re, src[i].im};
        }
        const auto expected = directDft(x);
        Fft fft(order);
        // The tolerance grows like n·log2 n, as float rounding does over the stages. n = 1 gives
        // 1e-5·1·1 + 1e-5 = 2e-5, and n = 512 gives about 1e-5·512·9.0 + 1e-5 ≈ 0.046.
        const double tolerance = 1e-5 * n * std::log2(double(n) + 1) + 1e-5;
        auto check = [&](const Ipp32fc* out, const char* how) {
            SCOPED_TRACE(how);
            for (int k = 0; k < n; ++k) {
                ASSERT_NEAR(out[k].re, expected[k].real(), tolerance) << "bin " << k;
                ASSERT_NEAR(out[k].im, expected[k].imag(), tolerance) << "bin " << k;
            }
        };
        ASSERT_EQ(fft(src.get(), dst.get()), ippStsNoErr);
        check(dst.get(), "out of place");
        // The out-of-place call must leave src as it was, because the later passes reuse it.
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(src[i].re, float(x[i].real())) << "the source was changed";

        std::vector<Ipp32fc> shifted(n + 1);
        std::copy_n(src.get(), n, shifted.begin() + 1); // 8 bytes off the allocation's alignment
        ASSERT_EQ(fft(shifted.data() + 1, dst.get()), ippStsNoErr);
        check(dst.get(), "unaligned source");

        // Runs last because it overwrites src.
        ASSERT_EQ(fft(src.get(), src.get()), ippStsNoErr);
        check(src.get(), "in place");
    }
}

// The real transform gives the bins from DC to Nyquist as re, im pairs (CCS), out of place,
// in place and on arrays that are not aligned.
TEST(IppFft, RealForwardTransformGivesTheDirectSumsHalfSpectrum) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1, 1);
    // Starts at order 1 because the real transform refuses order 0, as the refusal test checks.
    for (int order = 1; order <= 9; ++order) {
        SCOPED_TRACE("order " + std::to_string(order));
        const int n = 1 << order;
        std::vector<std::complex<double>> x(n);
        // CCS output is n + 2 floats: the n/2 + 1 bins as pairs. src has that room for the
        // in-place pass, and dst has two more floats so a sentinel can follow the output.
        Owned<Ipp32f> src(ippsMalloc_32f(n + 2)), dst(ippsMalloc_32f(n + 4));
        for (int i = 0; i < n; ++i) {
            src[i] = u(rng);
            x[i] = src[i];
        }
        const auto expected = directDft(x);
        RealFft fft(order);
        const double tolerance = 1e-5 * n * std::log2(double(n) + 1) + 1e-5;
        auto check = [&](const Ipp32f* out, const char* how) {
            SCOPED_TRACE(how);
            // Only bins 0 to n/2 are stored; for real input the others are their conjugates.
            for (int k = 0; k <= n / 2; ++k) {
                ASSERT_NEAR(out[2 * k], expected[k].real(), tolerance) << "bin " << k;
                ASSERT_NEAR(out[2 * k + 1], expected[k].imag(), tolerance) << "bin " << k;
            }
            // These must be exact zeros. For n = 8, DC's imaginary part is out[1] and Nyquist's is
            // out[9].
            EXPECT_EQ(out[1], 0.0f) << "DC has no imaginary part";
            EXPECT_EQ(out[n + 1], 0.0f) << "Nyquist has no imaginary part";
        };
        // The sentinel sits at n + 2, the first float past the CCS output.
        dst[n + 2] = 123.0f;
        ASSERT_EQ(fft(src.get(), dst.get()), ippStsNoErr);
        check(dst.get(), "out of place");
        EXPECT_EQ(dst[n + 2], 123.0f) << "written past the n + 2 floats";
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(src[i], float(x[i].real())) << "the source was changed";

        std::vector<float> shifted(n + 1);
        std::copy_n(src.get(), n, shifted.begin() + 1); // 4 bytes off the allocation's alignment
        ASSERT_EQ(fft(shifted.data() + 1, dst.get()), ippStsNoErr);
        check(dst.get(), "unaligned source");

        ASSERT_EQ(fft(src.get(), src.get()), ippStsNoErr);
        check(src.get(), "in place");
    }
}

// The long transforms are split over the cores: the result is that of a plain one-thread
// transform of the same points.
TEST(IppFft, LongTransformsOnSeveralCoresGiveTheOneThreadResult) {
    // 2^18 and 2^20 points are too many for the direct sum, so FFTW is the reference.
    for (int order : {18, 20}) {
        SCOPED_TRACE("order " + std::to_string(order));
        const int n = 1 << order;
        std::mt19937 rng(order);
        std::uniform_real_distribution<float> u(-1, 1);
        Owned<Ipp32fc> src(ippsMalloc_32fc(n)), dst(ippsMalloc_32fc(n));
        for (int i = 0; i < n; ++i)
            src[i] = {u(rng), u(rng)};
        Fft fft(order);
        ASSERT_EQ(fft(src.get(), dst.get()), ippStsNoErr);

        std::vector<fftwf_complex> in(n), out(n);
        for (int i = 0; i < n; ++i) {
            in[i][0] = src[i].re;
            in[i][1] = src[i].im;
        }
        // One thread on the FFTW side, so the reference does not itself split its work.
        fftwf_plan_with_nthreads(1);
        // FFTW_ESTIMATE plans without trial runs, so in and out are not overwritten while
        // planning. FFTW_UNALIGNED is set because std::vector storage promises no SIMD alignment.
        fftwf_plan single = fftwf_plan_dft_1d(n, in.data(), out.data(), FFTW_FORWARD,
                                              FFTW_ESTIMATE | FFTW_UNALIGNED);
        ASSERT_NE(single, nullptr);
        fftwf_execute(single);
        fftwf_destroy_plan(single);
        // The bound is relative to the largest output magnitude, so any bin, even a small one, may
        // be off by 1e-5 times the peak.
        double worst = 0, scale = 0;
        for (int k = 0; k < n; ++k) {
            worst =
                std::max(worst, double(std::hypot(dst[k].re - out[k][0], dst[k].im - out[k][1])));
            scale = std::max(scale, double(std::hypot(out[k][0], out[k][1])));
        }
        EXPECT_LE(worst, 1e-5 * scale) << "largest difference against the one-thread transform";
    }
}

TEST(IppFft, LongRealTransformsOnSeveralCoresGiveTheOneThreadResult) {
    for (int order : {18, 20, 23}) {
        SCOPED_TRACE("order " + std::to_string(order));
        const int n = 1 << order;
        std::mt19937 rng(order);
        std::uniform_real_distribution<float> u(-1, 1);
        Owned<Ipp32f> src(ippsMalloc_32f(n)), dst(ippsMalloc_32f(n + 2));
        for (int i = 0; i < n; ++i)
            src[i] = u(rng);
        RealFft fft(order);
        ASSERT_EQ(fft(src.get(), dst.get()), ippStsNoErr);

        // The reference transforms its own copy of the same points into n/2 + 1 complex bins.
        std::vector<float> in(src.get(), src.get() + n);
        std::vector<fftwf_complex> out(n / 2 + 1);
        fftwf_plan_with_nthreads(1);
        fftwf_plan single =
            fftwf_plan_dft_r2c_1d(n, in.data(), out.data(), FFTW_ESTIMATE | FFTW_UNALIGNED);
        ASSERT_NE(single, nullptr);
        fftwf_execute(single);
        fftwf_destroy_plan(single);
        double worst = 0, scale = 0;
        // dst's pair 2k, 2k + 1 lines up with FFTW's bin k, for k from 0 to n/2 inclusive.
        for (int k = 0; k <= n / 2; ++k) {
            worst = std::max(
                worst, double(std::hypot(dst[2 * k] - out[k][0], dst[2 * k + 1] - out[k][1])));
            scale = std::max(scale, double(std::hypot(out[k][0], out[k][1])));
        }
        EXPECT_LE(worst, 1e-5 * scale) << "largest difference against the one-thread transform";
    }
}

// Each wrong input gets its own status: an order out of range, an unknown flag, a null size
// pointer, or a descriptor not built for this transform.
TEST(IppFft, RefusesBadOrdersFlagsAndDescriptors) {
    int a, b, c;
    EXPECT_EQ(ippsFFTGetSize_C_32fc(-1, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone, &a, &b, &c),
              ippStsFftOrderErr);
    EXPECT_EQ(ippsFFTGetSize_C_32fc(28, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone, &a, &b, &c),
              ippStsFftOrderErr);
    // 3 is neither normalisation flag, so the flag is refused while the order 4 is valid.
    EXPECT_EQ(ippsFFTGetSize_C_32fc(4, 3, ippAlgHintNone, &a, &b, &c), ippStsFftFlagErr);
    EXPECT_EQ(ippsFFTGetSize_C_32fc(4, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone, nullptr, &b, &c),
              ippStsNullPtrErr);

    // A buffer Init never wrote stands in the descriptor's place.
    std::vector<Ipp8u> notASpec(256, 0);
    Ipp32fc x[16] = {};
    EXPECT_EQ(
        ippsFFTFwd_CToC_32fc(x, x, reinterpret_cast<IppsFFTSpec_C_32fc*>(notASpec.data()), nullptr),
        ippStsContextMatchErr);

    // A real transform needs two points at least; a descriptor of the other kind is refused.
    EXPECT_EQ(ippsFFTGetSize_R_32f(0, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone, &a, &b, &c),
              ippStsFftOrderErr);
    EXPECT_EQ(ippsFFTGetSize_R_32f(28, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone, &a, &b, &c),
              ippStsFftOrderErr);
    EXPECT_EQ(ippsFFTGetSize_R_32f(4, 3, ippAlgHintNone, &a, &b, &c), ippStsFftFlagErr);
    Fft complexFft(4);
    RealFft realFft(4);
    // 18 floats is n + 2 for order 4, the CCS size, so the calls would have room if they were
    // accepted.
    float r[18] = {};
    EXPECT_EQ(ippsFFTFwd_RToCCS_32f(
                  r, r, reinterpret_cast<const IppsFFTSpec_R_32f*>(notASpec.data()), nullptr),
              ippStsContextMatchErr);
    // A valid complex descriptor of the same order is still refused by the real transform, and the
    // real one by the complex transform below.
    EXPECT_EQ(
        ippsFFTFwd_RToCCS_32f(
            r, r, reinterpret_cast<const IppsFFTSpec_R_32f*>(complexFft.Descriptor()), nullptr),
        ippStsContextMatchErr);
    EXPECT_EQ(ippsFFTFwd_RToCCS_32f(r, r, nullptr, nullptr), ippStsNullPtrErr);
    EXPECT_EQ(ippsFFTFwd_CToC_32fc(
                  x, x, reinterpret_cast<const IppsFFTSpec_C_32fc*>(realFft.Descriptor()), nullptr),
              ippStsContextMatchErr);
}

// DoHilbert's promise: a whole-bin cosine becomes cos + i sin of the same argument.
TEST(IppHilbert, WholeBinCosineBecomesItsAnalyticSignal) {
    // 512 is a power of two and 15 is not. For n = 15, (n - 1)/2 is 7, so bin 7 is checked twice;
    // for 512 it is 255, the highest bin below Nyquist.
    for (int n : {512, 15}) {
        Hilbert hilbert(n);
        for (int k : {1, 7, (n - 1) / 2}) {
            SCOPED_TRACE("n " + std::to_string(n) + " bin " + std::to_string(k));
            std::vector<float> src(n + 1);
            float* x = src.data() + 1; // not aligned on purpose for one pass
            for (int i = 0; i < n; ++i)
                x[i] = float(std::cos(2 * M_PI * k * i / n));
            std::vector<Ipp32fc> out(n);
            ASSERT_EQ(hilbert(x, out.data()), ippStsNoErr);
            for (int i = 0; i < n; ++i) {
                // The real part must be the input bit for bit, not merely close.
                EXPECT_EQ(out[i].re, x[i]) << "sample " << i;
                // sin is the Hilbert pair of cos; 2e-5 absolute allows float rounding at unit
                // amplitude.
                ASSERT_NEAR(out[i].im, std::sin(2 * M_PI * k * i / n), 2e-5) << "sample " << i;
            }
        }
    }
}

// Transforming b in between must not change what a gives, so nothing from one call carries into
// the next.
TEST(IppHilbert, EachBlockIsTransformedByItself) {
    const int n = 512;
    Hilbert hilbert(n);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<float> a(n), b(n);
    for (auto& v : a)
        v = u(rng);
    for (auto& v : b)
        v = u(rng);
    std::vector<Ipp32fc> first(n), other(n), again(n);
    hilbert(a.data(), first.data());
    hilbert(b.data(), other.data());
    hilbert(a.data(), again.data());
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(first[i].re, again[i].re);
        EXPECT_EQ(first[i].im, again[i].im);
    }
    // A block whose mean is not zero keeps its mean in the real part and none in the
    // imaginary part: DC is kept, not doubled.
    std::vector<float> dc(n, 0.25f);
    hilbert(dc.data(), first.data());
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR(first[i].im, 0.0f, 1e-6);
}

TEST(IppVector, ElementWiseOperations) {
    const float a[] = {3, -4, 0.5f, 2};
    const float b[] = {4, 3, -2, 0};
    const Ipp32fc c[4] = {{3, 4}, {-4, 3}, {0.5f, -2}, {2, 0}};
    float m[4];
    // The 3-4 pairs give exactly 5, (0.5, -2) gives √(0.25 + 4) = √4.25, and (2, 0) gives 2.
    ASSERT_EQ(ippsMagnitude_32fc(c, m, 4), ippStsNoErr);
    const float expectedMagnitude[] = {5, 5, std::sqrt(4.25f), 2};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(m[i], expectedMagnitude[i]);

    float v[4] = {1, 2, 3, 4};
    float product[4] = {};
    // The out-of-place multiply must leave v unchanged, which is checked before the in-place forms
    // reuse v.
    ASSERT_EQ(ippsMul_32f(a, v, product, 4), ippStsNoErr);
    EXPECT_EQ(std::vector<float>(product, product + 4), (std::vector<float>{3, -8, 1.5f, 8}));
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{1, 2, 3, 4}));
    ASSERT_EQ(ippsMul_32f_I(a, v, 4), ippStsNoErr);
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{3, -8, 1.5f, 8}));
    // Each in-place step feeds the next. For element 0, 3·0.5 = 1.5, then 1.5 + 4 = 5.5; for
    // element 1, -8·0.5 = -4, then -4 + 3 = -1.
    ASSERT_EQ(ippsMulC_32f_I(0.5f, v, 4), ippStsNoErr);
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{1.5f, -4, 0.75f, 4}));
    ASSERT_EQ(ippsAdd_32f_I(b, v, 4), ippStsNoErr);
    EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{5.5f, -1, -1.25f, 4}));
    float copy[4] = {};
    ASSERT_EQ(ippsCopy_32f(v, copy, 4), ippStsNoErr);
    EXPECT_EQ(std::vector<float>(copy, copy + 4), std::vector<float>(v, v + 4));

    const Ipp64fc p[] = {{1, 2}, {0, 1}};
    const Ipp64fc q[] = {{3, -1}, {0, 1}};
    Ipp64fc r[2];
    // (1 + 2i)(3 - i) = 3 - i + 6i + 2 = 5 + 5i, and i·i = -1, all exact in double.
    ASSERT_EQ(ippsMul_64fc(p, q, r, 2), ippStsNoErr);
    EXPECT_EQ(r[0].re, 5);
    EXPECT_EQ(r[0].im, 5);
    EXPECT_EQ(r[1].re, -1);
    EXPECT_EQ(r[1].im, 0);

    // A zero length is an error here, not a no-op, and null sources or destinations are refused.
    EXPECT_EQ(ippsCopy_32f(a, copy, 0), ippStsSizeErr);
    EXPECT_EQ(ippsMul_32f(a, nullptr, copy, 4), ippStsNullPtrErr);
    EXPECT_EQ(ippsMulC_32f_I(2, nullptr, 4), ippStsNullPtrErr);
}

TEST(IppVector, MagnitudesOfLongBlocksAreRoundedAsOneByOne) {
    // Vector square roots over most of the block, single ones at its end: each magnitude is
    // the correctly rounded root of the single-precision sum of squares, bit for bit.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1e4f, 1e4f);
    // An odd length leaves a tail after the vector part.
    std::vector<Ipp32fc> c(1027);
    for (Ipp32fc& z : c)
        z = {u(rng), u(rng)};
    // Edge cases: zero gives zero, a negative real gives 3, and the smallest denormal squares to 0
    // in float, so its expected magnitude is 0 as well.
    c[5] = {0, 0};
    c[6] = {-3, 0};
    c[7] = {std::numeric_limits<float>::denorm_min(), 0};
    std::vector<float> m(c.size());
    ASSERT_EQ(ippsMagnitude_32fc(c.data(), m.data(), int(c.size())), ippStsNoErr);
    for (std::size_t i = 0; i < c.size(); ++i) {
        // The sum is formed in float, matching the promise, so std::sqrt's correct rounding gives
        // the exact expected bits.
        const float sum = c[i].re * c[i].re + c[i].im * c[i].im;
        ASSERT_EQ(m[i], std::sqrt(sum)) << i;
    }
}

// ---- long passes over the cores ----

// Every value of [0, count) is in exactly one piece; the pieces are the asked size, but the
// last, and start at multiples of it.
TEST(IppParallel, EveryValueIsInOnePieceOfTheAskedSize) {
    struct Case {
        std::size_t count, piece;
    };
    // A count of 0 means no piece at all. {6, 5} gives [0,5) and [5,6). 1000003 in pieces of 16384
    // gives 61 full pieces and a last one of 579.
    const Case cases[] = {{0, 5}, {1, 5}, {5, 5}, {6, 5}, {100000, 1}, {1000003, 16384}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " in pieces of " << c.piece);
        // The counters and the flag are atomic because pieces may run on several threads at once.
        std::vector<std::atomic<int>> visits(c.count);
        std::atomic<bool> badPiece{false};
        ParallelFor(c.count, c.piece, [&](std::size_t begin, std::size_t end) {
            // A piece is bad if it starts off a multiple, is empty, runs past count, or is short
            // without being the last one.
            if (begin % c.piece != 0 || end <= begin || end > c.count ||
                (end - begin != c.piece && end != c.count))
                badPiece = true;
            for (std::size_t i = begin; i < end; ++i)
                ++visits[i];
        });
        EXPECT_FALSE(badPiece);
        for (std::size_t i = 0; i < c.count; ++i)
            ASSERT_EQ(visits[i], 1) << "value " << i;
    }
}

// Two threads that pass at once, and a part that asks for a pass itself, all get their work
// done: whoever finds the workers busy does its pieces by itself.
TEST(IppParallel, CallsAtOnceAndCallsFromInsideAPartAllRun) {
    // 200000 values in pieces of 1000 make 200 pieces per pass.
    constexpr std::size_t Count = 200000;
    auto pass = [](std::vector<int>& values) {
        ParallelFor(values.size(), 1000, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                ++values[i];
        });
    };
    std::vector<int> a(Count), b(Count);
    // Both threads call ParallelFor 50 times on separate vectors, so every value must end at
    // exactly 50; a lost or doubled piece shows as 49 or 51.
    std::thread other([&] {
        for (int round = 0; round < 50; ++round)
            pass(b);
    });
    for (int round = 0; round < 50; ++round)
        pass(a);
    other.join();
    EXPECT_EQ(a, std::vector<int>(Count, 50));
    EXPECT_EQ(b, std::vector<int>(Count, 50));

    std::vector<std::vector<int>> inner(8, std::vector<int>(Count));
    // Eight pieces of one outer index each, and each starts a full pass of its own from inside a
    // running part.
    ParallelFor(inner.size(), 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k)
            pass(inner[k]);
    });
    for (const auto& values : inner)
        EXPECT_EQ(values, std::vector<int>(Count, 1));
}

// The pieces of a long pass are done by more than the calling thread, and all of them are
// done when the call returns.
TEST(IppParallel, ALongPassIsSpreadOverTheCores) {
    // With one worker, a second thread id could not appear.
    if (WorkerThreads() < 2) GTEST_SKIP() << "one core";
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<int> done{0};
    ParallelFor(64, 1, [&](std::size_t, std::size_t) {
        // Each piece sleeps 2 ms, so the 64 pieces last long enough for other threads to take
        // some.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        {
            // The set is shared by every thread running pieces, hence the lock.
            std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
        }
        ++done;
    });
    EXPECT_EQ(done, 64);
    EXPECT_GT(threads.size(), 1u);
    // No more distinct threads may appear than WorkerThreads reports.
    EXPECT_LE(threads.size(), std::size_t(WorkerThreads()));
}

TEST(IppVector, MaximumIsSignedNotAbsolute) {
    // -32768 would win an absolute maximum; the signed maximum is -3.
    const Ipp16s s[] = {-5, -3, -32768, -9};
    Ipp16s smax = 0;
    ASSERT_EQ(ippsMax_16s(s, 4, &smax), ippStsNoErr);
    EXPECT_EQ(smax, -3);
    const Ipp32f f[] = {-7.5f, 2.25f, -100, 2.0f};
    Ipp32f fmax = 0;
    ASSERT_EQ(ippsMax_32f(f, 4, &fmax), ippStsNoErr);
    EXPECT_EQ(fmax, 2.25f);
    EXPECT_EQ(ippsMax_32f(f, 0, &fmax), ippStsSizeErr);
}

TEST(IppConvert, WideningIsExact) {
    // Every 16-bit value fits in a float's 24-bit significand, so all of them convert exactly, the
    // extremes included.
    const Ipp16s s[] = {-32768, -1, 0, 1, 32767};
    Ipp32f f[5];
    ASSERT_EQ(ippsConvert_16s32f(s, f, 5), ippStsNoErr);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(f[i], float(s[i]));
}

TEST(IppConvert, NarrowingScalesRoundsAndSaturates) {
    struct Case {
        float in;
        IppRoundMode mode;
        int scale;
        Ipp16s out;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Infinities saturate to the ends of the 16-bit range and NaN converts to 0, as the cases
    // below expect.
    const float inf = std::numeric_limits<float>::infinity();
    // Scale s multiplies by 2^-s before rounding. With -3, 100.0625 becomes 800.5, which financial
    // rounding takes away from zero to 801, and 0.05 becomes 0.4, which rounds to 0.
    const Case cases[] = {
        // The recorder's conversion: x 8, halves away from zero, saturated.
        {100.0625f, ippRndFinancial, -3, 801},
        {-0.0625f, ippRndFinancial, -3, -1},
        {0.0625f, ippRndFinancial, -3, 1},
        {0.1875f, ippRndFinancial, -3, 2},
        {-100.0625f, ippRndFinancial, -3, -801},
        {0.05f, ippRndFinancial, -3, 0},
        {1.2f, ippRndFinancial, -3, 10},
        {5000, ippRndFinancial, -3, 32767},
        {-5000, ippRndFinancial, -3, -32768},
        {4095.9375f, ippRndFinancial, -3, 32767},   // 32767.5 rounds past the top
        {-4095.9375f, ippRndFinancial, -3, -32768}, // -32767.5 rounds to the bottom
        {-4096.0625f, ippRndFinancial, -3, -32768},
        {inf, ippRndFinancial, -3, 32767},
        {-inf, ippRndFinancial, -3, -32768},
        {nan, ippRndFinancial, -3, 0},
        // The other modes and scales.
        {0.0625f, ippRndNear, -3, 0},
        {0.1875f, ippRndNear, -3, 2},
        {-0.1875f, ippRndZero, -3, -1},
        {3.75f, ippRndFinancial, 0, 4},
        {10, ippRndFinancial, 2, 3}, // 2.5 away from zero
    };
    // Near rounds halves to even (0.5 to 0, 1.5 to 2), and Zero truncates -1.5 to -1.
    for (const Case& c : cases) {
        // 12345 matches no expected output, so a result that was never written fails the check.
        Ipp16s out = 12345;
        ASSERT_EQ(ippsConvert_32f16s_Sfs(&c.in, &out, 1, c.mode, c.scale), ippStsNoErr);
        EXPECT_EQ(out, c.out) << c.in << " mode " << c.mode << " scale " << c.scale;
    }
    // The same values as a block must give the same results as one at a time.
    const float block[] = {100.0625f, -0.0625f, 5000};
    Ipp16s out[3];
    ASSERT_EQ(ippsConvert_32f16s_Sfs(block, out, 3, ippRndFinancial, -3), ippStsNoErr);
    EXPECT_EQ(std::vector<Ipp16s>(out, out + 3), (std::vector<Ipp16s>{801, -1, 32767}));
}

} // namespace
