/*
 * Builds the upload settings dialog and ties its fields to the shared upload settings Server,
 * userName, Password and Directory. FormShow copies the settings into the fields, and leaving a
 * field writes its text back and records whether it is filled. The enable button needs server,
 * user and password filled, then passes the login and directory to the main window's upload
 * thread; the directory also reaches the thread whenever its field is left. AddFtpMessage appends
 * lines to the message log and trims its oldest ones.
 */
#include "FTPUpload.h"

#include "DoFTPWork.h"
#include "FreeButton.h"
#include "Main.h"
#include "ProgramControls.h"
#include "StdCtrls.h"

#include <QApplication>

TFTPForm* FTPForm = nullptr;

namespace {

// Null when there is no main window or its upload thread is not a TDoFTPWork; callers then pass
// nothing.
TDoFTPWork* UploadThread() {
    TMainForm* main = MainWindow();
    return main ? dynamic_cast<TDoFTPWork*>(main->FtpThread) : nullptr;
}

// The directory as the next upload reads it.
void PassDirectory(bool set) {
    // Here Directory is the shared setting, not the dialog's field of that name; `set` tells the
    // thread whether one was given.
    if (TDoFTPWork* thread = UploadThread()) thread->SetDirectory(Directory, set);
}

TLabel* Text(TForm* form, int left, int top, const std::string& text) {
    auto* label = new TLabel(form);
    label->Parent = form;
    label->Left = left;
    label->Top = top;
    label->Caption = text;
    return label;
}

// Places caption, edit and hint side by side; the labels sit 3 pixels lower to line up with the
// edit's text.
TEdit* Field(TForm* form, int top, const std::string& caption, const std::string& hint) {
    Text(form, 16, top + 3, caption);
    auto* edit = new TEdit(form);
    edit->Parent = form;
    edit->SetBounds(150, top, 200, 21);
    Text(form, 360, top + 3, hint);
    return edit;
}

} // namespace

TFTPForm::TFTPForm(TComponent* AOwner) : TForm(AOwner) {
    Caption = std::string(55, ' ') + "Tovi FTP Upload";
    // With no border icons the window has no title-bar close, leaving the Close button to hide it.
    BorderIcons = TBorderIcons();
    // Shown without holding the program up, but over the window it was asked from.
    PopupMode = pmAuto;
    Position = poMainFormCenter;
    ClientWidth = 640;
    ClientHeight = 420;
    OnShow = Handler(this, &TFTPForm::FormShow);
    // Replaceable; ActivateClick calls it only when it is set.
    RefusalBeep = [] { QApplication::beep(); };

    // The four fields above the row of the two buttons (at y 121).
    ServerAddr = Field(this, 10, "FTP Server address", "a host name or a dotted IPv4 address");
    UserName = Field(this, 36, "User Name", "the user account you use to login to the server");
    Password = Field(this, 62, "Password", "it won't be shown in clear");
    Password->PasswordChar = '*';
    Directory = Field(this, 88, "Directory", "the remote directory where to upload files");

    ServerAddr->OnEnter = Handler(this, &TFTPForm::ServerAddrEnter);
    ServerAddr->OnExit = Handler(this, &TFTPForm::ServerAddrExit);
    ServerAddr->OnKeyDown = Handler(this, &TFTPForm::ServerAddrKeyDown);
    UserName->OnEnter = Handler(this, &TFTPForm::UserNameEnter);
    UserName->OnExit = Handler(this, &TFTPForm::UserNameExit);
    UserName->OnKeyDown = Handler(this, &TFTPForm::UserNameKeyDown);
    Password->OnEnter = Handler(this, &TFTPForm::PasswordEnter);
    Password->OnExit = Handler(this, &TFTPForm::PasswordExit);
    Password->OnKeyDown = Handler(this, &TFTPForm::PasswordKeyDown);
    Directory->OnEnter = Handler(this, &TFTPForm::DirectoryEnter);
    Directory->OnExit = Handler(this, &TFTPForm::DirectoryExit);
    Directory->OnKeyDown = Handler(this, &TFTPForm::DirectoryKeyDown);

    AutoActivate = new TCheckBox(this);
    AutoActivate->Parent = this;
    AutoActivate->SetBounds(16, 158, 300, 17);
    AutoActivate->Caption = "Auto enable upload at program startup";
    AutoActivate->OnClick = Handler(this, &TFTPForm::AutoActivateClick);

    // Around their faces the buttons show their face colour again.
    constexpr TColor Face = 15193806;
    Activate = program_controls::MakeDialogButton(this, 148, 121, 137, "Enable upload", Face);
    Activate->Cursor = crHandPoint;
    Activate->OnClick = Handler(this, &TFTPForm::ActivateClick);
    LUpload = Text(this, 300, 127, "Upload is disabled");

    Text(this, 16, 186, "Server messages");
    Messages = new TRichEdit(this);
    Messages->Parent = this;
    Messages->SetBounds(16, 204, 608, 200);
    Messages->ReadOnly = true;
    Messages->ScrollBars = ssVertical;
    Messages->Anchors = TAnchors() << akLeft << akTop << akRight << akBottom;

    Done = program_controls::MakeDialogButton(this, 512, 121, 69, "Close", Face);
    Done->Cursor = crHandPoint;
    Done->OnClick = Handler(this, &TFTPForm::DoneClick);
}

