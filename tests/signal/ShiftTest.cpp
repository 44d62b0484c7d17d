// The analytic signal, the oscillator and the down-shift.
#include "Dohilbert.h"
#include "Downshift.h"
#include "Oscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

// The checks below use exact equality against steps built from this rounded value, so it has to
// match the step the oscillator itself uses.
constexpr double TwoPi = 6.28318530718;

// The oscillator's state as the program starts.
void resetOscillator() {
    // This is the state every test starts from. The test that writes whole groups of four also
    // calls it to run a second oscillator from the same start.
    OscFreq = 1000000000.0;
    OscRate = 0;
    OscX = 1;
    OscY = 0;
    OscGain = 1;
}

double amplitude(const Ipp64fc& v) {
    return std::hypot(v.re, v.im);
}

class Oscillator : public testing::Test {
protected:
    void SetUp() override { resetOscillator(); }
};

TEST_F(Oscillator, StartsAtAmplitudeOneAndSettlesAtTheSquareRootOfAHalf) {
    std::vector<Ipp64fc> out(100000);
    // 1000 Hz at 48000 samples per second is a step of 2π·1000/48000 = 2π/48, one full turn every
    // 48 samples.
    GenerateOscillator(1000, out.data(), 100000, 48000);
    const double w = TwoPi / 48;
    // The first sample written is already one step past (1, 0), turned clockwise (minus the sine),
    // so the state is advanced before a sample is written.
    EXPECT_DOUBLE_EQ(out[0].re, std::cos(w));
    EXPECT_DOUBLE_EQ(out[0].im, -std::sin(w));
    struct Point {
        int sample;
        double amplitude;
    };
    // Samples are counted from 1. The amplitude falls from 1.0 toward √0.5 ≈ 0.70711, which it
    // reaches by sample 100000 to within 5e-6.
    for (const Point p : {Point{1, 1.0}, Point{2, 0.99995}, Point{512, 0.97598},
                          Point{10000, 0.78274}, Point{100000, 0.70711}})
        EXPECT_NEAR(amplitude(out[p.sample - 1]), p.amplitude, 5e-6) << "sample " << p.sample;
}

TEST_F(Oscillator, TurnsByMinusTheStepEverySample) {
    std::vector<Ipp64fc> out(512);
    GenerateOscillator(1000, out.data(), 512, 48000);
    for (int k = 1; k < 512; ++k) {
        const std::complex<double> a(out[k - 1].re, out[k - 1].im), b(out[k].re, out[k].im);
        // The phase of b/a is the step between two neighbours, here −2π/48 ≈ −0.1309 rad at every
        // sample.
        EXPECT_NEAR(std::arg(b / a), -TwoPi / 48, 1e-12) << k;
    }
}

TEST_F(Oscillator, WritesWholeGroupsOfFour) {
    // The value 7 marks untouched slots. 514 is not a multiple of four, so the last two slots must
    // keep it.
    std::vector<Ipp64fc> out(514, Ipp64fc{7, 7});
    GenerateOscillator(1000, out.data(), 514, 48000);
    EXPECT_NE(out[511].re, 7.0);
    EXPECT_EQ(out[512].re, 7.0);
    EXPECT_EQ(out[513].re, 7.0);
    // The state advanced by 512 samples only: the next call continues at sample 513.
    std::vector<Ipp64fc> next(4);
    GenerateOscillator(1000, next.data(), 4, 48000);
    std::vector<Ipp64fc> whole(516);
    // Resetting lets one call of 516 samples serve as the reference: its sample at index 512 is
    // where the earlier 512-sample call left off.
    resetOscillator();
    GenerateOscillator(1000, whole.data(), 516, 48000);
    EXPECT_EQ(next[0].re, whole[512].re);
    EXPECT_EQ(next[0].im, whole[512].im);
}

TEST_F(Oscillator, ANewFrequencyContinuesThePhaseAndAmplitude) {
    std::vector<Ipp64fc> a(512), b(4);
    GenerateOscillator(1000, a.data(), 512, 48000);
    // This is the state left after 512 samples at the old frequency.
    const double x = OscX, y = OscY, gain = OscGain;
    GenerateOscillator(2500, b.data(), 4, 96000);
    // The new step is 2π·2500/96000, so both the frequency and the rate change at once.
    const double w = TwoPi * 2500 / 96000;
    // One step of the new size from where the old frequency stopped, not a restart at (1, 0).
    EXPECT_DOUBLE_EQ(b[0].re, (x * std::cos(w) + y * std::sin(w)) * gain);
    EXPECT_DOUBLE_EQ(b[0].im, (-x * std::sin(w) + y * std::cos(w)) * gain);
    EXPECT_NEAR(amplitude(b[0]), amplitude(a[511]), 1e-4);
    EXPECT_EQ(OscFreq, 2500);
    EXPECT_EQ(OscRate, 96000);
}

