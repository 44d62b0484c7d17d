// The capture side of the main window: the setup dialog, the Capture menu and LED, the grab
// handed to the capture thread (read back from its file), the schedule of the clock tick, and
// the FTP form with a real server on loopback. Each case runs in a process of its own.

#include "Main.h"

#include "CSetup.h"
#include "DoCapture.h"
#include "DoFTPWork.h"
#include "FTPUpload.h"
#include "FreeButton.h"
#include "SlideBar.h"
#include "StdCtrls.h"
#include "ThdTimer.h"
#include "support/ExpectBox.h"
#include "support/FakeFtpServer.h"
#include "support/FtpServer.h"
#include "support/LambdaThread.h"
#include "support/MainWindowFixture.h"
#include "support/WaitBounds.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

SYSTEMTIME Time(int hour, int minute, int second) {
    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 3;
    t.wDay = 7;
    t.wHour = WORD(hour);
    t.wMinute = WORD(minute);
    t.wSecond = WORD(second);
    return t;
}

bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + Scaled(limit);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Application->ProcessMessages();
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class Capture : public MainWindowFixture {
protected:
    void TearDown() override {
        StopCaptureThread();
        MainWindowFixture::TearDown();
    }

    // A confirmed setup: the prefix in our folder, PNG (lossless) unless asked otherwise.
    void SetUpCapture(int imgType = 2) {
        form->CaptSet = true;
        form->CaptFile = folder / "qrss";
        form->ImgType = imgType;
        form->CaptInt = 60;
        form->CaptStart->Enabled = true;
        form->LCapt->Enabled = true;
    }
    // Acquisition's part for the captures: the capture thread, and Running for the schedule.
    void StartCaptureThread() {
        auto* thread = new TDoCapture(false);
        thread->Start();
        form->CaptureThread = thread;
        form->Running = true;
    }
    void StopCaptureThread() {
        if (!form) return;
        form->Running = false;
        delete form->CaptureThread;
        form->CaptureThread = nullptr;
    }
    bool WaitSaved() {
        return PumpUntil([this] { return !form->CaptureBusy; }, 10s);
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder.path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    void Touch(const std::string& name) const { std::ofstream(folder / name) << "x"; }

    TempFolder folder{"tovi-captures"};
};

// ---- the setup dialog ----

TEST(CaptureSetup, ScreenFullIsTheRoundedScrollTimeOfTheWaterfall) {
    struct Case {
        int intervalMs, size, seconds;
    };
    for (const Case& c : {Case{100, 1100, 110}, Case{1000, 600, 600}, Case{3, 10, 0},
                          Case{1, 549, 0}, Case{1, 550, 1}, Case{7, 1000, 7}, Case{0, 700, 0}})
        EXPECT_EQ(TCaptSetup::ScreenFullSeconds(c.intervalMs, c.size), c.seconds)
            << c.intervalMs << " ms x " << c.size;
}

TEST_F(Capture, ShowingTheDialogFillsItFromTheSettings) {
    Make();
    SetUpCapture(0);
    form->CaptInt = 120;
    form->JPGQuality = 77;
    form->SeqLocked = true;
    form->UseTimeStamp = true;
    Touch("qrss0003.jpg");
    Touch("qrss0010.jpg");
    Touch("qrss0004.png");
    ModalScript modal;
    std::map<std::string, std::string> seen;
    modal.Then([&](TForm&) {
        TCaptSetup* d = CaptSetup;
        seen["FName"] = d->FName->Text();
        seen["Intv"] = d->Intv->Text();
        seen["SoFar"] = d->SoFar->Text();
        seen["ScreenFull"] = d->ScreenFull->Text();
        seen["quality"] = std::to_string(d->JPGQuality->Position());
        seen["jpeg"] = std::to_string(d->BJpeg->Checked() + 2 * d->JPGQuality->Visible());
        seen["lock"] = std::to_string(d->LockYes->Checked() + 2 * d->LockNo->Checked());
        seen["ts"] = std::to_string(d->UseTS->Checked() + 2 * d->UseSeq->Checked());
        seen["status"] = d->LCaptStatus->Caption();
        d->CancelBtn->Click();
    });
    form->CapSetupClick(form);
    const int size = form->HVStyle == 'H' ? form->Gram->Width() : form->Gram->Height();
    EXPECT_EQ(seen["FName"], folder / "qrss");
    EXPECT_EQ(seen["Intv"], "120");
    EXPECT_EQ(seen["SoFar"], "2");
    EXPECT_EQ(seen["ScreenFull"],
              std::to_string(TCaptSetup::ScreenFullSeconds(int(form->FFT_Timer->Interval), size)));
    EXPECT_EQ(seen["quality"], "77");
    EXPECT_EQ(seen["jpeg"], "3");
    EXPECT_EQ(seen["lock"], "1");
    EXPECT_EQ(seen["ts"], "1");
    EXPECT_EQ(seen["status"], "Status : currently not capturing");
    EXPECT_EQ(form->HighestCaptureNumber, 10);
}

TEST_F(Capture, OkChecksTheIntervalAndThePrefix) {
    struct Case {
        std::string interval;
        bool clearPrefix;
        bool accepted;
    };
    Make();
    for (const Case& c :
         {Case{"0", false, false}, Case{"100000", false, false}, Case{"", false, false},
          Case{"30", true, false}, Case{"1", false, true}, Case{"99999", false, true}}) {
        SetUpCapture();
        form->CaptSet = false;
        form->CaptInt = 60;
        ModalScript modal;
        int resultAfterOk = -1;
        modal.Then({[&](TForm& f) {
                        CaptSetup->Intv->Text = c.interval;
                        if (c.clearPrefix) CaptSetup->FName->Text = "";
                        CaptSetup->OKBtn->Click();
                        resultAfterOk = f.ModalResult;
                    },
                    [&](TForm& f) {
                        if (f.Visible) CaptSetup->CancelBtn->Click();
                    }});
        form->CapSetupClick(form);
        EXPECT_EQ(form->CaptSet, c.accepted) << "interval '" << c.interval << "'";
        EXPECT_EQ(resultAfterOk, c.accepted ? mrOk : mrNone) << "interval '" << c.interval << "'";
        if (c.accepted) {
            EXPECT_EQ(form->CaptInt, std::stoi(c.interval));
            EXPECT_EQ(form->LCaptint->Caption(), "Capture interval " + c.interval + " seconds");
            EXPECT_TRUE(form->CaptStart->Enabled());
        } else {
            EXPECT_EQ(form->CaptInt, 60);
        }
    }
}

TEST_F(Capture, OkSetsTheNextNumberFromTheFilesFound) {
    Make();
    Touch("qrss0003.jpg");
    Touch("qrss0010.jpg");
    for (const bool locked : {false, true}) {
        SetUpCapture(0);
        form->SeqLocked = locked;
        ModalScript modal;
        modal.Then([](TForm&) { CaptSetup->OKBtn->Click(); });
        form->CapSetupClick(form);
        EXPECT_EQ(form->CaptureNumber, locked ? 10 : 11);
        EXPECT_EQ(form->ProgNum, 2) << "the files found";
    }
}

TEST_F(Capture, ChoosingAnotherFormatCountsItsFilesAndHidesTheJpegQuality) {
    Make();
    SetUpCapture(0);
    Touch("qrss0003.jpg");
    ModalScript modal;
    std::string jpegCount, pngCount;
    bool qualityShownForPng = true;
    modal.Then([&](TForm&) {
        jpegCount = CaptSetup->SoFar->Text();
        CaptSetup->BPng->Checked = true;
        pngCount = CaptSetup->SoFar->Text();
        qualityShownForPng = CaptSetup->JPGQuality->Visible();
        CaptSetup->OKBtn->Click();
    });
    form->CapSetupClick(form);
    EXPECT_EQ(jpegCount, "1");
    EXPECT_EQ(pngCount, "0");
    EXPECT_FALSE(qualityShownForPng);
    EXPECT_EQ(form->ImgType, 2);
    EXPECT_EQ(form->CaptureNumber, 0) << "the first numbered PNG is qrss0000.png";
}

TEST_F(Capture, PairedBoxesKeepExactlyOneChecked) {
    Make();
    SetUpCapture();
    ModalScript modal;
    std::vector<int> states; // LockYes + 2 LockNo after each step
    bool lockedAfterYes = false;
    modal.Then([&](TForm&) {
        TCaptSetup* d = CaptSetup;
        auto lock = [&] { states.push_back(d->LockYes->Checked() + 2 * d->LockNo->Checked()); };
        lock();
        d->LockYes->Checked = true; // a click on Yes
        lock();
        lockedAfterYes = form->SeqLocked;
        d->LockYes->Checked = false; // a click on the checked Yes leaves it checked
        lock();
        d->LockNo->Checked = true;
        lock();
        d->UseTS->Checked = true;
        d->CancelBtn->Click();
    });
    form->CapSetupClick(form);
    EXPECT_THAT(states, ElementsAre(2, 1, 1, 2));
    EXPECT_TRUE(lockedAfterYes);
    EXPECT_FALSE(form->SeqLocked);
    EXPECT_TRUE(form->UseTimeStamp) << "the naming choices stay after Cancel";
}

TEST_F(Capture, WithSynchronisedWavOkTurnsTheLockOff) {
    Make();
    SetUpCapture();
    form->SeqLocked = true;
    form->AutoSync = true;
    ModalScript modal;
    modal.Then([](TForm&) { CaptSetup->OKBtn->Click(); });
    form->CapSetupClick(form);
    EXPECT_FALSE(form->SeqLocked);
    EXPECT_TRUE(CaptSetup->LockNo->Checked());
}

TEST_F(Capture, CancelPutsFormatAndAutoStartsBack) {
    Make();
    SetUpCapture(0);
    ModalScript modal;
    modal.Then([](TForm&) {
        CaptSetup->BGif->Checked = true;
        CaptSetup->AutoStart->Checked = true;
        CaptSetup->AutoStartSynch->Checked = true;
        CaptSetup->CancelBtn->Click();
    });
    form->CapSetupClick(form);
    EXPECT_EQ(form->ImgType, 0);
    EXPECT_FALSE(form->AutoCapt);
    EXPECT_FALSE(form->AutoSync);
    EXPECT_EQ(form->LCaptint->Caption(), "Capture interval NOT SET");
    EXPECT_TRUE(form->Capturing) << "the auto-start box switched capturing on at once";
}

TEST_F(Capture, ReopeningAfterCancelDoesNotStopCapturing) {
    Make();
    SetUpCapture();
    form->CaptLedClick(form);
    ASSERT_TRUE(form->Capturing);
    // Ticked, then cancelled: the box stays ticked while AutoCapt is put back, so the next
    // show unticks it. Only Cancel that time, so that no tick of the script switches capturing
    // back on.
    ModalScript modal;
    modal.Then([](TForm&) {
        CaptSetup->AutoStart->Checked = true;
        CaptSetup->CancelBtn->Click();
    });
    form->CapSetupClick(form);
    ASSERT_FALSE(form->AutoCapt);
    ASSERT_TRUE(CaptSetup->AutoStart->Checked());
    modal.Then([](TForm&) {
        EXPECT_FALSE(CaptSetup->AutoStart->Checked()) << "the show gives the box AutoCapt";
        CaptSetup->CancelBtn->Click();
    });
    form->CapSetupClick(form);
    EXPECT_EQ(modal.Shown().size(), 2u);
    EXPECT_TRUE(form->Capturing);
    EXPECT_TRUE(form->CaptLed->Value());
    EXPECT_EQ(form->LCapt->Caption(), "Capture ON");
}

TEST_F(Capture, TheIntervalFieldTakesDigitsAndBackspaceOnly) {
    Make();
    for (char key : {'0', '5', '9', char(8)}) {
        char k = key;
        CaptSetup->IntvKeyPress(CaptSetup->Intv, k);
        EXPECT_EQ(k, key);
    }
    for (char key : {'a', '-', ' ', '.', char(13)}) {
        char k = key;
        CaptSetup->IntvKeyPress(CaptSetup->Intv, k);
        EXPECT_EQ(k, 0) << int(key);
    }
}

TEST_F(Capture, ChangingThePrefixAsksAgainUntilItIsValid) {
    Make();
    SetUpCapture();
    DialogScript dialogs;
    const std::string chosen = folder / "grabs";
    std::filesystem::create_directory(chosen);
    dialogs.Accept(chosen);
    dialogs.Accept("");      // empty at the first prompt
    dialogs.Accept(" lead"); // a leading blank at the repeated prompt
    dialogs.Accept("band");
    ModalScript modal;
    std::string prefix;
    modal.Then([&](TForm&) {
        CaptSetup->ChgPrefix->Click();
        prefix = CaptSetup->FName->Text();
        CaptSetup->CancelBtn->Click();
    });
    form->CapSetupClick(form);
    EXPECT_EQ(prefix, chosen + "/band");
    EXPECT_EQ(form->CaptPrefixName, "band");
    const auto asked = dialogs.Asked();
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[1].caption, "Specify now the prefix");
    EXPECT_EQ(asked[2].caption, "The prefix cannot be null");
    EXPECT_EQ(asked[3].caption, "The prefix cannot be null");
}

