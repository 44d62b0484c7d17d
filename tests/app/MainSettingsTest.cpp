// Applying a loaded settings set to the main window, and the named sets of the "Setup" menu:
// save under a name, the list (load, delete, keys), "Load Default Settings". Each case runs in a
// process of its own (ctest).

#include "Main.h"

#include "Dialogs.h"
#include "Forms.h"
#include "LevelMapping.h"
#include "Modes.h"
#include "NakedSlider.h"
#include "Palettes.h"
#include "SettingsFile.h"
#include "Spectr.h"
#include "TScale.h"
#include "ThdTimer.h"
#include "support/ExpectBox.h"
#include "support/MainWindowFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using ::testing::ElementsAre;

namespace {

namespace fs = std::filesystem;

// Fixture with a built window and an empty record of boxes; settings.path() is the folder where
// each set is written as ToviV2_<name>.ini.
class MainSettings : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        Make();
        // Boxes raised while the window was being built are dropped, so each test counts only its
        // own.
        boxes.Clear();
    }
    std::string Folder() const { return settings.path().string() + "/"; }
    // Writes a file holding only a [GenParms] header, which is enough for the list to show it,
    // with no values inside.
    void Touch(const std::string& name) { std::ofstream(Folder() + name) << "[GenParms]\n"; }
    bool Exists(const std::string& name) const { return fs::exists(Folder() + name); }

    // Saves the window's state as a set after `change`, then puts the state back to the
    // defaults, so that loading the set shows what it holds.
    void SaveSetAfter(const std::string& name, const std::function<void()>& change) {
        // The order matters: the change is saved, then the defaults reset the window, so only a
        // later load can bring the change back for the test to see; boxes from the defaults pass
        // are cleared.
        change();
        form->SaveSettings(name);
        form->LoadDefaultClick(form);
        boxes.Clear();
    }
    void ChooseFromList(const std::string& name, TShiftState shift = {}) {
        // Opens the list, selects the entry equal to `name` (the last match if names repeat),
        // asserts that it is selected, then releases the given button state over it; with ssCtrl
        // in `shift` this asks to delete instead of loading.
        form->LoadFromClick(form);
        for (int i = 0; i < form->Configs->Items->Count(); ++i)
            if ((*form->Configs->Items)[i] == name) form->Configs->ItemIndex = i;
        ASSERT_EQ((*form->Configs->Items)[form->Configs->ItemIndex], name);
        form->ConfigsMouseUp(form->Configs, mbLeft, shift, 0, 0);
    }
    // Input-box script alive for the whole test; tests that queue no answer use it to check that
    // no question was asked.
    DialogScript dialogs;
};

// ApplySettings reads the loaded fields: FRange 4 with QRSMode 7 ends in SAQ with QRSS 20,
// SpecSize 131072 and Decim1 8, and Speed 1 gives Slow with a timer interval of 3600.
TEST_F(MainSettings, RangesBeforeModesSpeedAfterMode) {
    // SAQ chooses QRSS 3 itself: the loaded mode, applied after it, wins (the set is shown as
    // it was saved).
    form->FRange = 4;
    form->QRSMode = 7;
    form->Speed = 1;
    form->ApplySettings();
    EXPECT_TRUE(form->SAQ->Checked);
    EXPECT_TRUE(form->N20secdots1->Checked);
    EXPECT_FALSE(form->N03secdots1->Checked);
    EXPECT_EQ(SpecSize, 131072);
    EXPECT_EQ(Decim1, 8);
    EXPECT_TRUE(form->SpeedSlow->Checked);
    EXPECT_EQ(form->FFT_Timer->Interval(), 3600u);
    EXPECT_EQ(form->LMode->Caption(), "Mode : QRSS 20, Slow  (T)");
    EXPECT_EQ(form->LastSpeed, 1);

    // CW (NDB) with a 192000 S/s range: Decim1 from the card rate the range has just set.
    form->FRange = 6;
    form->QRSMode = 5;
    form->ApplySettings();
    EXPECT_EQ(StreamRate, 192000);
    EXPECT_EQ(Decim1, 32);
    EXPECT_EQ(form->CFreq->Caption(), "60000");
}

