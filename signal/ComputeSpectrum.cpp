#include "ComputeSpectrum.h"

#include "MainState.h"
#include "Parallel.h"
#include "SoundBuffers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

int PlannedSize = 0;
double PlannedShift = -999;
int WindowSize = -1;
IppFloatArray HannTable;
IppFloatArray WindowedBlock;
IppComplexArray CplxOut;
TNewestLine NewestLine;

namespace {

// The transform plan: its descriptor in memory of our own, the work buffer, the order.
IppByteArray FftSpecMemory;
IppByteArray FftWorkBuffer;
IppsFFTSpec_R_32f* FftSpec = nullptr;
int FftOrder = 0;

// What the magnitudes in Magnitudes were computed from: the ring's content (its stamp), the window
// choice and the decimation. In the Res modes the ring moves only every 16th step (the second
// cascade makes one block of 16), and a step over a ring that has not moved takes the
// magnitudes as they are instead of transforming the same samples again.
struct TTransformed {
    bool valid = false;
    std::uint64_t ringStamp = 0;
    int priv = 0;
    int decim1 = 0;
};
TTransformed Transformed;
// Averages[0 ... N/2 - 1] is a copy of Magnitudes: the last step ran without averaging.
bool AveragesAreMagnitudes = false;

UdpLineQueuer QueueUdpLine;
std::chrono::milliseconds SetupPause{100};
SpectrumTransform Transform = ippsFFTFwd_RToCCS_32f;

bool TablesReleased = false;

// Makes the per-size arrays and the plan for N points; false when any of it cannot be had,
// which leaves the step without a transform until the next set-up.
bool MakeTransform(int n) {
    WindowedBlock.reset();
    CplxOut.reset();
    if (n < 2 || n > MaxFftSize || (n & (n - 1)) != 0) return false;
    WindowedBlock.reset(ippsMalloc_32f(n));
    CplxOut.reset(ippsMalloc_32fc(n / 2 + 1));
    if (!WindowedBlock || !CplxOut) return false;
    return true;
}

bool MakePlan(int order) {
    FftSpec = nullptr;
    FftSpecMemory.reset();
    FftWorkBuffer.reset();
    int specSize = 0, initSize = 0, workSize = 0;
    if (ippsFFTGetSize_R_32f(order, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone, &specSize, &initSize,
                             &workSize) != ippStsNoErr)
        return false;
    FftSpecMemory.reset(ippsMalloc_8u(specSize));
    IppByteArray initBuffer(initSize > 0 ? ippsMalloc_8u(initSize) : nullptr);
    if (workSize > 0) FftWorkBuffer.reset(ippsMalloc_8u(workSize));
    if (!FftSpecMemory || (initSize > 0 && !initBuffer) || (workSize > 0 && !FftWorkBuffer))
        return false;
    IppsFFTSpec_R_32f* spec = nullptr;
    if (ippsFFTInit_R_32f(&spec, order, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone, FftSpecMemory.get(),
                          initBuffer.get()) != ippStsNoErr)
        return false;
    FftSpec = spec;
    return true;
}

void SetUp(TMainFormState& form, int points) {
    ModeChanging = false;
    FFTRestart = false;
    PlannedSize = SpecSize;
    PlannedShift = ShiftFreq;
    const int n = PlannedSize;

    const bool arraysMade = MakeTransform(n);
    {
        std::lock_guard lock(form.SpectrumLock);
        if (AllocatedSize >= n && n > 0 && Magnitudes && Averages) {
            std::fill_n(Magnitudes.get(), n / 2 + 1, 0.0f);
            std::fill_n(Averages.get(), n / 2 + 1, 0.0f);
        }
        const int cleared = std::clamp(points, 0, static_cast<int>(form.SpectrumPoints.size()));
        std::fill_n(form.SpectrumPoints.begin(), cleared, 0.0f);
    }
    WindowSize = -1;
    Transformed.valid = false;
    AveragesAreMagnitudes = false;
    // Without the arrays (an FFT size out of range, or no memory) the step has no transform
    // and yields no spectrum until the next set-up.
    if (arraysMade) {
        form.BinWidth = form.ProcessedRate / n;
        FftOrder = static_cast<int>(std::log(static_cast<float>(n)) / std::log(2.0) + 0.0001);
    }
    if (!arraysMade || !MakePlan(FftOrder)) FftSpec = nullptr;
    std::this_thread::sleep_for(SetupPause);
}

// The long passes go piece by piece over the cores; a piece is small enough that the few
// passes over it find it in the core's own cache, large enough that handing it out costs
// nothing next to its work. Each value is computed as one pass over the whole array would.
constexpr std::size_t PassPiece = 16384;

// The ring's samples, oldest first, into the block, times the window unless there is none.
void ReadRing(const TFFTRing& ring, const Ipp32f* window, Ipp32f* block, int n) {
    const TFFTRing::TRun runs[2] = {ring.OldestRun(), ring.NewestRun()};
    ParallelFor(n, PassPiece, [&](std::size_t begin, std::size_t end) {
        std::size_t runStart = 0;
        for (const TFFTRing::TRun& run : runs) {
            const std::size_t runEnd = runStart + run.count;
            const std::size_t from = std::max(begin, runStart), to = std::min(end, runEnd);
            if (from < to) {
                const Ipp32f* samples = run.samples + (from - runStart);
                const int length = static_cast<int>(to - from);
                if (window)
                    ippsMul_32f(samples, window + from, block + from, length);
                else
                    ippsCopy_32f(samples, block + from, length);
            }
            runStart = runEnd;
        }
    });
}

void MakeHannWindow(int n) {
    for (int i = 0; i < n; ++i)
        HannTable[i] = static_cast<float>((1 - std::cos(6.283185307179586 * i / n)) * 0.5 * 1.7);
    WindowSize = n;
}

// The displayed part of the line, from bin s on. Bins past the arrays (a view the
// caller should not have allowed) read as 0.
void StoreLine(TMainFormState& form, int points, float k) {
    const int n = PlannedSize;
    const int length = n / 2 + 1024;
    // A start far outside the arrays (beyond what an int holds, or not a number at all) reads
    // zeros like any other: it is turned into an integer only once it lies near them.
    const double start = std::trunc(form.DisplayStart / form.BinWidth + 0.5);
    const long long s = start >= -TMainFormState::MaxLinePoints && start <= length
                            ? static_cast<long long>(start)
                            : length;
    std::vector<double>& power = form.HVStyle == 'V' ? form.PowerV : form.PowerH;
    points = std::clamp(points, 0, static_cast<int>(form.SpectrumPoints.size()));
    const int linePower = std::min(points, static_cast<int>(power.size()));
    // The capacity stays at the largest line once reached: no allocation per step.
    NewestLine.Power.resize(points);
    for (int i = 0; i < points; ++i) {
        const long long bin = s + i;
        const bool inside = bin >= 0 && bin < length;
        const float a = inside ? Averages[bin] : 0.0f;
        const float m = inside ? Magnitudes[bin] : 0.0f;
        const double value = AvgBoth ? a : m;
        if (i < linePower) power[i] = value;
        NewestLine.Power[i] = value;
        form.SpectrumPoints[i] = k > 1 ? a : m;
        form.WaterfallPoints[i] = AvgBoth ? a : m;
    }
    NewestLine.DisplayStart = form.DisplayStart;
    NewestLine.BinWidth = form.BinWidth;
    NewestLine.FullScaleRef = form.FullScaleRef;
    NewestLine.Made = true;
}

} // namespace

