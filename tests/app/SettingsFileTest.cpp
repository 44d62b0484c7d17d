// The settings files: every key through a save and a load, the new file's order, the validity
// rule, the two kinds of defaults, the keys written and read specially, the checks that keep a
// file from crashing the program, and saves that fail at any step. No window: the windows'
// part is a recording fake.

#include "SettingsFile.h"
#include "Dialogs.h"
#include "IniFiles.h"
#include "SysUtils.h"

#include "support/CommaLocale.h"
#include "support/ExpectBox.h"
#include "support/NamedPipe.h"
#include "support/RecordingMainForm.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using ::testing::ElementsAre;

namespace {

// Splits text at each '\n' with getline, so a final newline adds no empty entry; a lone '\r' is
// not a separator and would stay inside a line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The keys of a new file, in the order the file lists them.
const std::vector<std::string> KeyOrder = {
    "Version",
    "Sanity_Level",
    "TopPos",
    "LeftPos",
    "SpTopPos",
    "SpLeftPos",
    "AvgBoth",
    "ExclAudio",
    "BandView",
    "Utime",
    "SeqLocked",
    "UseTimeStamp",
    "ShowSeconds",
    "AutoRun",
    "CaptSet",
    "AutoActivate",
    "AutoCapt",
    "AutoSync",
    "AutoStartLog",
    "LogSetup",
    "FRange",
    "UsrFreq",
    "UsrRate",
    "QRSMode",
    "Speed",
    "Ticks",
    "TickInt",
    "TickPos",
    "Priv",
    "UserTickInt",
    "Gain",
    "GrStatus",
    "WichPal",
    "RefVal",
    "CardRate",
    "SRate",
    "SpecSize",
    "HFInizio",
    "VFInizio",
    "HVStyle",
    "PolyFFT",
    "FSliderPos",
    "SensitivityPosition",
    "ContrastPosition",
    "ProgNum",
    "CaptInt",
    "CaptFile",
    "ImgType",
    "JPGQuality",
    "VFReal",
    "VFDisp",
    "VOffset",
    "HFReal",
    "HFDisp",
    "SampCorrFact",
    "HOffset",
    "VMId",
    "LogFileIntv",
    "VerticalInc",
    "FTPPort",
    "LogFileName",
    "CallLoc",
    "Server",
    "userName",
    "Password",
    "Directory",
    "InCardNameW",
    "DevIdInvW",
    "IBoxIdW",
    "AverageFactor",
    "WavChunk",
    "AutoRate",
    "IPAddress",
    "PortNumOut",
    "PortNumIn",
    "Centering",
};

// The main window's part, recorded: each call in order, what it was given, what it saw.
class FakeWindows : public TSettingsWindows {
public:
    // Keeps a reference to the state, so the state must outlive this object; the fixture declares
    // form before windows for that reason.
    explicit FakeWindows(TMainFormState& state) : state_(state) {}

    // The no-file position defaults are derived from these: LeftPos 1920 - 1100 = 820 and SpTopPos
    // 1080 - 400 - 30 = 650, as the Defaults table shows.
    TScreenSizes Screen{1920, 1080, 1100, 400};
    // SetDistinct fills it with {11, 12, 13, 14, 54321, 77, 23, "G0ABC JO01", 1234.5, 0.25}, which
    // DistinctFile shows as TopPos to SpLeftPos, FSliderPos, SensitivityPosition,
    // ContrastPosition, CallLoc, HFInizio and VFInizio.
    TWindowSettings Window; // what the windows and controls hold for a save
    // Every override appends its name here; tests compare the whole sequence with ElementsAre, so
    // an extra or reordered call fails them, and Scramble empties it before each load.
    std::vector<std::string> Calls;
    // Empty until a load reaches ApplyLoadedControls; Current reads through value_or, so before
    // any load the control keys read as a default-constructed TLoadedControls.
    std::optional<TLoadedControls> Loaded;
    // Taken when SetNameChanged runs; the card-key test expects the card from before the load,
    // which shows the caption is asked for before the card keys or defaults change the card.
    std::string DeviceAtNameChange; // the card's name when the caption was asked for
    // The detail of the latest failed save; the fault test checks that it names the set's file
    // path.
    std::string WriteError;

    // Called only on the no-valid-file path of a load, where the window position defaults need the
    // screen and window sizes.
    TScreenSizes ScreenSizes() override {
        Calls.push_back("ScreenSizes");
        return Screen;
    }
    // Returns whatever the test put in Window, so a save writes exactly those control and ruler
    // values.
    TWindowSettings ReadWindowSettings() override {
        Calls.push_back("ReadWindowSettings");
        return Window;
    }
    // Records the set name the state holds at the moment of the call, so "SetNameChanged Day" also
    // proves SetName was updated before the caption was asked for.
    void SetNameChanged() override {
        Calls.push_back("SetNameChanged " + state_.SetName);
        DeviceAtNameChange = state_.CardChoice.DeviceName;
    }
    // Called once for each load that finds no valid file; tests count these calls to tell which
    // files were judged valid.
    void ShowDefaultsMessage() override { Calls.push_back("ShowDefaultsMessage"); }
    // Keeps a copy of what the load handed to the controls, so Current and the tests can read
    // FSliderPos, CallLoc, CaptPrefixName and DefaultsTaken afterwards.
    void ApplyLoadedControls(const TLoadedControls& controls) override {
        Calls.push_back("ApplyLoadedControls");
        Loaded = controls;
    }
    // Records the detail and then calls the base, so the real message box still goes through
    // MessageBoxScript and its caption, text, icon and owner can be checked.
    void ShowWriteError(const std::string& detail) override {
        Calls.push_back("ShowWriteError");
        WriteError = detail;
        TSettingsWindows::ShowWriteError(detail); // the box itself
    }

private:
    // Read inside SetNameChanged to record the set name and card name at that moment.
    TMainFormState& state_;
};

// Each test gets its own temp folder for set files, a recording main-window state and the fake
// windows; HOME is pinned so the path defaults are fixed.
class SettingsFiles : public ::testing::Test {
protected:
    // HOME is set to /home/op so defaults built from it, such as CaptFile "/home/op/Ham" and
    // LogFileName "/home/op/Ham/tovilog.csv", are the same on any machine.
    void SetUp() override {
        // getenv returns null when HOME is unset; that case is kept as an empty string.
        const char* home = std::getenv("HOME");
        savedHome_ = home ? home : "";
        ::setenv("HOME", "/home/op", 1);
        // Every set file the code under test names then lies in the temp folder, which tests list
        // to prove nothing extra was written.
        SetSettingsFolder(folder.path().string());
        // The VerticalInc cases rest on this height: from 640 pixels the limits reached are 450
        // and -50, so 100000 reads as 450 and -100000 as -50.
        form.BaseHeights[0] = 640; // the form's height as its resource gives it
        // The write-error box is expected to name FakeMainWindow() as its owner.
        MsgOwner = FakeMainWindow();
    }
    // Undoes SetUp: the empty folder name brings back the folder beside the executable, and HOME
    // gets its saved value back.
    void TearDown() override {
        SetSettingsFolder("");
        ::setenv("HOME", savedHome_.c_str(), 1);
        // Clears the owner so no later test's box refers to this test's window.
        MsgOwner = nullptr;
    }

    // The full path of a set's file, "ToviV2_<name>.ini" inside the settings folder.
    std::string File(const std::string& name) const { return SettingsFileName(name); }

    // Writes the text byte for byte, so tests control line endings, quotes and invalid content
    // exactly.
    void WriteSet(const std::string& name, const std::string& lines) {
        WriteText(File(name), lines);
    }

