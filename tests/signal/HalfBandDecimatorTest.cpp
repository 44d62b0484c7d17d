/*
 * Tests HalfBandDecimator, a cascade of half-band FIR stages that reduces interleaved complex
 * float samples by a power-of-two factor. ReferenceCascade recomputes each stage plainly, with its
 * own history per stage and a fixed order of summation, and several tests demand exact equality
 * with it across factors, blocks and factor changes. Other tests check the coefficient table,
 * returned counts, unity gain for a constant, rejection of aliasing tones, independence of
 * instances, refusal of other factors, and dropping of a trailing partial group. Every count
 * passed to the decimator is in floats, two per complex sample.
 */
#include "HalfBandDecimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>
#include <random>
#include <vector>

namespace {

// The cascade written the plain way: one window of complex floats per stage, every tap read,
// every term added in the stated order. The fast cascade must agree with it bit for bit.
class ReferenceCascade {
public:
    // Runs, in stage order, every stage whose own factor does not exceed the requested one, each
    // on the previous stage's output.
    std::vector<float> run(const std::vector<float>& input, int factor) {
        std::vector<float> data = input;
        for (int s = 0; s < HalfBandDecimator::StageCount; ++s) {
            if (HalfBandDecimator::StageFactors[s] > factor) continue;
            data = stage(s, data);
        }
        return data;
    }

private:
    std::vector<float> stage(int s, const std::vector<float>& in) {
        const int taps = HalfBandDecimator::StageTaps[s];
        // Each stage stores 2P coefficients, mirrored, and only the first P are read; H is the
        // window span in complex samples.
        const int H = taps - 1, P = (taps + 1) / 4;
        int offset = 0;
        for (int k = 0; k < s; ++k)
            offset += (HalfBandDecimator::StageTaps[k] + 1) / 2;
        const double* c = HalfBandDecimator::Coefficients.data() + offset;
        auto& history = histories_[s];
        // A stage's history starts as H zero complex samples, so its first outputs are a
        // transient.
        if (history.empty()) history.assign(2 * H, 0.0f);
        std::vector<float> W = history;
        W.insert(W.end(), in.begin(), in.end());
        // m counts complex samples; the window W holds history first, so input sample k sits at
        // complex index H + k.
        const int m = static_cast<int>(in.size()) / 2;
        std::vector<float> out;
        // Emits one complex output per two inputs: for m = 512, 4j < 1023 gives j = 0..255, that
        // is 256 outputs.
        for (int j = 0; 4 * j < 2 * m - 1; ++j) {
            const int p = H + 2 * j;
            for (int part = 0; part < 2; ++part) {
                float acc = 0;
                // Pairs the samples at p - 2i and p - H + 2i, which are symmetric about the centre
                // p - H/2, under c[i]; each term is summed in double and rounded to float before
                // the next, the rounding the fast code must copy.
                for (int i = 0; i < P; ++i)
                    acc = static_cast<float>(
                        acc + c[i] * (static_cast<double>(W[2 * (p - 2 * i) + part]) +
                                      static_cast<double>(W[2 * (p - H + 2 * i) + part])));
                // The centre tap, 0.5, comes last. With taps = 7: P = 2, H = 6, c[0] weights p and
                // p-6, c[1] weights p-2 and p-4, and 0.5 weights p-3.
                acc = static_cast<float>(acc + 0.5 * W[2 * (p - H / 2) + part]);
                out.push_back(acc);
            }
        }
        // Keeps the last H complex samples as the next call's history.
        history.assign(W.end() - 2 * H, W.end());
        return out;
    }

    // Keyed by stage index; a stage skipped for a small factor keeps its history unchanged until
    // it runs again.
    std::map<int, std::vector<float>> histories_;
};

// Reproducible, for a given seed, uniform values in [-1000, 1000) for both parts of each complex
// sample.
std::vector<float> noise(int complexSamples, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1000.0f, 1000.0f);
    std::vector<float> v(2 * complexSamples);
    for (auto& x : v)
        x = u(rng);
    return v;
}

std::vector<float> decimate(HalfBandDecimator& d, const std::vector<float>& in, int factor) {
    // Room for count/factor floats plus one complex sample; anything past the returned count is
    // dropped.
    std::vector<float> out(in.size() / factor + 2, -7.0f);
    const int written = d(in.data(), out.data(), static_cast<int>(in.size()), factor);
    out.resize(written);
    return out;
}

