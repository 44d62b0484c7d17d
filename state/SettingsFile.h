#pragma once
// The settings files: one INI file per named settings set, beside the executable, named
// ToviV2_<name>.ini, with the one section "GenParms". LoadSettingsSet stores a set's values in
// the main form's state, the process-wide variables and the card choice (ApplySettings then
// makes them take effect); SaveSettingsSet writes them. Both run in the GUI thread and open the
// file afresh on each call.
//
// Sets: "LastUsed" (read at the first show, written at exit), "Wine" (written after every
// opening of the sound stream), "*" (no file: the built-in defaults) and the user's own.
//
// A save never leaves half a file: the whole file is written to a temporary file and renamed
// over the old one (TIniFile::UpdateFile), so a crash or a full disk keeps the previous set. A
// file that fails the validity test, or cannot be read at all, is moved to <file>.invalid (or
// <file>.2.invalid ..., never over an earlier one) before a save replaces it; what is no regular
// file is neither read nor replaced. A set that is a symbolic link is saved through it. Lines of
// the file that are not ours are kept, as many as fit within the file's greatest size.

#include "MainState.h"

#include <string>

// ---- file names ----

// The folder of the settings files with its trailing "/": the running executable's folder, never
// the current directory (unless a test has set another).
std::string SettingsFolder();
// For tests: the settings files live in this folder; "" goes back to the executable's.
void SetSettingsFolder(const std::string& folder);
// SettingsFolder() + "ToviV2_" + name + ".ini".
std::string SettingsFileName(const std::string& setName);

constexpr int MaxSetNameLength = 66; // characters
// Whether a set name the user typed may be used: refused when empty, longer than
// MaxSetNameLength characters, holding "/" or NUL (the name becomes part of a path), or
// beginning with "*" (such a name loads the defaults, so the set could never be loaded).
bool ValidSetName(const std::string& name);

// ---- the values that live in the windows ----

// What a save reads from the windows and controls themselves.
struct TWindowSettings {
    int TopPos = 0, LeftPos = 0;     // the main window's top and left
    int SpTopPos = 0, SpLeftPos = 0; // the spectrum window's
    int FSliderPos = 0;              // the frequency slider FSlider's position
    int SensitivityPosition = 40;    // the gauges Sensitivity and Contrast
    int ContrastPosition = 40;
    std::string CallLoc;                   // the text of the label CallLoc
    double HFreqStart = 0, VFreqStart = 0; // the start values of the rulers HFreq and VFreq
};

// What a load gives the controls; the window positions go to the state (TopPos ...).
struct TLoadedControls {
    bool DefaultsTaken = false;   // no valid file (or "*"): check "Use Local Time"
    int FSliderPos = 0;           // set with the slider's change handler muted
    int SensitivityPosition = 40; // the gauges keep their own range (0 to 100)
    int ContrastPosition = 40;
    std::string CallLoc;        // the label's text
    std::string CaptPrefixName; // the capture prefix: the last component of CaptFile
};

// The screen and window sizes the defaults place the windows by.
struct TScreenSizes {
    int ScreenWidth = 0, ScreenHeight = 0;
    int MainFormWidth = 0;  // the main window's width: by default it stands at the right edge
    int SpectrumHeight = 0; // the spectrum window's height: by default 30 pixels above the bottom
};

// What the settings routines ask of the main window, each at its point of the routine.
class TSettingsWindows {
public:
    virtual ~TSettingsWindows() = default;

    // The sizes for the defaults' window positions.
    virtual TScreenSizes ScreenSizes() = 0;
    // Saving: the values as the windows and controls hold them now.
    virtual TWindowSettings ReadWindowSettings() = 0;
    // SetName has changed (by a load, or a save of any set but "Wine"): set the caption
    // (ShowMainCaption). During a load it still shows the device and rate from before the load.
    virtual void SetNameChanged() = 0;
    // Loading: the file is missing or invalid; shows the message form MsgForm modally, before the
    // defaults are taken. Not asked for "*".
    virtual void ShowDefaultsMessage() = 0;
    // Loading, last: the gauges, the labels CallLoc and CFreq (UsrFreq in FloatToStr form), the
    // slider, the time menu items ("Use Local Time" when DefaultsTaken, then "Use UTC Time" when
    // Utime), the ruler offsets (VRulerBias = HOffset, HRulerBias = VOffset), CaptPrefixName, and
    // the WAV split flag (SplitRecording) cleared.
    virtual void ApplyLoadedControls(const TLoadedControls& controls) = 0;
    // Saving failed (detail: the file, the step and the system's reason): the write-error box.
    // The routine then returns normally and the program goes on.
    virtual void ShowWriteError(const std::string& detail);
};

// The write-error box: owned by MsgOwner, captioned "ToviV2 problem", error icon.
void ShowSettingsWriteError();

// ---- the routines ----

// Loads the set into the state; "*" takes the defaults without touching a file or showing the
// message. Sets PromptsAllowed (names beginning with "*" or containing "LastUsed"), SetName and,
// when a file is found, IniPath. Every value that places, sizes, divides or bounds something is
// checked against what the program's own controls can give it (see the .cpp); one outside takes
// the key's default for a missing key, so no file can hang or crash the program.
void LoadSettingsSet(TMainFormState& state, const std::string& name, TSettingsWindows& windows);

// Writes the set; false (after ShowWriteError) when the file could not be written, in which
// case the previous file is still there, whole.
bool SaveSettingsSet(TMainFormState& state, const std::string& name, TSettingsWindows& windows);
