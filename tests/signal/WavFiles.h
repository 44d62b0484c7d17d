#pragma once
// Test helpers for WAV files: a private temporary folder, whole-file reads, and a builder for
// files with any header the tests need (the recorder only writes the plain 44-byte one).

#include "Dialogs.h"
#include "File_io.h"
#include "support/RecordingMainForm.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

inline Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline std::uint32_t LE32(const Bytes& b, std::size_t at) {
    return b.at(at) | (b.at(at + 1) << 8) | (b.at(at + 2) << 16) |
           (static_cast<std::uint32_t>(b.at(at + 3)) << 24);
}

inline void Put16(Bytes& b, unsigned v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}

inline void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

inline void PutId(Bytes& b, const char* id) {
    for (int k = 0; k < 4; ++k)
        b.push_back(static_cast<unsigned char>(id[k]));
}

// A WAV file as other programs write them.
struct WavSpec {
    std::uint32_t rate = 6000;
    unsigned blockAlign = 2;
    unsigned channels = 1;
    std::uint32_t fmtSize = 16;
    std::vector<std::pair<std::string, Bytes>> chunksBeforeData{}; // id and content
    Bytes samples;                                               // the data chunk's content
    long long dataSize = -1;                                     // -1: the samples' length
};

inline Bytes MakeWav(const WavSpec& spec) {
    Bytes b;
    PutId(b, "RIFF");
    Put32(b, 0);
    PutId(b, "WAVE");
    PutId(b, "fmt ");
    Put32(b, spec.fmtSize);
    Put16(b, 1);
    Put16(b, spec.channels);
    Put32(b, spec.rate);
    Put32(b, spec.rate * spec.blockAlign);
    Put16(b, spec.blockAlign);
    Put16(b, spec.blockAlign * 8 / spec.channels);
    for (std::uint32_t k = 16; k < spec.fmtSize; ++k)
        b.push_back(0);
    if (spec.fmtSize & 1) b.push_back(0);
    for (const auto& [id, content] : spec.chunksBeforeData) {
        PutId(b, id.c_str());
        Put32(b, static_cast<std::uint32_t>(content.size()));
        b.insert(b.end(), content.begin(), content.end());
        if (content.size() & 1) b.push_back(0); // the pad byte after an odd-sized chunk
    }
    PutId(b, "data");
    Put32(b, spec.dataSize < 0 ? static_cast<std::uint32_t>(spec.samples.size())
                               : static_cast<std::uint32_t>(spec.dataSize));
    b.insert(b.end(), spec.samples.begin(), spec.samples.end());
    const std::uint32_t riff = static_cast<std::uint32_t>(b.size() - 8);
    for (int k = 0; k < 4; ++k)
        b[4 + k] = (riff >> (8 * k)) & 0xFF;
    return b;
}

// 16-bit samples v(k) for k = 0 .. n-1, little-endian.
template <class F> Bytes Samples16(int n, F v) {
    Bytes b;
    for (int k = 0; k < n; ++k)
        Put16(b, static_cast<std::uint16_t>(static_cast<std::int16_t>(v(k))));
    return b;
}

// The unit's process-wide state back to "nothing open", with a fresh main form.
inline void ResetFileIo() {
    if (MainForm) {
        SplitRecording = false;
        MainForm->SyncWavSave = false;
        CloseRecordFile(false);
        CloseReplayFile();
    }
    SplitRecording = false;
    SplitLimit = 0;
    SplitBytes = 0;
    SplitNumber = 0;
    ReplayBlockCount = 0;
    ReplayedSamples = 0;
    WaitFirstCapture = false;
    ModeChanging = false;
    Exiting = false;
}

// A fresh main form, a private folder and scripted boxes for each test; a replay thread when
// the test starts one, ended again whatever the test's outcome.
class SignalChainTest : public testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TRecordingMainForm>();
        ResetFileIo();
        form->SetName = "*";
        form->ClearActions();
    }
    void TearDown() override {
        if (replay) {
            SetEvent(form->GetBufferQuitEvent);
            EXPECT_TRUE(PumpUntilFinished(*replay));
            replay.reset();
        }
        ResetFileIo();
        form.reset();
    }

    // Opens the file for replay and starts the replay thread on it.
    void StartReplay(const Bytes& file) {
        const std::string path = folder / "replay.wav";
        WriteFile(path, file);
        ASSERT_EQ(OpenReplayFile(path), 0);
        form->ReplayPath = path;
        form->ClearActions();
        replay = std::make_unique<TGetBuffer>(false);
        replay->Start();
    }

    bool SamplesReady(int timeoutMs = 10000) {
        return PumpUntil(
            [&] { return WaitForSingleObject(form->SamplesReadyEvent, 0) == WAIT_OBJECT_0; },
            timeoutMs);
    }

    std::unique_ptr<TRecordingMainForm> form;
    std::unique_ptr<TGetBuffer> replay;
    TempFolder folder;
    MessageBoxScript boxes;
};