void TFTPForm::FormShow(TObject*) {
    ServerAddr->Text = Server;
    UserName->Text = userName;
    // This is the global Password, not the field of the same name; likewise Directory below.
    Password->Text = ::Password;
    ServerSet = !Server.empty();
    UserSet = !userName.empty();
    PasswordSet = !::Password.empty();
    TakeDirectorySetting();
    AutoActivate->Checked = MainWindow()->AutoActivate;
}

void TFTPForm::TakeDirectorySetting() {
    Directory->Text = ::Directory;
    DirectorySet = !::Directory.empty();
    PassDirectory(DirectorySet);
}

void TFTPForm::AutoActivateClick(TObject*) {
    MainWindow()->AutoActivate = AutoActivate->Checked;
}

void TFTPForm::ShowUploadState(bool enabled) {
    Activate->Caption = enabled ? "Disable upload" : "Enable upload";
    LUpload->Caption = enabled ? "Upload is enabled" : "Upload is disabled";
}

void TFTPForm::ActivateClick(TObject*) {
    // Moving focus to the log ends editing in any field, whose exit handler then stores its text
    // before the checks below.
    Messages->SetFocus();
    if (UploadEnabled) {
        // An upload that runs goes on to its end.
        UploadEnabled = false;
        ShowUploadState(false);
        return;
    }
    if (ServerSet && UserSet && PasswordSet) {
        ShowUploadState(true);
        if (TDoFTPWork* thread = UploadThread()) {
            // The login reaches the thread only here; the directory also goes at each exit of its
            // field.
            thread->SetLogin(FtpLoginFromSettings());
            thread->SetDirectory(::Directory, DirectorySet);
        }
        UploadEnabled = true;
        return;
    }
    // Focus goes to the first unfilled field in the order server, user, password: a set server
    // with an empty user name gives UserName.
    TEdit* empty = !ServerSet ? ServerAddr : !UserSet ? UserName : Password;
    empty->SetFocus();
    if (RefusalBeep) RefusalBeep();
    Activate->Caption = "Enable upload";
}

void TFTPForm::DoneClick(TObject*) {
    Hide();
}

// Appends, then deletes up to dropOldest lines from the top, stopping if the log empties; 0 or
// less deletes none. Five lines and dropOldest 2 leave four.
void TFTPForm::AddFtpMessage(const std::string& line, int dropOldest) {
    Messages->Lines->Add(line);
    for (int i = 0; i < dropOldest && Messages->Lines->Count() > 0; ++i)
        Messages->Lines->Delete(0);
}

// An emptied field marks the setting unset but leaves its old value stored, so enabling is refused
// while that value stays.
void TFTPForm::FieldExit(TEdit* field, bool& set, std::string& setting) {
    field->Color = clWindow;
    const std::string text = field->Text;
    set = !text.empty();
    if (set) setting = text;
}

void TFTPForm::ServerAddrEnter(TObject*) {
    ServerAddr->Color = clYellow;
}
void TFTPForm::UserNameEnter(TObject*) {
    UserName->Color = clYellow;
}
void TFTPForm::PasswordEnter(TObject*) {
    Password->Color = clYellow;
}
void TFTPForm::DirectoryEnter(TObject*) {
    Directory->Color = clYellow;
}

void TFTPForm::ServerAddrExit(TObject*) {
    FieldExit(ServerAddr, ServerSet, Server);
}
void TFTPForm::UserNameExit(TObject*) {
    FieldExit(UserName, UserSet, userName);
}
void TFTPForm::PasswordExit(TObject*) {
    FieldExit(Password, PasswordSet, ::Password);
}

void TFTPForm::DirectoryExit(TObject*) {
    Directory->Color = clWindow;
    const std::string text = Directory->Text;
    // Unlike FieldExit, this always writes the directory setting.
    DirectorySet = !text.empty();
    // An empty field sends the uploads to the login directory.
    ::Directory = DirectorySet ? text : "/";
    PassDirectory(DirectorySet);
}

void TFTPForm::ServerAddrKeyDown(TObject*, WORD& Key, TShiftState) {
    if (Key == VK_RETURN) UserName->SetFocus();
}
void TFTPForm::UserNameKeyDown(TObject*, WORD& Key, TShiftState) {
    if (Key == VK_RETURN) Password->SetFocus();
}
void TFTPForm::PasswordKeyDown(TObject*, WORD& Key, TShiftState) {
    if (Key == VK_RETURN) Directory->SetFocus();
}
void TFTPForm::DirectoryKeyDown(TObject*, WORD& Key, TShiftState) {
    // Return applies the directory as leaving the field would, then moves focus to the log.
    if (Key != VK_RETURN) return;
    DirectoryExit(Directory);
    Messages->SetFocus();
}
