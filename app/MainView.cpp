// The view: clicks on the waterfall (reference, band view, centring), the two rulers dragged to
// pan, the frequency slider, the visual gain, the 0 dB reference, tick and time options, the
// labels under the waterfall, the sound panel, the About box and the calibration.

#include "Main.h"

#include "About.h"
#include "CalibForm.h"
#include "Dialogs.h"
#include "SoundPanel.h"
#include "Spectr.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// ---- the waterfall under the mouse ----

double TMainForm::PowerAt(int x, int y) const {
    // Clicks arrive inside the paint box, but the box and the arrays are resized apart.
    x = std::clamp(x, 0, std::max(GramWidth - 1, 0));
    y = std::clamp(y, 0, std::max(GramHeight - 1, 0));
    // In the 'V' layout the powers are stored row by row from the top left; otherwise they are
    // stored column by column from the right edge, each column from the bottom. Example with
    // GramWidth 4 and GramHeight 3: x 0, y 0 gives (4-1-0)*3 + (3-1-0) = 11, the last of the 12
    // values.
    if (HVStyle == 'V') {
        const size_t i = size_t(y) * GramWidth + x;
        // An index past the end of an array that has not yet grown to the new size reads as power
        // 0.
        return i < PowerV.size() ? PowerV[i] : 0;
    }
    const size_t i = size_t(GramWidth - 1 - x) * GramHeight + (GramHeight - 1 - y);
    return i < PowerH.size() ? PowerH[i] : 0;
}

// Maps a start frequency onto the slider in proportion to the room the view has to move in,
// rounded to the nearest position. Example: ProcessedRate 6000, GramHeight 300, BinWidth 5 gives
// span 3000 - 1500 = 1500, so start 750 with Max 1000 gives position 500. A start beyond the span
// gives Max.
int TMainForm::SliderPositionForStart(double start) const {
    // Written as a negated test so that a NaN start is also treated as 0.
    if (!(start > 0)) start = 0;
    // A waterfall as tall as the band or taller has nowhere to move: the view starts at 0.
    const double span = ProcessedRate / 2 - GramHeight * BinWidth;
    if (!(span > 0)) return 0;
    return int(std::trunc(FSlider->Max * std::min(start / span, 1.0) + 0.5));
}

void TMainForm::GramMouseDown(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
    // A pending reference pick takes the power under the click and makes it the 0 dB reference.
    // The power is read while SpectrumLock is held.
    if (SelectingRef) {
        double v;
        {
            std::lock_guard lock(SpectrumLock);
            v = PowerAt(X, Y);
        }
        // 1e-6 is the floor that ADCRefClick also sets, so the reference stays positive and
        // UseRefClick never takes it as unset.
        RefVal = v >= 1e-6 ? v : 1e-6;
        SelectingRef = false;
        MyRef->Checked = false;
        UseRef->Checked = true;
        Waterfall.AdcRef = false;
        return;
    }
    // A right click toggles the band view, the same as the menu item and the Full band button.
    if (Button == mbRight) {
        BandView1Click(this);
        return;
    }

    double f;
    // In the band view, X runs along the horizontal ruler. The click first returns to the full
    // band; if ChangeAcquisition refuses that change, the view is left as it is.
    if (BandView) {
        f = X * BinWidth + HFInizio;
        const bool left = ChangeAcquisition(TChangeStop::KeepingReplay, [this] {
            BandView = false;
            if (GramDC && LabelFontRotated) GramDC->Canvas->Font->Assign(*LabelFontRotated);
            BandView1->Checked = false;
            for (TControl* c : std::initializer_list<TControl*>{VFreq, FSlider, FullBand, WavSave,
                                                                SaveSync, LSaveSync})
                c->Visible = true;
            for (TControl* c : std::initializer_list<TControl*>{HFreq, MsgToClick1, MsgToClick2})
                c->Visible = false;
            CallModeHandler(QRSMode);
            return TAfterChange::RestartIfRan;
        });
        if (!left) return;
    } else if (Shift.Contains(ssCtrl)) {
        f = PeakFreq;
    } else if (Centering == 1) {
        f = (GramHeight - Y) * BinWidth + VFInizio;
    } else {
        return;
    }

    // The current ruler span is read before the sizes are refreshed, so the spectrum window is
    // resized to the waterfall's new height.
    const double start = VFreq->StartVal, stop = VFreq->StopVal;
    GramWidth = Gram->Width;
    GramHeight = Gram->Height;
    if (FSpectrum) FSpectrum->ResizeSpectrum(GramHeight, float(start), float(stop));
    // Puts f in the middle of the view: with f 2000, height 300 and BinWidth 5 the start is 1250.
    // FSliderChange, which runs unless SliderSetting is set, then moves the rulers to that
    // position.
    FSlider->Position = SliderPositionForStart(f - GramHeight * BinWidth / 2);
}

