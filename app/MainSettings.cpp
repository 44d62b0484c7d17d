// Settings sets: loading and saving them, applying a loaded set to the menus and controls, and
// the named sets of the "Setup" menu.

#include "Main.h"

#include "ClockTexts.h"
#include "Dialogs.h"
#include "FTPUpload.h"
#include "File_io.h"
#include "Modes.h"
#include "Msg.h"
#include "Spectr.h"
#include "SysUtils.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

void TMainForm::LoadSettings(const std::string& name) {
    LoadSettingsSet(*this, name, *this);
    // What other threads read of the set: the upload's folder, the commands' permitted sender.
    if (FTPForm) FTPForm->TakeDirectorySetting();
    CommandSenders.SetOutputAddress(IPAddress);
}

void TMainForm::SaveSettings(const std::string& name) {
    SaveSettingsSet(*this, name, *this);
}

TScreenSizes TMainForm::ScreenSizes() {
    return {Screen->Width(), Screen->Height(), Width, FSpectrum ? int(FSpectrum->Height) : 0};
}

TWindowSettings TMainForm::ReadWindowSettings() {
    TWindowSettings w;
    w.TopPos = Top;
    w.LeftPos = Left;
    if (FSpectrum) {
        w.SpTopPos = FSpectrum->Top;
        w.SpLeftPos = FSpectrum->Left;
    }
    w.FSliderPos = FSlider->Position;
    w.SensitivityPosition = Sensitivity->Progress;
    w.ContrastPosition = Contrast->Progress;
    w.CallLoc = CallLoc->Caption;
    w.HFreqStart = HFreq->StartVal;
    w.VFreqStart = VFreq->StartVal;
    return w;
}

void TMainForm::SetNameChanged() {
    ShowMainCaption();
}

void TMainForm::ShowDefaultsMessage() {
    if (MsgForm) MsgForm->ShowModal();
}

void TMainForm::ApplyLoadedControls(const TLoadedControls& c) {
    Sensitivity->Progress = c.SensitivityPosition;
    Contrast->Progress = c.ContrastPosition;
    Waterfall.SetSensitivityPosition(c.SensitivityPosition, Sensitivity->Max);
    Waterfall.SetContrastPosition(c.ContrastPosition, Contrast->Max);
    CallLoc->Caption = c.CallLoc;
    CFreq->Caption = FloatToStr(UsrFreq);
    SliderSetting = true;
    FSlider->Position = c.FSliderPos;
    SliderSetting = false;
    if (c.DefaultsTaken) LocalTime->Checked = true;
    if (Utime) UTCTime->Checked = true;
    VRulerBias = HOffset;
    HRulerBias = VOffset;
    CaptPrefixName = c.CaptPrefixName;
    SplitRecording = false;
}

