// The main window running on a real signal: a carrier from the paced test sound card, through
// the processing thread and the FFT step onto the waterfall. Leaves a picture of the window in
// the build folder (main-window.png) for people to look at.

#include "support/MainWindowFixture.h"

#include "SettingsFile.h"
#include "SoundRig.h"
#include "Wasapi.h"

#include <gtest/gtest.h>
#include <portaudio.h>

#include <QImage>
#include <QWidget>

#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <thread>

namespace {

std::vector<float> CarrierInNoise(double frequency, double seconds, int rate = 48000) {
    std::vector<float> samples(size_t(seconds * rate));
    std::uint32_t noise = 1;
    for (size_t i = 0; i < samples.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        const double white = (double(noise >> 8) / double(1u << 24) - 0.5) * 0.05;
        samples[i] = float(0.05 * std::sin(2 * M_PI * frequency * double(i) / rate) + white);
    }
    return samples;
}

class MainWindowPicture : public MainWindowFixture {
protected:
    // PortAudio ends before the JACK server under it: a client whose server vanished ends its
    // threads by itself, and nobody joins them then.
    void TearDown() override {
        MainWindowFixture::TearDown();
        EndPortAudio();
        rig.reset();
    }

    std::unique_ptr<TSoundRig> rig;
};

TEST_F(MainWindowPicture, ACarrierDrawsItsTraceOnTheWaterfallAtItsFrequency) {
    rig = std::make_unique<TSoundRig>(
        TRigOptions{48000, {{InputA, CarrierInNoise(820, 90)}}, {}, true});
    ASSERT_EQ(Pa_Initialize(), paNoError);
    const int device = DeviceIndex(InputA);
    EndPortAudio();
    ASSERT_GE(device, 0);
    {
        std::ofstream ini(SettingsFileName("LastUsed"));
        ini << "[GenParms]\nVersion=V2_056\nSanity_Level=5\nAutoRun=1\nInCardNameW=" << InputA
            << "\nDevIdInvW=" << device << "\nIBoxIdW=0\nQRSMode=5\nSpeed=4\nVMId=800\n"
            << "TopPos=0\nLeftPos=0\nBandView=0\n";
    }
    Make(true);
    // The first idle turn finds the device and starts acquisition.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!form->Running && std::chrono::steady_clock::now() < until) {
        Application->ProcessMessages();
        Application->DoIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(form->Running) << "acquisition did not start";
    // Lines at a brisk pace, so that the trace grows within seconds.
    char fast = 28;
    form->FormKeyPress(form, fast);
    const unsigned before = form->LinesDrawn;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (std::chrono::steady_clock::now() < end) {
        Application->ProcessMessages();
        Application->DoIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GT(form->LinesDrawn - before, 100u) << "the waterfall hardly moved";

    const QImage picture = form->Widget()->grab().toImage();
    picture.save(QString::fromStdString(std::string(TOVI_BUILD_DIR) + "/main-window.png"));

    // In layout "H" the newest line is the rightmost column, frequency upward: the carrier's
    // row is the brightest of that column.
    ASSERT_EQ(form->HVStyle, 'H');
    const double expectedRow =
        form->GramHeight - 1 - (820 - form->DisplayStart - form->VRulerBias) / form->BinWidth;
    const QImage& gram = form->GramDC->Image();
    const int column = form->GramWidth - 3;
    int brightest = 0, best = -1;
    for (int y = 0; y < form->GramHeight; ++y) {
        const QRgb p = gram.pixel(column, y);
        const int v = qRed(p) + qGreen(p) + qBlue(p);
        if (v > best) best = v, brightest = y;
    }
    EXPECT_NEAR(brightest, expectedRow, 3.0)
        << "the carrier at 820 Hz should be the brightest row of the newest line";
    EXPECT_NEAR(PeakFreq, 820, form->BinWidth) << form->PeakText;

    form->BStartStopClick(form);
    EXPECT_FALSE(form->Running);
    EXPECT_EQ(form->QueThread, nullptr);
    EXPECT_EQ(form->PaStream, nullptr);
}

} // namespace