// ---- the slider and the rulers ----

void TMainForm::FSliderChange(TObject*) {
    // h is the ruler's length in pixels: the height of VFreq in the 'H' layout, the width of HFreq
    // otherwise.
    const int h = HVStyle == 'H' ? int(VFreq->Height) : int(HFreq->Width);
    // Set while this code moves the slider itself, so the rulers are not recomputed from a rounded
    // slider position.
    if (SliderSetting) return;
    // In mode 4 the slider is pinned to 0 and the view starts at 0 in either layout.
    if (QRSMode == 4) {
        SliderSetting = true;
        FSlider->Position = 0;
        SliderSetting = false;
    } else if (HVStyle == 'V') {
        return;
    }
    // The position is taken as a fraction of the room to move in. Example: position 500 of 1000,
    // rate 6000, h 300, BinWidth 5 gives 0.5*(3000-1500) = 750.
    double x = double(FSlider->Position) / FSlider->Max * (ProcessedRate / 2 - h * BinWidth);
    // A band narrower than the ruler gives a negative or NaN start, which is treated as 0.
    if (!(x >= 0)) x = 0;
    VFInizio = x;
    DisplayStart = x;
    VFreq->StartVal = VFInizio;
    VFreq->StopVal = h * BinWidth + VFInizio;
    VFreq->Bias = VRulerBias;
    VMId = (VFreq->StopVal + VFreq->StartVal) / 2;
    FSlider->Repaint();
    VFreq->Refresh();
}

void TMainForm::HFreqMouseDown(TObject*, TMouseButton, TShiftState, int X, int) {
    RulerDragging = true;
    DragLastX = X;
}

void TMainForm::HFreqMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    RulerDragging = false;
}

void TMainForm::HFreqMouseMove(TObject*, TShiftState, int X, int) {
    if (!RulerDragging) return;
    // The band view spans the stream after the first decimation: 6000 S/s, less in the Res
    // modes, which decimate once more.
    const double rate = ResMode && Decim2 > 0 ? double(6000 / Decim2) : 6000.0;
    // Dragging the ruler to the left (X decreasing) moves the view up in frequency, as if the
    // scale were pulled.
    const double df = (DragLastX - X) * BinWidth;
    const double limit = rate / 2 - HFreq->Width * BinWidth;
    DragLastX = X;
    // A step that would pass the top of the band is dropped whole. DragLastX has already moved on,
    // so that movement is lost rather than saved up.
    if (HFInizio + df > limit) return;
    HFInizio = HFInizio + df > 0 ? HFInizio + df : 0;
    DisplayStart = HFInizio;
    HFreq->StartVal = HFInizio;
    HFreq->StopVal = GramWidth * BinWidth + HFInizio;
    HFreq->Refresh();
}

void TMainForm::VFreqMouseDown(TObject*, TMouseButton, TShiftState, int, int Y) {
    RulerDragging = true;
    DragLastY = Y;
}

