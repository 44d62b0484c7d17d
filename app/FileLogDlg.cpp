#include "FileLogDlg.h"

#include "Dialogs.h"
#include "DrLabel.h"
#include "FileLog.h"
#include "Main.h"
#include "MainState.h"
#include "StdCtrls.h"
#include "SysUtils.h"

TFileLogSetupDlg* FileLogSetupDlg = nullptr;

namespace {

TDRLabel* DialogLabel(TForm* form, int left, int top, int width, const std::string& text) {
    auto* label = new TDRLabel(form);
    label->Parent = form;
    label->SetBounds(left, top, width, 18);
    label->Caption = text;
    return label;
}

TButton* DialogButton(TForm* form, int left, const std::string& text, TModalResult result) {
    auto* button = new TButton(form);
    button->Parent = form;
    button->SetBounds(left, 196, 90, 28);
    button->Caption = text;
    button->ModalResult = result;
    return button;
}

} // namespace

TFileLogSetupDlg::TFileLogSetupDlg(TComponent* AOwner) : TForm(AOwner) {
    Caption = "   Tovi File Log Setup";
    BorderStyle = bsDialog;
    Position = poMainFormCenter;
    ClientWidth = 440;
    ClientHeight = 240;
    OnShow = Handler(this, &TFileLogSetupDlg::FormShow);

    DRLabel2 =
        DialogLabel(this, 16, 12, 408, "Logging in CSV format the visible span of the magnitudes");
    LFName = DialogLabel(this, 16, 48, 120, "File name ?");
    FName = new TEdit(this);
    FName->Parent = this;
    FName->SetBounds(140, 44, 284, 24);
    // The settings keep at most this many characters: a longer name is never typed in.
    FName->MaxLength = MaxNameLength;
    LIntv = DialogLabel(this, 16, 88, 180, "Log interval in seconds ?");
    Intv = new TEdit(this);
    Intv->Parent = this;
    Intv->SetBounds(200, 84, 80, 24);
    Intv->OnKeyPress = Handler(this, &TFileLogSetupDlg::IntvKeyPress);
    DRLabel1 = DialogLabel(this, 16, 116, 408, "(0 means \"Write a log row at each FFT\")");
    AutoStart = new TCheckBox(this);
    AutoStart->Parent = this;
    AutoStart->SetBounds(16, 150, 408, 24);
    AutoStart->Caption = "Auto start file log with current settings when program starts";
    AutoStart->OnClick = Handler(this, &TFileLogSetupDlg::AutoStartClick);

    OKBtn = DialogButton(this, 120, "OK", mrOk);
    OKBtn->Default = true;
    OKBtn->OnClick = Handler(this, &TFileLogSetupDlg::OKBtnClick);
    CancelBtn = DialogButton(this, 230, "Cancel", mrCancel);
    CancelBtn->Cancel = true;
}

void TFileLogSetupDlg::FormShow(TObject*) {
    FName->Text = MainForm->LogFileName;
    Intv->Text = std::to_string(MainForm->LogFileIntv);
    AutoStart->Checked = MainForm->AutoStartLog;
    Intv->Enabled = true;
    FName->SetFocus();
}

void TFileLogSetupDlg::IntvKeyPress(TObject*, char& Key) {
    if ((Key < '0' || Key > '9') && Key != '\b') Key = 0;
}

void TFileLogSetupDlg::AutoStartClick(TObject*) {
    // Taken at once; Cancel in the setup command gives the old value back.
    MainForm->AutoStartLog = AutoStart->Checked;
}

void TFileLogSetupDlg::OKBtnClick(TObject*) {
    int interval = 0;
    if (!TryStrToInt(Intv->Text, interval)) {
        MessageBox(MsgOwner, "The value entered is invalid...", "  Tovi V2", MB_OK | MB_ICONERROR);
        // The dialog stays open: an OK here would go on to the question about the old file,
        // whose "Erase and Reuse" would delete a log the user never meant to replace.
        ModalResult = mrNone;
        return;
    }
    const std::string name = FName->Text;
    if (name.empty() || interval < 0 || interval > 9999) {
        ModalResult = mrNone;
        return;
    }
    // The window's own handle only: a line the file-log thread is writing is finished.
    if (TMainForm* window = MainWindow(); window && window->LogFile)
        window->LogFile->CloseLogFile();
    MainForm->LogFileName = name;
    MainForm->LogFileIntv = interval;
    MainForm->LogSetup = true;
}
