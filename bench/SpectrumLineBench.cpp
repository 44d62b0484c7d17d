// The spectrum line of 2048 points, as the file log and the UDP output make it, against the
// same text made with snprintf; and the FFT step with the UDP output on and off (the UDP line is
// made in the GUI thread inside the step).
#include "ComputeSpectrum.h"
#include "MainState.h"
#include "SoundBuffers.h"
#include "SpectrumLine.h"
#include "UdpSender.h"
#include "support/RecordingMainForm.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int Points = 2048;

TNewestLine NoiseLine() {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0, 1);
    TNewestLine line;
    line.Made = true;
    line.DisplayStart = 1000;
    line.BinWidth = 6000.0 / 16384;
    line.FullScaleRef = 16384 * 32767.0 / 2;
    for (int i = 0; i < Points; ++i)
        line.Power.push_back(line.FullScaleRef * std::pow(10.0, -12 * u(rng)));
    return line;
}

SYSTEMTIME Time(int ms) {
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 3;
    t.wDay = 7;
    t.wHour = 14;
    t.wMilliseconds = static_cast<WORD>(ms % 1000);
    return t;
}

void BM_SpectrumLine2048(benchmark::State& state) {
    const TNewestLine line = NoiseLine();
    TSpectrumLineBuilder builder;
    std::string out;
    int ms = 0;
    for (auto _ : state) {
        builder.Build(line, Time(++ms), out); // a new millisecond: every line is given
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * Points);
}

// The same text through the C library's formatter (locale-dependent, hence not used).
void BM_SpectrumLine2048Snprintf(benchmark::State& state) {
    const TNewestLine line = NoiseLine();
    std::string text;
    text.reserve(Points * 16 + 200);
    int ms = 0;
    for (auto _ : state) {
        const SYSTEMTIME t = Time(++ms);
        char buffer[200];
        text.clear();
        std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d ,%02d:%02d:%02d:%03d,%.3f,%.6f,%d, ",
                      t.wDay, t.wMonth, t.wYear, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds,
                      line.DisplayStart, line.BinWidth, Points);
        text += buffer;
        for (const double power : line.Power) {
            const int length =
                std::snprintf(buffer, sizeof buffer, "%.3f,", LineLevel(power, line.FullScaleRef));
            text.append(buffer, length);
        }
        text.back() = '\r';
        text += '\n';
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * Points);
}

// The FFT step of 16384 points and a 2048-point line; range(0) 1 with the UDP output on, sending
// to a loopback socket that nobody reads (the system drops what does not fit).
void BM_ComputeSpectrumUdp(benchmark::State& state) {
    const bool udpOn = state.range(0) != 0;
    TRecordingMainForm form;
    form.PowerV.assign(Points * 4, 0);
    form.FullScaleRef = 16384 * 32767.0 / 2;
    SetSpectrumSetupPause(std::chrono::milliseconds(0));
    FreeBuffers();
    SpecSize = 16384;
    if (!AllocBuffers()) {
        state.SkipWithError("no memory for the sound buffers");
        return;
    }
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<float> block(512);
    for (int i = 0; i < 16384; i += 512) {
        for (float& v : block)
            v = u(rng);
        FftRing->Put(block.data(), 512);
    }
    const int sink = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(sink, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(sink, reinterpret_cast<sockaddr*>(&address), &length);
    int ms = 0;
    InstallUdpOutput([&](bool) { return Time(++ms); });
    IPAddress = "127.0.0.1";
    PortNumOut = ntohs(address.sin_port);
    if (udpOn) StartUdpSender(form);
    FFTRestart = true;
    ComputeSpectrum(form, Points); // set-up
    NewFFTData = true;
    ComputeSpectrum(form, Points);
    int queued = 0;
    for (auto _ : state) {
        NewUdpData = true;
        ComputeSpectrum(form, Points);
        queued += !NewUdpData;
    }
    state.counters["queued"] = benchmark::Counter(queued, benchmark::Counter::kAvgIterations);
    StopUdpSender(form);
    SetUdpLineQueuer(nullptr);
    ::close(sink);
    FreeBuffers();
    NewFFTData = false;
    NewUdpData = false;
}

} // namespace

BENCHMARK(BM_SpectrumLine2048);
BENCHMARK(BM_SpectrumLine2048Snprintf);
BENCHMARK(BM_ComputeSpectrumUdp)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