    // The value of every key as the state holds it now, in the file's text form.
    std::string Current(const std::string& key) const {
        // Keys held by controls are read from the latest ApplyLoadedControls, or from defaults
        // when there was none.
        const TLoadedControls controls = windows.Loaded.value_or(TLoadedControls{});
        // Flags become "1" or "0", the file's own form, so a loaded value can be compared with the
        // text in the file.
        const auto b = [](bool v) { return std::string(v ? "1" : "0"); };
        // Numbers go through FloatToStr and must match the file's text exactly: 7 must give "7"
        // and 2.5e-6 must give "2.5E-6", as DistinctFile has them.
        const auto i = [](double v) { return FloatToStr(v); };
        // Maps each file key to the holder it loads into: fields of the state, globals such as
        // SampleRate for CardRate and SpecSize, or the loaded controls for FSliderPos,
        // SensitivityPosition, ContrastPosition and CallLoc.
        const std::map<std::string, std::function<std::string()>> values = {
            {"TopPos", [&] { return i(form.TopPos); }},
            {"LeftPos", [&] { return i(form.LeftPos); }},
            {"SpTopPos", [&] { return i(form.SpTopPos); }},
            {"SpLeftPos", [&] { return i(form.SpLeftPos); }},
            {"AvgBoth", [&] { return b(AvgBoth); }},
            {"ExclAudio", [&] { return b(form.ExclAudio); }},
            {"BandView", [&] { return b(form.BandView); }},
            {"Utime", [&] { return b(form.Utime); }},
            {"SeqLocked", [&] { return b(form.SeqLocked); }},
            {"UseTimeStamp", [&] { return b(form.UseTimeStamp); }},
            {"ShowSeconds", [&] { return b(form.ShowSeconds); }},
            {"AutoRun", [&] { return b(form.AutoRun); }},
            {"CaptSet", [&] { return b(form.CaptSet); }},
            {"AutoActivate", [&] { return b(form.AutoActivate); }},
            {"AutoCapt", [&] { return b(form.AutoCapt); }},
            {"AutoSync", [&] { return b(form.AutoSync); }},
            {"AutoStartLog", [&] { return b(form.AutoStartLog); }},
            {"LogSetup", [&] { return b(form.LogSetup); }},
            {"FRange", [&] { return i(form.FRange); }},
            {"UsrFreq", [&] { return i(form.UsrFreq); }},
            {"UsrRate", [&] { return i(UsrRate); }},
            {"QRSMode", [&] { return i(form.QRSMode); }},
            {"Speed", [&] { return i(form.Speed); }},
            {"Ticks", [&] { return i(form.Ticks); }},
            {"TickInt", [&] { return i(form.TickInt); }},
            {"TickPos", [&] { return i(form.TickPos); }},
            {"Priv", [&] { return i(form.Priv); }},
            {"UserTickInt", [&] { return i(form.UserTickInt); }},
            {"Gain", [&] { return i(form.Gain); }},
            {"GrStatus", [&] { return i(form.GrStatus); }},
            {"WichPal", [&] { return i(form.WichPal); }},
            {"RefVal", [&] { return i(form.RefVal); }},
            {"CardRate", [&] { return i(SampleRate); }},
            {"SRate", [&] { return i(SRate); }},
            {"SpecSize", [&] { return i(SpecSize); }},
            {"HFInizio", [&] { return i(form.HFInizio); }},
            {"VFInizio", [&] { return i(form.VFInizio); }},
            {"HVStyle", [&] { return std::string(1, form.HVStyle); }},
            {"PolyFFT", [&] { return b(form.PolyFFT); }},
            {"FSliderPos", [&] { return i(controls.FSliderPos); }},
            {"SensitivityPosition", [&] { return i(controls.SensitivityPosition); }},
            {"ContrastPosition", [&] { return i(controls.ContrastPosition); }},
            {"ProgNum", [&] { return i(form.ProgNum); }},
            {"CaptInt", [&] { return i(form.CaptInt); }},
            {"CaptFile", [&] { return form.CaptFile; }},
            {"ImgType", [&] { return i(form.ImgType); }},
            {"JPGQuality", [&] { return i(form.JPGQuality); }},
            {"VFReal", [&] { return i(form.VFReal); }},
            {"VFDisp", [&] { return i(form.VFDisp); }},
            {"VOffset", [&] { return i(form.VOffset); }},
            {"HFReal", [&] { return i(form.HFReal); }},
            {"HFDisp", [&] { return i(form.HFDisp); }},
            {"SampCorrFact", [&] { return i(form.SampCorrFact); }},
            {"HOffset", [&] { return i(form.HOffset); }},
            {"VMId", [&] { return i(form.VMId); }},
            {"LogFileIntv", [&] { return i(form.LogFileIntv); }},
            {"VerticalInc", [&] { return i(form.VerticalInc); }},
            {"FTPPort", [&] { return i(form.FTPPort); }},
            {"LogFileName", [&] { return form.LogFileName; }},
            {"CallLoc", [&] { return controls.CallLoc; }},
            {"Server", [&] { return Server; }},
            {"userName", [&] { return userName; }},
            {"Password", [&] { return Password; }},
            {"Directory", [&] { return Directory; }},
            {"InCardNameW", [&] { return form.CardChoice.DeviceName; }},
            {"DevIdInvW", [&] { return i(form.CardChoice.ChosenDevice); }},
            {"IBoxIdW", [&] { return i(form.CardChoice.ListPos); }},
            {"AverageFactor", [&] { return i(AverageFactor); }},
            {"WavChunk", [&] { return i(WavChunk); }},
            {"AutoRate", [&] { return b(AutoRate); }},
            {"IPAddress", [&] { return IPAddress; }},
            {"PortNumOut", [&] { return i(PortNumOut); }},
            {"PortNumIn", [&] { return i(PortNumIn); }},
            {"Centering", [&] { return i(form.Centering); }},
        };
        // at throws std::out_of_range for a key with no entry, such as Version or Sanity_Level, so
        // callers skip those.
        return values.at(key)();
    }

    // Every flag the other way round from its value for a missing key.
    void FlagsUnlikeTheirDefaults() {
        // These flags default to 0 for a missing key, so setting them to true shows any flag a
        // load leaves unread.
        for (bool* flag : {&AvgBoth, &form.Utime, &form.SeqLocked, &form.UseTimeStamp,
                           &form.AutoRun, &form.CaptSet, &form.AutoActivate, &form.AutoCapt,
                           &form.AutoSync, &form.AutoStartLog, &form.LogSetup, &form.PolyFFT})
            *flag = true;
        // These four default to 1 for a missing key, so they are cleared instead.
        for (bool* flag : {&form.ExclAudio, &form.BandView, &form.ShowSeconds, &AutoRate})
            *flag = false;
    }

    // A state unlike any default or any value the tests save, so that a key left unread shows.
    void Scramble() {
        // -99 is not a value any default or test save gives, so a position the load skips still
        // shows -99.
        form.TopPos = form.LeftPos = form.SpTopPos = form.SpLeftPos = -99;
        FlagsUnlikeTheirDefaults();
        form.QRSMode = -99;
        // The same marker for every integer holder, card choice fields and port numbers included.
        for (int* value : {&form.FRange,
                           &UsrRate,
                           &form.Speed,
                           &form.Ticks,
                           &form.TickInt,
                           &form.TickPos,
                           &form.Priv,
                           &form.UserTickInt,
                           &form.Gain,
                           &form.GrStatus,
                           &form.WichPal,
                           &SpecSize,
                           &form.ProgNum,
                           &form.CaptInt,
                           &form.ImgType,
                           &form.JPGQuality,
                           &form.LogFileIntv,
                           &form.VerticalInc,
                           &form.FTPPort,
                           &form.CardChoice.ChosenDevice,
                           &form.CardChoice.ListPos,
                           &WavChunk,
                           &PortNumOut,
                           &PortNumIn})
            *value = -99;
        // Doubles get -99.5; VFReal and VFDisp keep it through every load, which the tests check
        // as "never read".
        for (double* value :
             {&form.UsrFreq, &form.RefVal, &SampleRate, &SRate, &form.HFInizio, &form.VFInizio,
              &form.VFReal, &form.VFDisp, &form.VOffset, &form.HFReal, &form.HFDisp,
              &form.SampCorrFact, &form.HOffset, &form.VMId})
            *value = -99.5;
        AverageFactor = -99;
        // 'X' is not a layout letter, so a load that leaves HVStyle alone is seen.
        form.HVStyle = 'X';
        for (std::string* text : {&form.CaptFile, &form.LogFileName, &Server, &userName, &Password,
                                  &Directory, &form.CardChoice.DeviceName, &IPAddress})
            *text = "scrambled";
        // Zero, not a marker: Centering is read from the file only when it is 0 beforehand, so
        // this lets the load set it.
        form.Centering = 0;
        // Forgets the previous load's controls and calls, so every check sees this load alone.
        windows.Loaded.reset();
        windows.Calls.clear();
    }