TEST_F(Oscillator, DownshiftByZeroOnlyWidensTheSamples) {
    // With a shift of 0 the output must not depend on this arbitrary state.
    OscX = 0.3; // whatever the oscillator's state
    OscY = -0.2;
    std::vector<Ipp32fc> in(512);
    for (int k = 0; k < 512; ++k)
        in[k] = {0.1f * k + 0.3f, -1.7f / (k + 1)};
    std::vector<Ipp64fc> out(512);
    DoDownshift(in.data(), out.data(), 48000, 0);
    for (int k = 0; k < 512; ++k) {
        EXPECT_EQ(out[k].re, static_cast<double>(in[k].re));
        EXPECT_EQ(out[k].im, static_cast<double>(in[k].im));
    }
    // A zero shift must also leave the oscillator's state as it found it.
    EXPECT_EQ(OscX, 0.3) << "the oscillator stands still";
    EXPECT_EQ(OscY, -0.2);
}

TEST_F(Oscillator, DownshiftMultipliesByTheOscillator) {
    std::vector<Ipp32fc> in(512);
    for (int k = 0; k < 512; ++k)
        in[k] = {static_cast<float>(std::cos(0.3 * k)), static_cast<float>(std::sin(0.3 * k))};
    // Run it twice: the second block starts where the first left the oscillator.
    std::vector<Ipp64fc> shifted(512), expected(512);
    for (int block = 0; block < 2; ++block) {
        // GenerateOscillator advances the shared state, so it is saved and restored. DoDownshift
        // then starts from the same point and leaves the state for the second block.
        const double x = OscX, y = OscY, g = OscGain, f = OscFreq, r = OscRate;
        GenerateOscillator(1350, expected.data(), 512, 48000);
        OscX = x, OscY = y, OscGain = g, OscFreq = f, OscRate = r;
        DoDownshift(in.data(), shifted.data(), 48000, 1350);
        for (int k = 0; k < 512; ++k) {
            const std::complex<double> want = std::complex<double>(in[k].re, in[k].im) *
                                              std::complex<double>(expected[k].re, expected[k].im);
            EXPECT_NEAR(shifted[k].re, want.real(), 1e-12);
            EXPECT_NEAR(shifted[k].im, want.imag(), 1e-12);
        }
    }
}

TEST_F(Oscillator, DownshiftMovesAToneDownByTheShift) {
    // 1500 Hz shifted by 1350 Hz comes out at 150 Hz.
    const double rate = 48000;
    std::vector<Ipp32fc> in(512);
    std::vector<Ipp64fc> out(512);
    std::complex<double> previous;
    for (int block = 0; block < 3; ++block) {
        for (int k = 0; k < 512; ++k) {
            // Time runs on across the blocks, so the input tone is continuous and any break at a
            // block boundary would show in the phase step.
            const double t = (block * 512 + k) / rate;
            in[k] = {static_cast<float>(std::cos(2 * M_PI * 1500 * t)),
                     static_cast<float>(std::sin(2 * M_PI * 1500 * t))};
        }
        DoDownshift(in.data(), out.data(), rate, 1350);
        for (int k = 0; k < 512; ++k) {
            const std::complex<double> v(out[k].re, out[k].im);
            // The very first sample has no predecessor, so it is skipped.
            if (block > 0 || k > 0) {
                // The expected step is 2π·150/48000 ≈ 0.0196 rad. The input is float, so the
                // tolerance is looser than in the oscillator tests.
                EXPECT_NEAR(std::arg(v / previous), 2 * M_PI * 150 / rate, 1e-5);
            }
            previous = v;
        }
    }
}

TEST(Hilbert, TheAnalyticSignalOfAWholeBinCosineIsTheComplexTone) {
    // Each bin is below 256, half the block length. A whole number of periods fits in the block,
    // so the 90° shift is exact apart from rounding.
    for (int bin : {1, 3, 64, 200, 255}) {
        std::vector<Ipp32f> in(512);
        for (int n = 0; n < 512; ++n)
            in[n] = static_cast<float>(std::cos(2 * M_PI * bin * n / 512));
        std::vector<Ipp32fc> out(512);
        DoHilbert(in.data(), out.data(), 512);
        for (int n = 0; n < 512; ++n) {
            // The real part must be the input itself, exactly.
            EXPECT_EQ(out[n].re, in[n]) << "bin " << bin;
            ASSERT_NEAR(out[n].im, std::sin(2 * M_PI * bin * n / 512), 1e-5) << "bin " << bin;
        }
    }
}

TEST(Hilbert, EachBlockStandsAlone) {
    std::vector<Ipp32f> a(512, 0.0f), b(512);
    for (int n = 0; n < 512; ++n)
        b[n] = static_cast<float>(std::cos(2 * M_PI * 5 * n / 512));
    std::vector<Ipp32fc> first(512), again(512);
    DoHilbert(b.data(), first.data(), 512);
    // A block of zeros in between must not change the next result, so no data carries over from
    // one call to the next.
    DoHilbert(a.data(), again.data(), 512);
    DoHilbert(b.data(), again.data(), 512);
    for (int n = 0; n < 512; ++n)
        EXPECT_EQ(again[n].im, first[n].im);
    // Another length is set up on the way and then the old one again.
    std::vector<Ipp32fc> other(256);
    // A call of another length sits in between. The 512-length result must still be bit-identical
    // afterwards.
    DoHilbert(b.data(), other.data(), 256);
    DoHilbert(b.data(), again.data(), 512);
    for (int n = 0; n < 512; ++n)
        EXPECT_EQ(again[n].im, first[n].im);
}

} // namespace