// Amplitude of a complex tone at `cyclesPerSample` in a stream, by correlation.
double toneAmplitude(const std::vector<float>& iq, double cyclesPerSample, int skip) {
    std::complex<double> sum = 0;
    const int n = static_cast<int>(iq.size()) / 2;
    for (int k = skip; k < n; ++k)
        sum += std::complex<double>(iq[2 * k], iq[2 * k + 1]) *
               std::polar(1.0, -2 * M_PI * cyclesPerSample * k);
    // Dividing by the number of samples correlated makes a unit tone at exactly this frequency
    // give 1.
    return std::abs(sum) / (n - skip);
}

std::vector<float> tone(int complexSamples, double cyclesPerSample) {
    std::vector<float> v(2 * complexSamples);
    for (int k = 0; k < complexSamples; ++k) {
        v[2 * k] = static_cast<float>(std::cos(2 * M_PI * cyclesPerSample * k));
        v[2 * k + 1] = static_cast<float>(std::sin(2 * M_PI * cyclesPerSample * k));
    }
    return v;
}

TEST(HalfBandDecimator, CoefficientTableIsMirroredAndEachFilterHasUnityGain) {
    const auto& c = HalfBandDecimator::Coefficients;
    ASSERT_EQ(c.size(), 92u);
    int offset = 0;
    for (int s = 0; s < HalfBandDecimator::StageCount; ++s) {
        const int P = (HalfBandDecimator::StageTaps[s] + 1) / 4;
        // The centre tap contributes 0.5 and each stored coefficient appears twice in the full
        // filter, so a unity-gain filter sums to 1.
        double sum = 0.5;
        for (int i = 0; i < P; ++i) {
            EXPECT_EQ(c[offset + i], c[offset + 2 * P - 1 - i]) << "stage " << s;
            sum += 2 * c[offset + i];
        }
        EXPECT_NEAR(sum, 1.0, 1e-6) << "stage " << HalfBandDecimator::StageFactors[s];
        offset += 2 * P;
    }
    EXPECT_EQ(offset, 92);
    EXPECT_EQ(c[0], -0.03125227);
    EXPECT_EQ(c[91], -2.05e-06);
    EXPECT_EQ(c[41], 0.31201636); // the 4 stage's tap nearest the centre
}

TEST(HalfBandDecimator, AgreesBitForBitWithThePlainCascadeForEveryFactor) {
    // A fresh pair per factor; the five blocks carry history from call to call in both.
    for (int factor : {2, 4, 8, 16, 32, 64, 128, 256}) {
        HalfBandDecimator fast;
        ReferenceCascade plain;
        for (int block = 0; block < 5; ++block) {
            const auto in = noise(512, 100 * factor + block);
            EXPECT_EQ(decimate(fast, in, factor), plain.run(in, factor))
                << "factor " << factor << ", block " << block;
        }
    }
}

TEST(HalfBandDecimator, AFactorChangeStartsNewStagesFromTheirOwnHistory) {
    HalfBandDecimator fast;
    ReferenceCascade plain;
    // Stages first used late (32) or skipped for a while (the 8 stage at factor 4) must match the
    // reference's zero-start and untouched histories.
    for (int factor : {8, 16, 8, 4, 32, 32}) {
        const auto in = noise(512, factor + 7);
        EXPECT_EQ(decimate(fast, in, factor), plain.run(in, factor)) << "factor " << factor;
    }
}

TEST(HalfBandDecimator, ReturnsCountOverFactor) {
    struct Case {
        int count, factor, expected;
    };
    // With 1024 floats and factor 8, 1024 / 8 = 128 floats come back, that is 64 complex outputs.
    for (const Case c : {Case{1024, 8, 128}, Case{1024, 2, 512}, Case{1024, 32, 32},
                         Case{1024, 256, 4}, Case{2 * 16384, 4, 8192}}) {
        HalfBandDecimator d;
        const auto in = noise(c.count / 2, 3);
        std::vector<float> out(c.count);
        EXPECT_EQ(d(in.data(), out.data(), c.count, c.factor), c.expected)
            << c.count << " / " << c.factor;
    }
}

TEST(HalfBandDecimator, ABlockWiderThanOnePassEqualsTheSameSamplesInSmallBlocks) {
    // 40000 complex samples: several internal passes for the long call.
    const auto in = noise(40960, 11);
    for (int factor : {2, 8, 256}) {
        HalfBandDecimator whole, blocks;
        const auto once = decimate(whole, in, factor);
        std::vector<float> pieces;
        // 81920 floats cut into 80 blocks of 1024.
        for (std::size_t at = 0; at < in.size(); at += 1024) {
            std::vector<float> block(in.begin() + at, in.begin() + at + 1024);
            const auto out = decimate(blocks, block, factor);
            pieces.insert(pieces.end(), out.begin(), out.end());
        }
        EXPECT_EQ(once, pieces) << "factor " << factor;
    }
}

