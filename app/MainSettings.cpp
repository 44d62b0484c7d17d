// Settings sets: loading and saving them, applying a loaded set to the menus and controls, and
// the named sets of the "Setup" menu.

#include "Main.h"

#include "Msg.h"
#include "File_io.h"
#include "Spectr.h"
#include "SysUtils.h"

void TMainForm::LoadSettings(const std::string& name) { LoadSettingsSet(*this, name, *this); }

void TMainForm::SaveSettings(const std::string& name) { SaveSettingsSet(*this, name, *this); }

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

void TMainForm::SetNameChanged() { ShowMainCaption(); }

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
