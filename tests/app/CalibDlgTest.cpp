// The frequency calibration dialog, shown from the main window's menu and answered by a
// script: the correction factor and the corrected rate, the offset on rulers and read-outs,
// Reset, Cancel, and the entries that keep the dialog open.

#include "CalibForm.h"

#include "DrLabel.h"
#include "Main.h"
#include "StdCtrls.h"
#include "TScale.h"
#include "support/MainWindowFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class Calibration : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        Make();
        ASSERT_NE(CalibDlg, nullptr);
        form->UsrFreq = 77500;
        StreamRate = 48000;
        CorrectedRate = 48000;
        ReapplyMode = false;
        modalScript = std::make_unique<ModalScript>(); // after the first show's own questions
    }
    void TearDown() override {
        modalScript.reset();
        MainWindowFixture::TearDown();
    }
    static TCalibDlg& Dlg(TForm& f) { return static_cast<TCalibDlg&>(f); }
    // One show of the dialog: the three fields typed, then a button.
    static ModalScript::Action Fill(std::string real, std::string shown, std::string offset) {
        // The lambda copies the three strings, since it runs later, when the dialog is shown,
        // after Fill has returned.
        return [=](TForm& f) {
            Dlg(f).FReal->Text = real;
            Dlg(f).FDisplayed->Text = shown;
            Dlg(f).FOffset->Text = offset;
        };
    }
    static void Ok(TForm& f) { Dlg(f).OKBtn->Click(); }
    static void Cancel(TForm& f) { Dlg(f).CancelBtn->Click(); }
    static void Reset(TForm& f) { Dlg(f).ResetBtn->Click(); }
    std::unique_ptr<ModalScript> modalScript;
    ModalScript& modal() { return *modalScript; }
};

// The expected values fit factor = 1 + (displayed − measured) / UsrFreq: 1 + 0.5 / 77500 =
// 1.0000064516, and CorrectedRate = 48000 / 1.0000064516 ≈ 47999.6903, a touch below the stream
// rate.
TEST_F(Calibration, WorkedExample) {
    modal().Then({Fill("1000", "1000.5", "0"), Ok});
    form->Calib->Click();
    EXPECT_EQ(modal().Shown(), std::vector<std::string>{"Tovi Frequency Scale Calibration"});
    EXPECT_EQ(modal().TimedOut(), 0);
    EXPECT_NEAR(form->SampCorrFact, 1.0000064516, 1e-10);
    EXPECT_NEAR(CorrectedRate, 47999.6903, 1e-4);
    EXPECT_LT(CorrectedRate, StreamRate) << "shown above the true one: the card is slower";
    EXPECT_EQ(form->HFReal, 1000);
    EXPECT_EQ(form->HFDisp, 1000.5);
    EXPECT_TRUE(ReapplyMode);
}

TEST_F(Calibration, ShowFillsTheFieldsFromTheStoredValues) {
    form->HFReal = 1234.5;
    form->HFDisp = 1234.75;
    form->VRulerBias = -12.25;
    std::vector<std::string> fields;
    modal().Then(
        {[&](TForm& f) {
             fields = {Dlg(f).FReal->Text(), Dlg(f).FDisplayed->Text(), Dlg(f).FOffset->Text()};
         },
         Cancel});
    form->Calib->Click();
    EXPECT_EQ(fields, (std::vector<std::string>{"1234.5", "1234.75", "-12.25"}));
}

