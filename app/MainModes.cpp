// Modes, speeds, frequency ranges and sampling rates: the menu handlers. The choices themselves
// (state/: Modes, Speeds, Ranges) change the shared state in the order that matters and ask
// their questions; these handlers give them the window's part (acquisition stop, buffers, the
// rate check) and put what they return into the menus, labels, rulers, slider and timer.

#include "Main.h"

#include "Dialogs.h"
#include "Modes.h"
#include "Ranges.h"
#include "SoundBuffers.h"
#include "Spectr.h"
#include "Speeds.h"

namespace {

// What a choice asks of the window, done by the main window.
class TWindowChoices final : public TChoiceWindow {
public:
    // Holds the form by reference; each handler builds one on its own stack for a single choice
    // call, so it never outlives the form it forwards to.
    explicit TWindowChoices(TMainForm& form) : form_(form) {}
    void StopAcquisition(bool endReplay) override { form_.StopAcquisition(endReplay); }
    // Frees before allocating and reports only the result of AllocBuffers, so false tells the
    // choice that the new buffers could not be made.
    bool RemakeBuffers() override {
        FreeBuffers();
        return AllocBuffers();
    }
    bool CheckSamplingRate(double value) override { return form_.CheckSamplingRate(value); }
    int InitPa() override { return form_.InitPa(); }

private:
    TMainForm& form_;
};

} // namespace

// Copies slider, ruler and timer values into a plain struct, so a choice reads the window's state
// without touching its controls; the interval is narrowed from DWORD to int.
TViewControls TMainForm::ViewControls() const {
    TViewControls c;
    c.FSliderMax = FSlider->Max;
    c.FSliderPosition = FSlider->Position;
    c.VFreqHeight = VFreq->Height;
    c.FFTInterval = static_cast<int>(FFT_Timer->Interval());
    return c;
}

// Indexed by mode number, with slot 3 empty: ModeItem(3) is nullptr and ModeItem(5) is
// N03secdots1. A negative or too large number also gives nullptr, which ShowModeChoice tests
// before marking.
TMenuItem* TMainForm::ModeItem(int qrsMode) const {
    const std::array<TMenuItem*, 13> items{
        RES44,       RES179,      RES357,      nullptr,      FastCW,       N03secdots1, N10secdots1,
        N20secdots1, N30secdots1, N60secdots1, N120secdots1, N480secdots1, N960secdots1};
    return qrsMode >= 0 && qrsMode < int(items.size()) ? items[size_t(qrsMode)] : nullptr;
}

// Returns the mode of the first row, in ModeRows order, whose item is checked, or -1 when none is.
int TMainForm::MarkedMode() const {
    for (const TModeRow& row : ModeRows())
        if (ModeItem(row.QRSMode)->Checked) return row.QRSMode;
    return -1;
}

// Slots follow the Speed menu, 0 for Extra Slow to 4 for Xfast. The five initializers only compile
// if SpeedCount is at least five, so 0 to 4 always find an item.
TMenuItem* TMainForm::SpeedItem(int speed) const {
    const std::array<TMenuItem*, SpeedCount> items{SpeedXSlow, SpeedSlow, SpeedNormal, SpeedFast,
                                                   SpeedXFast};
    return speed >= 0 && speed < SpeedCount ? items[size_t(speed)] : nullptr;
}

// Slot 3 is empty as in ModeItem, so range 4 is SAQ and 9 the user frequency; a number with no
// item gives nullptr.
TMenuItem* TMainForm::RangeItem(int fRange) const {
    const std::array<TMenuItem*, 10> items{BBand, VLF5170, VLF8270, nullptr, SAQ,
                                           JAP40, MSF60,   RBU,     DCF77,   UserFreq};
    return fRange >= 0 && fRange < int(items.size()) ? items[size_t(fRange)] : nullptr;
}

void TMainForm::ShowSpeedView(const TSpeedView& view) {
    // A new interval applies at once, not after the rest of the old wait.
    FFT_Timer->Stop();
    FFT_Timer->Interval = static_cast<DWORD>(view.FFTInterval);
    if (view.ModeLabel) LMode->Caption = *view.ModeLabel;
}

void TMainForm::ShowRangeView(const TRangeView& view) {
    if (TMenuItem* item = RangeItem(view.MarkedRange)) item->Checked = true;
    if (view.FreqLabel) CFreq->Caption = *view.FreqLabel;
}

