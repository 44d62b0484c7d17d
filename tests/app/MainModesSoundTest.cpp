// Mode changes and a settings set loaded while the main window acquires from the paced test
// sound card (an 800 Hz tone): acquisition stops, the change is made, acquisition starts again,
// and the next spectra are made with the new factors. A tone shown at 800 Hz proves that the
// decimation and the FFT size agree: with the old decimation it would show at half or twice it.

#include "Main.h"

#include "ComputeSpectrum.h"
#include "Ranges.h"
#include "SoundBuffers.h"
#include "SoundRig.h"
#include "support/CommaLocale.h"
#include "support/MainWindowFixture.h"

#include <gtest/gtest.h>
#include <portaudio.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <thread>

using namespace std::chrono_literals;

namespace {

class MainModesSound : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        rig = std::make_unique<TSoundRig>(
            TRigOptions{48000, {{InputA, ToneSamples(800, 180)}}, {}, true});
        ASSERT_EQ(Pa_Initialize(), paNoError);
        const int device = DeviceIndex(InputA);
        EndPortAudio();
        ASSERT_GE(device, 0);
        WriteSet("LastUsed", device, 4);
        Make();
        ASSERT_EQ(form->InitPa(), 0);
    }
    void TearDown() override {
        if (form) {
            if (form->Running) form->StopAcquisition(true);
            form->StopSound();
        }
        MainWindowFixture::TearDown();
        EndPortAudio();
        rig.reset();
    }

    void WriteSet(const std::string& name, int device, int qrsMode) {
        std::ofstream(SettingsFileName(name))
            << "[GenParms]\nVersion=V2_056\nSanity_Level=5\n"
            << "InCardNameW=" << InputA << "\n"
            << "DevIdInvW=" << device << "\nIBoxIdW=0\n"
            << "QRSMode=" << qrsMode << "\nSpeed=4\n"
            << "FRange=0\nBandView=0\nVMId=800\nFSliderPos=25256\n";
    }

    // Runs the window's loop until a spectrum of `points` points shows the tone, or 40 s.
    bool ToneShownWith(int points, double tolerance) {
        const auto end = std::chrono::steady_clock::now() + 40s;
        while (std::chrono::steady_clock::now() < end) {
            Application->ProcessMessages();
            if (PlannedSize == points && std::fabs(PeakFreq - 800) < tolerance) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    std::unique_ptr<TSoundRig> rig;
};

TEST_F(MainModesSound, AModeChangeWhileRunningRestartsWithTheNewFactors) {
    ASSERT_TRUE(form->FastCW->Checked);
    form->BStartStopClick(form);
    ASSERT_TRUE(form->Running);
    ASSERT_TRUE(ToneShownWith(2048, 2 * 5.86)) << "PeakFreq " << PeakFreq;
    EXPECT_EQ(Decim1, 4);

    // In CW (NDB) the view starts at 0 Hz and its middle follows; QRSS 3 centres on VMId.
    form->VMId = 800;
    form->N03secdots1->Click();
    EXPECT_TRUE(form->Running) << "started again";
    EXPECT_FALSE(ModeChanging);
    EXPECT_EQ(SpecSize, 16384);
    EXPECT_EQ(AllocatedSize, 16384);
    EXPECT_EQ(Decim1, 8);
    EXPECT_EQ(form->BStartStop->Caption(), "Stop");
    ASSERT_TRUE(ToneShownWith(16384, 2 * 0.37)) << "PeakFreq " << PeakFreq;
}

TEST_F(MainModesSound, ASetLoadedWhileRunningIsAppliedAndAcquisitionGoesOn) {
    form->BStartStopClick(form);
    ASSERT_TRUE(form->Running);
    ASSERT_TRUE(ToneShownWith(2048, 2 * 5.86)) << "PeakFreq " << PeakFreq;

    const int device = form->CardChoice.ChosenDevice;
    WriteSet("Qrss", device, 5);
    form->LoadFromClick(form);
    // LastUsed, Qrss and Wine (written at every opening of the stream).
    for (int i = 0; i < form->Configs->Items->Count(); ++i)
        if ((*form->Configs->Items)[i] == "Qrss") form->Configs->ItemIndex = i;
    ASSERT_GE(form->Configs->ItemIndex, 0);
    form->ConfigsMouseUp(form->Configs, mbLeft, TShiftState(), 0, 0);
    EXPECT_TRUE(form->Running);
    EXPECT_FALSE(LoadingNamedSet);
    EXPECT_TRUE(form->N03secdots1->Checked);
    EXPECT_TRUE(form->SpeedXFast->Checked);
    EXPECT_EQ(form->FSlider->Position, 25256) << "the set's slider position";
    ASSERT_TRUE(ToneShownWith(16384, 2 * 0.37)) << "PeakFreq " << PeakFreq;
}

TEST_F(MainModesSound, TheUserFrequencyIsAskedCheckedAndShifted) {
    DialogScript dialogs;
    dialogs.Cancel();
    form->UserFreq->Click();
    auto asked = dialogs.Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "Tovi V2");
    EXPECT_EQ(asked[0].prompt, UserFreqPrompt);
    EXPECT_EQ(asked[0].value, "0..3000") << "the label's text is proposed";
    EXPECT_EQ(form->FRange, 0) << "Cancel changes nothing";
    EXPECT_TRUE(form->BBand->Checked);

    // The base band's label accepted as it stands is 0 Hz.
    dialogs.Accept("0..3000");
    form->UserFreq->Click();
    EXPECT_TRUE(form->UserFreq->Checked);
    EXPECT_EQ(form->FRange, 9);
    EXPECT_DOUBLE_EQ(ShiftFreq, -150);
    EXPECT_EQ(form->CFreq->Caption(), "0");

    dialogs.Accept("1000");
    form->UserFreq->Click();
    EXPECT_EQ(StreamRate, 48000);
    EXPECT_DOUBLE_EQ(ShiftFreq, 850);
    EXPECT_EQ(Decim1, 4) << "CW (NDB): the card rate over 12000";
    EXPECT_EQ(form->CFreq->Caption(), "1000");
    EXPECT_EQ(dialogs.Asked().back().value, "0");

    // Typed with a decimal point under a desktop whose locale writes a comma.
    {
        CommaLocale comma;
        ASSERT_TRUE(comma.Available());
        dialogs.Accept("1000.5");
        form->UserFreq->Click();
    }
    EXPECT_DOUBLE_EQ(ShiftFreq, 850.5);
    EXPECT_EQ(form->CFreq->Caption(), "1000.5");

    // A frequency the card cannot reach, and text that is no number.
    boxes.Clear();
    dialogs.Accept("96000");
    form->UserFreq->Click();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, RateRefusedText);
    EXPECT_DOUBLE_EQ(ShiftFreq, 850.5) << "the shift in force stays";
    boxes.Clear();
    dialogs.Accept("12 kHz");
    form->UserFreq->Click();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "'12 kHz' is not a valid floating point value");
    EXPECT_DOUBLE_EQ(ShiftFreq, 850.5);
}

} // namespace