    // Every value that a save writes, unlike its defaults.
    void SetDistinct() {
        // The values the windows and controls report for a save; the last two stand in for the
        // rulers and replace HFInizio and VFInizio.
        windows.Window = {11, 12, 13, 14, 54321, 77, 23, "G0ABC JO01", 1234.5, 0.25};
        // The same flags Scramble sets, so the saved file differs from every missing-key default.
        FlagsUnlikeTheirDefaults();
        form.FRange = 7;
        // Written as it stands: "UsrFreq=66666.6667".
        form.UsrFreq = 66666.6667;
        UsrRate = 96000;
        form.QRSMode = 12;
        form.Speed = 4;
        form.Ticks = 0;
        form.TickInt = 1;
        form.TickPos = 0;
        // Priv 1 is one of the values the file and the reload must both keep.
        form.Priv = 1;
        form.UserTickInt = 30;
        form.Gain = 1;
        form.GrStatus = 2;
        form.WichPal = 4;
        form.RefVal = 2.5e-6;
        // Written truncated, as "CardRate=47999", and read back as 47999.0.
        SampleRate = 47999.7;
        // Written as "SRate=375"; the load then gives ProcessedRate 375 and BinWidth 375 /
        // 8388608.
        SRate = 375.9;
        // 8388608 is 2^23, the largest SpecSize the out-of-range cases accept.
        SpecSize = 8388608;
        // -1 here shows the save takes 1234.5 and 0.25 from the rulers, both in the file and in
        // the state.
        form.HFInizio = form.VFInizio = -1; // the rulers' values replace them
        form.HVStyle = 'H';
        form.ProgNum = 9;
        form.CaptInt = 600;
        form.CaptFile = "/home/op/Grabs/tovi_";
        form.ImgType = 2;
        form.JPGQuality = 90;
        // VFReal and VFDisp are set non-zero, yet the file has both as 0, and a load never reads
        // them back.
        form.VFReal = 5;
        form.VFDisp = 6;
        // A negative fraction, so the reload must keep both the sign and the decimal point.
        form.VOffset = -0.5;
        form.HFReal = 77500;
        form.HFDisp = 77500.5;
        form.SampCorrFact = 1.0000064516;
        form.HOffset = 0.5;
        form.VMId = 1500;
        form.LogFileIntv = 0;
        form.VerticalInc = 250;
        form.FTPPort = 23;
        form.LogFileName = "/home/op/log.csv";
        // These four globals are the FTP fields; Password's value is the one that needs quoting.
        Server = "ftp.my-grabber.net";
        userName = "op";
        // Leading and trailing blanks, '=' and quotes: the file holds it wrapped in a further pair
        // of quotes, which the load removes again.
        Password = " pa=ss \"word\" ";
        Directory = "/www/grabs";
        form.CardChoice.DeviceName = "hw:CARD=Dummy";
        form.CardChoice.ChosenDevice = 3;
        form.CardChoice.ListPos = 2;
        // A float with a fraction; the file gets "AverageFactor=16", so the reload gives 16.0f.
        AverageFactor = 16.9f;
        WavChunk = 100;
        IPAddress = "192.168.1.20";
        // Above 65535, yet written and read back unchanged: no port range is enforced.
        PortNumOut = 70000;
        PortNumIn = 9999;
        // Non-zero, so the save writes "Centering=2" whatever a load would do with it.
        form.Centering = 2;
    }

    // Declared before form and windows, so it is built before them and removed after them.
    TempFolder folder{"tovi-settings"};
    TRecordingMainForm form;
    // Takes form by reference, so it must be declared after form.
    FakeWindows windows{form};

private:
    // The HOME value to put back in TearDown.
    std::string savedHome_;
};

// The file SetDistinct's values make, line by line.
const char* const DistinctFile = "[GenParms]\n"
                                 "Version=V2_056\n"
                                 "Sanity_Level=5\n"
                                 "TopPos=11\n"
                                 "LeftPos=12\n"
                                 "SpTopPos=13\n"
                                 "SpLeftPos=14\n"
                                 "AvgBoth=1\n"
                                 "ExclAudio=0\n"
                                 "BandView=0\n"
                                 "Utime=1\n"
                                 "SeqLocked=1\n"
                                 "UseTimeStamp=1\n"
                                 "ShowSeconds=0\n"
                                 "AutoRun=1\n"
                                 "CaptSet=1\n"
                                 "AutoActivate=1\n"
                                 "AutoCapt=1\n"
                                 "AutoSync=1\n"
                                 "AutoStartLog=1\n"
                                 "LogSetup=1\n"
                                 "FRange=7\n"
                                 "UsrFreq=66666.6667\n"
                                 "UsrRate=96000\n"
                                 "QRSMode=12\n"
                                 "Speed=4\n"
                                 "Ticks=0\n"
                                 "TickInt=1\n"
                                 "TickPos=0\n"
                                 "Priv=1\n"
                                 "UserTickInt=30\n"
                                 "Gain=1\n"
                                 "GrStatus=2\n"
                                 "WichPal=4\n"
                                 "RefVal=2.5E-6\n"
                                 "CardRate=47999\n"
                                 "SRate=375\n"
                                 "SpecSize=8388608\n"
                                 "HFInizio=1234.5\n"
                                 "VFInizio=0.25\n"
                                 "HVStyle=H\n"
                                 "PolyFFT=0\n"
                                 "FSliderPos=54321\n"
                                 "SensitivityPosition=77\n"
                                 "ContrastPosition=23\n"
                                 "ProgNum=9\n"
                                 "CaptInt=600\n"
                                 "CaptFile=/home/op/Grabs/tovi_\n"
                                 "ImgType=2\n"
                                 "JPGQuality=90\n"
                                 "VFReal=0\n"
                                 "VFDisp=0\n"
                                 "VOffset=-0.5\n"
                                 "HFReal=77500\n"
                                 "HFDisp=77500.5\n"
                                 "SampCorrFact=1.0000064516\n"
                                 "HOffset=0.5\n"
                                 "VMId=1500\n"
                                 "LogFileIntv=0\n"
                                 "VerticalInc=250\n"
                                 "FTPPort=23\n"
                                 "LogFileName=/home/op/log.csv\n"
                                 "CallLoc=G0ABC JO01\n"
                                 "Server=ftp.my-grabber.net\n"
                                 "userName=op\n"
                                 "Password=\" pa=ss \"word\" \"\n"
                                 "Directory=/www/grabs\n"
                                 "InCardNameW=hw:CARD=Dummy\n"
                                 "DevIdInvW=3\n"
                                 "IBoxIdW=2\n"
                                 "AverageFactor=16\n"
                                 "WavChunk=100\n"
                                 "AutoRate=0\n"
                                 "IPAddress=192.168.1.20\n"
                                 "PortNumOut=70000\n"
                                 "PortNumIn=9999\n"
                                 "Centering=2\n";

// The smallest valid file: the section line, a version-two number of at least 22 and sanity level
// 5.
const char* const ValidHead = "[GenParms]\nVersion=V2_056\nSanity_Level=5\n";

// ---------------------------------------------------------------------------------------------
// Saving and loading every key

TEST_F(SettingsFiles, ANewFileListsTheSeventySixKeysInOrder) {
    // Guards the table: every following check relies on it listing all 76 keys.
    ASSERT_EQ(KeyOrder.size(), 76u);
    // The state is the fixture's fresh one, so this checks key order, not values.
    ASSERT_TRUE(SaveSettingsSet(form, "Fresh", windows));
    const std::vector<std::string> lines = Lines(ReadText(File("Fresh")));
    // 76 key lines plus the section line.
    ASSERT_EQ(lines.size(), 77u);
    EXPECT_EQ(lines[0], "[GenParms]");
    // Compares the text before '=' with the table; k + 2 is the 1-based line number in the file.
    for (std::size_t k = 0; k < KeyOrder.size(); ++k)
        EXPECT_EQ(lines[k + 1].substr(0, lines[k + 1].find('=')), KeyOrder[k]) << "line " << k + 2;
}

// Written as the table says (truncated rates, the layout letter, the always-0 keys, the rulers'
// starts, the windows' values), read back into every holder.
TEST_F(SettingsFiles, EveryKeyGoesThroughASaveAndALoad) {
    SetDistinct();
    // Saving also reads the windows, which is how the ruler and window values reach the file.
    ASSERT_TRUE(SaveSettingsSet(form, "LastUsed", windows));
    // Compares the whole text, so it also checks value formats and quoting: truncated rates, the
    // letter 'H', the 0 keys.
    EXPECT_EQ(ReadText(File("LastUsed")), DistinctFile);
    EXPECT_EQ(form.HFInizio, 1234.5) << "taken from the ruler before it is written";
    EXPECT_EQ(form.VFInizio, 0.25);
    EXPECT_EQ(form.LeftPos, 12) << "the windows' positions are the ones written";

    // Every holder gets a marker, so any key the load fails to read stands out.
    Scramble();
    LoadSettingsSet(form, "LastUsed", windows);
    // A valid file asks for no screen sizes and shows no defaults message.
    EXPECT_THAT(windows.Calls, ElementsAre("SetNameChanged LastUsed", "ApplyLoadedControls"));
    // Takes each expected value from DistinctFile itself; the section line has no '=' and is
    // skipped.
    for (const std::string& line : Lines(DistinctFile)) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        // Current has no entry for these two, which are checked only when a file is judged valid.
        if (key == "Version" || key == "Sanity_Level") continue;
        std::string expected = line.substr(eq + 1);
        // Still the scrambled value after the load.
        if (key == "VFReal" || key == "VFDisp") expected = "-99.5"; // never read
        // The file has " pa=ss \"word\" " inside an outer pair of quotes; the load drops that pair
        // only.
        if (key == "Password") expected = " pa=ss \"word\" ";       // the quotes were the file's
        EXPECT_EQ(Current(key), expected) << key;
    }
    EXPECT_EQ(AverageFactor, 16.0f) << "the float, truncated";
    EXPECT_EQ(SampleRate, 47999.0);
    // The last path component of "/home/op/Grabs/tovi_".
    EXPECT_EQ(windows.Loaded->CaptPrefixName, "tovi_");
    EXPECT_FALSE(windows.Loaded->DefaultsTaken);
    // The load records the file's path as the set's path.
    EXPECT_EQ(form.IniPath, File("LastUsed"));
    EXPECT_EQ(form.SetName, "LastUsed");
    EXPECT_EQ(form.ProcessedRate, 375.0);
    // The bin width is the processed rate over the FFT size: 375 / 8388608, about 4.5e-5 Hz.
    EXPECT_EQ(form.BinWidth, 375.0 / 8388608);
}

