#include "ComputeSpectrum.h"
#include "Classes.h"
#include "MainState.h"
#include "SoundBuffers.h"
#include "support/RecordingMainForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

class TestForm : public TRecordingMainForm {};

constexpr int N = 2048;
constexpr int Points = 600;

// A form and sound buffers for 2048 points, the transform already set up by a first call.
class Spectrum : public ::testing::Test {
protected:
    void SetUp() override {
        SetSpectrumSetupPause(0ms);
        SetUdpLineQueuer(nullptr);
        FreeBuffers();
        SpecSize = N;
        Decim1 = 8;
        ShiftFreq = 0;
        AverageFactor = 1;
        AvgBoth = false;
        Exiting = false;
        ModeChanging = false;
        NewFFTData = NewLogData = NewUdpData = false;
        form.ProcessedRate = 6000;
        form.QRSMode = 5;
        form.Priv = 0;
        form.HVStyle = 'V';
        form.DisplayStart = 0;
        form.PowerH.assign(Points * 4, -1);
        form.PowerV.assign(Points * 4, -1);
        ASSERT_TRUE(AllocBuffers());
        FFTRestart = true;
        ComputeSpectrum(form, Points);
        ASSERT_EQ(PlannedSize, N);
    }
    void TearDown() override {
        FreeBuffers();
        SetSpectrumSetupPause(100ms);
        SetUdpLineQueuer(nullptr);
        SetSpectrumTransform(nullptr);
    }

    // Fills the ring with a sine of a whole number of cycles, or with any samples.
    static void FillRing(const std::vector<float>& samples) {
        std::lock_guard lock(MainForm->FFTRingLock);
        for (std::size_t i = 0; i < samples.size(); i += 512)
            ASSERT_TRUE(FftRing->Put(samples.data() + i, 512));
    }
    static std::vector<float> Sine(int bin, int n = N) {
        std::vector<float> x(n);
        for (int i = 0; i < n; ++i)
            x[i] = float(std::sin(2 * M_PI * bin * i / n));
        return x;
    }
    static std::vector<float> Noise() {
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> u(-1, 1);
        std::vector<float> x(N);
        for (float& v : x)
            v = u(rng);
        return x;
    }
    // One step with new data.
    void Step() {
        NewFFTData = true;
        ComputeSpectrum(form, Points);
    }

    TestForm form;
};

TEST_F(Spectrum, ASetUpReadiesTheTransformAndYieldsNoSpectrum) {
    EXPECT_FALSE(FFTRestart);
    EXPECT_EQ(PlannedShift, 0.0);
    EXPECT_EQ(WindowSize, -1);
    EXPECT_DOUBLE_EQ(form.BinWidth, 6000.0 / N);
    for (int i = 0; i < Points; ++i)
        ASSERT_EQ(form.SpectrumPoints[i], 0.0f);
}

TEST_F(Spectrum, NothingHappensWithoutNewData) {
    FillRing(Sine(100));
    ComputeSpectrum(form, Points); // NewFFTData clear
    EXPECT_EQ(Magnitudes[100], 0.0f);
    EXPECT_EQ(WindowSize, -1);
    EXPECT_EQ(form.PowerV[100], -1.0);
    Step();
    EXPECT_GT(Magnitudes[100], 0.0f);
    EXPECT_TRUE(NewFFTData) << "the step does not clear the new-data flag";
}

// A transform that fails leaves nothing in its bins that the step made: no line is drawn from
// them, and the next step transforms the same samples again.
TEST_F(Spectrum, AFailedTransformGivesNoLineAndTheNextStepTransformsAgain) {
    FillRing(Sine(100));
    SetSpectrumTransform([](const Ipp32f*, Ipp32f* bins, const IppsFFTSpec_R_32f*, Ipp8u*) {
        std::fill_n(bins, N + 2, 1e6f);
        return ippStsMemAllocErr;
    });
    Step();
    EXPECT_EQ(Magnitudes[100], 0.0f);
    EXPECT_EQ(form.PowerV[100], -1.0) << "a line was drawn from a failed transform";
    SetSpectrumTransform(nullptr);
    Step();
    const double peak = 1.7 * 0.5 * N / 2 * 8; // the windowed sine's, as below
    EXPECT_NEAR(Magnitudes[100], peak, peak * 1e-4);
    EXPECT_NE(form.PowerV[100], -1.0);
}

