// A full-speed replay through the real window, its replay and processing threads, with the CSV
// file log and the UDP output on: every line on the waterfall, in the file and in the datagrams
// is, to the last digit, the line of the FFT ring as the replay filled it, computed here pass by
// pass from the WAV file's samples.

#include "ComputeSpectrum.h"
#include "Dohilbert.h"
#include "File_io.h"
#include "HalfBandDecimator.h"
#include "SoundBuffers.h"
#include "SpectrumLine.h"
#include "WavTestSupport.h"
#include "signal/WavFiles.h"
#include "support/MainWindowFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr int Block = ReplayBlockSamples;

// The replayed samples: a tone that drifts through the view, in noise.
std::vector<std::int16_t> Recording(int blocks) {
    std::mt19937 rng(29);
    std::normal_distribution<double> noise(0, 700);
    std::vector<std::int16_t> samples(std::size_t(blocks) * Block);
    double phase = 0;
    for (std::size_t k = 0; k < samples.size(); ++k) {
        phase += 2 * M_PI * (790.0 + 20.0 * double(k) / double(samples.size())) / 6000;
        samples[k] = std::int16_t(std::lround(2500 * std::sin(phase) + noise(rng)));
    }
    return samples;
}

// The processed blocks the processing thread makes of the replayed ones: as they are in the
// QRSS modes; in the Res modes one of each 16, made analytic and decimated by 16 more.
std::vector<std::vector<float>> ProcessedBlocks(const std::vector<std::int16_t>& samples,
                                                bool res) {
    std::vector<std::vector<float>> blocks;
    HalfBandDecimator cascade;
    std::vector<Ipp32fc> analytic(Block), collected(Block);
    int parts = 0;
    for (std::size_t start = 0; start + Block <= samples.size(); start += Block) {
        std::vector<float> block(samples.begin() + long(start),
                                 samples.begin() + long(start + Block));
        if (!res) {
            blocks.push_back(block);
            continue;
        }
        DoHilbert(block.data(), analytic.data(), Block);
        cascade(&analytic[0].re, &collected[std::size_t(parts) * (Block / 16)].re, 2 * Block, 16);
        if (++parts < 16) continue;
        parts = 0;
        for (int k = 0; k < Block; ++k)
            block[k] = collected[k].re;
        blocks.push_back(block);
    }
    return blocks;
}

// The lines a step can show: one for each state of the FFT ring, from the empty ring to the
// ring after the last processed block, each computed as the step computes it: the ring's
// newest N samples windowed, transformed, their magnitudes times the decimation, bin 0 cleared.
class RingLines {
public:
    RingLines(const std::vector<std::vector<float>>& blocks, const TMainFormState& form)
        : start(std::trunc(form.DisplayStart / form.BinWidth + 0.5)), points(form.LinePoints) {
        const int n = SpecSize;
        int specSize = 0, initSize = 0, workSize = 0;
        const int order = static_cast<int>(std::lround(std::log2(n)));
        ippsFFTGetSize_R_32f(order, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone, &specSize, &initSize,
                             &workSize);
        IppByteArray spec(ippsMalloc_8u(specSize));
        IppsFFTSpec_R_32f* fft = nullptr;
        ippsFFTInit_R_32f(&fft, order, IPP_FFT_DIV_INV_BY_N, ippAlgHintNone, spec.get(), nullptr);
        std::vector<float> hann(n);
        for (int i = 0; i < n; ++i)
            hann[i] = static_cast<float>((1 - std::cos(6.283185307179586 * i / n)) * 0.5 * 1.7);
        // The stream the ring is filled from; ring state m holds its samples up to block m,
        // after zeros.
        std::vector<float> stream;
        for (const std::vector<float>& block : blocks)
            stream.insert(stream.end(), block.begin(), block.end());
        IppFloatArray windowed(ippsMalloc_32f(n));
        IppComplexArray bins(ippsMalloc_32fc(n / 2 + 1));
        for (std::size_t state = 0; state <= blocks.size(); ++state) {
            const long long first = static_cast<long long>(state) * Block - n;
            for (int i = 0; i < n; ++i) {
                const float sample = first + i < 0 ? 0.0f : stream[std::size_t(first + i)];
                windowed[i] = form.Priv == 0 ? sample * hann[i] : sample;
            }
            ippsFFTFwd_RToCCS_32f(windowed.get(), &bins[0].re, fft, nullptr);
            std::vector<double> line(points, 0.0);
            for (int i = 0; i < points; ++i) {
                const long long k = start + i;
                if (k <= 0 || k > n / 2) continue;
                const Ipp32fc b = bins[k];
                float m = std::sqrt(b.re * b.re + b.im * b.im);
                m *= static_cast<float>(Decim1);
                line[i] = m;
            }
            lines.push_back(std::move(line));
        }
    }