// ---------------------------------------------------------------------------------------------
// Validity

TEST_F(SettingsFiles, AFileIsValidOnlyWithAVersionTwoOfAtLeastTwentyTwoAndSanityFive) {
    // Each case is the text after the section line; QRSMode=7 is appended after it.
    const struct {
        const char* lines; // the lines after [GenParms]
        bool valid;
    } cases[] = {
        {"Version=V2_056\nSanity_Level=5\n", true},
        {"Version=V2_022\nSanity_Level=5\n", true},
        {"Version=V2_021\nSanity_Level=5\n", false},
        {"Version=V3_056\nSanity_Level=5\n", false},
        {"Version=X2_099\nSanity_Level=5\n", true}, // only the second character and the number
        {"Version=v2_056\nSanity_Level=5\n", true},
        {"Version=V2_22\nSanity_Level=5\n", true},
        {"Version=V2_0561\nSanity_Level=5\n", true}, // the fourth to the sixth character
        {"Version=V2_056\nSanity_Level=4\n", false},
        {"Version=V2_056\nSanity_Level=05\n", false},
        {"Version=V2_056\nSanity_Level=\n", false},
        {"Version=V2_056\n", false},
        {"Sanity_Level=5\n", false},
        {"Version=\nSanity_Level=5\n", false},
        {"Version=V2\nSanity_Level=5\n", false},
        {"Version=V2_\nSanity_Level=5\n", false},
        {"Version=V2_abc\nSanity_Level=5\n", false}, // no number: invalid, not a crash
        {"Version=V2_-99\nSanity_Level=5\n", false},
        {"Version= V2_056 \nSanity_Level= \"5\"\n", true}, // the INI file's trimming and quotes
        {"", false},
    };
    // Validity is judged from results: a valid file gives QRSMode 7, an invalid one the no-file
    // default 5, with one defaults message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        // The file is rewritten before each case, so cases do not affect one another.
        WriteSet("Set", std::string("[GenParms]\n") + c.lines + "QRSMode=7\n");
        Scramble();
        LoadSettingsSet(form, "Set", windows);
        // The unknown "V3" and the too-old "V2_021" both end here with 5, while "V2_22" and
        // "V2_0561" pass.
        EXPECT_EQ(form.QRSMode, c.valid ? 7 : 5);
        // VMId tells the two kinds of defaults apart: 150 for a key missing from a valid file, 800
        // without a valid file.
        EXPECT_EQ(form.VMId, c.valid ? 150 : 800) << "missing-key or no-file default";
        EXPECT_EQ(std::count(windows.Calls.begin(), windows.Calls.end(), "ShowDefaultsMessage"),
                  c.valid ? 0 : 1);
        // The path is recorded even for a file judged invalid, unlike a set that has no file.
        EXPECT_EQ(form.IniPath, File("Set")) << "found, whether valid or not";
    }
}

// ---------------------------------------------------------------------------------------------
// Defaults

// key, value for a key missing from a valid file, value when there is no valid file.
const struct {
    // The key as Current knows it.
    const char* key;
    // The value when a valid file lacks the key.
    const char* missing;
    // The value when the set has no valid file.
    const char* noFile;
} Defaults[] = {
    {"TopPos", "0", "0"},
    {"LeftPos", "718", "820"}, // 1920 - 1100: at the screen's right edge
    {"SpTopPos", "0", "650"},  // 1080 - 400 - 30
    {"SpLeftPos", "0", "0"},
    {"AvgBoth", "0", "0"},
    {"ExclAudio", "1", "0"},
    {"BandView", "1", "0"},
    {"Utime", "0", "0"},
    {"SeqLocked", "0", "0"},
    {"UseTimeStamp", "0", "0"},
    {"ShowSeconds", "1", "1"},
    {"AutoRun", "0", "0"},
    {"CaptSet", "0", "0"},
    {"AutoActivate", "0", "0"},
    {"AutoCapt", "0", "0"},
    {"AutoSync", "0", "0"},
    {"AutoStartLog", "0", "0"},
    {"LogSetup", "0", "0"},
    {"FRange", "0", "0"},
    {"UsrFreq", "600", "600"},
    {"UsrRate", "48000", "48000"},
    {"QRSMode", "5", "5"},
    {"Speed", "2", "2"},
    {"Ticks", "1", "1"},
    {"TickInt", "0", "0"},
    {"TickPos", "1", "1"},
    {"Priv", "0", "0"},
    {"UserTickInt", "10", "10"},
    {"Gain", "2", "2"},
    {"GrStatus", "0", "0"},
    {"WichPal", "0", "0"},
    {"RefVal", "-1", "-1"},
    {"CardRate", "48000", "48000"},
    {"SRate", "6000", "6000"},
    {"SpecSize", "4096", "4096"},
    {"HFInizio", "0", "0"},
    {"VFInizio", "0", "0"},
    {"HVStyle", "V", "V"},
    {"PolyFFT", "0", "0"},
    {"FSliderPos", "0", "0"},
    {"SensitivityPosition", "40", "40"},
    {"ContrastPosition", "40", "40"},
    {"ProgNum", "0", "0"},
    {"CaptInt", "60", "60"},
    {"CaptFile", "/home/op/Ham", "/home/op/Ham"},
    {"ImgType", "3", "0"},
    {"JPGQuality", "75", "50"},
    {"VOffset", "0", "0"},
    {"HFReal", "1000", "1000"},
    {"HFDisp", "1000", "1000"},
    {"SampCorrFact", "1", "1"},
    {"HOffset", "0", "0"},
    {"VMId", "150", "800"},
    {"LogFileIntv", "10", "10"},
    {"VerticalInc", "0", "0"},
    {"FTPPort", "21", "21"},
    {"LogFileName", "/home/op/Ham/tovilog.csv", "/home/op/Ham/tovilog.csv"},
    {"CallLoc", "Call and Loc. not set", "Call and Loc. not set"},
    {"Server", "ftp.example.com", "ftp.example.com"},
    {"userName", "user", "user"},
    {"Password", "kumbelot", "kumbelot"},
    {"Directory", "/", "/"},
    {"InCardNameW", "", ""},
    {"DevIdInvW", "-1", "-1"},
    {"IBoxIdW", "0", "0"},
    {"AverageFactor", "1", "1"},
    {"WavChunk", "0", "0"},
    {"AutoRate", "1", "1"},
    {"IPAddress", "127.0.0.1", "127.0.0.1"},
    {"PortNumOut", "5678", "5678"},
    {"PortNumIn", "8765", "8765"},
    {"Centering", "1", "0"}, // no file: unchanged (0 here)
};