TEST_F(Spectrum, AWindowedSineGivesTheHannPeakTimesTheDecimation) {
    FillRing(Sine(100));
    Step();
    EXPECT_EQ(WindowSize, N);
    EXPECT_EQ(Magnitudes[0], 0.0f);
    const double peak = 1.7 * 0.5 * N / 2 * 8;
    EXPECT_NEAR(Magnitudes[100], peak, peak * 1e-4);
    // The periodic Hann window spreads a whole-bin sine over exactly three bins.
    EXPECT_NEAR(Magnitudes[99], peak / 2, peak * 1e-4);
    EXPECT_NEAR(Magnitudes[101], peak / 2, peak * 1e-4);
    EXPECT_NEAR(Magnitudes[98], 0, peak * 1e-4);
    EXPECT_NEAR(Magnitudes[102], 0, peak * 1e-4);
    EXPECT_FLOAT_EQ(HannTable[N / 2], 1.7f);
    EXPECT_EQ(HannTable[0], 0.0f);
}

TEST_F(Spectrum, WithoutTheWindowASineGivesHalfTheSizeTimesTheDecimation) {
    form.Priv = 1;
    FillRing(Sine(100));
    Step();
    const double peak = N / 2.0 * 8;
    EXPECT_NEAR(Magnitudes[100], peak, peak * 1e-4);
    EXPECT_NEAR(Magnitudes[99], 0, peak * 1e-4);
    EXPECT_EQ(Magnitudes[0], 0.0f);
}

// The line is the magnitude spectrum of the ring's samples as windowed, bin by bin from DC to
// Nyquist, against a plain double-precision DFT of them.
TEST_F(Spectrum, TheLineIsTheSpectrumOfTheWindowedRing) {
    const std::vector<float> noise = Noise();
    for (int priv : {0, 1}) {
        SCOPED_TRACE(priv);
        form.Priv = priv;
        FillRing(noise);
        // Whatever the arrays held before (they are not cleared at set-up) is not seen.
        std::fill_n(WindowedBlock.get(), N, std::numeric_limits<float>::quiet_NaN());
        std::fill_n(CplxOut.get(), N / 2 + 1, Ipp32fc{1e30f, std::nanf("")});
        Step();
        std::vector<double> windowed(N);
        for (int i = 0; i < N; ++i) {
            windowed[i] = priv == 0 ? double(noise[i] * HannTable[i]) : double(noise[i]);
            ASSERT_EQ(WindowedBlock[i], float(windowed[i])) << i;
        }
        std::vector<std::complex<double>> twiddle(N);
        for (int i = 0; i < N; ++i)
            twiddle[i] = std::polar(1.0, -2 * M_PI * i / N);
        double largest = 0;
        std::vector<double> expected(N / 2 + 1);
        for (int k = 1; k <= N / 2; ++k) {
            std::complex<double> sum = 0;
            for (int i = 0; i < N; ++i)
                sum += windowed[i] * twiddle[std::size_t(k) * i % N];
            expected[k] = std::abs(sum) * Decim1;
            largest = std::max(largest, expected[k]);
        }
        for (int k = 1; k <= N / 2; ++k)
            ASSERT_NEAR(Magnitudes[k], expected[k], largest * 1e-5) << "bin " << k;
        EXPECT_EQ(Magnitudes[0], 0.0f) << "DC is not shown";
    }
}

TEST_F(Spectrum, AveragingConvergesByOneKthPerStep) {
    AverageFactor = 4;
    form.Priv = 1;
    FillRing(Sine(100));
    const float m = N / 2.0f * 8;
    for (double expected : {m / 4.0, 7 * m / 16.0, 37 * m / 64.0}) {
        Step();
        EXPECT_NEAR(Averages[100], expected, m * 1e-5);
        EXPECT_NEAR(Magnitudes[100], m, m * 1e-5);
        // With averaging on, the spectrum shows the averages; the waterfall shows the plain
        // magnitudes unless AvgBoth asks for the averages too.
        EXPECT_EQ(form.SpectrumPoints[100], Averages[100]);
        EXPECT_EQ(form.WaterfallPoints[100], Magnitudes[100]);
        EXPECT_EQ(form.PowerV[100], double(Magnitudes[100]));
    }
    AvgBoth = true;
    Step();
    EXPECT_EQ(form.WaterfallPoints[100], Averages[100]);
    EXPECT_EQ(form.PowerV[100], double(Averages[100]));
    EXPECT_EQ(form.SpectrumPoints[100], Averages[100]);
}