void TMainForm::ApplySettings() {
    // The set's own mode and band view: SAQ chooses QRSS 3 on its way, and the band view is
    // inverted below.
    const int loadedMode = QRSMode;
    const bool loadedBandView = BandView;
    TScaleRuler* ruler = BandView ? static_cast<TScaleRuler*>(HFreq) : VFreq;
    GramWidth = Gram->Width;
    GramHeight = Gram->Height;
    FSpectrum->ResizeSpectrum(BandView ? GramWidth : GramHeight, float(ruler->StartVal),
                              float(ruler->StopVal));
    // At the first show the window is becoming visible already.
    if (FirstShowDone) Show();

    // The band-view switch at the end runs its full path into the loaded value. While a WAV
    // file is recorded or replayed it is refused: the handlers in between then work in the
    // layout in force, which the band-view item's mark shows (the set's own layout letter came
    // from the file), and BandView and HVStyle say what is in force at the end.
    if (WavFileBusy(*this)) {
        BandView = BandView1->Checked;
        HVStyle = BandView ? 'V' : 'H';
    } else {
        BandView = !loadedBandView;
    }
    if (HVStyle == 'H') FSliderChange(this);

    switch (Gain) {
    case 0:
        RBLow->Checked = true;
        Waterfall.AgcOn = false;
        break;
    case 1:
        RBHigh->Checked = true;
        Waterfall.AgcOn = false;
        break;
    case 2:
        RBAgc->Checked = true;
        Waterfall.AgcOn = true;
        break;
    default:
        break;
    }
    if (Ticks == 0) ShortTicks->Checked = true;
    if (Ticks == 1) LongTicks->Checked = true;
    if (TickPos == 0) TopTicksClick(this);
    if (TickPos == 1) BottomTicksClick(this);
    if (Priv == 0) PrivTimeClick(this);
    if (Priv == 1) PrivFreqClick(this);

    // The range first: the mode derives Decim1 from the card rate the range has set.
    if (TMenuItem* item = RangeItem(FRange)) item->OnClick(this);
    CallModeHandler(loadedMode);
    // A refused CW (NDB) leaves the mode in force marked: that mode goes on, with the new range.
    if (FindMode(QRSMode) && !ModeItem(QRSMode)->Checked && MarkedMode() >= 0) {
        QRSMode = MarkedMode();
        CallModeHandler(QRSMode);
    }
    // After the mode, whose SetMode applied the speed then in force.
    if (TMenuItem* item = SpeedItem(Speed)) item->OnClick(this);

    if (PolyFFT) {
        PolyOnClick(this);
        PolyOn->Checked = true;
    } else {
        PolyOffClick(this);
        PolyOff->Checked = true;
    }
    // Palette 2 has no item.
    const std::array<TMenuItem*, 5> palettes{LogPal, LinPal, nullptr, NewPal, Sunrise};
    if (WichPal >= 0 && WichPal < int(palettes.size()) && palettes[size_t(WichPal)]) {
        palettes[size_t(WichPal)]->Checked = true;
        Waterfall.LoadWaterfallPalette(unsigned(WichPal));
    }
    if (GrStatus == 0) GSAbsentClick(this);
    if (GrStatus == 1) GSOnClick(this);
    if (GrStatus == 2) GSOffClick(this);
    if (ShowSeconds)
        ShowSecondsClick(this);
    else
        OmitSecondsClick(this);
    if (FTPPort == 21) FTPport21Click(this);
    if (FTPPort == 22) FTPport22Click(this);
    if (FTPPort == 23) FTPport23Click(this);
    if (Utime)
        UTCTimeClick(this);
    else
        LocalTimeClick(this);
    if (AvgBoth)
        AvgBothClick(this);
    else
        AvgSpecClick(this);
    if (AutoRate)
        Auto_rateClick(this);
    else
        Userchosensamplingrate1Click(this);

    if (BandView != loadedBandView) BandView1Click(this);

    AutoRunItem->Checked = AutoRun;
    ExclAudioItem->Checked = ExclAudio;
    Waterfall.SetSensitivityPosition(Sensitivity->Progress, Sensitivity->Max);
    Waterfall.SetContrastPosition(Contrast->Progress, Contrast->Max);
    if (UseRef->Checked && RefVal < 0) SelectingRef = true;
    TickInterval = TickInt != 0 ? UserTickInt : AutoTickInterval;
    AutoIntv->Checked = TickInt == 0;
    UserIntv->Checked = TickInt != 0;
    AvgCombo->Text = FloatToStr(AverageFactor);
    // Last, so that no handler above can move the windows elsewhere.
    SetBounds(LeftPos, TopPos, Width, Height);
    FSpectrum->SetBounds(SpLeftPos, SpTopPos, FSpectrum->Width, FSpectrum->Height);
}

// ---- the named sets ----