    // The levels of state's line as the spectrum line writes them.
    std::string Levels(std::size_t state, double fullScaleRef) const {
        std::string text;
        for (int i = 0; i < points; ++i) {
            if (i > 0) text += ',';
            AppendLevel(text, LineLevel(lines[state][i], fullScaleRef));
        }
        return text;
    }

    const long long start;
    const int points;
    std::vector<std::vector<double>> lines;
};

// Whether each of the observed lines, oldest first, is the line of a state of the ring, the
// states never going back. `same` compares an observed line with a state's.
template <class Line, class Same>
::testing::AssertionResult LinesOfTheRing(const std::vector<Line>& observed, std::size_t states,
                                          Same same) {
    std::size_t state = 0;
    for (std::size_t k = 0; k < observed.size(); ++k) {
        while (state < states && !same(observed[k], state))
            ++state;
        if (state == states)
            return ::testing::AssertionFailure()
                   << "line " << k << " of " << observed.size()
                   << " is no line of the ring from the state of the line before it on";
    }
    return ::testing::AssertionSuccess();
}

// The datagrams of the UDP output, read while they come.
class UdpListener {
public:
    UdpListener() {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = 0;
        inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        socklen_t size = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
        port = ntohs(a.sin_port);
        reader = std::thread([this] {
            std::vector<char> buffer(1 << 16);
            while (!ending) {
                pollfd p{fd, POLLIN, 0};
                if (poll(&p, 1, 20) <= 0) continue;
                const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
                if (n <= 0) continue;
                std::lock_guard lock(mutex);
                datagrams.emplace_back(buffer.data(), std::size_t(n));
            }
        });
    }
    ~UdpListener() {
        ending = true;
        reader.join();
        if (fd >= 0) close(fd);
    }
    std::vector<std::string> Datagrams() {
        std::lock_guard lock(mutex);
        return datagrams;
    }

    int fd = -1;
    bool bound = false;
    int port = 0;

private:
    std::atomic<bool> ending{false};
    std::mutex mutex;
    std::vector<std::string> datagrams;
    std::thread reader;
};

// The fields of a spectrum line: date, time, start, bin width, count, then the levels.
struct LineFields {
    std::string start, binWidth, count, levels;
};

LineFields Fields(const std::string& line) {
    LineFields f;
    std::size_t at = 0;
    std::string skip;
    auto next = [&](std::string& field) {
        const std::size_t comma = line.find(',', at);
        field = line.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        at = comma == std::string::npos ? line.size() : comma + 1;
    };
    next(skip);
    next(skip);
    next(f.start);
    next(f.binWidth);
    next(f.count);
    f.levels = line.substr(std::min(line.size(), at + 1)); // after the blank
    while (!f.levels.empty() && (f.levels.back() == '\n' || f.levels.back() == '\r'))
        f.levels.pop_back();
    return f;
}

class ReplayLines : public MainWindowFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        Make();
    }
    void TearDown() override {
        if (form) {
            form->StopUDPlogClick(form);
            if (form->Running) form->StopAcquisition(true);
            if (Replaying) CloseReplayFile();
        }
        MainWindowFixture::TearDown();
    }

    TempFolder folder{"tovi-replay-lines"};
    DialogScript dialogs;
};

