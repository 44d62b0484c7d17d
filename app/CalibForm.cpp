#include "CalibForm.h"

#include "DrLabel.h"
#include "ExtCtrls.h"
#include "Main.h"
#include "NumberText.h"
#include "Ranges.h"
#include "StdCtrls.h"

#include <algorithm>

TCalibDlg* CalibDlg = nullptr;

namespace {

const char* const HelpText[] = {
    "This panel allows to exactly calibrate the frequency scales ",
    "of Tovi.  For this, you need to perform the following task :",
    "",
    "Measure with the greatest accuracy you can achieve",
    "an audio tone, input its value in the field below, together",
    "with the value that Tovi will display when fed with that ",
    "signal.   Use a high resolution of Tovi, and use the",
    "value shown with the peak label on the first row of",
    "the spectrum display",
    "",
    "Optionally, you can input an offset value to be added ",
    "to the frequency scale of Tovi. This can be useful when",
    "dealing with a fix frequency error, e.g. a BFO offset.",
    "Remember, the offset will be 'added'. So, if you want ",
    "instead to subtract it, give it a negative value.",
};

template <class T> T* Place(TForm* form, int left, int top, int width, int height) {
    auto* control = new T(form);
    control->Parent = form;
    control->SetBounds(left, top, width, height);
    return control;
}

TDRLabel* FieldLabel(TForm* form, int left, int top, const std::string& text) {
    auto* label = Place<TDRLabel>(form, left, top, 0, 0);
    label->Transparent = true;
    label->Caption = text;
    return label;
}

// A number as the user may type it: "." or "," before the decimals.
std::optional<double> FieldValue(const std::string& text) {
    std::string number = text;
    std::replace(number.begin(), number.end(), ',', '.');
    return ParseFloat(number);
}

bool FrequencyKey(char key) {
    return (key >= '0' && key <= '9') || key == 8 || key == ',' || key == '.';
}

} // namespace

TCalibDlg::TCalibDlg(TComponent* AOwner) : TForm(AOwner) {
    Caption = "Tovi Frequency Scale Calibration";
    BorderStyle = bsDialog;
    Position = poMainFormCenter;
    ClientWidth = 420;
    ClientHeight = 392;
    OnShow = Handler(this, &TCalibDlg::FormShow);

    OKBtn = Place<TButton>(this, 60, 352, 75, 25);
    OKBtn->Caption = "OK";
    OKBtn->Default = true;
    // OKBtnClick gives the result itself, only once the entries are valid: a result set
    // before the check would already have ended the modal loop.
    OKBtn->OnClick = Handler(this, &TCalibDlg::OKBtnClick);

    CancelBtn = Place<TButton>(this, 285, 352, 75, 25);
    CancelBtn->Caption = "Cancel";
    CancelBtn->Cancel = true;
    CancelBtn->ModalResult = mrCancel;

    Bevel1 = Place<TBevel>(this, 8, 8, 404, 334);
    Bevel1->Shape = bsFrame;

    Memo1 = Place<TMemo>(this, 16, 16, 388, 236);
    Memo1->ReadOnly = true;
    Memo1->Alignment = taCenter;
    Memo1->TabStop = false;
    for (const char* line : HelpText)
        Memo1->Lines->Add(line);
    Memo1->OnKeyPress = Handler(this, &TCalibDlg::Memo1KeyPress);

    // Three columns, each field under its label, the labels a word's width and more apart.
    constexpr int Columns[3] = {24, 152, 280};
    constexpr int FieldWidth = 112;
    FReal = Place<TEdit>(this, Columns[0], 282, FieldWidth, 21);
    FReal->Text = "1000";
    FReal->OnKeyPress = Handler(this, &TCalibDlg::FRealKeyPress);
    FDisplayed = Place<TEdit>(this, Columns[1], 282, FieldWidth, 21);
    FDisplayed->Text = "1000";
    FDisplayed->OnKeyPress = Handler(this, &TCalibDlg::FDisplayedKeyPress);
    LFReal = FieldLabel(this, Columns[0], 264, "Measured frequency");
    LFDisp = FieldLabel(this, Columns[1], 264, "Displayed frequency");
    LOffset = FieldLabel(this, Columns[2], 264, "Offset");
    FOffset = Place<TEdit>(this, Columns[2], 282, FieldWidth, 21);
    FOffset->Text = "0";
    FOffset->OnKeyPress = Handler(this, &TCalibDlg::FOffsetKeyPress);

    ResetBtn = Place<TButton>(this, 172, 352, 75, 25);
    ResetBtn->Caption = "Reset";
    ResetBtn->OnClick = Handler(this, &TCalibDlg::ResetBtnClick);
}