TEST_F(SettingsFiles, AValidFileWithoutKeysTakesTheMissingKeyDefaults) {
    // The table covers 72 keys; the 4 left out have no default checked here.
    ASSERT_EQ(std::size(Defaults) + 4, KeyOrder.size()) << "all but Version, Sanity_Level, "
                                                           "VFReal and VFDisp";
    // Nothing but the header: every other key is missing.
    WriteSet("LastUsed", ValidHead);
    Scramble();
    LoadSettingsSet(form, "LastUsed", windows);
    EXPECT_THAT(windows.Calls, ElementsAre("SetNameChanged LastUsed", "ApplyLoadedControls"));
    for (const auto& d : Defaults)
        EXPECT_EQ(Current(d.key), d.missing) << d.key;
    // The missing-key path writes nothing to VFReal.
    EXPECT_EQ(form.VFReal, -99.5) << "never read";
    // A valid file, even one without keys, is not treated as defaults taken.
    EXPECT_FALSE(windows.Loaded->DefaultsTaken);
    // "Ham", the last component of the CaptFile default "/home/op/Ham".
    EXPECT_EQ(windows.Loaded->CaptPrefixName, "Ham");
}

TEST_F(SettingsFiles, NoValidFileTakesTheNoFileDefaults) {
    // Cases with no file or an invalid file, and names beginning with '*', which take the defaults
    // without the message.
    const struct {
        const char* name;
        const char* file; // nullptr: no file
        bool message;
    } cases[] = {
        {"LastUsed", nullptr, true},
        {"Wine", nullptr, true}, // the card is reset whatever the name
        {"Old", "[GenParms]\nVersion=V2_021\nSanity_Level=5\nQRSMode=7\n", true},
        {"*", nullptr, false},
        {"*anything", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only "Old" has a file, an invalid one (version 21 is below 22).
        if (c.file) WriteSet(c.name, c.file);
        Scramble();
        // Marks IniPath so the test can see whether the load replaced it.
        form.IniPath = "before";
        LoadSettingsSet(form, c.name, windows);
        // Expected order: the name change first, the message only when it applies, then the screen
        // sizes for the position defaults, then the controls.
        std::vector<std::string> calls = {"SetNameChanged " + std::string(c.name)};
        if (c.message) calls.push_back("ShowDefaultsMessage");
        calls.push_back("ScreenSizes");
        calls.push_back("ApplyLoadedControls");
        EXPECT_EQ(windows.Calls, calls);
        for (const auto& d : Defaults)
            EXPECT_EQ(Current(d.key), d.noFile) << d.key;
        EXPECT_EQ(form.VFReal, -99.5) << "no default either";
        EXPECT_TRUE(windows.Loaded->DefaultsTaken);
        // A set without any file leaves IniPath alone; the invalid "Old" file still sets it.
        EXPECT_EQ(form.IniPath, c.file ? File(c.name) : "before");
        EXPECT_EQ(form.ProcessedRate, 6000.0);
        // From the SRate and SpecSize defaults: 6000 / 4096, about 1.46 Hz.
        EXPECT_EQ(form.BinWidth, 6000.0 / 4096);
        // The load creates and deletes nothing.
        EXPECT_EQ(std::filesystem::exists(File(c.name)), c.file != nullptr);
    }
}

// A set edited on an old Macintosh, its lines ended by lone CRs, is as valid as any other.
TEST_F(SettingsFiles, ASetWithLoneCarriageReturnsIsValid) {
    // Every line ends in '\r' alone; the load must still see QRSMode and Speed.
    WriteSet("Mac", "[GenParms]\rVersion=V2_056\rSanity_Level=5\rQRSMode=7\rSpeed=4\r");
    Scramble();
    LoadSettingsSet(form, "Mac", windows);
    // No defaults message, so the version and sanity lines were found.
    EXPECT_THAT(windows.Calls, ElementsAre("SetNameChanged Mac", "ApplyLoadedControls"));
    EXPECT_EQ(form.QRSMode, 7);
    EXPECT_EQ(form.Speed, 4);
}

TEST_F(SettingsFiles, CenteringIsReadOnlyWhenTheCommandLineGaveNeitherSwitch) {
    // Centering before the load, the file's lines after ValidHead, and the result.
    const struct {
        int before;
        const char* file; // nullptr: no file
        int after;
    } cases[] = {
        {0, "Centering=2\n", 2}, {0, "", 1}, {0, "Centering=x\n", 1}, {1, "Centering=2\n", 1},
        {2, "Centering=1\n", 2}, {2, "", 2}, {0, nullptr, 0},         {2, nullptr, 2},
    };
    // With 0 beforehand the file decides: 2 gives 2, while a missing or unreadable value gives the
    // missing-key default 1; with 1 or 2 nothing changes, and without a file nothing does either.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " " + (c.file ? c.file : "no file"));
        // Removed first, so the no-file cases really have no file from an earlier case.
        std::filesystem::remove(File("Set"));
        if (c.file) WriteSet("Set", std::string(ValidHead) + c.file);
        form.Centering = c.before;
        LoadSettingsSet(form, "Set", windows);
        EXPECT_EQ(form.Centering, c.after);
    }
}

// The card keys change the card only for "LastUsed" (and names containing it); every set's
// defaults reset it.
TEST_F(SettingsFiles, TheCardKeysAreReadOnlyForLastUsedSets) {
    // Each case gives a set name, whether a file exists, the expected PromptsAllowed, and the card
    // that should result.
    const struct {
        const char* name;
        bool file;
        bool prompts;
        const char* device;
        int chosen;
        int listPos;
    } cases[] = {
        {"LastUsed", true, true, "file card", 5, 3},
        {"MyLastUsedCopy", true, true, "file card", 5, 3},
        {"Wine", true, false, "current card", 2, 1},
        {"lastused", true, false, "current card", 2, 1}, // the word is case-sensitive
        {"Night", true, false, "current card", 2, 1},
        {"Night", false, false, "", -1, 0},
        {"*", false, true, "", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first, so a no-file case is not fed an earlier case's file.
        std::filesystem::remove(File(c.name));
        if (c.file)
            WriteSet(c.name,
                     std::string(ValidHead) + "InCardNameW=file card\nDevIdInvW=5\nIBoxIdW=3\n");
        // The card before the load, so a set that does not read the card keys can be seen keeping
        // it.
        form.CardChoice.DeviceName = "current card";
        form.CardChoice.ChosenDevice = 2;
        form.CardChoice.ListPos = 1;
        // Starts at the opposite of the expected value, so the check proves the load set it either
        // way.
        PromptsAllowed = !c.prompts;
        LoadSettingsSet(form, c.name, windows);
        EXPECT_EQ(PromptsAllowed, c.prompts);
        // Only names containing "LastUsed" take "file card", 5 and 3; other names with a file keep
        // the current card, and the cases without a file give "", -1 and 0.
        EXPECT_EQ(form.CardChoice.DeviceName, c.device);
        EXPECT_EQ(form.CardChoice.ChosenDevice, c.chosen);
        EXPECT_EQ(form.CardChoice.ListPos, c.listPos);
        // Every case shows the card from before the load at the name change.
        EXPECT_EQ(windows.DeviceAtNameChange, "current card")
            << "the caption shows the device from before the load";
    }
}

// ---------------------------------------------------------------------------------------------
// Values read specially, and the checks that keep a file from crashing the program

TEST_F(SettingsFiles, UnreadableAndOutOfRangeValues) {
    // 200 characters, longer than the 127 that a text value keeps.
    const std::string long200(200, 'a');
    // 130 'ü' characters, 260 bytes; the cut to 127 characters keeps 254 bytes, a whole character
    // each.
    std::string umlauts;
    for (int i = 0; i < 130; ++i)
        umlauts += "\xC3\xBC";
    // Each case puts a single key after ValidHead; others keep their missing-key defaults.
    const struct {
        const char* key;
        std::string value; // in the file
        std::string read;  // in the state
    } cases[] = {
        {"TickInt", "0x1", "1"},
        {"UsrFreq", "abc", "600"},
        {"UsrFreq", "1.5E-7", "1.5E-7"},
        {"VMId", "1,5", "150"}, // a comma is no decimal separator here
        {"ImgType", "", "3"},
        {"JPGQuality", "x", "75"},
        {"AutoRun", "2", "1"},
        {"AutoRun", "-1", "1"},
        {"AutoRun", "abc", "0"},
        {"BandView", "", "1"},
        {"CaptFile", "", ""}, // present and empty: the empty text
        {"CallLoc", "", ""},
        {"Password", "\"\"", ""},
        {"CaptFile", long200, long200.substr(0, 127)},
        {"LogFileName", umlauts, umlauts.substr(0, 127 * 2)}, // 127 characters, not bytes
        {"HVStyle", "Hello", "H"},
        {"HVStyle", "", "V"},
        {"HVStyle", "X", "V"},
        {"HVStyle", "h", "V"},
        {"QRSMode", "3", "3"}, // stored as read: the handlers decide
        {"QRSMode", "99", "99"},
        {"Speed", "-1", "-1"},
        // Values that size arrays or divide: a refused one takes the missing-key default.
        {"SpecSize", "0", "4096"},
        {"SpecSize", "-4096", "4096"},
        {"SpecSize", "1000", "4096"},
        {"SpecSize", "16777216", "4096"},
        {"SpecSize", "2048", "2048"},
        {"SpecSize", "0x4000", "16384"},
        {"SpecSize", "8388608", "8388608"},
        {"SRate", "0", "6000"},
        {"SRate", "-375", "6000"},
        {"CardRate", "0", "48000"},
        {"UsrRate", "-1", "48000"},
        {"SampCorrFact", "0", "1"},
        {"SampCorrFact", "-1.5", "1"},
        {"SampCorrFact", "1.0001", "1.0001"},
        // Values that place or bound something: what the program's own controls can give them.
        {"TopPos", "-32768", "-32768"},
        {"TopPos", "32768", "0"},
        {"LeftPos", "2147483647", "718"},
        {"SpTopPos", "-40000", "0"},
        {"SpLeftPos", "32767", "32767"},
        {"HFInizio", "-1E307", "0"},
        {"HFInizio", "-0.5", "0"},
        {"HFInizio", "6000", "6000"},
        {"HFInizio", "6000.5", "0"},
        {"VFInizio", "1E308", "0"},
        {"VFInizio", "2999.75", "2999.75"},
        {"VMId", "-1", "150"},
        {"VMId", "6001", "150"},
        {"VMId", "800.365234375", "800.365234375"},
        {"SRate", "375", "375"},
        {"SRate", "12000", "12000"},
        {"SRate", "48000", "6000"},
        {"RefVal", "0", "-1"},
        {"RefVal", "1E-7", "-1"},
        {"RefVal", "-5", "-5"}, // none chosen, as -1
        {"RefVal", "1E-6", "1E-6"},
        {"RefVal", "1E308", "1E308"},
        {"CaptInt", "-1", "60"},
        {"CaptInt", "0", "0"},
        {"CaptInt", "2147483647", "2147483647"},
        {"LogFileIntv", "-1", "10"},
        {"LogFileIntv", "9999", "9999"},
        {"LogFileIntv", "10000", "10"},
        // The height: what the "+" and "-" keys reach from a form 640 pixels high.
        {"VerticalInc", "100000", "450"},
        {"VerticalInc", "-100000", "-50"},
        {"VerticalInc", "-2147483648", "-50"},
        {"VerticalInc", "450", "450"},
        {"VerticalInc", "225", "225"},
    };
    // Scrambled each time, so the result shows what this one value gave and not what an earlier
    // case left.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // One key on top of the valid head, so the file stays valid and only this value is tested.
        WriteSet("Set", std::string(ValidHead) + c.key + "=" + c.value + "\n");
        Scramble();
        LoadSettingsSet(form, "Set", windows);
        // Refused values take the missing-key default: SpecSize accepts the powers of two 2048 to
        // 8388608 but not 1000 or 16777216, TopPos keeps -32768 but turns 32768 into 0, and
        // HFInizio keeps 6000 but not 6000.5.
        EXPECT_EQ(Current(c.key), c.read);
        // Whatever SRate or SpecSize was refused, the bin width must stay positive and finite.
        EXPECT_GT(form.BinWidth, 0);
        EXPECT_TRUE(std::isfinite(form.BinWidth));
    }
}