TEST_P(ReplayLines, EveryLineIsTheLineOfTheRingToTheLastDigit) {
    const int mode = GetParam();
    const bool res = mode <= 2;
    form->CallModeHandler(mode);
    ASSERT_EQ(SpecSize, 1 << 20);
    // Enough blocks that every line the waterfall keeps comes from this replay.
    const int blocks = res ? 16 * 40 : form->GramHeight + 60;
    const std::vector<std::int16_t> samples = Recording(blocks);
    const std::string wav = folder / "night.wav";
    WriteFile(wav, MakeWav({.samples = Samples16(int(samples.size()),
                                                 [&](int k) { return samples[std::size_t(k)]; })}));

    UdpListener udp;
    ASSERT_TRUE(udp.bound);
    IPAddress = "127.0.0.1";
    PortNumOut = udp.port;
    form->StartUDPlog->Click();
    ASSERT_NE(form->UdpSender, nullptr);

    dialogs.Accept(wav);
    form->WavFile->Click();
    ASSERT_TRUE(Replaying);
    // The log starts with the replay (opening the file stopped it): a line after every step.
    const std::string csv = folder / "tovilog.csv";
    form->LogFileName = csv;
    form->LogFileIntv = 0;
    form->FileLogStart->Enabled = true;
    form->FileLogStart->Click();
    ASSERT_TRUE(form->FileLogOn);
    form->BFull->Click();
    ASSERT_TRUE(PumpEventsUntil([] { return !Replaying; }, 120s));
    const bool logged = PumpEventsUntil([] { return !MainForm->LogBusy; }, 10s);
    std::this_thread::sleep_for(100ms); // the last datagrams on their way
    form->StopAcquisition(true);
    ASSERT_TRUE(logged);

    const RingLines ring(ProcessedBlocks(samples, res), *form);
    const std::size_t states = ring.lines.size();
    const int points = ring.points;
    ASSERT_GT(points, 100);

    // The waterfall: its power lines, newest first in the layout's array.
    const std::vector<double>& power = form->HVStyle == 'V' ? form->PowerV : form->PowerH;
    const std::size_t kept = power.size() / std::size_t(points);
    ASSERT_GT(kept, 100u);
    // At full speed a step follows each replayed block, the last step the last block: line j
    // (newest first) is the step after block `blocks - j`. It shows the ring with that block
    // in, or, when it ran before the processing thread was done, without it or the block
    // before (the replay reads on once the processing thread has taken a block).
    auto state = [&](int block) { return std::size_t(res ? block / 16 : block); };
    for (std::size_t j = 0; j < kept && int(j) + 2 < blocks; ++j) {
        const int block = blocks - int(j);
        const std::vector<double> line(power.begin() + long(j * points),
                                       power.begin() + long((j + 1) * points));
        bool shown = false;
        for (std::size_t s = state(block - 2); s <= state(block) && !shown; ++s)
            shown = line == ring.lines[s];
        ASSERT_TRUE(shown) << "waterfall line " << j << " (after block " << block
                           << ") is not the ring's line then";
    }
    EXPECT_EQ(NewestLine.Power, std::vector<double>(power.begin(), power.begin() + points));

    // The CSV file and the datagrams: the same text from the same lines.
    const double fullScaleRef = form->FullScaleRef;
    std::string expectedStart, expectedBinWidth;
    AppendFixed(expectedStart, form->DisplayStart, 3);
    AppendFixed(expectedBinWidth, form->BinWidth, 6);
    std::vector<std::string> levelTexts(states);
    auto sameText = [&](const std::string& line, std::size_t state) {
        const LineFields f = Fields(line);
        if (f.start != expectedStart || f.binWidth != expectedBinWidth ||
            f.count != std::to_string(points))
            return false;
        if (levelTexts[state].empty()) levelTexts[state] = ring.Levels(state, fullScaleRef);
        return f.levels == levelTexts[state];
    };
    std::vector<std::string> fileLines;
    std::ifstream in(csv);
    for (std::string line; std::getline(in, line);)
        fileLines.push_back(line);
    EXPECT_GT(fileLines.size(), 10u);
    EXPECT_TRUE(LinesOfTheRing(fileLines, states, sameText)) << "in the CSV file";
    const std::vector<std::string> datagrams = udp.Datagrams();
    EXPECT_GT(datagrams.size(), 10u);
    EXPECT_TRUE(LinesOfTheRing(datagrams, states, sameText)) << "in the datagrams";
    for (const auto& b : boxes.Shown())
        ADD_FAILURE() << b.text;
}

// Res 357 (new data every 16th block) and QRSS 120 (every block), both of 2^20 points.
INSTANTIATE_TEST_SUITE_P(Modes, ReplayLines, ::testing::Values(2, 10),
                         [](const auto& info) { return info.param == 2 ? "Res357" : "Qrss120"; });

} // namespace