TEST_F(Calibration, OffsetGoesOnBothRulersAndTheReadouts) {
    form->HVStyle = 'H';
    form->BinWidth = 1;
    form->DisplayStart = form->VFInizio = 500;
    form->FullScaleRef = 1;
    // CursorSource is replaced so that the idle turn reads the read-out at this fixed point inside
    // Gram rather than at the real cursor.
    TPoint mouse = {form->Gram->Left + 100, form->Gram->Top + 66};
    form->CursorSource = [&] { return mouse; };
    Application->DoIdle();
    const std::string before = form->MFreq->Caption();
    // 500 + (467 - 66 - 1) = 900.
    EXPECT_EQ(before.substr(0, 14), "    900.000 Hz");

    modal().Then({Fill("1000", "1000", "-150.5"), Ok});
    form->Calib->Click();
    EXPECT_EQ(form->HOffset, -150.5);
    EXPECT_EQ(form->VOffset, -150.5);
    EXPECT_EQ(form->VRulerBias, -150.5);
    EXPECT_EQ(form->HRulerBias, -150.5);
    EXPECT_EQ(form->VFreq->Bias(), -150.5);
    EXPECT_EQ(form->HFreq->Bias(), -150.5);
    EXPECT_EQ(form->SampCorrFact, 1);

    // The ruler's range is made again from the processed rate.
    EXPECT_EQ(form->BinWidth, SRate / SpecSize);
    EXPECT_EQ(form->DisplayStart, form->VFInizio);
    // Bin width and start go back to the values that gave 900 Hz, so the only change left is the
    // offset: 900 − 150.5 = 749.5 Hz.
    form->BinWidth = 1;
    form->DisplayStart = 500;
    // One more line drawn before the idle turn, which then writes MFreq's caption again.
    ++form->LinesDrawn;
    Application->DoIdle();
    EXPECT_EQ(form->MFreq->Caption().substr(0, 14), "    749.500 Hz");
}

// The spectrum window's ruler reads as the main window's ruler in use and as its own read-outs
// do: after the dialog at once, after each line, and back without an offset after a Reset.
TEST_F(Calibration, TheSpectrumRulerTakesTheOffsetAsTheMainRulerDoes) {
    struct Case {
        char layout;
        bool bandView;
    };
    // 'H' without band view pairs the spectrum with VFreq over GramHeight points; 'V' with band
    // view pairs it with HFreq over GramWidth points.
    for (const Case& c : {Case{'H', false}, Case{'V', true}}) {
        SCOPED_TRACE(std::string("layout ") + c.layout);
        form->HVStyle = c.layout;
        form->BandView = c.bandView;
        form->HOffset = form->VOffset = 0;
        form->HRulerBias = form->VRulerBias = 0;
        form->ApplyRulerBiases();
        TScaleRuler* ruler = c.bandView ? static_cast<TScaleRuler*>(form->HFreq) : form->VFreq;
        const int points = c.bandView ? form->GramWidth : form->GramHeight;
        // The spectrum is sized from the ruler's unbiased start and stop, so any bias the
        // spectrum's scale shows is one the spectrum window added itself.
        FSpectrum->ResizeSpectrum(points, float(ruler->StartVal), float(ruler->StopVal));
        const auto spectrumRuler = [] {
            return std::pair{FSpectrum->HSC->StartVal(), FSpectrum->HSC->StopVal()};
        };
        const auto mainRuler = [&](double offset) {
            return std::pair{float(ruler->StartVal + offset), float(ruler->StopVal + offset)};
        };

        modal().Then({Fill("1000", "1000", "10"), Ok});
        form->Calib->Click();
        ASSERT_EQ(ruler->Bias(), 10);
        EXPECT_EQ(spectrumRuler(), mainRuler(10)) << "at once, before the next line";
        // A new line, as the waterfall hands it over.
        const auto newLine = [&] {
            FSpectrum->UpdateSpectrum(points, float(ruler->StartVal), float(ruler->StopVal), 0);
        };
        newLine();
        EXPECT_EQ(spectrumRuler(), mainRuler(10)) << "and after a line";

        // Reset, then Cancel: no offset in use, on every ruler.
        modal().Then(Reset);
        modal().Then(Cancel);
        form->Calib->Click();
        EXPECT_EQ(spectrumRuler(), mainRuler(0));

        // A paused window keeps the ruler of its trace until it runs again.
        FSpectrum->BPause->Click();
        modal().Then({Fill("1000", "1000", "-20"), Ok});
        form->Calib->Click();
        EXPECT_EQ(spectrumRuler(), mainRuler(0));
        FSpectrum->BPause->Click();
        newLine();
        EXPECT_EQ(spectrumRuler(), mainRuler(-20));
    }
}