TEST(HalfBandDecimator, AConstantComesThroughAsOneAfterTheTransient) {
    for (int factor : {2, 4, 8, 16, 32, 64, 128, 256}) {
        HalfBandDecimator d;
        std::vector<float> ones(1024);
        for (int k = 0; k < 512; ++k)
            ones[2 * k] = 1.0f, ones[2 * k + 1] = 0.0f;
        std::vector<float> last;
        // The transient lasts less than the longest filter at the lowest rate: 79 outputs.
        const int blocks = (160 * factor) / 512 + 2;
        for (int b = 0; b < blocks; ++b)
            last = decimate(d, ones, factor);
        ASSERT_FALSE(last.empty());
        for (std::size_t k = 0; k < last.size(); k += 2) {
            EXPECT_NEAR(last[k], 1.0f, 1e-5) << "factor " << factor;
            EXPECT_NEAR(last[k + 1], 0.0f, 1e-5) << "factor " << factor;
        }
    }
}

// 32768 input samples give 4096 outputs at 6000 S/s; the first 200 outputs are skipped as
// transient.
TEST(HalfBandDecimator, PassesTheLowBandAndRejectsWhatWouldAlias) {
    // Factor 8 from 48000 S/s: 1000 Hz passes; 7000 Hz, which would fold onto 1000 Hz, does not.
    const int n = 512 * 64;
    for (double hz : {1000.0, 2000.0}) {
        HalfBandDecimator d;
        const auto out = decimate(d, tone(n, hz / 48000), 8);
        EXPECT_NEAR(toneAmplitude(out, hz / 6000, 200), 1.0, 2e-3) << hz << " Hz";
    }
    for (double hz : {7000.0, -5000.0, 13000.0}) {
        HalfBandDecimator d;
        const auto out = decimate(d, tone(n, hz / 48000), 8);
        // std::remainder maps to [-0.5, 0.5]: 7000, -5000 and 13000 Hz all land on 1/6 cycle per
        // output, the 1000 Hz position.
        const double alias = std::remainder(hz / 6000, 1.0);
        EXPECT_LT(toneAmplitude(out, alias, 200), 1e-3) << hz << " Hz";
    }
}

TEST(HalfBandDecimator, TwoCascadesKeepSeparateHistories) {
    HalfBandDecimator a, b, aAlone;
    for (int block = 0; block < 4; ++block) {
        const auto x = noise(512, block), y = noise(512, 50 + block);
        const auto fromA = decimate(a, x, 8);
        decimate(b, y, 16);
        // If the instances shared state, the interleaved calls on b would change a's output.
        EXPECT_EQ(fromA, decimate(aAlone, x, 8)) << "block " << block;
    }
}

TEST(HalfBandDecimator, RefusesAnyOtherFactorWithTheMessage) {
    for (int factor : {1, 3, 0, -8, 12, 512}) {
        HalfBandDecimator d;
        const auto in = noise(512, 1);
        std::vector<float> out(1024, 42.0f);
        testing::internal::CaptureStderr();
        // Expects the exact stderr line, a return of 0, and the output buffer left at 42.
        const int written = d(in.data(), out.data(), 1024, factor);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "----------- ORRORE ! -----------------------\n")
            << "factor " << factor;
        EXPECT_EQ(written, 0);
        EXPECT_EQ(out, std::vector<float>(1024, 42.0f)) << "nothing is written";
    }
}

TEST(HalfBandDecimator, IgnoresSamplesPastTheLastWholeMultipleOfTheFactor) {
    HalfBandDecimator d, reference;
    // 517 complex samples: at factor 8 only the first 512 form whole groups of 8, so the last 5
    // are ignored.
    const auto in = noise(512 + 5, 9); // 5 complex samples too many
    std::vector<float> out(2048, 0.0f);
    EXPECT_EQ(d(in.data(), out.data(), static_cast<int>(in.size()), 8), 128);
    std::vector<float> whole(in.begin(), in.begin() + 1024);
    out.resize(128);
    EXPECT_EQ(out, decimate(reference, whole, 8));
    // A negative count writes nothing and returns 0.
    EXPECT_EQ(d(in.data(), out.data(), -4, 8), 0);
}

} // namespace
