#pragma once
// The file-log setup dialog: the CSV file's name, the interval between lines and whether the
// log starts with the program. Its OK stores the values in the main form's state.

#include "Forms.h"

class TDRLabel;
class TEdit;
class TCheckBox;
class TButton;

class TFileLogSetupDlg : public TForm {
public:
    explicit TFileLogSetupDlg(TComponent* AOwner);

    TDRLabel* DRLabel2;
    TDRLabel* LFName;
    TEdit* FName;
    TDRLabel* LIntv;
    TEdit* Intv;
    TDRLabel* DRLabel1;
    TCheckBox* AutoStart;
    TButton* OKBtn;
    TButton* CancelBtn;

    void FormShow(TObject* Sender);
    void IntvKeyPress(TObject* Sender, char& Key);
    void AutoStartClick(TObject* Sender);
    void OKBtnClick(TObject* Sender);

    // The longest file name the settings keep.
    static constexpr int MaxNameLength = 127;
};

extern TFileLogSetupDlg* FileLogSetupDlg;