// QRSMode 6 with BandView goes into the vertical layout (HVStyle 'V', SpecSize 4096) while the 10
// s dots item stays checked; ModeChanging must be false once the pass is over.
TEST_F(MainSettings, BandViewIsInvertedAndSwitchedBack) {
    form->QRSMode = 6;
    form->BandView = true;
    form->ApplySettings();
    EXPECT_TRUE(form->BandView);
    EXPECT_TRUE(form->BandView1->Checked);
    EXPECT_EQ(form->HVStyle, 'V');
    EXPECT_EQ(SpecSize, 4096);
    EXPECT_TRUE(form->N10secdots1->Checked) << "the loaded mode underneath";
    EXPECT_FALSE(ModeChanging);

    // Loaded as 0 while band view is on: the switch's path out of it, with the mode again.
    form->BandView = false;
    form->ApplySettings();
    EXPECT_FALSE(form->BandView);
    EXPECT_FALSE(form->BandView1->Checked);
    EXPECT_EQ(form->HVStyle, 'H');
    EXPECT_EQ(SpecSize, 65536);
    EXPECT_TRUE(form->VFreq->Visible);
    EXPECT_FALSE(ModeChanging);
}

// Menu marks, the palette and the PolyFFT label all follow the loaded fields; palette 3 is
// compared by address, so the waterfall must use that table entry itself.
TEST_F(MainSettings, CheckMarkStepsCallNoHandler) {
    form->Ticks = 0;
    form->WichPal = 3;
    form->AutoRun = true;
    form->ExclAudio = false;
    form->PolyFFT = true;
    form->ApplySettings();
    EXPECT_TRUE(form->ShortTicks->Checked);
    EXPECT_FALSE(form->LongTicks->Checked);
    EXPECT_TRUE(form->NewPal->Checked);
    EXPECT_EQ(&form->Waterfall.CurrentPalette(), &WaterfallPaletteTable(3));
    EXPECT_TRUE(form->AutoRunItem->Checked);
    EXPECT_FALSE(form->ExclAudioItem->Checked);
    EXPECT_TRUE(form->PolyOn->Checked);
    EXPECT_EQ(form->LPoly->Caption(), "PolyFFT ON");
}

TEST_F(MainSettings, OutOfRangeValuesDoNothing) {
    // A known state first (10 s dots, the VLF 8270 range, gain 2), and the timer interval it gives
    // is kept for the comparison below.
    form->N10secdots1->Click();
    form->VLF8270->Click();
    form->Gain = 2;
    form->ApplySettings();
    const DWORD interval = form->FFT_Timer->Interval();

    // Each of these values has no matching item, so each is ignored and the earlier state stays:
    // mode, range, spectrum size, timer interval, LogPal as the palette and RBLow as the gain.
    form->QRSMode = 3;
    form->FRange = 3;
    form->Speed = 5;
    form->WichPal = 2;
    form->Gain = 7;
    form->FTPPort = 2121;
    form->RBLow->Checked = true;
    form->ApplySettings();
    EXPECT_TRUE(form->N10secdots1->Checked);
    EXPECT_TRUE(form->VLF8270->Checked);
    EXPECT_EQ(SpecSize, 65536);
    EXPECT_EQ(form->FFT_Timer->Interval(), interval);
    EXPECT_TRUE(form->LogPal->Checked) << "palette 2 has no item";
    EXPECT_TRUE(form->RBLow->Checked) << "an unknown gain leaves the buttons";
}