// A view carrying nothing changes nothing: each mark and label is set only when the choice holds
// it.
void TMainForm::ShowModeChoice(const TModeChoice& choice) {
    if (choice.Refused) return; // the mode in force keeps its mark
    // A base-band range view, when present, is shown before the mode's mark and controls.
    if (choice.BaseBand) ShowRangeView(*choice.BaseBand);
    if (TMenuItem* item = ModeItem(choice.MarkedMode)) item->Checked = true;
    if (choice.View) {
        const TModeView& view = *choice.View;
        // An ending choice keeps the marks set above but touches no slider, timer or label.
        if (view.Ending) return;
        if (view.RestoreGramH) Waterfall.RestoreGramH = true;
        // Its change handler moves the vertical ruler to the new start.
        FSlider->Position = view.FSliderPosition;
        ShowSpeedView(view.Speed);
        LFFTbin->Caption = view.BinSizeLabel;
    } else if (choice.BandView) {
        // Band view sets the horizontal ruler's ends instead of the slider, since that ruler
        // replaces the vertical one in band view.
        const TBandViewSetup& setup = *choice.BandView;
        if (setup.Ending) return;
        HFreq->StartVal = setup.HFreqStart;
        HFreq->StopVal = setup.HFreqStop;
        ShowSpeedView(setup.Speed);
        LFFTbin->Caption = setup.BinSizeLabel;
    }
}

// The guard is false while another change of what runs is under way; the click is then dropped,
// not queued, and nothing is marked.
void TMainForm::ChooseModeItem(int qrsMode) {
    const TAcquisitionChange change(*this);
    if (!change) return;
    TWindowChoices window(*this);
    ShowModeChoice(ChooseMode(*this, window, qrsMode, ViewControls()));
}

void TMainForm::RES44Click(TObject*) {
    ChooseModeItem(0);
}
void TMainForm::RES179Click(TObject*) {
    ChooseModeItem(1);
}
void TMainForm::RES357Click(TObject*) {
    ChooseModeItem(2);
}
void TMainForm::FastCWClick(TObject*) {
    ChooseModeItem(CWMode);
}
void TMainForm::N03secdots1Click(TObject*) {
    ChooseModeItem(Qrss3Mode);
}
void TMainForm::N10secdots1Click(TObject*) {
    ChooseModeItem(6);
}
void TMainForm::N20secdots1Click(TObject*) {
    ChooseModeItem(7);
}
void TMainForm::N30secdots1Click(TObject*) {
    ChooseModeItem(8);
}
void TMainForm::N60secdots1Click(TObject*) {
    ChooseModeItem(9);
}
void TMainForm::N120secdots1Click(TObject*) {
    ChooseModeItem(10);
}
void TMainForm::N480secdots1Click(TObject*) {
    ChooseModeItem(11);
}
void TMainForm::N960secdots1Click(TObject*) {
    ChooseModeItem(12);
}

// A mode number from elsewhere gets the same guard and marks as a menu click.
void TMainForm::CallModeHandler(int mode) {
    if (FindMode(mode)) ChooseModeItem(mode); // 3 and unknown values have no item
}

// Needs GramDC to exist, as its canvas takes the label font: the plain font in band view, the
// rotated one otherwise.
void TMainForm::ShowBandViewControls(bool bandView) {
    GramDC->Canvas->Font->Assign(bandView ? *LabelFont : *LabelFontRotated);
    // The replay count (it stays after a replay) would lie over the band view's ruler.
    for (TControl* c : std::initializer_list<TControl*>{VFreq, FSlider, FullBand, WavSave, SaveSync,
                                                        LSaveSync, LSamples})
        c->Visible = !bandView;
    for (TControl* c : std::initializer_list<TControl*>{HFreq, MsgToClick1, MsgToClick2})
        c->Visible = bandView;
    // The replay controls come back with a replay, not with the normal layout.
    if (bandView)
        for (TControl* c : std::initializer_list<TControl*>{LThrottle, BNormal, BFull, BReplay})
            c->Visible = false;
    // Band View is a plain item, not a radio one, so its mark is set here by hand.
    BandView1->Checked = bandView;
}

void TMainForm::BandView1Click(TObject*) {
    const TAcquisitionChange change(*this);
    if (!change) return;
    TWindowChoices window(*this);
    const TBandViewChoice choice = ToggleBandView(*this, window, ViewControls());
    if (choice.Refused) return;
    if (choice.BandView) {
        // Entering band view: the horizontal ruler takes the choice's ends, and the band controls
        // are shown after the speed view.
        Waterfall.RestoreGramV = true;
        HFreq->StartVal = choice.HFreqStart;
        HFreq->StopVal = choice.HFreqStop;
        if (choice.Speed) ShowSpeedView(*choice.Speed);
        ShowBandViewControls(true);
    } else {
        // Leaving: the normal controls come back first, then the mode's marks, and FSliderChange
        // places the vertical ruler for the slider's current position.
        ShowBandViewControls(false);
        if (choice.Mode) ShowModeChoice(*choice.Mode);
        FSliderChange(this);
    }
    // The ruler is picked from the state after the toggle, and the sizes are refreshed from the
    // paint box first: band view spreads the spectrum across the width, the normal view down the
    // height.
    TScaleRuler* ruler = BandView ? static_cast<TScaleRuler*>(HFreq) : VFreq;
    GramWidth = Gram->Width;
    GramHeight = Gram->Height;
    FSpectrum->ResizeSpectrum(BandView ? GramWidth : GramHeight, float(ruler->StartVal),
                              float(ruler->StopVal));
    LFFTbin->Caption = choice.BinSizeLabel;
    (choice.AutoTicks ? AutoIntv : UserIntv)->Checked = true;
}

