#pragma once
// The main form's state with the window's part of the mode, speed and range choices recorded:
// acquisition stop and start, buffers, the rate check, the FFT timer and the program's end, in
// one log in the order they were asked for. The rate check keeps the sound input's contract:
// in the user range the value is a frequency that picks the card rate, and a supported rate
// becomes SampleRate.

#include "Dialogs.h"
#include "MainState.h"
#include "Ranges.h"
#include "support/ExpectBox.h"
#include "support/RecordingMainForm.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

class TChoiceRig : public TRecordingMainForm, public TChoiceWindow {
public:
    std::vector<std::string> Log;
    double SampleRateAtStop = 0; // what the processing thread read up to the last stop
    bool BuffersOk = true;
    std::set<int> SupportedRates{48000, 96000, 192000};

    void StopAcquisition(bool endReplay) override {
        Log.push_back(endReplay ? "StopAcquisition end" : "StopAcquisition keep");
        SampleRateAtStop = SampleRate;
        Running = false;
    }
    bool RemakeBuffers() override {
        Log.push_back("RemakeBuffers " + std::to_string(SpecSize));
        return BuffersOk;
    }
    bool CheckSamplingRate(double value) override {
        Log.push_back("CheckSamplingRate " + std::to_string(static_cast<long long>(value)));
        const int rate =
            FRange == UserRange ? CardRateForFrequency(value) : static_cast<int>(value);
        if (rate == 0 || !SupportedRates.count(rate)) return false;
        SampleRate = rate;
        return true;
    }
    int InitPa() override {
        Log.push_back("InitPa");
        PaReady = true;
        return 0;
    }
    void BStartStopClick(TObject*) override {
        Log.push_back("BStartStopClick");
        Running = true;
        ModeChanging = false; // as every start does
    }
    void SetFFT_TimerEnabled(bool enabled) override {
        Log.push_back(enabled ? "FFT_Timer on" : "FFT_Timer off");
    }
    void Close() override { Log.push_back("Close"); }
    void ApplicationTerminate() override { Log.push_back("ApplicationTerminate"); }
};

// Every test starts from the form's first state: QRSS 3 in base band at 48000 S/s, stopped,
// normal speed, a 1090 x 467 waterfall, the process-wide values as the program starts them.
class ChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        SpecSize = 16384;
        SRate = 6000;
        UsrRate = 48000;
        AutoRate = true;
        Decim1 = 8;
        Decim2 = 1;
        ResMode = false;
        SampleRate = CorrectedRate = 48000;
        StreamRate = 48000;
        ShiftFreq = 0;
        PaReady = true;
        ModeChanging = false;
        FFTRestart = false;
        TickSeconds = 7;
        MsgOwner = FakeMainWindow();
        form.GramWidth = 1090;
        form.GramHeight = 467;
        form.VMId = 800;
        form.Speed = 2;
        form.LastSpeed = 2;
        form.SpeedText = "normal  (T)";
        form.TickAligned = true;
    }

    // The message boxes shown so far: text, caption and type.
    std::vector<MessageBoxRequest> Boxes() const { return boxes.Shown(); }
    // Exactly one box was shown, owned by the main window.
    void ExpectBox(const std::string& text, const std::string& caption, UINT type) const {
        ExpectOneBox(boxes, text, caption, type, FakeMainWindow());
    }

    MessageBoxScript boxes;
    TChoiceRig form;
    TViewControls controls{100000, 100, 467, 200};
};
