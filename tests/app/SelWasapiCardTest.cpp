// The sound-card choice dialog on a real device list (a JACK dummy server and ALSA PCMs of the
// test's own configuration, see SoundRig.h), shown offscreen.

#include "SelWasapiCard.h"
#include "Dialogs.h"
#include "FreeButton.h"
#include "SoundRig.h"
#include "Wasapi.h"
#include "support/ExpectBox.h"
#include "support/RecordingMainForm.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

#include <functional>
#include <memory>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

const std::string VirtualInput = "Virtual Line In";

std::vector<std::string> ListedNames(const TListBox& box) {
    std::vector<std::string> names;
    for (int i = 0; i < box.Items->Count(); ++i)
        names.push_back(box.Items->Strings(i));
    return names;
}

class SelWasapiCard : public ::testing::Test {
protected:
    void SetUp() override {
        MsgOwner = FakeMainWindow();
        PaReady = false;
        SampleRate = 48000;
        dialog = std::make_unique<TSelWasapiCardForm>(nullptr);
    }
    void TearDown() override {
        dialog.reset();
        EndPortAudio();
        rig.reset();
    }

    // The device list as the first idle turn leaves it: PortAudio initialised on the rig.
    void StartDevices(bool withServer = true) {
        rig = std::make_unique<TSoundRig>(TRigOptions{
            48000, {{InputA, {}}, {InputB, {}}, {VirtualInput, {}}}, {OutputOnly}, withServer});
        ASSERT_EQ(Pa_Initialize(), paNoError);
        indexA = DeviceIndex(InputA);
        indexB = DeviceIndex(InputB);
        indexVirtual = DeviceIndex(VirtualInput);
        if (withServer) {
            ASSERT_GE(indexA, 0);
            ASSERT_GE(indexB, 0);
            ASSERT_GE(indexVirtual, 0);
        }
    }

    void Keep(int device, const std::string& name, int position) {
        form.CardChoice.ChosenDevice = device;
        form.CardChoice.DeviceName = name;
        form.CardChoice.ListPos = position;
    }

    // Runs `show`, which shows the dialog modally, and does what the user does once the dialog
    // is up; a dialog still open 10 s later is ended with mrAbort, so a test never hangs.
    template <class Show> auto WhileShown(std::function<void()> user, Show show) {
        modal.Then([user](TForm&) { user(); });
        return show();
    }
    TModalResult ShowModalAndDo(std::function<void()> user) {
        return WhileShown(std::move(user), [&] { return dialog->ShowModal(); });
    }

    void ClickEntry(int position) {
        dialog->CardInBox->ItemIndex = position;
        dialog->CardInBox->Click();
    }
    void DoubleClickEntry(int position) {
        dialog->CardInBox->ItemIndex = position;
        dialog->CardInBox->DblClick();
    }

    TRecordingMainForm form; // before the dialog: the dialog edits its choice
    std::unique_ptr<TSoundRig> rig;
    std::unique_ptr<TSelWasapiCardForm> dialog;
    MessageBoxScript boxes;
    ModalScript modal;
    int indexA = -1, indexB = -1, indexVirtual = -1;
};

TEST_F(SelWasapiCard, ShowsTheHostApiInputsAndSelectsTheKeptEntry) {
    StartDevices();
    Keep(indexB, InputB, 1);
    dialog->Show();

    // The output-only PCM and the JACK host API's own device are not listed.
    EXPECT_THAT(ListedNames(*dialog->CardInBox), ElementsAre(InputA, InputB, VirtualInput));
    const TSelWasapiCardChoice& choice = form.CardChoice;
    EXPECT_EQ(choice.ListedCount, 3);
    EXPECT_EQ(choice.DeviceMap[0], indexA);
    EXPECT_EQ(choice.DeviceMap[1], indexB);
    EXPECT_EQ(choice.DeviceMap[2], indexVirtual);
    EXPECT_EQ(dialog->InAPIname->Caption(), "ALSA");
    EXPECT_EQ(dialog->CardInBox->ItemIndex(), 1);
    EXPECT_EQ(choice.ChosenDevice, indexB);
    EXPECT_EQ(choice.DeviceName, InputB);
    EXPECT_TRUE(dialog->CancButt->Enabled());
    EXPECT_EQ(dialog->CancButt->Font()->Color(), clBlack);
    EXPECT_EQ(dialog->ClientWidth(), 433);
    EXPECT_EQ(dialog->ClientHeight(), 400);
    EXPECT_THAT(boxes.Shown(), IsEmpty());
}