TEST_F(SettingsFiles, TheCapturePrefixIsTheLastComponentOfCaptFile) {
    // The prefix is the text after the last '/': empty for a path ending in '/', and the whole
    // text when there is no '/'.
    for (const auto& [file, prefix] : std::vector<std::pair<std::string, std::string>>{
             {"/home/op/Grabs/tovi_", "tovi_"},
             {"tovi_", "tovi_"},
             {"/home/op/Grabs/", ""},
             {"C:\\Ham:x", "C:\\Ham:x"}, // "\" and ":" are ordinary characters here
         }) {
        // CaptFile is the only key, so each load leaves the prefix for the controls from it alone.
        WriteSet("Set", std::string(ValidHead) + "CaptFile=" + file + "\n");
        LoadSettingsSet(form, "Set", windows);
        EXPECT_EQ(windows.Loaded->CaptPrefixName, prefix) << file;
    }
}

// ---------------------------------------------------------------------------------------------
// Saving

TEST_F(SettingsFiles, SavingWineLeavesTheSetNameAndTheCaption) {
    // Saving under "Wine" neither renames the current set nor asks for a new caption; another name
    // does both, before reading the windows.
    form.SetName = "Night";
    ASSERT_TRUE(SaveSettingsSet(form, "Wine", windows));
    EXPECT_EQ(form.SetName, "Night");
    EXPECT_THAT(windows.Calls, ElementsAre("ReadWindowSettings"));
    windows.Calls.clear();
    ASSERT_TRUE(SaveSettingsSet(form, "Day", windows));
    EXPECT_EQ(form.SetName, "Day");
    EXPECT_THAT(windows.Calls, ElementsAre("SetNameChanged Day", "ReadWindowSettings"));
    // Both saves wrote their files, "Wine" included.
    EXPECT_TRUE(std::filesystem::exists(File("Wine")));
    EXPECT_TRUE(std::filesystem::exists(File("Day")));
}

TEST_F(SettingsFiles, TheFileIsOwnerOnlyForItHoldsThePassword) {
    // With the mask cleared, the file's mode comes from the save alone and not from the caller's
    // umask.
    const mode_t oldMask = ::umask(0);
    ASSERT_TRUE(SaveSettingsSet(form, "LastUsed", windows));
    ::umask(oldMask);
    struct stat st {};
    ASSERT_EQ(::stat(File("LastUsed").c_str(), &st), 0);
    // Masks off the file type bits; only the owner may read and write.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A failed save shows the write-error box once, says so to the caller, and leaves the set as it
// was on disk: readable, whole, with its old values, and nothing else in the folder.
TEST_F(SettingsFiles, ASaveInterruptedAtAnyStepLeavesThePreviousFileWhole) {
    // A first save gives the on-disk content every failed save must leave behind.
    SetDistinct();
    ASSERT_TRUE(SaveSettingsSet(form, "LastUsed", windows));
    const std::string before = ReadText(File("LastUsed"));
    // Each step of writing a file is made to fail in turn.
    for (TFileWriteStep step : {TFileWriteStep::Create, TFileWriteStep::Write, TFileWriteStep::Sync,
                                TFileWriteStep::Close, TFileWriteStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        MessageBoxScript boxes;
        // Changed values that must not reach the disk, since the save fails.
        form.QRSMode = 6;
        Password = "changed";
        windows.Calls.clear();
        // The hook returns ENOSPC at the chosen step and 0 at the others; the old hook is kept to
        // put back.
        const TFileWriteFault previous =
            SetFileWriteFault([step](TFileWriteStep s) { return s == step ? ENOSPC : 0; });
        const bool saved = SaveSettingsSet(form, "LastUsed", windows);
        // Restored before any check, so a failing assertion cannot leave faults in place for later
        // saves.
        SetFileWriteFault(previous);

        EXPECT_FALSE(saved);
        // Exactly one error box per failed save, even when a later step would also fail.
        EXPECT_EQ(std::count(windows.Calls.begin(), windows.Calls.end(), "ShowWriteError"), 1);
        EXPECT_NE(windows.WriteError.find(File("LastUsed")), std::string::npos)
            << windows.WriteError;
        const auto shown = boxes.Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].caption, "ToviV2 problem");
        EXPECT_EQ(shown[0].text, "Unable to write the INI file. Check the permissions.\n\n"
                                 "Have you perhaps (wrongly) installed the program in the "
                                 "sacred 'Program Files' folder ?");
        EXPECT_EQ(shown[0].type & MB_ICONMASK, MB_ICONERROR);
        EXPECT_EQ(shown[0].owner, FakeMainWindow());

        // The old bytes, unchanged at any step.
        EXPECT_EQ(ReadText(File("LastUsed")), before);
        // Lists the folder: a temporary file left by the failed save would show up here.
        std::vector<std::string> entries;
        for (const auto& e : std::filesystem::directory_iterator(folder.path()))
            entries.push_back(e.path().filename().string());
        EXPECT_THAT(entries, ElementsAre("ToviV2_LastUsed.ini"));
        Scramble();
        LoadSettingsSet(form, "LastUsed", windows);
        // The reload gives the first save's values, 12 and the quoted password, not 6 and
        // "changed".
        EXPECT_EQ(form.QRSMode, 12);
        EXPECT_EQ(Password, " pa=ss \"word\" ");
    }
}