// ---- menu, LED and messages ----

TEST_F(Capture, TheLedSwitchesCapturingOnlyOnceSetUp) {
    Make();
    form->CaptLedClick(form);
    EXPECT_FALSE(form->Capturing) << "Start is disabled before the first setup";
    SetUpCapture();
    form->CaptLedClick(form);
    EXPECT_TRUE(form->Capturing);
    EXPECT_TRUE(form->CaptLed->Value());
    EXPECT_EQ(form->LCapt->Caption(), "Capture ON");
    EXPECT_FALSE(form->CaptStart->Enabled());
    EXPECT_TRUE(form->CaptStop->Enabled());
    EXPECT_TRUE(form->SaveSync->Visible());
    form->CaptLedClick(form);
    EXPECT_FALSE(form->Capturing);
    EXPECT_FALSE(form->CaptLed->Value());
    EXPECT_EQ(form->LCapt->Caption(), "Capture OFF");
    EXPECT_TRUE(form->CaptStart->Enabled());
    EXPECT_FALSE(form->CaptStop->Enabled());
}

// The auto-start box switches capturing at once: the LED, its label and the menu show it
// straight away, and the LED switches it back.
struct AutoStartCase {
    const char* name;
    bool setUp;  // the capture was set up before
    bool ok;     // the dialog ends with OK, else Cancel
    bool untick; // the box is ticked, then unticked
};