namespace {

constexpr const char* SetFilePrefix = "ToviV2_";

// The sets in the settings folder, by name; none when the folder holds no ".ini" entry at all.
std::optional<std::vector<std::string>> ListSets(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) return std::nullopt;
    bool found = false;
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : entries) {
        const std::string file = entry.path().filename().string();
        if (file.size() < 4 || file.compare(file.size() - 4, 4, ".ini") != 0) continue;
        found = true;
        if (file[0] == '.' || entry.is_directory(error)) continue;
        if (file.compare(0, 7, SetFilePrefix) != 0) continue; // the case counts
        names.push_back(file.substr(7, file.rfind('.') - 7));
    }
    if (!found) return std::nullopt;
    // The directory gives no order of its own; the user finds a set by its name.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

void TMainForm::SaveAsClick(TObject*) {
    // After "Load Default Settings" the set name is "*", which no set can have; the caption
    // calls the defaults "Last Used", and that set is what the next start reads.
    std::string name = TMainFormState::SetName;
    if (!name.empty() && name[0] == '*') name = "LastUsed";
    if (!InputQuery("Save Settings as...", "Please enter the name for the settings to be saved",
                    name) ||
        name.empty())
        return;
    // The name becomes part of a file name: no folder, nothing the file system cannot take; and
    // a name beginning with "*" would load the defaults instead of the set.
    if (!ValidSetName(name)) {
        MessageBox(Handle(),
                   "'" + name + "' cannot be the name of a settings set.\nUse at most " +
                       std::to_string(MaxSetNameLength) +
                       " characters, without '/' and not beginning with '*'.",
                   "Tovi V2", MB_OK | MB_ICONERROR);
        return;
    }
    SaveSettings(name);
}

void TMainForm::LoadFromClick(TObject*) {
    const auto names = ListSets(SettingsFolder());
    if (!names) return;
    DelPanel->Visible = true;
    Configs->Items->Clear();
    for (const std::string& name : *names)
        Configs->Items->Add(name);
    Configs->Visible = true;
    Configs->SetFocus();
}

void TMainForm::ConfigsKeyPress(TObject* Sender, char& Key) {
    if (Key == 27) {
        Configs->Visible = false;
        DelPanel->Visible = false;
    } else if (Key == 13) {
        ConfigsMouseUp(Sender, mbLeft, TShiftState(), 0, 0);
    } else {
        Key = 0; // typing does not move the selection
    }
}

void TMainForm::ConfigsMouseUp(TObject*, TMouseButton Button, TShiftState Shift, int, int) {
    Configs->Visible = false;
    DelPanel->Visible = false;
    const int index = Configs->ItemIndex;
    if (index < 0 || index >= Configs->Items->Count()) return;
    const std::string name = (*Configs->Items)[index];
    if (Button == mbLeft && Shift.Contains(ssCtrl)) {
        if (name.empty()) return;
        const int answer =
            MessageBox(Handle(), " Are you sure you want to delete the entry '" + name + "' ?",
                       " Tovi", MB_YESNO);
        if (answer != IDNO) {
            std::error_code ignored;
            std::filesystem::remove(SettingsFileName(name), ignored);
        }
        return;
    }
    if (Button == mbRight || name.empty()) return;

    ChangeAcquisition(TChangeStop::KeepingReplay, [&] {
        LoadingNamedSet = true;
        LoadSettings(name);
        // SetVertInc centres the slider again; the set's position is put back.
        const int position = FSlider->Position;
        SetVertInc(VerticalInc);
        FSlider->Position = position;
        ApplySettings();
        LoadingNamedSet = false;
        return TAfterChange::RestartIfRan;
    });
}

void TMainForm::LoadDefaultClick(TObject*) {
    LoadSettings("*");
    SetBounds(LeftPos, TopPos, Width, Height);
    // The defaults have cleared the chosen device.
    SelSoundCardClick(this);
    ReadTime(SysTime, Utime);
    PrevClock = ClockFromSystemTime(SysTime);
    ApplySettings();
    SetVertInc(VerticalInc);
    FileLogStopClick(this);
}