TEST_F(MainSettings, GaugesReferenceTicksAveragingAndPositions) {
    // RefVal -1 with UseRef checked leaves SelectingRef on, so the next click picks a reference;
    // TickInt 1 takes UserTickInt 30; the combo shows AverageFactor as text; TopPos and LeftPos
    // move the window.
    form->Sensitivity->Progress = 50;
    form->Contrast->Progress = 10;
    form->UseRef->Checked = true;
    form->RefVal = -1;
    form->TickInt = 1;
    form->UserTickInt = 30;
    AverageFactor = 16;
    form->TopPos = 40;
    form->LeftPos = 30;
    form->ApplySettings();
    EXPECT_FLOAT_EQ(form->Waterfall.SensitivityFactor, SensitivityFactorAt(50));
    EXPECT_FLOAT_EQ(form->Waterfall.ContrastFactor, ContrastFactorAt(10));
    EXPECT_FLOAT_EQ(form->Waterfall.ColourExponent, ColourExponentAt(10));
    EXPECT_TRUE(form->SelectingRef);
    EXPECT_EQ(form->TickInterval, 30);
    EXPECT_TRUE(form->UserIntv->Checked);
    EXPECT_FALSE(form->AutoIntv->Checked);
    EXPECT_EQ(form->AvgCombo->Text(), "16");
    EXPECT_EQ(form->Top, 40);
    EXPECT_EQ(form->Left, 30);

    // Second pass: a stored reference of 0.5, automatic ticks and the largest factor, 4096.
    form->SelectingRef = false;
    form->RefVal = 0.5;
    form->TickInt = 0;
    AverageFactor = 4096;
    form->ApplySettings();
    EXPECT_FALSE(form->SelectingRef) << "a stored reference needs no choice";
    EXPECT_EQ(form->TickInterval, form->AutoTickInterval);
    EXPECT_TRUE(form->AutoIntv->Checked);
    EXPECT_EQ(form->AvgCombo->Text(), "4096");
}

TEST_F(MainSettings, NoQuestionIsAskedDuringThePass) {
    // With prompts off and no automatic rate, the pass only checks the user-chosen rate item; it
    // neither asks a question nor shows a box.
    form->Capturing = false;
    AutoRate = false;
    PromptsAllowed = false;
    form->ApplySettings();
    EXPECT_TRUE(form->Userchosensamplingrate1->Checked);
    EXPECT_TRUE(dialogs.Asked().empty());
    ExpectNoBox(boxes);
}

TEST_F(MainSettings, ABandViewRefusedDuringAReplayLeavesBandViewAsInForce) {
    // A non-empty ReplayPath means a replay is running, and a layout switch is then refused; the
    // fields end up describing what is in force, not what was loaded.
    form->N10secdots1->Click();
    form->ReplayPath = "a.wav";
    form->BandView = true; // loaded, but the switch is refused
    form->ApplySettings();
    EXPECT_FALSE(form->BandView) << "what is in force";
    EXPECT_EQ(form->HVStyle, 'H');
    EXPECT_EQ(SpecSize, 65536);
    EXPECT_FALSE(form->BandView1->Checked);
    EXPECT_FALSE(ModeChanging);

    // In band view, a set without it: the band view stays, with the set's mode.
    form->ReplayPath = "";
    form->BandView1->Click();
    ASSERT_TRUE(form->BandView);
    form->ReplayPath = "a.wav";
    form->BandView = false;
    form->QRSMode = 5;
    form->ApplySettings();
    EXPECT_TRUE(form->BandView);
    EXPECT_EQ(form->HVStyle, 'V');
    EXPECT_EQ(SpecSize, 4096);
    EXPECT_TRUE(form->N03secdots1->Checked);
    EXPECT_FALSE(ModeChanging);
}

// The same through real files: a set's layout letter comes from its file and says nothing of
// the layout in force, which a replay keeps, in both directions.
TEST_F(MainSettings, ASetChosenDuringAReplayKeepsTheLayoutInForce) {
    // Two sets are saved, "Band" in band view and "Normal" without it; the window is then put back
    // to 10 s dots in the normal layout.
    SaveSetAfter("Band", [&] {
        form->N10secdots1->Click();
        form->BandView1->Click();
    });
    SaveSetAfter("Normal", [&] { form->N10secdots1->Click(); });
    form->N10secdots1->Click();

    const struct {
        const char* set;
        bool inForce; // band view
        int specSize;
    } cases[] = {{"Band", false, 65536}, {"Normal", true, 4096}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        form->ReplayPath = "";
        // The layout is switched only while no replay runs, since a replay refuses the switch; the
        // replay path is set again afterwards.
        if (form->BandView != c.inForce) form->BandView1->Click();
        ASSERT_EQ(form->BandView, c.inForce);
        form->ReplayPath = "a.wav";
        ChooseFromList(c.set);
        // Qualified with TMainFormState so that the state's own SetName field is read.
        EXPECT_EQ(form->TMainFormState::SetName, c.set);
        EXPECT_EQ(form->BandView, c.inForce) << "what is in force";
        EXPECT_EQ(form->HVStyle, c.inForce ? 'V' : 'H');
        EXPECT_EQ(SpecSize, c.specSize);
        EXPECT_EQ(form->BandView1->Checked, c.inForce);
        EXPECT_EQ(form->HFreq->Visible, c.inForce);
        EXPECT_EQ(form->VFreq->Visible, !c.inForce);
        EXPECT_FALSE(ModeChanging);
    }
}