// Reset at once puts the factor to 1, the rate back to 48000 and both ruler biases to 0, while
// HOffset keeps 25 until an OK stores the fields.
TEST_F(Calibration, ResetThenCancelLeavesNoCorrectionAndNoOffsetInUse) {
    form->SampCorrFact = 1.001;
    CorrectedRate = 48000 / 1.001;
    form->HOffset = form->VOffset = 25;
    form->HRulerBias = form->VRulerBias = 25;
    form->ApplyRulerBiases();
    std::string offsetShownAgain;
    modal().Then(Reset);
    // The second show reads back the offset field that Reset filled with "0".
    modal().Then({[&](TForm& f) { offsetShownAgain = Dlg(f).FOffset->Text(); }, Cancel});
    form->Calib->Click();
    EXPECT_EQ(modal().Shown().size(), 2u) << "shown again after Reset";
    EXPECT_EQ(offsetShownAgain, "0");
    EXPECT_EQ(form->SampCorrFact, 1);
    EXPECT_EQ(CorrectedRate, 48000) << "the next start runs at the card's own rate";
    EXPECT_EQ(form->HFReal, 1000);
    EXPECT_EQ(form->HFDisp, 1000);
    EXPECT_EQ(form->HRulerBias, 0);
    EXPECT_EQ(form->VRulerBias, 0);
    EXPECT_EQ(form->HFreq->Bias(), 0) << "the rulers show what the read-outs use";
    EXPECT_EQ(form->VFreq->Bias(), 0);
    EXPECT_EQ(form->HOffset, 25) << "the stored offset stays until OK";
    EXPECT_TRUE(ReapplyMode);
}

// After Reset, OK stores the fields as Reset left them, so the offset of 25 becomes 0.
TEST_F(Calibration, ResetThenOkStoresTheShownOffset) {
    form->HOffset = form->VOffset = 25;
    form->VRulerBias = form->HRulerBias = 25;
    modal().Then(Reset);
    modal().Then(Ok);
    form->Calib->Click();
    EXPECT_EQ(form->HOffset, 0);
    EXPECT_EQ(form->VOffset, 0);
    EXPECT_EQ(form->VFreq->Bias(), 0);
    EXPECT_EQ(form->SampCorrFact, 1);
}

// CorrectedRate stays at the fixture's 48000 although SampCorrFact is 1.5: Cancel recomputes
// nothing, and the ruler bias of 3 stays too.
TEST_F(Calibration, CancelChangesNothing) {
    form->SampCorrFact = 1.5;
    form->VRulerBias = 3;
    form->ApplyRulerBiases();
    modal().Then({Fill("1000", "2000", "9"), Cancel});
    form->Calib->Click();
    EXPECT_EQ(form->SampCorrFact, 1.5);
    EXPECT_EQ(CorrectedRate, 48000);
    EXPECT_EQ(form->HFDisp, 1000);
    EXPECT_EQ(form->HOffset, 0);
    EXPECT_EQ(form->VFreq->Bias(), 3);
    EXPECT_FALSE(ReapplyMode);
}

// Empty fields count as no correction: the factor stays 1 and the stored measured frequency is
// 1000.
TEST_F(Calibration, EmptyFieldsMeanNoCorrection) {
    modal().Then({Fill("", "", ""), Ok});
    form->Calib->Click();
    EXPECT_EQ(form->SampCorrFact, 1);
    EXPECT_EQ(CorrectedRate, 48000);
    EXPECT_EQ(form->HFReal, 1000);
    EXPECT_EQ(form->HOffset, 0);
}

// With UsrFreq 0 there is no centre to divide by, so the factor stays 1, yet the displayed value
// 1010 is still stored.
TEST_F(Calibration, WithoutARangeCentreTheFactorIsOne) {
    form->UsrFreq = 0;
    modal().Then({Fill("1000", "1010", "0"), Ok});
    form->Calib->Click();
    EXPECT_EQ(form->SampCorrFact, 1);
    EXPECT_EQ(form->HFDisp, 1010);
}