void PrintTo(const AutoStartCase& c, std::ostream* os) {
    *os << c.name;
}

class AutoStartTick : public Capture, public ::testing::WithParamInterface<AutoStartCase> {};

TEST_P(AutoStartTick, TheLedAndItsLabelFollowCapturingAtOnce) {
    const AutoStartCase& c = GetParam();
    Make();
    if (c.setUp) SetUpCapture();
    ModalScript modal;
    bool ledInDialog = false;
    std::string labelInDialog;
    modal.Then([&](TForm&) {
        CaptSetup->AutoStart->Checked = true;
        ledInDialog = form->CaptLed->Value();
        labelInDialog = form->LCapt->Caption();
        if (c.untick) CaptSetup->AutoStart->Checked = false;
        (c.ok ? CaptSetup->OKBtn : CaptSetup->CancelBtn)->Click();
    });
    form->CapSetupClick(form);
    EXPECT_TRUE(ledInDialog) << "the LED follows the tick at once";
    EXPECT_EQ(labelInDialog, "Capture ON");
    const bool on = !c.untick;
    ASSERT_EQ(form->Capturing, on);
    EXPECT_EQ(form->CaptLed->Value(), on);
    EXPECT_EQ(form->LCapt->Caption(), on ? "Capture ON" : "Capture OFF");
    EXPECT_EQ(form->CaptStop->Enabled(), on);
    EXPECT_EQ(form->CaptStart->Enabled(), !on && form->CaptSet);
    if (!on) return;

    // The LED shows capturing, so its click switches capturing off.
    form->CaptLedClick(form);
    EXPECT_FALSE(form->Capturing);
    EXPECT_FALSE(form->CaptLed->Value());
    EXPECT_EQ(form->LCapt->Caption(), "Capture OFF");
    EXPECT_EQ(form->CaptStart->Enabled(), form->CaptSet)
        << "Start is usable once the capture is set up";
}