TEST_F(MainSettings, ACWModeRefusedDuringARecordingLeavesTheModeInForce) {
    // WavState 2 marks a recording here: QRSMode 4 with range 1 is refused, so QRSMode returns to
    // 6, the 10 s dots mode in force, while the new range still reaches Decim1.
    form->N10secdots1->Click();
    form->WavState = 2;
    form->QRSMode = 4;
    form->FRange = 1;
    form->ApplySettings();
    EXPECT_EQ(form->QRSMode, 6) << "what is in force";
    EXPECT_TRUE(form->N10secdots1->Checked);
    EXPECT_FALSE(form->FastCW->Checked);
    EXPECT_EQ(Decim1, 8) << "the mode in force, with the new range";
    EXPECT_EQ(SpecSize, 65536);
    EXPECT_FALSE(ModeChanging);
}

TEST_F(MainSettings, SaveAsAsksForANameAndRefusesAPath) {
    // The proposal is "LastUsed"; accepting "Night" writes ToviV2_Night.ini and makes Night the
    // set name.
    dialogs.Accept("Night");
    form->SaveAs->Click();
    const auto asked = dialogs.Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "Save Settings as...");
    EXPECT_EQ(asked[0].prompt, "Please enter the name for the settings to be saved");
    EXPECT_EQ(asked[0].value, "LastUsed");
    EXPECT_TRUE(Exists("ToviV2_Night.ini"));
    EXPECT_EQ(form->TMainFormState::SetName, "Night");

    // Three refused names: one containing '/', one of 67 characters (one over the 66 allowed) and
    // one starting with '*'; each raises a single error box and leaves SetName at "Night".
    for (const std::string& bad :
         {std::string("../Escape"), std::string(67, 'x'), std::string("*mine")}) {
        boxes.Clear();
        dialogs.Accept(bad);
        form->SaveAs->Click();
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text,
                  "'" + bad +
                      "' cannot be the name of a settings set.\nUse at most 66 characters, "
                      "without '/' and not beginning with '*'.");
        EXPECT_EQ(boxes.Shown()[0].type & MB_ICONERROR, UINT(MB_ICONERROR));
    }
    EXPECT_EQ(form->TMainFormState::SetName, "Night");

    // A Cancel and an empty name each save nothing, so the folder still holds only the Night file.
    dialogs.Cancel();
    form->SaveAs->Click();
    dialogs.Accept("");
    form->SaveAs->Click();
    int files = 0;
    // The entries are only counted, hence [[maybe_unused]].
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(settings.path()))
        ++files;
    EXPECT_EQ(files, 1) << "cancel or an empty name saves nothing";
}

// After "Load Default Settings" the set name is "*", which is no name a set can be saved under:
// the proposal is the set that the caption names and the next start reads.
TEST_F(MainSettings, SaveAsAfterTheDefaultsProposesAUsableName) {
    // ModalScript answers the card-choice dialog opened by Load Default by cancelling it.
    ModalScript modal; // the card-choice dialog: cancelled
    form->LoadDefault->Click();
    ASSERT_EQ(form->TMainFormState::SetName, "*");
    // With no answer queued, the input box is accepted with what it proposes.
    form->SaveAs->Click(); // no answer queued: OK with the proposal
    const auto asked = dialogs.Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].value, "LastUsed");
    ExpectNoBox(boxes);
    EXPECT_TRUE(Exists("ToviV2_LastUsed.ini"));
    EXPECT_FALSE(Exists("ToviV2_*.ini"));
    EXPECT_EQ(form->TMainFormState::SetName, "LastUsed");
}

