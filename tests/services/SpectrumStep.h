#pragma once
// A form with the FFT step ready for 2048 points, for the tests whose lines come from real
// spectra: each Step puts a sine into the FFT ring and runs one step with new data.

#include "ComputeSpectrum.h"
#include "MainState.h"
#include "SoundBuffers.h"
#include "support/RecordingMainForm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <vector>

class SpectrumStep : public ::testing::Test {
protected:
    static constexpr int N = 2048;
    static constexpr int Points = 40;

    void SetUp() override {
        using namespace std::chrono_literals;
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
        form.HVStyle = 'V';
        form.DisplayStart = 0;
        form.FullScaleRef = N * 32767.0 / 2;
        form.PowerH.assign(Points * 4, 0);
        form.PowerV.assign(Points * 4, 0);
        ASSERT_TRUE(AllocBuffers());
        FFTRestart = true;
        ComputeSpectrum(form, Points); // the set-up
        ASSERT_EQ(PlannedSize, N);
    }
    void TearDown() override {
        FreeBuffers();
        SetSpectrumSetupPause(std::chrono::milliseconds(100));
        SetUdpLineQueuer(nullptr);
    }

    // One step over a sine of `amplitude` at FFT bin `bin`, with the processing thread's flags.
    void Step(int bin, float amplitude = 1000) {
        {
            std::lock_guard lock(form.FFTRingLock);
            std::vector<float> x(512);
            for (int block = 0; block < N / 512; ++block) {
                for (int i = 0; i < 512; ++i)
                    x[i] = amplitude * float(std::sin(2 * M_PI * bin * (block * 512 + i) / N));
                ASSERT_TRUE(FftRing->Put(x.data(), 512));
            }
        }
        NewFFTData = NewLogData = NewUdpData = true;
        ComputeSpectrum(form, Points);
    }

    TRecordingMainForm form;
};