INSTANTIATE_TEST_SUITE_P(
    Capture, AutoStartTick,
    ::testing::Values(AutoStartCase{"TickedOk", true, true, false},
                      AutoStartCase{"TickedCancel", true, false, false},
                      AutoStartCase{"TickedAtTheFirstSetupCancel", false, false, false},
                      AutoStartCase{"TickedAndUntickedOk", true, true, true}),
    [](const ::testing::TestParamInfo<AutoStartCase>& info) { return info.param.name; });

TEST_F(Capture, ACaptureMadeAfterTheAutoStartTickShowsCaptureOn) {
    Make();
    SetUpCapture(2);
    ModalScript modal;
    modal.Then([](TForm&) {
        CaptSetup->AutoStart->Checked = true;
        CaptSetup->OKBtn->Click();
    });
    form->CapSetupClick(form);
    ASSERT_TRUE(form->Capturing);
    StartCaptureThread();
    form->CaptureNow->Click();
    ASSERT_TRUE(WaitSaved());
    ASSERT_THAT(Files(), ElementsAre("qrss0000.png"));
    const QImage picture(QString::fromStdString(folder / "qrss0000.png"));
    ASSERT_FALSE(picture.isNull());
    // The middle of the LED's disc: its on colour, lime.
    const int x = form->CaptLed->Left + 8;
    const int y = form->ClientTopInWidget() + form->CaptLed->Top + 8;
    EXPECT_EQ(picture.pixel(x, y) & 0xffffff, 0x00ff00u) << "the LED shows capturing";
}

TEST_F(Capture, CaptureNowWarnsWhenStoppedOrNotSetUp) {
    Make();
    form->CaptureNow->Click();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Function not available in stopped status...");

    StartCaptureThread();
    ModalScript modal;
    modal.Then([](TForm&) { CaptSetup->CancelBtn->Click(); });
    form->CaptureNow->Click();
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[1].text, "Capture failed, check the capture setup");
    EXPECT_TRUE(form->Capture1->Visible()) << "the Capture menu is back";
    EXPECT_FALSE(form->CaptureBusy);
    EXPECT_THAT(Files(), IsEmpty());
}

TEST_F(Capture, AutoCaptureSwitchesOnAtTheFirstShow) {
    std::ofstream(SettingsFileName("LastUsed"))
        << "[GenParms]\nVersion=V2_056\nSanity_Level=5\nCaptSet=1\nAutoCapt=1\nCaptInt=30\n"
        << "CaptFile=" << (folder / "qrss") << "\n";
    Make();
    EXPECT_TRUE(form->Capturing);
    EXPECT_EQ(form->LCapt->Caption(), "Capture ON");
    EXPECT_EQ(form->LCaptint->Caption(), "Capture interval 30 seconds");
    EXPECT_EQ(form->CaptureNumber, 0);
}

// ---- the grab ----

TEST_F(Capture, CaptureNowSavesTheWholeWindowWithItsWaterfall) {
    Make();
    SetUpCapture(2);
    StartCaptureThread();
    {
        // A waterfall of one colour in the memory picture: the grab must show it.
        std::lock_guard lock(form->GramLock);
        form->GramDC->Canvas->Brush->Color = TColor(0x00C000);
        form->GramDC->Canvas->FillRect(Rect(0, 0, form->GramDC->Width(), form->GramDC->Height()));
    }
    form->CaptureNow->Click();
    ASSERT_TRUE(WaitSaved());
    EXPECT_THAT(boxes.Shown(), IsEmpty());
    ASSERT_THAT(Files(), ElementsAre("qrss0000.png"));

    const QImage picture(QString::fromStdString(folder / "qrss0000.png"));
    ASSERT_FALSE(picture.isNull());
    const int bar = form->ClientTopInWidget();
    EXPECT_GT(bar, 0) << "the menu bar is part of the grab";
    EXPECT_EQ(picture.width(), form->ClientWidth);
    EXPECT_EQ(picture.height(), form->ClientHeight + bar);
    // "Capture Now" hides its menu while it grabs.
    form->Capture1->Visible = false;
    const QImage now = form->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    form->Capture1->Visible = true;
    EXPECT_TRUE(picture.convertToFormat(QImage::Format_RGB32) == now) << "pixel for pixel";
    const int x = form->GramLeft + 10, y = bar + form->GramTop + 10;
    EXPECT_EQ(picture.pixel(x, y) & 0xffffff, 0x00c000u);

    form->CaptureNow->Click();
    ASSERT_TRUE(WaitSaved());
    EXPECT_THAT(Files(), ElementsAre("qrss0000.png", "qrss0001.png"));
    EXPECT_EQ(form->CaptureNumber, 1);
}