// Each invalid file is kept, under a name of its own: a later one never replaces an earlier.
TEST_F(SettingsFiles, AnInvalidFileIsKeptBeforeTheFirstSaveReplacesIt) {
    // A key line whose value alone has the greatest length a line may have, so the whole line is
    // longer and the file is invalid.
    const std::string oversized =
        std::string(ValidHead) + "Big=" + std::string(TIniFile::MaxLineLength, 'x') + "\n";
    // Each old content and the name it is kept under after the save replaces it: ".ini.invalid",
    // then ".ini.2.invalid" and ".ini.3.invalid".
    const struct {
        std::string old;
        const char* keptAs;
    } cases[] = {
        {"[GenParms]\nVersion=V2_021\nSanity_Level=5\nPassword=old secret\n", ".ini.invalid"},
        {std::string("\x7F"
                     "ELF binary garbage\0\1\2",
                     22),
         ".ini.2.invalid"},
        {oversized, ".ini.3.invalid"},
    };
    // Cases run in order: each save must find a new name, since the earlier kept copies are still
    // there.
    for (const auto& c : cases) {
        WriteSet("Set", c.old);
        // The load only takes the defaults; it leaves the invalid file as it was.
        LoadSettingsSet(form, "Set", windows); // judged invalid: the file stays as it is
        EXPECT_EQ(ReadText(File("Set")), c.old);

        ASSERT_TRUE(SaveSettingsSet(form, "Set", windows));
        // Read through the INI reader: the new file must be valid.
        const TIniFile saved(File("Set"));
        EXPECT_EQ(saved.ReadString("GenParms", "Version", ""), "V2_056");
        // A fresh file of the program's own keys, since the old content was kept aside and not
        // merged.
        EXPECT_FALSE(saved.ValueExists("GenParms", "Big")) << "a fresh file, not a merge";
    }
    // After all three saves, each kept copy still holds its own old content.
    for (const auto& c : cases)
        EXPECT_EQ(ReadText(folder / ("ToviV2_Set" + std::string(c.keptAs))), c.old) << c.keptAs;
}

TEST_F(SettingsFiles, AnInvalidFileThatCannotBeKeptIsNotReplaced) {
    const std::string old = "[GenParms]\nVersion=V3_000\nSanity_Level=5\n";
    WriteSet("Set", old);
    MessageBoxScript boxes;
    // Only keeping the invalid file aside fails; every other step would succeed.
    const TFileWriteFault previous =
        SetFileWriteFault([](TFileWriteStep s) { return s == TFileWriteStep::Keep ? EACCES : 0; });
    // The save is refused when the old file cannot be kept first.
    EXPECT_FALSE(SaveSettingsSet(form, "Set", windows));
    SetFileWriteFault(previous);
    EXPECT_EQ(ReadText(File("Set")), old);
    // Neither replaced nor kept aside under the first kept name.
    EXPECT_FALSE(std::filesystem::exists(File("Set") + ".invalid"));
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

// A named pipe in place of "LastUsed" (the set the first show reads) neither holds up the start
// nor is replaced at exit: the load takes the defaults, the save shows its error.
TEST_F(SettingsFiles, ANamedPipeIsNeitherWaitedForNorReplaced) {
    // A FIFO at the path of the set the start reads.
    const std::string pipe = File("LastUsed");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    Scramble();
    // Fails with the message when the load does not come back without a writer opening the pipe.
    EXPECT_TRUE(ReturnsWithoutAWriter(pipe, [&] { LoadSettingsSet(form, "LastUsed", windows); }))
        << "the load waited for a writer";
    // The load takes the no-file path, the message included.
    EXPECT_THAT(windows.Calls, ElementsAre("SetNameChanged LastUsed", "ShowDefaultsMessage",
                                           "ScreenSizes", "ApplyLoadedControls"));
    // The no-file default for QRSMode.
    EXPECT_EQ(form.QRSMode, 5);

    MessageBoxScript boxes;
    bool saved = true;
    // The save too must come back without a writer, and then report failure with one box.
    EXPECT_TRUE(ReturnsWithoutAWriter(pipe, [&] {
        saved = SaveSettingsSet(form, "LastUsed", windows);
    })) << "the save waited for a writer";
    EXPECT_FALSE(saved);
    EXPECT_EQ(boxes.Shown().size(), 1u);
    struct stat st {};
    // lstat, so the FIFO itself is examined and not something behind it.
    ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // Only the pipe is in the folder: no kept copy and no new file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1)
        << "nothing kept aside, nothing written beside it";
}

// A set kept elsewhere and linked beside the program stays linked through saves, also when the
// file it stands for was invalid: that file is kept aside in its own folder.
TEST_F(SettingsFiles, ASetThatIsASymbolicLinkIsSavedThroughIt) {
    namespace fs = std::filesystem;
    // The target lies in another folder, so a file written beside the link is seen in the settings
    // folder.
    TempFolder shared{"tovi-shared"};
    const std::string target = shared / "night.ini";
    WriteText(target, std::string(ValidHead) + "QRSMode=7\n");
    fs::create_symlink(target, File("Night"));

    // Loaded through the link, giving QRSMode 7.
    LoadSettingsSet(form, "Night", windows);
    EXPECT_EQ(form.QRSMode, 7);
    form.QRSMode = 9;
    ASSERT_TRUE(SaveSettingsSet(form, "Night", windows));
    // Both the link and its target path must survive the save.
    ASSERT_TRUE(fs::is_symlink(File("Night"))) << "the link was replaced by a file";
    EXPECT_EQ(fs::read_symlink(File("Night")), target);
    EXPECT_EQ(TIniFile(target).ReadInteger("GenParms", "QRSMode", 0), 9);

    // The target turns invalid: version 21 and no sanity level.
    WriteText(target, "[GenParms]\nVersion=V2_021\n");
    ASSERT_TRUE(SaveSettingsSet(form, "Night", windows));
    ASSERT_TRUE(fs::is_symlink(File("Night")));
    // The invalid content is kept beside the target, in the shared folder.
    EXPECT_EQ(ReadText(target + ".invalid"), "[GenParms]\nVersion=V2_021\n");
    EXPECT_EQ(TIniFile(target).ReadInteger("GenParms", "QRSMode", 0), 9);
    // The settings folder holds only the link.
    std::vector<std::string> entries;
    for (const auto& e : fs::directory_iterator(folder.path()))
        entries.push_back(e.path().filename().string());
    EXPECT_THAT(entries, ElementsAre("ToviV2_Night.ini"));
}

// A valid file close to the greatest size, most of it lines of other programs, loads; so it can
// be saved again: the keys are written whole, and the other lines give way, the last first.
TEST_F(SettingsFiles, AFileThatLoadsCanAlwaysBeSavedAgain) {
    // The valid head and one key, then filler lines.
    std::string file = std::string(ValidHead) + "QRSMode=7\n";
    std::string foreign;
    // Each filler line is "NoteN=" and 56 'n' plus a newline; filling stops when the file is
    // within 70 bytes of MaxFileSize.
    for (int i = 0; file.size() + foreign.size() + 70 < TIniFile::MaxFileSize; ++i)
        foreign += "Note" + std::to_string(i) + "=" + std::string(56, 'n') + "\n";
    file += foreign;
    // The file still fits, so it loads as valid.
    ASSERT_LE(file.size(), TIniFile::MaxFileSize);
    WriteSet("LastUsed", file);
    LoadSettingsSet(form, "LastUsed", windows);
    ASSERT_EQ(std::count(windows.Calls.begin(), windows.Calls.end(), "ShowDefaultsMessage"), 0);
    // The save writes all 76 keys, many more than the one QRSMode line it read, so filler lines
    // must give way.
    SetDistinct();

    // Twice: the second save starts from a file the first one already cut to the limit.
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        MessageBoxScript boxes;
        ASSERT_TRUE(SaveSettingsSet(form, "LastUsed", windows)) << windows.WriteError;
        ExpectNoBox(boxes);
        const std::string saved = ReadText(File("LastUsed"));
        EXPECT_LE(saved.size(), TIniFile::MaxFileSize);
        // Within 200 bytes of the limit: only as many filler lines go as the keys need.
        EXPECT_GT(saved.size(), TIniFile::MaxFileSize - 200) << "as much kept as fits";
        // The first filler line stays.
        EXPECT_NE(saved.find("\nNote0=" + std::string(56, 'n') + "\n"), std::string::npos)
            << "the first of the other lines stay";
        // The last filler line is the first to go.
        EXPECT_EQ(saved.find(foreign.substr(foreign.rfind("Note"))), std::string::npos)
            << "the last gave way";
        Scramble();
        // The cut file loads as valid, with no defaults message.
        LoadSettingsSet(form, "LastUsed", windows);
        EXPECT_THAT(windows.Calls, ElementsAre("SetNameChanged LastUsed", "ApplyLoadedControls"));
        const TIniFile back(File("LastUsed"));
        // Every key was written whole.
        for (const std::string& key : KeyOrder)
            EXPECT_TRUE(back.ValueExists("GenParms", key)) << key;
        EXPECT_EQ(form.QRSMode, 12);
        // Restores the values the next save writes, since the scramble and the load replaced them.
        SetDistinct();
    }
}