TMainForm* TCalibDlg::Window() const {
    return Target ? Target : MainWindow();
}

void TCalibDlg::FormShow(TObject*) {
    TMainForm* w = Window();
    if (!w) return;
    FReal->Text = GeneralText(w->HFReal);
    FDisplayed->Text = GeneralText(w->HFDisp);
    FOffset->Text = GeneralText(w->VRulerBias);
}

void TCalibDlg::FRealKeyPress(TObject*, char& Key) {
    if (!FrequencyKey(Key)) Key = 0;
}

void TCalibDlg::FDisplayedKeyPress(TObject*, char& Key) {
    if (!FrequencyKey(Key)) Key = 0;
}

void TCalibDlg::FOffsetKeyPress(TObject*, char& Key) {
    if (!FrequencyKey(Key) && Key != '-') Key = 0;
}

void TCalibDlg::Memo1KeyPress(TObject*, char& Key) {
    Key = 0;
}

void TCalibDlg::OKBtnClick(TObject*) {
    TMainForm* w = Window();
    if (!w) return;
    if (FReal->Text().empty()) FReal->Text = "1000";
    if (FDisplayed->Text().empty()) FDisplayed->Text = "1000";
    if (FOffset->Text().empty()) FOffset->Text = "0";

    const auto measured = FieldValue(FReal->Text);
    const auto displayed = FieldValue(FDisplayed->Text);
    const auto offset = FieldValue(FOffset->Text);
    // A field that is no number, or a frequency of 0: the dialog stays for the user to
    // correct it, and nothing is stored.
    if (!measured || !displayed || !offset || *measured == 0 || *displayed == 0) return;
    const double d = *displayed - *measured;
    const double factor = w->UsrFreq != 0 ? (w->UsrFreq + d) / w->UsrFreq : 1;
    // A displayed frequency at or below minus the range's centre would give a rate of
    // infinity or below 0: refused like any other invalid entry.
    if (!ValidCorrectionFactor(factor)) return;
    // The new rate takes effect at once: a running acquisition stops and starts again with it
    // (a replay gives way to the sound card). While another change waits (the exit waiting for
    // an upload, say) none can be made: the dialog stays, and nothing is stored.
    const bool stored = w->ChangeAcquisition(TMainForm::TChangeStop::EndingReplay, [&] {
        w->HFReal = *measured;
        w->HFDisp = *displayed;
        w->SampCorrFact = factor;
        CorrectedRate = CorrectedRateFor(StreamRate, factor);
        w->HOffset = *offset;
        w->VOffset = *offset;
        ReapplyMode = true;
        return TMainForm::TAfterChange::RestartIfRan;
    });
    if (stored) ModalResult = mrOk;
}

void TCalibDlg::ResetBtnClick(TObject*) {
    TMainForm* w = Window();
    if (!w) return;
    FReal->Text = "1000";
    FDisplayed->Text = "1000";
    w->HFReal = 1000;
    w->HFDisp = 1000;
    w->SampCorrFact = 1;
    // No correction means the card's own rate, for the next start too.
    CorrectedRate = StreamRate;
    w->HRulerBias = 0;
    w->VRulerBias = 0;
    ReapplyMode = true;
    ModalResult = mrAbort;
}
