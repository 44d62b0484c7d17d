#pragma once
// The FTP form: the server, the login and the remote directory of the uploads, the switch that
// enables them, and the pane of the server's and the upload thread's messages. The upload itself
// runs in TDoFTPWork (services/DoFTPWork.h), which this form feeds with the login and directory.

#include "Forms.h"

#include <functional>
#include <string>

class TCheckBox;
class TEdit;
class TFreeButton;
class TLabel;
class TRichEdit;

class TFTPForm : public TForm {
public:
    explicit TFTPForm(TComponent* AOwner);

    TEdit* ServerAddr;
    TEdit* UserName;
    TEdit* Password;
    TEdit* Directory;
    TCheckBox* AutoActivate;
    TFreeButton* Activate;
    TLabel* LUpload;
    TFreeButton* Done;
    TRichEdit* Messages;

    // Whether each field held text when it was last filled or left.
    bool ServerSet = false, UserSet = false, PasswordSet = false, DirectorySet = false;

    void FormShow(TObject* Sender);
    void AutoActivateClick(TObject* Sender);
    void ActivateClick(TObject* Sender);
    void DoneClick(TObject* Sender);
    void ServerAddrEnter(TObject* Sender);
    void ServerAddrExit(TObject* Sender);
    void ServerAddrKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void UserNameEnter(TObject* Sender);
    void UserNameExit(TObject* Sender);
    void UserNameKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void PasswordEnter(TObject* Sender);
    void PasswordExit(TObject* Sender);
    void PasswordKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
    void DirectoryEnter(TObject* Sender);
    void DirectoryExit(TObject* Sender);
    void DirectoryKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);

    // The setting Directory as the show takes it: into the field, and, as the directory of the
    // next upload, to the upload thread. A loaded settings set calls it too, since the directory
    // is read at each upload, not only once the form is shown again.
    void TakeDirectorySetting();

    // The upload thread's sink: a line at the end of the pane, `dropOldest` lines off its start.
    void AddFtpMessage(const std::string& line, int dropOldest);
    // The refusal of "Enable upload" with a field empty (a 700 Hz tone of 500 ms on the
    // original platform); tests count it.
    std::function<void()> RefusalBeep;

private:
    void FieldExit(TEdit* field, bool& set, std::string& setting);
    void ShowUploadState(bool enabled);
};

extern TFTPForm* FTPForm;