TEST_F(Spectrum, CwModeIgnoresTheAveragingFactor) {
    AverageFactor = 4;
    form.QRSMode = 4;
    Averages[N / 2] = 123; // the top element is never written by a step
    FillRing(Noise());
    Step();
    for (int k = 0; k < N / 2; ++k)
        ASSERT_EQ(Averages[k], Magnitudes[k]) << "bin " << k;
    EXPECT_EQ(Averages[N / 2], 123.0f);
    for (int i = 0; i < Points; ++i)
        ASSERT_EQ(form.SpectrumPoints[i], Magnitudes[i]);
}

TEST_F(Spectrum, TheLineStartsAtTheRoundedDisplayStart) {
    form.DisplayStart = 10.5 * form.BinWidth;
    FillRing(Noise());
    Step();
    for (int i = 0; i < Points; ++i) {
        ASSERT_EQ(form.WaterfallPoints[i], Magnitudes[11 + i]) << "point " << i;
        ASSERT_EQ(form.SpectrumPoints[i], Magnitudes[11 + i]);
        ASSERT_EQ(form.PowerV[i], double(Magnitudes[11 + i]));
    }
    EXPECT_NE(Magnitudes[10], Magnitudes[11]);
    EXPECT_EQ(form.PowerV[Points], -1.0) << "only the newest line is written";
}

TEST_F(Spectrum, TheHorizontalLayoutWritesItsOwnPowerArray) {
    form.HVStyle = 'H';
    FillRing(Sine(100));
    Step();
    EXPECT_EQ(form.PowerH[100], double(Magnitudes[100]));
    EXPECT_EQ(form.PowerV[100], -1.0);
}

TEST_F(Spectrum, AViewPastTheArraysReadsZerosInsteadOfOtherMemory) {
    form.DisplayStart = (N / 2 + 1024 - 100) * form.BinWidth;
    FillRing(Noise());
    Step();
    EXPECT_EQ(form.WaterfallPoints[99], Magnitudes[N / 2 + 1023]);
    for (int i = 100; i < Points; ++i)
        ASSERT_EQ(form.WaterfallPoints[i], 0.0f);
}