TEST_F(SelWasapiCard, CancelRestoresTheChoiceAfterAnotherEntryWasClicked) {
    StartDevices();
    Keep(indexB, InputB, 1);
    const TModalResult result = ShowModalAndDo([&] {
        ClickEntry(0);
        EXPECT_EQ(form.CardChoice.ChosenDevice, indexA);
        EXPECT_EQ(form.CardChoice.DeviceName, InputA);
        dialog->CancButt->Click();
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_FALSE(dialog->GetVisible());
    EXPECT_EQ(form.CardChoice.ChosenDevice, indexB);
    EXPECT_EQ(form.CardChoice.DeviceName, InputB);
    EXPECT_EQ(form.CardChoice.ListPos, 1);
}

TEST_F(SelWasapiCard, DoubleClickChoosesAndClosesWithOk) {
    StartDevices();
    Keep(indexB, InputB, 1);
    EXPECT_EQ(ShowModalAndDo([&] { DoubleClickEntry(0); }), mrOk);
    EXPECT_FALSE(dialog->GetVisible());
    EXPECT_EQ(form.CardChoice.ChosenDevice, indexA);
    EXPECT_EQ(form.CardChoice.DeviceName, InputA);
    EXPECT_EQ(form.CardChoice.ListPos, 0);

    // OK made it the choice that a later Cancel returns to.
    EXPECT_EQ(ShowModalAndDo([&] {
                  ClickEntry(2);
                  dialog->CancButt->Click();
              }),
              mrCancel);
    EXPECT_EQ(form.CardChoice.ChosenDevice, indexA);
    EXPECT_EQ(form.CardChoice.DeviceName, InputA);
}

TEST_F(SelWasapiCard, TheArrowKeysChooseAsAClickDoes) {
    StartDevices();
    Keep(indexB, InputB, 1);
    EXPECT_EQ(ShowModalAndDo([&] {
                  // A selection the program makes is no click: the choice stays.
                  dialog->CardInBox->ItemIndex = 0;
                  EXPECT_EQ(form.CardChoice.ChosenDevice, indexB);
                  dialog->CardInBox->ItemIndex = 1;
                  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                  QCoreApplication::sendEvent(dialog->CardInBox->Widget(), &down);
                  dialog->OkButt->Click();
              }),
              mrOk);
    EXPECT_EQ(dialog->CardInBox->ItemIndex(), 2);
    EXPECT_EQ(form.CardChoice.ChosenDevice, indexVirtual);
    EXPECT_EQ(form.CardChoice.DeviceName, VirtualInput);
    EXPECT_EQ(form.CardChoice.ListPos, 2);
}

TEST_F(SelWasapiCard, DefaultsChooseTheFirstEntryAndAShrunkListKeepsTheChoice) {
    StartDevices();
    // No settings file: device -1, no name, position 0.
    Keep(-1, "", 0);
    dialog->Show();
    EXPECT_EQ(form.CardChoice.ChosenDevice, indexA);
    EXPECT_EQ(form.CardChoice.DeviceName, InputA);
    dialog->Hide();

    // A position past the list selects nothing; the stored device stays chosen.
    Keep(indexB, InputB, 7);
    dialog->Show();
    EXPECT_EQ(dialog->CardInBox->ItemIndex(), -1);
    EXPECT_EQ(form.CardChoice.ChosenDevice, indexB);
    EXPECT_EQ(form.CardChoice.DeviceName, InputB);
}

// Without anyone to ask, the card the settings name is looked for by its name: exactly one
// input of that name becomes the choice as the dialog makes it; none, or several, change
// nothing. Only what the dialog would list counts.
TEST(ChooseSoundCardByName, TakesTheOneListedInputOfTheNameAsTheDialogWould) {
    std::vector<TListedDevice> listed = {
        {0, "Tovi demo beacon"}, {3, "USB Audio"}, {5, "Line In"}, {6, "Line In"}};
    for (int i = 0; i < 64; ++i)
        listed.push_back({10 + i, "Input " + std::to_string(i)});
    struct Case {
        const char* what;
        std::string name;
        int namesakes;
        int device, position; // chosen afterwards
    };
    const Case cases[] = {
        {"one namesake", "USB Audio", 1, 3, 1},
        {"one namesake, first", "Tovi demo beacon", 1, 0, 0},
        {"one namesake, last listed", "Input 59", 1, 69, 63},
        {"none", "A card that is gone", 0, 2, 9},
        {"a name differing in case", "usb audio", 0, 2, 9},
        {"past the 64 the dialog lists", "Input 60", 0, 2, 9},
        {"several", "Line In", 2, 2, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSelWasapiCardChoice choice;
        choice.ChosenDevice = 2;
        choice.DeviceName = c.name;
        choice.ListPos = 9;
        choice.Remember();
        EXPECT_EQ(ChooseSoundCardByName(choice, listed), c.namesakes);
        EXPECT_EQ(choice.ChosenDevice, c.device);
        EXPECT_EQ(choice.DeviceName, c.name);
        EXPECT_EQ(choice.ListPos, c.position);
        // Confirmed: a Cancel of the next showing returns to it.
        choice.Restore();
        EXPECT_EQ(choice.ChosenDevice, c.device);
        EXPECT_EQ(choice.ListPos, c.position);
        if (c.namesakes == 1) {
            EXPECT_EQ(choice.ListedCount, 64);
            EXPECT_EQ(choice.DeviceMap[c.position], c.device);
        }
    }
}

TEST_F(SelWasapiCard, WithoutAudioDevicesItSaysSoAndCancels) {
    for (const bool portAudioUp : {false, true}) {
        SCOPED_TRACE(portAudioUp ? "no device at all" : "PortAudio not initialised");
        boxes.Clear();
        // Without a server the PCMs cannot open, so PortAudio finds nothing.
        if (portAudioUp) StartDevices(false);
        ASSERT_LE(Pa_GetDeviceCount(), 0);
        Keep(4, "kept card", 2);

        EXPECT_EQ(ShowModalAndDo([&] { dialog->OkButt->Click(); }), mrCancel);
        ExpectOneBox(boxes, "No audio devices !", "Tovi V2", MB_OK | MB_ICONWARNING, MsgOwner);
        EXPECT_EQ(form.CardChoice.ChosenDevice, 4);
        EXPECT_EQ(form.CardChoice.DeviceName, "kept card");
        EXPECT_EQ(form.CardChoice.ListPos, 2);
    }
}

TEST_F(SelWasapiCard, IsCentredOnTheMainWindowNotOnTheFirstFormMade) {
    // The program makes the spectrum window first; it sits minimised in a corner. The main
    // window makes itself the application's main form.
    TForm spectrum(nullptr);
    spectrum.SetBounds(0, 0, 300, 200);
    spectrum.Show();
    TForm mainWindow(nullptr);
    mainWindow.SetBounds(500, 160, 1100, 760);
    mainWindow.Show();
    struct RestoreMainForm {
        TForm* saved = Application->MainForm;
        ~RestoreMainForm() { Application->MainForm = saved; }
    } restore;

    struct Case {
        const char* what;
        TForm* mainForm;
        QRect around;
    };
    const Case cases[] = {
        {"the main window", &mainWindow, mainWindow.Widget()->frameGeometry()},
        {"no main window yet: the screen", nullptr,
         QGuiApplication::primaryScreen()->availableGeometry()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Application->MainForm = c.mainForm;
        dialog->Show();
        const QPointF centre(dialog->Left + dialog->Width / 2.0,
                             dialog->Top + dialog->Height / 2.0);
        const QPointF expected(c.around.x() + c.around.width() / 2.0,
                               c.around.y() + c.around.height() / 2.0);
        EXPECT_NEAR(centre.x(), expected.x(), 1);
        EXPECT_NEAR(centre.y(), expected.y(), 1);
        dialog->Hide();
    }
}

TEST_F(SelWasapiCard, ChoosingAnotherCardStopsARunningAcquisition) {
    StartDevices();
    form.SetName = "LastUsed";
    SampleRate = 48000;
    struct Case {
        const char* what;
        bool running;
        bool runningAtOk; // as a remote START or STOP served by the dialog's loop leaves it
        int entry;        // -1: Cancel after clicking entry 0
        std::vector<std::string> actions;
        bool exclusive;
    };
    const Case cases[] = {
        {"another card while running", true, true, 0, {"BStartStopClick", "SetMainCaption"}, true},
        {"the same card while running", true, true, 1, {"SetMainCaption"}, true},
        {"another card, cancelled, while running", true, true, -1, {"SetMainCaption"}, true},
        {"another card while stopped", false, false, 0, {"SetMainCaption"}, true},
        {"a virtual card while running",
         true,
         true,
         2,
         {"BStartStopClick", "CheckExclAudioItem", "SetMainCaption"},
         false},
        // The dialog's loop served a remote STOP: OK must not start acquisition again.
        {"another card after a STOP in the dialog", true, false, 0, {"SetMainCaption"}, true},
        // It served a remote START: acquisition runs on the card that is no longer chosen.
        {"another card after a START in the dialog",
         false,
         true,
         0,
         {"BStartStopClick", "SetMainCaption"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form.ClearActions();
        form.Running = c.running;
        form.ExclAudio = true;
        form.ExclAudioItemChecked = true;
        Keep(indexB, InputB, 1);
        WhileShown(
            [&] {
                form.Running = c.runningAtOk;
                if (c.entry < 0) {
                    ClickEntry(0);
                    dialog->CancButt->Click();
                } else {
                    ClickEntry(c.entry);
                    dialog->OkButt->Click();
                }
            },
            [&] {
                ChooseSoundCard(form, *dialog);
                return 0;
            });
        EXPECT_EQ(dialog->ModalResult(), c.entry < 0 ? mrCancel : mrOk);
        EXPECT_EQ(form.Names(), c.actions);
        EXPECT_EQ(form.ExclAudio, c.exclusive);
        EXPECT_EQ(form.ExclAudioItemChecked, c.exclusive);
        EXPECT_EQ(form.Caption,
                  "Tovi V2 - build 056, Input Source = " + form.CardChoice.DeviceName +
                      "         Settings Loaded = LastUsed     Sampling rate = 48000");
    }
}

// Asked for from a wait of another change (a menu click served while the exit waits for an
// upload) while acquisition runs, the choice could not stop it: nothing is asked or changed.
// Stopped, the choice is made as always (the next start opens the card).
TEST_F(SelWasapiCard, AChoiceThatCouldNotStopARunningAcquisitionAsksNothing) {
    StartDevices();
    form.SetName = "LastUsed";
    for (const bool running : {false, true}) {
        SCOPED_TRACE(running ? "running" : "stopped");
        form.ClearActions();
        form.Running = running;
        Keep(indexB, InputB, 1);
        const TAcquisitionChange exit(form);
        ASSERT_TRUE(exit);
        const TServingEvents wait;
        bool shown = false;
        const bool confirmed = WhileShown(
            [&] {
                shown = true;
                ClickEntry(0);
                dialog->OkButt->Click();
            },
            [&] { return ChooseSoundCard(form, *dialog); });
        EXPECT_EQ(shown, !running);
        EXPECT_EQ(modal.Pending(), running ? 1 : 0) << "the dialog was shown";
        EXPECT_EQ(confirmed, !running);
        EXPECT_EQ(form.CardChoice.DeviceName, running ? InputB : InputA);
        EXPECT_THAT(form.Names(), ::testing::Not(::testing::Contains("BStartStopClick")));
    }
}

} // namespace