TEST_F(Capture, LockedAndTimeStampNames) {
    Make();
    SetUpCapture(1);
    StartCaptureThread();
    form->SeqLocked = true;
    form->CaptureNow->Click();
    ASSERT_TRUE(WaitSaved());
    form->CaptureNow->Click();
    ASSERT_TRUE(WaitSaved());
    EXPECT_THAT(Files(), ElementsAre("qrss.bmp"));

    // The time stamp is made when a tick finds a new second: one tick for the second before,
    // then one in the second the name shows.
    form->UseTimeStamp = true;
    SetClock(Time(14, 5, 8));
    Tick();
    SetClock(Time(14, 5, 9));
    Tick();
    form->CaptureNow->Click();
    ASSERT_TRUE(WaitSaved());
    EXPECT_THAT(Files(), ElementsAre("qrss.bmp", "qrss_2026-03-07_140509.bmp"));
}

TEST_F(Capture, TheTickCapturesEveryIntervalWhileCapturing) {
    Make();
    SetUpCapture(2);
    form->CaptInt = 3;
    StartCaptureThread();
    SetClock(Time(14, 5, 0));
    Tick();
    for (int s = 1; s <= 4; ++s) { // capturing off: nothing
        SetClock(Time(14, 5, s));
        Tick();
        ASSERT_TRUE(WaitSaved());
    }
    EXPECT_THAT(Files(), IsEmpty());
    // The seconds counted while off make the first capture come at once; then every 3 s.
    form->CaptLedClick(form);
    for (int s = 5; s <= 13; ++s) {
        SetClock(Time(14, 5, s));
        Tick();
        ASSERT_TRUE(WaitSaved());
    }
    EXPECT_THAT(Files(), ElementsAre("qrss0000.png", "qrss0001.png", "qrss0002.png"));
}

// A stop (a remote STOP, say) that ends the capture thread while a grab waits for it drops the
// grab; the next acquisition must still capture.
TEST_F(Capture, AGrabLeftUnsavedByAStopDoesNotHoldBackTheNextCaptures) {
    Make();
    SetUpCapture(2);
    form->CaptInt = 3;
    StartCaptureThread();
    form->CaptureBusy = true; // handed over, its thread told to end before it saved it
    StopCaptureThread();
    EXPECT_FALSE(form->CaptureBusy);

    StartCaptureThread();
    form->CaptLedClick(form);
    for (int s = 0; s <= 3; ++s) {
        SetClock(Time(14, 5, s));
        Tick();
        ASSERT_TRUE(WaitSaved());
    }
    EXPECT_THAT(Files(), ::testing::Not(IsEmpty()));
}

// A stop serves the threads' calls to the GUI thread while it waits for them to end, the
// clock's ticks among them. A tick that comes after the capture thread has ended, with
// acquisition and capturing still on, grabs the window for a thread that is gone: nobody is
// left to save it or to clear CaptureBusy, and after the next start the grabber must still
// capture.
TEST_F(Capture, ACaptureTheClockStartsWhileAStopWaitsDoesNotHoldBackTheNextCaptures) {
    Make();
    SetUpCapture(2);
    form->CaptInt = 3;
    StartCaptureThread();
    form->CaptLedClick(form);
    for (int s : {0, 3}) {
        SetClock(Time(14, 5, s));
        Tick();
        ASSERT_TRUE(WaitSaved());
    }
    ASSERT_THAT(Files(), ElementsAre("qrss0000.png"));

    // The processing thread's stand-in: told to end, it lets a clock tick through first, as a
    // tick due at that moment does. The capture thread has ended by then.
    auto* processing = new LambdaThread([this](LambdaThread& self) {
        WaitForSingleObject(form->QueQuitEvent, INFINITE);
        self.Synchronize([this] {
            SetClock(Time(14, 5, 6));
            Tick();
        });
    });
    processing->Start();
    form->QueThread = processing;
    form->StopAcquisition(true);
    EXPECT_FALSE(form->Running);
    EXPECT_FALSE(form->CaptureBusy) << "a capture is left in progress with no thread";

    StartCaptureThread();
    form->CaptLedClick(form);
    for (int s = 7; s <= 10; ++s) {
        SetClock(Time(14, 5, s));
        Tick();
        ASSERT_TRUE(WaitSaved());
    }
    EXPECT_THAT(Files(), ::testing::Contains("qrss0001.png"));
}