// A display start no int can hold, or one whose line runs past the largest int, reads zeros.
TEST_F(Spectrum, AViewFarPastTheArraysReadsZeros) {
    FillRing(Noise());
    for (double startBin :
         {2147483647.0 - 10, 1e12, -1e12, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(startBin);
        form.DisplayStart = startBin * form.BinWidth;
        form.WaterfallPoints.assign(form.WaterfallPoints.size(), -1);
        Step();
        for (int i = 0; i < Points; ++i)
            ASSERT_EQ(form.WaterfallPoints[i], 0.0f) << "point " << i;
    }
}

// Whatever asks for a new set-up: the call sets up, clears the request and yields nothing;
// the next call with data yields a spectrum again.
TEST_F(Spectrum, ChangesAndRestartsSetTheTransformUpAgain) {
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"shift frequency", [] { ShiftFreq += 1000; }},
        {"FFTRestart", [] { FFTRestart = true; }},
        {"ModeChanging", [] { ModeChanging = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FillRing(Sine(100));
        Step();
        ASSERT_GT(Magnitudes[100], 0.0f);
        form.SpectrumPoints[100] = 5;
        c.change();
        Step();
        EXPECT_FALSE(FFTRestart);
        EXPECT_FALSE(ModeChanging);
        EXPECT_EQ(PlannedShift, ShiftFreq);
        EXPECT_EQ(WindowSize, -1);
        EXPECT_EQ(Magnitudes[100], 0.0f) << "the spectrum arrays start from zero";
        EXPECT_EQ(Averages[100], 0.0f);
        EXPECT_EQ(form.SpectrumPoints[100], 0.0f);
        Step();
        EXPECT_GT(Magnitudes[100], 0.0f);
    }
}

TEST_F(Spectrum, ANewFftSizeTakesEffectAtTheNextCall) {
    FreeBuffers();
    SpecSize = 4096;
    ASSERT_TRUE(AllocBuffers());
    form.Priv = 1;
    Step();
    EXPECT_EQ(PlannedSize, 4096);
    EXPECT_DOUBLE_EQ(form.BinWidth, 6000.0 / 4096);
    FillRing(Sine(100, 4096));
    Step();
    EXPECT_NEAR(Magnitudes[100], 4096 / 2.0 * 8, 4096 * 8e-4);
}

// A size whose buffers were not made (AllocBuffers keeps the old ones) or that the transform
// cannot take gives no spectrum rather than reading past the ring or transforming part of it.
TEST_F(Spectrum, NoSpectrumWithoutBuffersOrTransformOfTheSize) {
    struct Case {
        const char* what;
        int size;
        bool remakeBuffers; // buffers of that size exist, so only the transform can refuse
    };
    const Case cases[] = {
        {"buffers of the old size kept", 4096, false},
        {"not a power of two", 3000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.remakeBuffers) FreeBuffers();
        SpecSize = c.size;
        ASSERT_TRUE(AllocBuffers());
        FillRing(Sine(100));
        Step(); // set-up
        EXPECT_EQ(PlannedSize, c.size);
        Step();
        EXPECT_EQ(Magnitudes[100], 0.0f);
        EXPECT_EQ(form.PowerV[100], -1.0);
    }
}

TEST_F(Spectrum, TheFileLogIsWokenOnlyWhenItWritesEverySpectrumAndIsReady) {
    struct Case {
        bool fileLogOn;
        int interval;
        bool logBusy;
        bool newLogData;
        bool woken;
    };
    const Case cases[] = {
        {true, 0, false, true, true},   {false, 0, false, true, false},
        {true, 10, false, true, false}, {true, 0, true, true, false},
        {true, 0, false, false, false},
    };
    FillRing(Sine(100));
    for (const Case& c : cases) {
        form.FileLogOn = c.fileLogOn;
        form.LogFileIntv = c.interval;
        form.LogBusy = c.logBusy;
        NewLogData = c.newLogData;
        Step();
        EXPECT_EQ(WaitForSingleObject(form.LogEvent, 0) == WAIT_OBJECT_0, c.woken)
            << "on " << c.fileLogOn << " interval " << c.interval << " busy " << c.logBusy
            << " new data " << c.newLogData;
        EXPECT_EQ(NewLogData.load(), c.newLogData) << "the log writer clears it, not the step";
    }
}

class NeverStarted : public TThread {
public:
    NeverStarted() : TThread(true) {}

protected:
    void Execute() override {}
};

TEST_F(Spectrum, AUdpLineIsQueuedFromTheNewestLineWhenTheSenderIsReady) {
    struct Case {
        bool sender;
        bool busy;
        bool newData;
        bool lineIsNew;
        bool asked;
        bool newDataAfter;
    };
    const Case cases[] = {
        {true, false, true, true, true, false},   {true, false, true, false, true, true},
        {false, false, true, true, false, true},  {true, true, true, true, false, true},
        {true, false, false, true, false, false},
    };
    NeverStarted sender;
    FillRing(Noise());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "sender " << c.sender << " busy " << c.busy << " new data " << c.newData
                     << " new line " << c.lineIsNew);
        int asked = 0;
        bool lockHeld = false;
        float lineValue = -1;
        SetUdpLineQueuer([&](TMainFormState& f) {
            ++asked;
            lineValue = f.WaterfallPoints[7];
            std::thread other([&] {
                lockHeld = !f.SpectrumLock.TryEnter();
                if (!lockHeld) f.SpectrumLock.Leave();
            });
            other.join();
            return c.lineIsNew;
        });
        form.UdpSender = c.sender ? &sender : nullptr;
        form.UdpBusy = c.busy;
        NewUdpData = c.newData;
        form.WaterfallPoints[7] = -2;
        Step();
        EXPECT_EQ(asked, c.asked ? 1 : 0);
        EXPECT_EQ(NewUdpData.load(), c.newDataAfter);
        if (c.asked) {
            EXPECT_TRUE(lockHeld) << "the line is built under SpectrumLock";
            EXPECT_EQ(lineValue, Magnitudes[7]) << "the line is built from the newest spectrum";
        }
    }
    form.UdpSender = nullptr;
}

