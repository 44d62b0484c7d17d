#pragma once
// The frequency calibration dialog: a tone's measured and displayed frequencies give the
// sampling-rate correction factor and the corrected card rate; an optional offset is added to
// both rulers and to the mouse read-outs. Reset returns to no correction; the main window
// shows the dialog again after it.

#include "Forms.h"

class TButton;
class TBevel;
class TMemo;
class TEdit;
class TDRLabel;
class TMainForm;

class TCalibDlg : public TForm {
public:
    explicit TCalibDlg(TComponent* AOwner);

    TButton* OKBtn;
    TButton* CancelBtn;
    TBevel* Bevel1;
    TMemo* Memo1;
    TEdit* FReal;
    TEdit* FDisplayed;
    TDRLabel* LFReal;
    TDRLabel* LFDisp;
    TDRLabel* LOffset;
    TEdit* FOffset;
    TButton* ResetBtn;

    void FormShow(TObject* Sender);
    void OKBtnClick(TObject* Sender);
    void ResetBtnClick(TObject* Sender);
    void FRealKeyPress(TObject* Sender, char& Key);
    void FDisplayedKeyPress(TObject* Sender, char& Key);
    void FOffsetKeyPress(TObject* Sender, char& Key);
    void Memo1KeyPress(TObject* Sender, char& Key);

    // The window whose calibration this dialog sets (the program's main window unless a test
    // gives another).
    TMainForm* Target = nullptr;

private:
    TMainForm* Window() const;
};

// Made once at program start, after the main window, and reused.
extern TCalibDlg* CalibDlg;