void TMainForm::VFreqMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    RulerDragging = false;
}

void TMainForm::VFreqMouseMove(TObject*, TShiftState Shift, int, int Y) {
    if (!RulerDragging) return;
    // Dragging down raises the start. With Ctrl held the step is a quarter: 4 px at BinWidth 5
    // gives 20 Hz, or 5 Hz with Ctrl.
    double df = (Y - DragLastY) * BinWidth;
    if (Shift.Contains(ssCtrl)) df /= 4;
    const double limit = ProcessedRate / 2 - VFreq->Height * BinWidth;
    DragLastY = Y;
    if (VFInizio + df > limit) return;
    VFInizio = VFInizio + df > 0 ? VFInizio + df : 0;
    DisplayStart = VFInizio;
    VFreq->StartVal = VFInizio;
    VFreq->StopVal = GramHeight * BinWidth + VFInizio;
    VMId = (VFreq->StopVal + VFreq->StartVal) / 2;
    // The slider follows the ruler. SliderSetting stops FSliderChange from recomputing VFInizio
    // from the rounded position.
    SliderSetting = true;
    FSlider->Position = SliderPositionForStart(VMId - GramHeight * BinWidth / 2);
    SliderSetting = false;
    VFreq->Refresh();
}

void TMainForm::FullBandClick(TObject*) {
    BandView1Click(this);
}

// ---- visual gain and the 0 dB reference ----

void TMainForm::SetVisualGain(int gain) {
    Gain = gain;
    Waterfall.AgcOn = gain == 2;
}

void TMainForm::RBAgcClick(TObject*) {
    SetVisualGain(2);
}
void TMainForm::RBLowClick(TObject*) {
    SetVisualGain(0);
}
void TMainForm::RBHighClick(TObject*) {
    SetVisualGain(1);
}

// The ADC full scale becomes the reference. Any pending pick is cancelled and RefVal returns to
// its floor.
void TMainForm::ADCRefClick(TObject*) {
    ADCRef->Checked = true;
    Waterfall.AdcRef = true;
    SelectingRef = false;
    RefVal = 1e-6;
}

// Arms a pick: the next left click on the waterfall sets RefVal (see GramMouseDown).
void TMainForm::MyRefClick(TObject*) {
    MyRef->Checked = true;
    Waterfall.AdcRef = false;
    SelectingRef = true;
}

void TMainForm::UseRefClick(TObject*) {
    UseRef->Checked = true;
    Waterfall.AdcRef = false;
    // A negative RefVal means no reference is stored yet, so one is picked with the next click.
    if (RefVal < 0) SelectingRef = true;
}

// ---- ticks and time ----

void TMainForm::ShortTicksClick(TObject*) {
    ShortTicks->Checked = true;
    Ticks = 0;
}

void TMainForm::LongTicksClick(TObject*) {
    LongTicks->Checked = true;
    Ticks = 1;
}

void TMainForm::ShowSecondsClick(TObject*) {
    ShowSeconds = true;
    ShowSecondsItem->Checked = true;
}

void TMainForm::OmitSecondsClick(TObject*) {
    ShowSeconds = false;
    OmitSeconds->Checked = true;
}

void TMainForm::LocalTimeClick(TObject*) {
    LocalTime->Checked = true;
    // Changing the clock resets TickSeconds and TickAligned.
    Utime = false;
    TickSeconds = 0;
    TickAligned = false;
}

void TMainForm::UTCTimeClick(TObject*) {
    UTCTime->Checked = true;
    Utime = true;
    TickSeconds = 0;
    TickAligned = false;
}

// ---- labels and small options ----

void TMainForm::GSAbsentClick(TObject*) {
    GSAbsent->Checked = true;
    LGrabber->Caption = "";
    // GrStatus is 0 when absent, 1 online and 2 offline, matching the label shown.
    GrStatus = 0;
}