// ---- long runs of steps against the step's plain computation ----

// The step as it has always computed a line: the whole ring copied and windowed, transformed,
// its magnitudes taken and scaled, the averages run as three passes, each pass a plain loop
// over the whole block. The step may take what shortcuts it likes (reuse, passes merged or
// spread over the cores); its arrays must come out the same to the last bit.
class PlainStep {
public:
    explicit PlainStep(int n) : n(n), magnitudes(n / 2 + 1), averages(n / 2 + 1) {
        int specSize = 0, initSize = 0, workSize = 0;
        const int order = static_cast<int>(std::lround(std::log2(n)));
        EXPECT_EQ(ippsFFTGetSize_R_32f(order, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone, &specSize,
                                       &initSize, &workSize),
                  ippStsNoErr);
        specMemory.reset(ippsMalloc_8u(specSize));
        EXPECT_EQ(ippsFFTInit_R_32f(&spec, order, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone,
                                    specMemory.get(), nullptr),
                  ippStsNoErr);
        block.reset(ippsMalloc_32f(n));
        bins.reset(ippsMalloc_32fc(n / 2 + 1));
    }

    // One step over the ring's samples, oldest first.
    void Run(const std::vector<float>& ring, int priv, int decim1, float k) {
        for (int i = 0; i < n; ++i) {
            const auto hann =
                static_cast<float>((1 - std::cos(6.283185307179586 * i / n)) * 0.5 * 1.7);
            block[i] = priv == 0 ? ring[i] * hann : ring[i];
        }
        ASSERT_EQ(ippsFFTFwd_RToCCS_32f(block.get(), &bins[0].re, spec, nullptr), ippStsNoErr);
        const int half = n / 2;
        for (int i = 0; i <= half; ++i)
            magnitudes[i] = std::sqrt(bins[i].re * bins[i].re + bins[i].im * bins[i].im);
        for (int i = 0; i <= half; ++i)
            magnitudes[i] *= static_cast<float>(decim1);
        magnitudes[0] = 0;
        if (k > 1) {
            for (int i = 0; i < half; ++i)
                averages[i] *= k - 1;
            for (int i = 0; i < half; ++i)
                averages[i] += magnitudes[i];
            for (int i = 0; i < half; ++i)
                averages[i] *= 1 / k;
        } else {
            std::copy_n(magnitudes.begin(), half, averages.begin());
        }
    }

    const int n;
    std::vector<float> magnitudes, averages;

private:
    IppByteArray specMemory;
    IppsFFTSpec_R_32f* spec = nullptr;
    IppFloatArray block;
    IppComplexArray bins;
};

// The FFT step at 2^20 points, where its passes are long, fed as a replay feeds it.
class LongSteps : public Spectrum {
protected:
    static constexpr int Long = 1 << 20;
    static constexpr int LinePoints = 700;

    void SetUp() override {
        Spectrum::SetUp();
        FreeBuffers();
        SpecSize = Long;
        ASSERT_TRUE(AllocBuffers());
        form.PowerV.assign(LinePoints * 2, -1);
        // Near the tone, where the line shows both the peak and the noise around it.
        form.DisplayStart = 0;
        Step(LinePoints); // set-up
        ASSERT_EQ(PlannedSize, Long);
        form.DisplayStart = 3000 * form.BinWidth;
        // A ring already full of the stream.
        for (int i = 0; i < Long / 512; ++i)
            PutBlock();
    }