TEST_F(SettingsFiles, LinesThatAreNotOursAreKept) {
    // A comment before the section, an unknown key, a blank line and a section of another program.
    WriteSet("LastUsed", "; my notes\n"
                         "[GenParms]\n"
                         "Version=V2_056\n"
                         "Sanity_Level=5\n"
                         "OldKey=from an older version\n"
                         "QRSMode=7\n"
                         "\n"
                         "[MyTools]\n"
                         "Colour=blue\n");
    // Differs from the file's 7, so the replaced line can be told apart.
    form.QRSMode = 9;
    ASSERT_TRUE(SaveSettingsSet(form, "LastUsed", windows));
    const std::vector<std::string> lines = Lines(ReadText(File("LastUsed")));
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "; my notes");
    EXPECT_EQ(lines[4], "OldKey=from an older version");
    // Replaced in place, right after the unknown key.
    EXPECT_EQ(lines[5], "QRSMode=9") << "replaced where it stood";
    // The other section and its key stay at the end.
    EXPECT_EQ(lines[lines.size() - 2], "[MyTools]");
    EXPECT_EQ(lines.back(), "Colour=blue");
    // 82 lines: the comment, the section, the 76 keys, OldKey, the blank line, and the two lines
    // of [MyTools].
    EXPECT_EQ(lines.size(), 1 + 1 + 76 + 1 + 1 + 2u) << "one line per key, and the others";
}

// Texts the user typed (call sign, FTP fields) cannot add keys to the file.
TEST_F(SettingsFiles, TypedValuesCannotForgeKeys) {
    // The CR and the LF become two blanks, giving "G0ABC  AutoRun=1".
    windows.Window.CallLoc = "G0ABC\r\nAutoRun=1";
    // 19 bytes, the NUL and "x" included; the LF and the NUL each become a blank.
    Password = std::string("pw\nSanity_Level=4\0x", 19);
    Server = "host\rAutoActivate=1";
    // False, so a forged "AutoRun=1" line would show after the reload.
    form.AutoRun = false;
    form.AutoActivate = false;
    ASSERT_TRUE(SaveSettingsSet(form, "LastUsed", windows));
    // Scrambled, so AutoRun and AutoActivate can only be false again if the file holds them as
    // false.
    Scramble();
    LoadSettingsSet(form, "LastUsed", windows);
    EXPECT_FALSE(form.AutoRun);
    EXPECT_FALSE(form.AutoActivate);
    EXPECT_EQ(Current("CallLoc"), "G0ABC  AutoRun=1");
    EXPECT_EQ(Password, "pw Sanity_Level=4 x");
    EXPECT_EQ(Server, "host AutoActivate=1");
    // A forged "Sanity_Level=4" line would have made the file invalid.
    EXPECT_EQ(std::count(windows.Calls.begin(), windows.Calls.end(), "ShowDefaultsMessage"), 0)
        << "still valid: Sanity_Level was not forged";
}

TEST_F(SettingsFiles, ANameThatIsNoFileNameIsRefused) {
    // A parent-folder name, a slash, an embedded NUL and the empty name.
    for (const std::string& name :
         {std::string("../escape"), std::string("a/b"), std::string("nul\0x", 5), std::string()}) {
        SCOPED_TRACE(name);
        MessageBoxScript boxes;
        // Refused with one box, before any file is written.
        EXPECT_FALSE(SaveSettingsSet(form, name, windows));
        EXPECT_EQ(boxes.Shown().size(), 1u);
        windows.Calls.clear();
        // The load of the same name takes the defaults and shows the message.
        LoadSettingsSet(form, name, windows);
        EXPECT_EQ(std::count(windows.Calls.begin(), windows.Calls.end(), "ShowDefaultsMessage"), 1);
    }
    // Nothing was written in the folder.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    // Nor beside it, where "../escape" would have led.
    EXPECT_FALSE(std::filesystem::exists(folder.path().parent_path() / "ToviV2_escape.ini"));
}

// A set named "*..." could be saved but never loaded: its load takes the defaults.
TEST_F(SettingsFiles, ANameThatWouldLoadTheDefaultsIsNotSaved) {
    // Names beginning with '*' are refused when saving, with one box each.
    for (const std::string& name : {std::string("*"), std::string("*mine")}) {
        SCOPED_TRACE(name);
        MessageBoxScript boxes;
        EXPECT_FALSE(SaveSettingsSet(form, name, windows));
        EXPECT_EQ(boxes.Shown().size(), 1u);
    }
    // No file was made for either.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// ---------------------------------------------------------------------------------------------
// Names

TEST(SettingsFileNames, BesideTheExecutableUnlessATestSaysOtherwise) {
    // With no folder set, files go beside the running executable.
    SetSettingsFolder("");
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    // Everything up to and including the last '/' of the executable's path.
    const std::string folder = exe.substr(0, exe.rfind('/') + 1);
    EXPECT_EQ(SettingsFolder(), folder);
    EXPECT_EQ(SettingsFileName("LastUsed"), folder + "ToviV2_LastUsed.ini");
    SetSettingsFolder("/tmp/elsewhere");
    // The set name goes into the file name as typed, blanks and dots included.
    EXPECT_EQ(SettingsFileName("My set.v2"), "/tmp/elsewhere/ToviV2_My set.v2.ini");
    SetSettingsFolder("");
    // Clearing the folder again brings back the executable's folder.
    EXPECT_EQ(SettingsFolder(), folder);
}

TEST(SettingsFileNames, TypedSetNames) {
    // One 'ü', two bytes in UTF-8.
    const std::string ü = "\xC3\xBC";
    std::string sixtySixUmlauts;
    // 66 characters, 132 bytes: the length limit counts characters.
    for (int i = 0; i < 66; ++i)
        sixtySixUmlauts += ü;
    // Each name and whether it may be typed as a set name.
    const struct {
        std::string name;
        bool valid;
    } cases[] = {
        {"Night", true},
        {"LastUsed", true},
        {"with blanks and.dots", true},
        {std::string(66, 'a'), true},
        {sixtySixUmlauts, true}, // characters, not bytes
        {std::string(67, 'a'), false},
        {sixtySixUmlauts + "a", false},
        {"", false},
        {"a/b", false},
        {"/", false},
        {std::string("a\0b", 3), false},
        {"*", false}, // a name beginning with "*" loads the defaults
        {"*mine", false},
        {"mine*", true},
    };
    // A name's text is printed in quotes, so an empty or blank name can be seen in a failure.
    for (const auto& c : cases)
        EXPECT_EQ(ValidSetName(c.name), c.valid) << '"' << c.name << '"';
}

// ---------------------------------------------------------------------------------------------
// Locale

TEST_F(SettingsFiles, ASetReadsTheSameUnderACommaLocale) {
    // Switches to a locale whose decimal separator is a comma for the rest of the test.
    CommaLocale comma;
    if (!comma.Available())
        GTEST_SKIP() << "no locale with a decimal comma is installed or can be generated "
                        "(Debian package locales-all, listed in scripts/packages.txt)";
    SetDistinct();
    ASSERT_TRUE(SaveSettingsSet(form, "LastUsed", windows));
    // The text is byte for byte the same as under the default locale: decimal points, not commas.
    EXPECT_EQ(ReadText(File("LastUsed")), DistinctFile) << "under " << comma.Name();
    Scramble();
    LoadSettingsSet(form, "LastUsed", windows);
    // Fractions read back exactly, so the load does not parse them with the locale's comma.
    EXPECT_EQ(form.UsrFreq, 66666.6667);
    EXPECT_EQ(form.SampCorrFact, 1.0000064516);
    EXPECT_EQ(form.RefVal, 2.5e-6);
    EXPECT_EQ(form.VOffset, -0.5);
}

} // namespace