// The view's keys as a saved set holds them.
std::string ViewKeys(const std::string& file) {
    // Keeps, in file order, the lines that start with VMId=, FSliderPos= or VFInizio=; rfind from
    // position 0 matches only at the start of a line. A missing file gives an empty string.
    std::ifstream in(file);
    std::string keys;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VMId=", 0) == 0 || line.rfind("FSliderPos=", 0) == 0 ||
            line.rfind("VFInizio=", 0) == 0)
            keys += line + "\n";
    return keys;
}

// A set saved and loaded again with nothing changed in between gives the same view, also
// after many turns: a grabber restarted every day must not creep along the band.
TEST_F(MainSettings, SavingAndLoadingASetKeepsTheView) {
    // For each of three modes the set is saved once, then loaded and saved four times; the three
    // view keys must equal the first save on every turn, so a rounding between slider and start
    // frequency cannot add up.
    for (TMenuItem* mode : {form->N03secdots1, form->N10secdots1, form->RES179}) {
        SCOPED_TRACE(mode->GetCaption());
        mode->Click();
        form->FSlider->Position = 28137;
        form->SaveSettings("Day");
        const std::string first = ViewKeys(Folder() + "ToviV2_Day.ini");
        // An empty first save would make every later comparison pass without checking anything.
        ASSERT_NE(first, "");
        for (int turn = 0; turn < 4; ++turn) {
            ChooseFromList("Day");
            form->SaveSettings("Day");
            EXPECT_EQ(ViewKeys(Folder() + "ToviV2_Day.ini"), first) << "turn " << turn;
        }
    }
}

// The same across starts: each start reads "LastUsed", each exit writes it.
TEST_F(MainSettings, StartAfterStartKeepsTheView) {
    form->N03secdots1->Click();
    form->FSlider->Position = 28137;
    form->SaveSettings("LastUsed");
    const std::string first = ViewKeys(Folder() + "ToviV2_LastUsed.ini");
    for (int start = 0; start < 4; ++start) {
        // Workers are stopped before the window is deleted, and form is cleared before Make builds
        // the next window, as at a real exit and start.
        form->EndWorkers();
        delete form;
        form = nullptr;
        Make();
        // This save plays the part of each start's exit; its view keys must match the first file.
        form->SaveSettings("LastUsed");
        EXPECT_EQ(ViewKeys(Folder() + "ToviV2_LastUsed.ini"), first) << "start " << start;
    }
}

TEST_F(MainSettings, TheListShowsOnlyTheProgramsSets) {
    // Only regular files with the exact, case-sensitive prefix ToviV2_, the .ini ending and no
    // leading dot are listed, in this order, without prefix and ending; "my.set" keeps its inner
    // dot.
    Touch("ToviV2_LastUsed.ini");
    Touch("ToviV2_Wine.ini");
    Touch("ToviV2_my.set.ini");
    Touch("toviv2_Other.ini"); // prefix in another case
    Touch("ToviV2_notes.txt");
    Touch(".ToviV2_hidden.ini");
    fs::create_directory(Folder() + "ToviV2_folder.ini");
    form->LoadFrom->Click();
    EXPECT_TRUE(form->Configs->Visible);
    EXPECT_TRUE(form->DelPanel->Visible);
    std::vector<std::string> items;
    for (int i = 0; i < form->Configs->Items->Count(); ++i)
        items.push_back((*form->Configs->Items)[i]);
    EXPECT_THAT(items, ElementsAre("LastUsed", "Wine", "my.set"));

    // Typing is swallowed; Esc closes the list.
    char key = 'a';
    // The handler sets 'a' to 0, so the key is swallowed and the list stays open; 27 (Esc) then
    // hides both the list and the delete panel.
    form->ConfigsKeyPress(form->Configs, key);
    EXPECT_EQ(key, 0);
    EXPECT_TRUE(form->Configs->Visible);
    key = 27;
    form->ConfigsKeyPress(form->Configs, key);
    EXPECT_FALSE(form->Configs->Visible);
    EXPECT_FALSE(form->DelPanel->Visible);
}

// A folder with no ToviV2_*.ini file opens neither the list nor the delete panel.
TEST_F(MainSettings, NoIniFileShowsNoList) {
    Touch("readme.txt");
    form->LoadFrom->Click();
    EXPECT_FALSE(form->Configs->Visible);
    EXPECT_FALSE(form->DelPanel->Visible);
}