TEST_F(Capture, TenMinuteCapturesAlignToTheClockOnce) {
    Make();
    SetUpCapture(2);
    form->CaptInt = 600;
    StartCaptureThread();
    form->CaptLedClick(form);
    SetClock(Time(14, 9, 57));
    Tick();
    for (int s : {58, 59}) {
        SetClock(Time(14, 9, s));
        Tick();
    }
    EXPECT_THAT(Files(), IsEmpty());
    SetClock(Time(14, 10, 0));
    Tick();
    ASSERT_TRUE(WaitSaved());
    EXPECT_THAT(Files(), ElementsAre("qrss0000.png"));
    EXPECT_TRUE(form->CaptureAligned);
    SetClock(Time(14, 10, 1));
    Tick();
    ASSERT_TRUE(WaitSaved());
    EXPECT_THAT(Files(), ElementsAre("qrss0000.png")) << "the next one is 600 s later";
}

// ---- FTP ----

TEST_F(Capture, FtpPortItemsSetThePortAndTheCaption) {
    Make();
    struct Case {
        TMenuItem* TMainForm::*item;
        int port;
    };
    for (const Case& c : {Case{&TMainForm::FTPport22, 22}, Case{&TMainForm::FTPport23, 23},
                          Case{&TMainForm::FTPport21, 21}}) {
        (form->*c.item)->Click();
        EXPECT_EQ(form->FTPPort, c.port);
        EXPECT_TRUE((form->*c.item)->Checked());
        EXPECT_EQ(form->LFTPport->Caption(),
                  "Specify FTP port (now " + std::to_string(c.port) + ")");
    }
}

TEST_F(Capture, EnableIsRefusedWithAFieldEmpty) {
    Make();
    struct Case {
        std::string server, user, password;
        TEdit* TFTPForm::*focus;
    };
    int beeps = 0;
    FTPForm->RefusalBeep = [&] { ++beeps; };
    form->FTPUpload->Click();
    ASSERT_TRUE(FTPForm->Visible());
    int expectedBeeps = 0;
    for (const Case& c :
         {Case{"", "u", "p", &TFTPForm::ServerAddr}, Case{"h", "", "p", &TFTPForm::UserName},
          Case{"h", "u", "", &TFTPForm::Password}, Case{"", "", "", &TFTPForm::ServerAddr}}) {
        for (auto [edit, text] :
             {std::pair{FTPForm->ServerAddr, c.server}, std::pair{FTPForm->UserName, c.user},
              std::pair{FTPForm->Password, c.password}}) {
            edit->Text = text;
            edit->OnExit(edit);
        }
        FTPForm->ActivateClick(FTPForm->Activate);
        EXPECT_EQ(beeps, ++expectedBeeps);
        EXPECT_FALSE(UploadEnabled);
        EXPECT_EQ(FTPForm->Activate->Caption(), "Enable upload");
        EXPECT_EQ(FTPForm->LUpload->Caption(), "Upload is disabled");
        // The field the window gives the focus to (offscreen no window is active).
        QWidget* focus = FTPForm->Widget()->focusWidget();
        EXPECT_TRUE(focus == (FTPForm->*c.focus)->Widget() || focus == (FTPForm->*c.focus)->Line())
            << "focus on the first empty field";
    }
    // All filled: enabled; a second click disables.
    for (auto* edit : {FTPForm->ServerAddr, FTPForm->UserName, FTPForm->Password}) {
        edit->Text = "x";
        edit->OnExit(edit);
    }
    FTPForm->ActivateClick(FTPForm->Activate);
    EXPECT_TRUE(UploadEnabled);
    EXPECT_EQ(FTPForm->Activate->Caption(), "Disable upload");
    EXPECT_EQ(FTPForm->LUpload->Caption(), "Upload is enabled");
    FTPForm->ActivateClick(FTPForm->Activate);
    EXPECT_FALSE(UploadEnabled);
    EXPECT_EQ(beeps, expectedBeeps);
}

TEST_F(Capture, FieldsAreStoredAsTheyAreLeft) {
    Make();
    FTPForm->Show();
    Server = "old.example";
    FTPForm->ServerAddr->Text = "";
    FTPForm->ServerAddrExit(FTPForm->ServerAddr);
    EXPECT_FALSE(FTPForm->ServerSet);
    EXPECT_EQ(Server, "old.example") << "an empty field keeps the setting";
    FTPForm->ServerAddrEnter(FTPForm->ServerAddr);
    EXPECT_EQ(FTPForm->ServerAddr->Color(), clYellow);
    FTPForm->ServerAddr->Text = "ftp.new";
    FTPForm->ServerAddrExit(FTPForm->ServerAddr);
    EXPECT_EQ(FTPForm->ServerAddr->Color(), clWindow);
    EXPECT_EQ(Server, "ftp.new");
    EXPECT_TRUE(FTPForm->ServerSet);

    FTPForm->Directory->Text = "";
    WORD enter = VK_RETURN;
    FTPForm->DirectoryKeyDown(FTPForm->Directory, enter, {});
    EXPECT_EQ(Directory, "/");
    EXPECT_FALSE(FTPForm->DirectorySet);
    FTPForm->Hide();
    FTPForm->Show();
    EXPECT_EQ(FTPForm->Directory->Text(), "/");
    EXPECT_TRUE(FTPForm->DirectorySet);

    FTPForm->AutoActivate->Checked = true;
    EXPECT_TRUE(form->AutoActivate);
}