void TMainForm::PolyOnClick(TObject*) {
    LPoly->Caption = SetPolyFFT(*this, true);
}
void TMainForm::PolyOffClick(TObject*) {
    LPoly->Caption = SetPolyFFT(*this, false);
}

// Unlike mode and range choices, no acquisition guard; the speed item is marked before the choice
// runs.
void TMainForm::ChooseSpeedItem(int speed) {
    SpeedItem(speed)->Checked = true;
    ShowSpeedView(ChooseSpeed(*this, speed, static_cast<int>(FFT_Timer->Interval())));
}

void TMainForm::SpeedXSlowClick(TObject*) {
    ChooseSpeedItem(0);
}
void TMainForm::SpeedSlowClick(TObject*) {
    ChooseSpeedItem(1);
}
void TMainForm::SpeedNormalClick(TObject*) {
    ChooseSpeedItem(2);
}
void TMainForm::SpeedFastClick(TObject*) {
    ChooseSpeedItem(3);
}
void TMainForm::SpeedXFastClick(TObject*) {
    ChooseSpeedItem(4);
}

void TMainForm::ChoosePrivItem(int priv) {
    (priv == 0 ? PrivTime : PrivFreq)->Checked = true;
    // An empty result changes nothing more; otherwise the speed item is re-marked from the state's
    // Speed before the new interval applies.
    const auto view = ChoosePriv(*this, priv, static_cast<int>(FFT_Timer->Interval()));
    if (!view) return;
    if (TMenuItem* item = SpeedItem(Speed)) item->Checked = true;
    ShowSpeedView(*view);
}

void TMainForm::PrivTimeClick(TObject*) {
    ChoosePrivItem(0);
}
void TMainForm::PrivFreqClick(TObject*) {
    ChoosePrivItem(1);
}

// The range view is always shown; a mode choice follows only when the range brought one.
void TMainForm::ChooseRangeItem(int fRange) {
    const TAcquisitionChange change(*this);
    if (!change) return;
    TWindowChoices window(*this);
    const TRangeChoice choice = ChooseRange(*this, window, fRange, ViewControls());
    ShowRangeView(choice.View);
    if (choice.Mode) ShowModeChoice(*choice.Mode);
}

void TMainForm::BBandClick(TObject*) {
    ChooseRangeItem(BaseBandRange);
}
void TMainForm::VLF5170Click(TObject*) {
    ChooseRangeItem(1);
}
void TMainForm::VLF8270Click(TObject*) {
    ChooseRangeItem(2);
}
void TMainForm::SAQClick(TObject*) {
    ChooseRangeItem(SAQRange);
}
void TMainForm::JAP40Click(TObject*) {
    ChooseRangeItem(5);
}
void TMainForm::MSF60Click(TObject*) {
    ChooseRangeItem(6);
}
void TMainForm::RBUClick(TObject*) {
    ChooseRangeItem(7);
}
void TMainForm::DCF77Click(TObject*) {
    ChooseRangeItem(DCF77Range);
}

void TMainForm::UserFreqClick(TObject*) {
    const TAcquisitionChange change(*this);
    if (!change) return;
    // The frequency label is the starting answer and is passed unchanged when UserFreqAsks is
    // false; a cancelled question returns with nothing chosen.
    std::string text = CFreq->Caption;
    if (UserFreqAsks(*this) && !InputQuery(RangePromptCaption, UserFreqPrompt, text)) return;
    TWindowChoices window(*this);
    ShowRangeView(ChooseUserFreq(*this, window, text).View);
}

void TMainForm::Auto_rateClick(TObject*) {
    const TAcquisitionChange change(*this);
    if (!change) return;
    Auto_rate->Checked = true;
    TWindowChoices window(*this);
    ChooseAutoRate(*this, window);
}

void TMainForm::Userchosensamplingrate1Click(TObject*) {
    const TAcquisitionChange change(*this);
    if (!change) return;
    std::string text = UserRateText(*this);
    Userchosensamplingrate1->Checked = true;
    bool taken = false;
    if (!UserRateAsks(*this) || InputQuery(RangePromptCaption, UserRatePrompt, text)) {
        TWindowChoices window(*this);
        taken = ChooseUserRate(*this, window, text);
    }
    // Cancelled or refused: the rate in force keeps its mark.
    if (!taken && AutoRate) Auto_rate->Checked = true;
}