    // The next 512 samples of a tone in noise, put into the ring and into the copy of it.
    void PutBlock() {
        std::vector<float> x(512);
        for (float& v : x) {
            v = float(3000 * std::sin(2 * M_PI * 0.0031 * sample++) + noise(rng));
        }
        std::lock_guard lock(form.FFTRingLock);
        ASSERT_TRUE(FftRing->Put(x.data(), 512));
        ring.erase(ring.begin(), ring.begin() + 512);
        ring.insert(ring.end(), x.begin(), x.end());
    }

    void Step(int points) {
        NewFFTData = true;
        ComputeSpectrum(form, points);
    }

    // Every array the step writes against the plain computation's, bit for bit.
    void ExpectTheSameAs(const PlainStep& plain) {
        const int half = Long / 2;
        for (int i = 0; i <= half; ++i)
            ASSERT_EQ(Magnitudes[i], plain.magnitudes[i]) << "magnitude " << i;
        for (int i = 0; i < half; ++i)
            ASSERT_EQ(Averages[i], plain.averages[i]) << "average " << i;
        const auto s = static_cast<int>(std::trunc(form.DisplayStart / form.BinWidth + 0.5));
        for (int i = 0; i < LinePoints; ++i) {
            const float m = plain.magnitudes[s + i], a = plain.averages[s + i];
            ASSERT_EQ(form.PowerV[i], double(AvgBoth ? a : m)) << "point " << i;
            ASSERT_EQ(form.WaterfallPoints[i], AvgBoth ? a : m) << "point " << i;
            ASSERT_EQ(form.SpectrumPoints[i], AverageFactor > 1 ? a : m) << "point " << i;
            ASSERT_EQ(NewestLine.Power[i], double(AvgBoth ? a : m)) << "point " << i;
        }
    }

    std::vector<float> ring = std::vector<float>(Long, 0.0f);
    std::mt19937 rng{7};
    std::normal_distribution<double> noise{0, 1000};
    long sample = 0;
};

// The settings a user may change while a replay runs, and how often new data reaches the ring:
// every step (the QRSS modes) or every 16th (the Res modes, whose second cascade turns 16
// replayed blocks into one).
TEST_F(LongSteps, EveryStepGivesThePlainComputationsLine) {
    struct Phase {
        const char* what;
        int steps;
        int putEvery; // 0: the ring does not move
        float averageFactor;
        bool avgBoth;
        int priv;
        int decim1;
    };
    const Phase phases[] = {
        {"Res, averaging 4, both", 34, 16, 4, true, 0, 8},
        {"Res, no averaging", 20, 16, 1, false, 0, 8},
        {"ring still, averaging switched on", 3, 0, 4, false, 0, 8},
        {"ring still, averaging switched off", 2, 0, 1, true, 0, 8},
        {"ring still, window off", 2, 0, 1, false, 1, 8},
        {"ring still, window back on, averaging 3", 3, 0, 3, false, 0, 8},
        {"ring still, another decimation", 2, 0, 3, true, 0, 16},
        {"QRSS, averaging 2", 6, 1, 2, false, 0, 8},
        {"QRSS, no averaging", 4, 1, 1, true, 1, 8},
    };
    PlainStep plain(Long);
    int step = 0;
    for (const Phase& p : phases) {
        SCOPED_TRACE(p.what);
        AverageFactor = p.averageFactor;
        AvgBoth = p.avgBoth;
        form.Priv = p.priv;
        Decim1 = p.decim1;
        for (int k = 0; k < p.steps; ++k, ++step) {
            SCOPED_TRACE(testing::Message() << "step " << k);
            if (p.putEvery > 0 && step % p.putEvery == 0) PutBlock();
            Step(LinePoints);
            plain.Run(ring, p.priv, p.decim1, p.averageFactor);
            ExpectTheSameAs(plain);
            if (HasFatalFailure()) return;
        }
    }
}

TEST_F(Spectrum, ExitingReleasesTheTablesAndStopsTheSteps) {
    FillRing(Sine(100));
    Exiting = true;
    Step();
    EXPECT_FALSE(HannTable);
    EXPECT_EQ(Magnitudes[100], 0.0f);
    Step();
    EXPECT_EQ(Magnitudes[100], 0.0f);
    Exiting = false;
    Step();
    EXPECT_TRUE(HannTable);
    EXPECT_GT(Magnitudes[100], 0.0f);
}

} // namespace