TEST_F(Capture, ThePasswordIsNeverShownInClear) {
    Make();
    Password = "s3cret-word";
    FTPForm->Show();
    EXPECT_EQ(FTPForm->Password->PasswordChar(), '*');
    EXPECT_NE(FTPForm->Password->Line()->echoMode(), QLineEdit::Normal);
    EXPECT_NE(FTPForm->Password->Line()->displayText().toStdString(), "s3cret-word");
}

TEST_F(Capture, TheMessagePaneKeepsTheNewestLines) {
    Make();
    FTPForm->Messages->Clear();
    for (int i = 0; i < 5; ++i)
        FTPForm->AddFtpMessage("line " + std::to_string(i), 0);
    FTPForm->AddFtpMessage("line 5", 1);
    ASSERT_EQ(FTPForm->Messages->Lines->Count(), 5);
    EXPECT_EQ(FTPForm->Messages->Lines->Strings(0), "line 1");
    EXPECT_EQ(FTPForm->Messages->Lines->Strings(4), "line 5");
}

class CaptureUpload : public Capture {
protected:
    // "Enable upload" at start, to the server on this port.
    void EnableUpload(int port) {
        Server = "127.0.0.1";
        userName = "u";
        Password = "p";
        form->FTPPort = port;
        form->EnableUploadAtStart();
        ASSERT_TRUE(UploadEnabled);
    }
    // An upload that hangs: the server accepts and never greets.
    void StartStalledUpload(FakeFtpServer& fake) {
        Make();
        SetUpCapture(2);
        StartCaptureThread();
        Server = "127.0.0.1";
        userName = "u";
        Password = "p";
        form->FTPPort = fake.Port();
        form->EnableUploadAtStart();
        form->CaptureNow->Click();
        ASSERT_TRUE(PumpUntil([] { return FtpBusy.load(); }, 10s));
        StopCaptureThread();
    }
};

void NeverGreets(FakeFtpServer& f) {
    f.Accept();
    f.WaitForStop();
}