// A comma reads as a decimal point: "1000,5" gives the same factor as the worked example, and
// "-0,5" an offset of −0.5.
TEST_F(Calibration, CommaAsDecimalSeparator) {
    modal().Then({Fill("1000", "1000,5", "-0,5"), Ok});
    form->Calib->Click();
    EXPECT_NEAR(form->SampCorrFact, 1.0000064516, 1e-10);
    EXPECT_EQ(form->HOffset, -0.5);
}

TEST_F(Calibration, InvalidEntriesKeepTheDialogOpen) {
    struct Case {
        const char* what;
        const char* real;
        const char* shown;
        const char* offset;
        // The last two cases use UsrFreq 1000 to reach the factor limits: 1 + (1 − 1001) / 1000 =
        // 0 and 1 + (500 − 2000) / 1000 = −0.5, both refused.
        double usrFreq;
    } cases[] = {
        {"measured is no number", "abc", "1000", "0", 77500},
        {"displayed is no number", "1000", "1.0.0", "0", 77500},
        {"offset is no number", "1000", "1000", "-", 77500},
        {"measured 0", "0", "1000", "0", 77500},
        {"displayed 0", "1000", "0", "0", 77500},
        {"a factor of 0", "1001", "1", "0", 1000},
        {"a negative factor", "2000", "500", "0", 1000},
    };
    // Each pass puts the factor and the rate back, so one refused entry cannot hide another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        form->UsrFreq = c.usrFreq;
        form->SampCorrFact = 1;
        CorrectedRate = 48000;
        TModalResult afterOk = -1;
        modal().Then({Fill(c.real, c.shown, c.offset), Ok,
                      [&](TForm& f) { afterOk = f.ModalResult(); }, Cancel});
        form->Calib->Click();
        EXPECT_EQ(afterOk, mrNone) << "still open after OK";
        EXPECT_EQ(modal().TimedOut(), 0);
        EXPECT_EQ(form->SampCorrFact, 1);
        EXPECT_EQ(CorrectedRate, 48000);
        EXPECT_EQ(form->HFReal, 1000);
        EXPECT_EQ(form->HFDisp, 1000);
        EXPECT_EQ(form->HOffset, 0);
        EXPECT_FALSE(ReapplyMode);
    }
}

// Each handler blanks a refused key to 0. Both frequency fields take digits, '.', ',' and
// backspace (8), and the offset field also takes '-'. The memo blanks every key, so it cannot be
// typed into.
TEST_F(Calibration, KeyFilters) {
    TCalibDlg& d = *CalibDlg;
    struct Case {
        char key;
        bool frequency, offset;
    } cases[] = {
        {'0', true, true},   {'9', true, true},   {'.', true, true},   {',', true, true},
        {8, true, true},     {'-', false, true},  {'a', false, false}, {'e', false, false},
        {' ', false, false}, {'+', false, false},
    };
    for (const auto& c : cases) {
        char k = c.key;
        d.FRealKeyPress(d.FReal, k);
        EXPECT_EQ(k != 0, c.frequency) << int(c.key);
        k = c.key;
        d.FDisplayedKeyPress(d.FDisplayed, k);
        EXPECT_EQ(k != 0, c.frequency) << int(c.key);
        k = c.key;
        d.FOffsetKeyPress(d.FOffset, k);
        EXPECT_EQ(k != 0, c.offset) << int(c.key);
        k = c.key;
        d.Memo1KeyPress(d.Memo1, k);
        EXPECT_EQ(k, 0);
    }
    // The memo's help text comes with the dialog: its line count, its first line and the three
    // field labels are checked as shipped.
    EXPECT_EQ(d.Memo1->Lines->Count(), 15);
    EXPECT_EQ(d.Memo1->Lines->Strings(0),
              "This panel allows to exactly calibrate the frequency scales ");
    EXPECT_EQ(d.LFReal->Caption(), "Measured frequency");
    EXPECT_EQ(d.LFDisp->Caption(), "Displayed frequency");
    EXPECT_EQ(d.LOffset->Caption(), "Offset");
}

} // namespace