TEST_F(MainSettings, CtrlClickDeletesAfterTheQuestion) {
    Touch("ToviV2_Old.ini");
    // IDNO is queued as the answer to the Yes/No question: the file stays, and the list closes
    // either way.
    boxes.Answer(IDNO);
    ChooseFromList("Old", TShiftState() << ssCtrl);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, " Are you sure you want to delete the entry 'Old' ?");
    EXPECT_EQ(boxes.Shown()[0].caption, " Tovi");
    EXPECT_EQ(boxes.Shown()[0].type, UINT(MB_YESNO));
    EXPECT_TRUE(Exists("ToviV2_Old.ini"));
    EXPECT_FALSE(form->Configs->Visible);

    boxes.Answer(IDYES);
    ChooseFromList("Old", TShiftState() << ssCtrl);
    EXPECT_FALSE(Exists("ToviV2_Old.ini"));
    EXPECT_FALSE(form->Configs->Visible);
}

// A right-button release, even with Ctrl held, only hides the list: no question, no deletion, no
// load (SetName stays "LastUsed").
TEST_F(MainSettings, ARightClickOnlyClosesTheList) {
    Touch("ToviV2_Old.ini");
    form->LoadFromClick(form);
    form->Configs->ItemIndex = 0;
    form->ConfigsMouseUp(form->Configs, mbRight, TShiftState() << ssCtrl, 0, 0);
    EXPECT_FALSE(form->Configs->Visible);
    ExpectNoBox(boxes);
    EXPECT_TRUE(Exists("ToviV2_Old.ini"));
    EXPECT_EQ(form->TMainFormState::SetName, "LastUsed");
}

TEST_F(MainSettings, EnterLoadsAndAppliesTheSelectedSet) {
    // The set changes range (DCF77), mode, speed and VMId; after it is saved, the defaults bring
    // BBand back, as asserted next.
    SaveSetAfter("Dcf", [&] {
        form->DCF77->Click();
        form->N20secdots1->Click();
        form->SpeedFast->Click();
        form->VMId = 900;
    });
    ASSERT_TRUE(form->BBand->Checked);
    form->LoadFromClick(form);
    form->Configs->ItemIndex = 0;
    ASSERT_EQ((*form->Configs->Items)[0], "Dcf");
    // 13 is Enter, which loads the selected entry, here the only one, "Dcf".
    char key = 13;
    form->ConfigsKeyPress(form->Configs, key);
    EXPECT_FALSE(form->Configs->Visible);
    EXPECT_EQ(form->TMainFormState::SetName, "Dcf");
    EXPECT_TRUE(form->DCF77->Checked);
    EXPECT_TRUE(form->N20secdots1->Checked);
    EXPECT_TRUE(form->SpeedFast->Checked);
    // Decim1 32 and a timer interval of 800 come from the loaded range, mode and fast speed.
    EXPECT_EQ(Decim1, 32);
    EXPECT_EQ(form->FFT_Timer->Interval(), 800u);
    EXPECT_FALSE(LoadingNamedSet);
    EXPECT_TRUE(dialogs.Asked().empty()) << "no question while a set is applied";
}

TEST_F(MainSettings, LoadDefaultSettings) {
    // Non-default choices are made first, so each expectation after Load Default shows a reset:
    // BBand, 3 s dots, Normal speed, no band view, SpecSize 16384, timer 300, VerticalInc 0.
    form->RBU->Click();
    form->RES179->Click();
    form->SpeedXFast->Click();
    form->BandView1->Click();
    ModalScript modal; // the card-choice dialog: cancelled
    form->LoadDefault->Click();
    EXPECT_TRUE(form->BBand->Checked);
    EXPECT_TRUE(form->N03secdots1->Checked);
    EXPECT_TRUE(form->SpeedNormal->Checked);
    EXPECT_FALSE(form->BandView);
    EXPECT_EQ(form->HVStyle, 'H');
    EXPECT_EQ(SpecSize, 16384);
    EXPECT_EQ(form->FFT_Timer->Interval(), 300u);
    EXPECT_EQ(form->VerticalInc, 0);
    EXPECT_TRUE(boxes.Shown().empty()) << "no message for the defaults";
}

} // namespace