// Waits until a thread has taken the signal of the auto-reset event (a look takes it too, so a
// signal still there is given back).
bool WaitTaken(HANDLE event) {
    const auto end = std::chrono::steady_clock::now() + Scaled(10s);
    while (WaitForSingleObject(event, 0) == WAIT_OBJECT_0) {
        SetEvent(event);
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST_F(CaptureUpload, ACaptureArrivesOnTheServerAsSaved) {
    TFtpServer server;
    Make();
    SetUpCapture(2);
    StartCaptureThread();
    FTPForm->Messages->Clear();
    // The first idle turn's part (AutoActivate): the rest of that turn needs a sound device.
    Server = "127.0.0.1";
    userName = server.User();
    Password = server.Password();
    Directory = "";
    form->FTPPort = server.Port();
    form->EnableUploadAtStart();
    ASSERT_TRUE(UploadEnabled);
    EXPECT_FALSE(FTPForm->Visible()) << "shown, enabled and closed again";

    form->CaptureNow->Click();
    ASSERT_TRUE(WaitSaved());
    ASSERT_TRUE(
        PumpUntil([&] { return std::filesystem::exists(server.Home() + "/qrss.png"); }, 10s));
    ASSERT_TRUE(PumpUntil([] { return !FtpBusy; }, 10s));
    ASSERT_TRUE(PumpUntil(
        [] {
            const int n = FTPForm->Messages->Lines->Count();
            return n > 0 && FTPForm->Messages->Lines->Strings(n - 1) == "Disconnected";
        },
        10s));
    EXPECT_EQ(ReadAll(server.Home() + "/qrss.png"), ReadAll(folder / "qrss0000.png"));
    const std::string pane = FTPForm->Messages->Text();
    EXPECT_THAT(pane, HasSubstr("Connected...\n"));
    EXPECT_THAT(pane, HasSubstr("Uploading the file qrss.png\n"));
    EXPECT_THAT(pane, HasSubstr("qrss.png  successfully uploaded\n"));
    EXPECT_THAT(pane, Not(HasSubstr(server.Password())));
}

TEST_F(CaptureUpload, TheFolderOfASetJustLoadedTakesTheNextUpload) {
    TFtpServer server;
    for (const char* name : {"/first", "/second"})
        std::filesystem::create_directory(server.Home() + name);
    Make();
    SetUpCapture(2);
    Server = "127.0.0.1";
    userName = server.User();
    Password = server.Password();
    form->FTPPort = server.Port();
    Directory = "/second";
    form->SaveSettings("Second");
    Directory = "/first";
    form->EnableUploadAtStart();
    ASSERT_TRUE(UploadEnabled);

    // Uploads the next capture and tells in which folder it arrived.
    const auto uploadTo = [&](const std::string& folderName) {
        StartCaptureThread();
        form->CaptureNow->Click();
        const std::string arrival = server.Home() + folderName + "/qrss.png";
        const bool arrived =
            WaitSaved() &&
            PumpUntil([&] { return std::filesystem::exists(arrival) && !FtpBusy; }, 10s);
        StopCaptureThread();
        return arrived;
    };
    ASSERT_TRUE(uploadTo("/first")) << FTPForm->Messages->Text();

    // Chosen from the list, as a user loads a set; the FTP form is not shown again.
    form->LoadFromClick(form);
    for (int i = 0; i < form->Configs->Items->Count(); ++i)
        if ((*form->Configs->Items)[i] == "Second") form->Configs->ItemIndex = i;
    form->ConfigsMouseUp(form->Configs, mbLeft, {}, 0, 0);
    ASSERT_EQ(Directory, "/second");
    EXPECT_FALSE(FTPForm->Visible());
    ASSERT_TRUE(uploadTo("/second")) << FTPForm->Messages->Text();
    EXPECT_THAT(FTPForm->Messages->Text(), HasSubstr("Directory successfully set to /second\n"));
}

TEST_F(CaptureUpload, TheExitWaitsForARunningUpload) {
    FakeFtpServer fake(NeverGreets);
    StartStalledUpload(fake);
    // While the exit waits, the window says why; then the upload is ended from outside, as
    // the server's time-out would end it.
    bool waitedVisibly = false;
    QTimer::singleShot(300, [&] {
        waitedVisibly = form->FTPwait->Visible && !form->ExitFinished() && FtpBusy;
        form->AbortUpload();
    });
    form->BExitClick(form);
    EXPECT_TRUE(waitedVisibly);
    EXPECT_TRUE(form->ExitFinished());
    EXPECT_FALSE(FtpBusy);
}

// The clock's capture tick and SIGTERM's close, queued in that order: the capture begun before
// the close is saved, but its upload, which the capture thread would ask for once the close has
// run, never begins; the exit does not wait for a server that does not answer.
TEST_F(CaptureUpload, ACaptureTakenJustBeforeTheCloseIsSavedButNotUploaded) {
    std::atomic<int> connections{0};
    FakeFtpServer fake(CountsAndNeverGreets(connections));
    Make();
    SetUpCapture(3); // GIF, the slowest to save: the close comes while it is saved
    form->CaptInt = 3;
    StartCaptureThread();
    form->CaptLedClick(form);
    EnableUpload(fake.Port());
    SetClock(Time(14, 5, 0));
    Tick();
    ASSERT_TRUE(WaitSaved());
    CaptureSeconds = 0;
    ASSERT_THAT(Files(), IsEmpty()) << BoxTexts(boxes.Shown());

    QueueHandOver([this] {
        SetClock(Time(14, 5, 3));
        Tick();
        // The close comes while the capture thread saves the grab.
        ASSERT_TRUE(form->CaptureBusy);
        ASSERT_TRUE(WaitTaken(form->CaptureEvent));
    });
    QueueHandOver([this] { form->TForm::Close(); });
    ASSERT_TRUE(PumpUntil([this] { return form->ExitFinished(); }, 10s));
    EXPECT_THAT(Files(), ElementsAre("qrss0000.gif")) << BoxTexts(boxes.Shown());
    // Time enough for a connection that must not come.
    PumpUntil([] { return false; }, 500ms);
    EXPECT_EQ(connections, 0);
    EXPECT_FALSE(FtpBusy);
}

// While the exit waits for a running upload, the window answers: a capture tick due and a click
// on "Capture Now" that it serves begin no capture and no upload. Then the upload ends (as the
// server's time-out would end it) and the exit goes on with no upload left to wait for.
TEST_F(CaptureUpload, WhileTheExitWaitsForAnUploadNoCaptureBegins) {
    std::atomic<int> connections{0};
    FakeFtpServer fake(CountsAndNeverGreets(connections));
    Make();
    SetUpCapture(2);
    form->CaptInt = 3;
    StartCaptureThread();
    form->CaptLedClick(form);
    EnableUpload(fake.Port());
    form->CaptureNow->Click();
    ASSERT_TRUE(WaitSaved());
    ASSERT_TRUE(PumpUntil([&] { return connections == 1 && FtpBusy; }, 10s));
    ASSERT_THAT(Files(), ElementsAre("qrss0000.png"));
    CaptureSeconds = 0;
    SetClock(Time(14, 5, 0));
    Tick();

    QueueHandOver([this] {
        SetClock(Time(14, 5, 3));
        Tick();
    });
    QueueHandOver([this] {
        form->CaptureNow->Click();
        // A grab handed over is being saved before the exit goes on.
        ASSERT_TRUE(WaitTaken(form->CaptureEvent));
    });
    QueueHandOver([this] { form->AbortUpload(); });
    const auto start = std::chrono::steady_clock::now();
    form->BExitClick(form);
    EXPECT_TRUE(form->ExitFinished());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
    PumpUntil([] { return false; }, 500ms);
    EXPECT_THAT(Files(), ElementsAre("qrss0000.png"));
    EXPECT_EQ(connections, 1);
    EXPECT_FALSE(FtpBusy);
    ExpectNoBox(boxes);
}

TEST_F(CaptureUpload, TheCloseBoxAbortsARunningUploadFirst) {
    FakeFtpServer fake(NeverGreets);
    StartStalledUpload(fake);
    const auto start = std::chrono::steady_clock::now();
    form->TForm::Close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s)
        << "the abort ends the stalled upload before the client's 20 s time-out";
    EXPECT_TRUE(form->ExitFinished());
    EXPECT_FALSE(FtpBusy);
}

} // namespace
