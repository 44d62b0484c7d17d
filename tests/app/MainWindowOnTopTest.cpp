// The main window kept on top (Setup > Stay on Top) on a desktop with a window manager (xcb, an
// Xvfb and openbox of the test's own): every dialog, box and input box the program shows over
// it stands above it and is transient for it, so that the program never looks frozen behind a
// modal dialog hidden under its own window. Leaves its grabs in the build folder
// (real-display-on-top-*.png).

#include "support/MainWindowFixture.h"
#include "support/RealDisplay.h"
#include "support/ScreenGrabs.h"
#include "support/TempFolder.h"
#include "support/WindowFrames.h"

#include "FreeButton.h"
#include "Menus.h"
#include "QtDialogs.h"
#include "StdCtrls.h"

#include <gtest/gtest.h>
#include <portaudio.h>

#include <QApplication>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace screen_grabs;

class MainWindowOnTop : public MainWindowFixture {
protected:
    void SetUp() override {
        SKIP_WITHOUT_WINDOW_MANAGER();
        MainWindowFixture::SetUp();
        Make();
        ASSERT_TRUE(ServeUntil([&] { return Framed(*form); }));
        // Setup > Stay on Top, and the window the user works in.
        form->OnTop->Click();
        ASSERT_TRUE(StayOnTop);
        ASSERT_TRUE(ServeUntil([&] { return KeptAbove(form->Widget()); }));
        ASSERT_TRUE(ServeUntil([&] { return QApplication::activeWindow() == form->Widget(); }));
    }

    void TearDown() override {
        if (form && StayOnTop) form->OnTop->Click();
        MainWindowFixture::TearDown();
    }

    // Waits until the dialog stands over the main window (StandsOver); keeps a grab of the
    // screen as it is then.
    ::testing::AssertionResult StandsOverTheMainWindow(const QWidget* dialog,
                                                       const std::string& name) {
        const ::testing::AssertionResult over = StandsOver(dialog, form->Widget());
        SaveGrab(GrabScreen(), TOVI_BUILD_DIR, "on-top-" + name);
        return over;
    }

    ModalScript modals;
};

// ---- the dialogs of the program's own forms ----

struct FormDialogCase {
    const char* name;
    TForm* (*dialog)();
    void (*open)(TMainForm& form);
};

void PrintTo(const FormDialogCase& c, std::ostream* os) {
    *os << c.name;
}

class FormDialogOnTop : public MainWindowOnTop,
                        public ::testing::WithParamInterface<FormDialogCase> {};

TEST_P(FormDialogOnTop, StandsAboveTheMainWindow) {
    const FormDialogCase& c = GetParam();
    bool checked = false;
    modals.Then([&](TForm& shown) {
        EXPECT_EQ(&shown, c.dialog());
        EXPECT_TRUE(StandsOverTheMainWindow(shown.Widget(), c.name));
        checked = true;
        shown.ModalResult = mrCancel;
    });
    c.open(*form);
    EXPECT_TRUE(checked) << "the dialog was shown";
    EXPECT_EQ(modals.TimedOut(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    MainWindowOnTop, FormDialogOnTop,
    ::testing::Values(FormDialogCase{"CaptureSetup", [] { return static_cast<TForm*>(CaptSetup); },
                                     [](TMainForm& f) { f.CapSetupClick(nullptr); }},
                      FormDialogCase{"Calibration", [] { return static_cast<TForm*>(CalibDlg); },
                                     [](TMainForm& f) { f.CalibClick(nullptr); }}),
    [](const ::testing::TestParamInfo<FormDialogCase>& info) {
        return std::string(info.param.name);
    });

// The sound-card dialog, listing the inputs of an ALSA configuration of the test's own.
TEST_F(MainWindowOnTop, TheSoundCardDialogStandsAboveTheMainWindow) {
    TempFolder alsa("tovi-alsa");
    {
        std::ofstream conf(alsa.path() / "asound.conf");
        conf << "pcm.default {\n    type null\n}\n";
    }
    setenv("ALSA_CONFIG_PATH", (alsa.path() / "asound.conf").c_str(), 1);
    // PortAudio's JACK host asks for a server: never one of another test's, nor one of its own.
    setenv("JACK_NO_START_SERVER", "1", 1);
    setenv("JACK_DEFAULT_SERVER", ("tovi-test-none-" + std::to_string(getpid())).c_str(), 1);
    ASSERT_EQ(Pa_Initialize(), paNoError);
    bool checked = false;
    modals.Then([&](TForm& shown) {
        EXPECT_EQ(&shown, static_cast<TForm*>(SelWasapiCardForm));
        EXPECT_TRUE(StandsOverTheMainWindow(shown.Widget(), "SoundCard"));
        checked = true;
        SelWasapiCardForm->CancButt->Click();
    });
    form->SelSoundCardClick(nullptr);
    Pa_Terminate();
    for (const char* name : {"ALSA_CONFIG_PATH", "JACK_NO_START_SERVER", "JACK_DEFAULT_SERVER"})
        unsetenv(name);
    EXPECT_TRUE(checked) << "the dialog was shown";
    for (const MessageBoxRequest& box : boxes.Shown())
        ADD_FAILURE() << "a box: " << box.text;
}

// The forms shown without holding the program up.
class ShownFormOnTop : public MainWindowOnTop,
                       public ::testing::WithParamInterface<FormDialogCase> {};

TEST_P(ShownFormOnTop, StandsAboveTheMainWindow) {
    const FormDialogCase& c = GetParam();
    c.open(*form);
    EXPECT_TRUE(StandsOverTheMainWindow(c.dialog()->Widget(), c.name));
    c.dialog()->Hide();
}

INSTANTIATE_TEST_SUITE_P(
    MainWindowOnTop, ShownFormOnTop,
    ::testing::Values(FormDialogCase{"Upload", [] { return static_cast<TForm*>(FTPForm); },
                                     [](TMainForm& f) { f.FTPSetupClick(nullptr); }},
                      FormDialogCase{"About", [] { return static_cast<TForm*>(AboutBox); },
                                     [](TMainForm& f) { f.About1Click(nullptr); }}),
    [](const ::testing::TestParamInfo<FormDialogCase>& info) {
        return std::string(info.param.name);
    });

// ---- message boxes and input boxes ----

TEST_F(MainWindowOnTop, AMessageBoxStandsAboveTheMainWindow) {
    const MessageBoxHandler scripted = SetMessageBoxHandler(ShowQtMessageBox);
    const TNextBox box(
        [&](QWidget* shown) { EXPECT_TRUE(StandsOverTheMainWindow(shown, "MessageBox")); });
    // An averaging factor that is not a number: the program's error box.
    form->AvgCombo->Text = "Averaging Factor";
    form->AvgComboClick(form->AvgCombo);
    SetMessageBoxHandler(scripted);
    EXPECT_TRUE(box.Checked()) << "the box was shown";
}

TEST_F(MainWindowOnTop, AnInputBoxStandsAboveTheMainWindow) {
    const TNextBox box(
        [&](QWidget* shown) { EXPECT_TRUE(StandsOverTheMainWindow(shown, "InputBox")); });
    // Mode > User ticks interval: the value asked in an input box.
    form->UserIntvClick(nullptr);
    EXPECT_TRUE(box.Checked()) << "the box was shown";
}

} // namespace