void TMainForm::GSOnClick(TObject*) {
    GSOn->Checked = true;
    LGrabber->Font->Color = clLime;
    LGrabber->Caption = "Grabber ONLINE";
    GrStatus = 1;
}

void TMainForm::GSOffClick(TObject*) {
    GSOff->Checked = true;
    LGrabber->Font->Color = clRed;
    LGrabber->Caption = "Grabber OFFLINE";
    GrStatus = 2;
}

void TMainForm::AutoRunClick(TObject*) {
    AutoRun = AutoRunItem->Checked;
}

void TMainForm::LCallLocClick(TObject*) {
    std::string text = CallLoc->Caption;
    // InputQuery changes text only when confirmed, so Cancel keeps the caption.
    if (InputQuery("Set call and QTH locator", "Please enter your callsign and your QTH locator",
                   text))
        CallLoc->Caption = text;
}

void TMainForm::SelMixerClick(TObject*) {
    // The sound panel is for the card: a replay gives way to it.
    if (!ReplayPath.empty() && !ChangeAcquisition(TChangeStop::Always, [this] {
            ReplayPath.clear();
            return TAfterChange::StayStopped;
        }))
        return;
    const char* path = std::getenv("PATH");
    // An unset PATH is searched as an empty string. A warning follows if no panel was found or it
    // could not be started.
    const auto panel = FindSoundPanel(path ? path : "", SoundPanelPrograms());
    if (panel && StartDetached(*panel)) return;
    MessageBox(MsgOwner,
               "No sound control panel was found.\nInstall one (for example pavucontrol) or use "
               "the sound settings of your desktop.",
               "Tovi V2", MB_OK | MB_ICONWARNING);
}

void TMainForm::About1Click(TObject*) {
    if (AboutBox) AboutBox->Show();
}

// ---- calibration ----

void TMainForm::CalibClick(TObject*) {
    if (!CalibDlg) return;
    TModalResult result;
    bool reset = false;
    // mrAbort is the Reset button: the dialog is shown again after each Reset until it is closed
    // another way.
    while ((result = CalibDlg->ShowModal()) == mrAbort)
        reset = true;
    if (result != mrOk) {
        // A Reset zeroed the offsets in use: the rulers show them so, whatever came after.
        if (reset) {
            ApplyRulerBiases();
            ShowSpectrumSpan();
        }
        return;
    }
    // On OK the offsets become the ruler biases, and a changed sample rate gives a new BinWidth
    // (6000 / 2048 ≈ 2.93 Hz). Both ruler spans are recomputed from their starts.
    VRulerBias = HOffset;
    HRulerBias = VOffset;
    ApplyRulerBiases();
    ProcessedRate = SRate;
    BinWidth = ProcessedRate / SpecSize;
    // The start shown is that of the ruler that pans in the current layout: horizontal in 'V',
    // vertical otherwise.
    DisplayStart = HVStyle == 'V' ? HFInizio : VFInizio;
    HFreq->StartVal = HFInizio;
    HFreq->StopVal = GramWidth * BinWidth + HFInizio;
    VFreq->StartVal = VFInizio;
    VFreq->StopVal = GramHeight * BinWidth + VFInizio;
    HFreq->Refresh();
    VFreq->Refresh();
    ShowSpectrumSpan();
}

void TMainForm::ShowSpectrumSpan() {
    // Nothing is shown while there is no spectrum window or while it is paused. The ruler in use
    // is HFreq in the band view and VFreq otherwise.
    if (!FSpectrum || FSpectrum->Paused()) return;
    TScaleRuler* ruler = BandView ? static_cast<TScaleRuler*>(HFreq) : VFreq;
    FSpectrum->ShowSpan(float(ruler->StartVal), float(ruler->StopVal));
}

void TMainForm::ApplyRulerBiases() {
    HFreq->Bias = HRulerBias;
    VFreq->Bias = VRulerBias;
}