void SetUdpLineQueuer(UdpLineQueuer queuer) {
    QueueUdpLine = std::move(queuer);
}

void SetSpectrumSetupPause(std::chrono::milliseconds pause) {
    SetupPause = pause;
}

void SetSpectrumTransform(SpectrumTransform transform) {
    Transform = transform ? transform : ippsFFTFwd_RToCCS_32f;
}

void ComputeSpectrum(TMainFormState& form, int points) {
    if (Exiting) {
        if (!TablesReleased) {
            HannTable.reset();
            TablesReleased = true;
        }
        return;
    }
    // Made once; made again only should a step follow an exit that was called off.
    if (!HannTable) {
        HannTable.reset(ippsMalloc_32f(MaxFftSize));
        TablesReleased = false;
        WindowSize = -1;
        if (!HannTable) return;
    }

    if (ModeChanging || FFTRestart || SpecSize != PlannedSize || ShiftFreq != PlannedShift) {
        SetUp(form, points);
        return;
    }
    if (!NewFFTData) return;
    const int n = PlannedSize;
    // No transform (the set-up found no memory), or no ring of this size to read.
    if (!FftSpec || !FftRing || FftRing->Size() != n || AllocatedSize < n) return;

    if (WindowSize != n) {
        MakeHannWindow(n);
        Transformed.valid = false;
    }
    const int priv = form.Priv;
    const int decim1 = Decim1;
    // The block is real, so a real transform gives the half spectrum the line needs: the same
    // bins as a complex transform with zero imaginary parts, in half the memory and about half
    // the time (at 2^20 points the difference decides whether a replay keeps up).
    float* const block = WindowedBlock.get();
    bool moved = false;
    std::uint64_t ringStamp = 0;
    {
        std::lock_guard lock(form.FFTRingLock);
        ringStamp = FftRing->Stamp();
        moved = !Transformed.valid || ringStamp != Transformed.ringStamp ||
                priv != Transformed.priv || decim1 != Transformed.decim1;
        if (moved) ReadRing(*FftRing, priv == 0 ? HannTable.get() : nullptr, block, n);
    }
    if (moved) {
        const IppStatus status = Transform(block, &CplxOut[0].re, FftSpec, FftWorkBuffer.get());
        if (status != ippStsNoErr) {
            // The bins hold nothing this step made: no line comes of them, and the next step
            // transforms again. Said once, as it would be said at every step.
            Transformed.valid = false;
            static bool told = false;
            if (!std::exchange(told, true))
                std::fprintf(stderr,
                             "ToviV2: the FFT of %d points failed (status %d): its steps give no "
                             "spectrum\n",
                             n, static_cast<int>(status));
            return;
        }
    }

    std::lock_guard lock(form.SpectrumLock);
    // The averages run at every step, new magnitudes or not, as the line's time constant is
    // counted in steps.
    const float k = form.QRSMode == 4 ? 1.0f : AverageFactor;
    const bool copyAverages = k <= 1 && (moved || !AveragesAreMagnitudes);
    if (moved || k > 1 || copyAverages) {
        const int half = n / 2;
        Ipp32f* const magnitudes = Magnitudes.get();
        Ipp32f* const averages = Averages.get();
        ParallelFor(half + 1, PassPiece, [&](std::size_t begin, std::size_t end) {
            if (moved) {
                const int length = static_cast<int>(end - begin);
                ippsMagnitude_32fc(CplxOut.get() + begin, magnitudes + begin, length);
                ippsMulC_32f_I(static_cast<float>(decim1), magnitudes + begin, length);
                if (begin == 0) magnitudes[0] = 0;
            }
            // Element N/2 of the averages is never written.
            end = std::min<std::size_t>(end, half);
            if (begin >= end) return;
            const int length = static_cast<int>(end - begin);
            if (k > 1) {
                ippsMulC_32f_I(k - 1, averages + begin, length);
                ippsAdd_32f_I(magnitudes + begin, averages + begin, length);
                ippsMulC_32f_I(1 / k, averages + begin, length);
            } else if (copyAverages) {
                ippsCopy_32f(magnitudes + begin, averages + begin, length);
            }
        });
        if (moved) Transformed = {true, ringStamp, priv, decim1};
        AveragesAreMagnitudes = k <= 1;
    }

    if (form.FileLogOn && form.LogFileIntv == 0 && !form.LogBusy && NewLogData)
        SetEvent(form.LogEvent);

    StoreLine(form, points, k);

    if (form.UdpSender && !form.UdpBusy && NewUdpData && QueueUdpLine && QueueUdpLine(form))
        NewUdpData = false;
}
