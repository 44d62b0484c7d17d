/*
 * Builds the capture setup dialog in code and keeps it in step with the main window's settings.
 * FormShow copies the settings into the controls each time the dialog appears, calling the format
 * and pair handlers so that the same code sets the boxes and the settings. Most handlers then
 * write a change to the main window at once, while OKBtnClick checks the prefix and interval and
 * prepares the capture numbering. Two flags, Updating and Showing, stop handlers from acting while
 * the code itself sets the boxes.
 */
#include "CSetup.h"

#include "CaptureFiles.h"
#include "Dialogs.h"
#include "File_io.h"
#include "Main.h"
#include "ProgramControls.h"
#include "SlideBar.h"
#include "StdCtrls.h"

#include <QApplication>

#include <cmath>
#include <cstdlib>

TCaptSetup* CaptSetup = nullptr;

namespace {

// Creates a T owned by `owner` but parented to `parent`; the two differ for the format buttons,
// which sit in the group box while the form owns them.
template <class T>
T* Place(TWinControl* parent, TComponent* owner, int left, int top, int width, int height) {
    auto* control = new T(owner);
    control->Parent = parent;
    control->SetBounds(left, top, width, height);
    return control;
}

TLabel* Text(TWinControl* parent, TComponent* owner, int left, int top, const std::string& text) {
    auto* label = new TLabel(owner);
    label->Parent = parent;
    label->Left = left;
    label->Top = top;
    label->Caption = text;
    return label;
}

TCheckBox* Box(TWinControl* parent, TComponent* owner, int left, int top, int width,
               const std::string& caption) {
    auto* box = Place<TCheckBox>(parent, owner, left, top, width, 17);
    box->Caption = caption;
    return box;
}

} // namespace

TCaptSetup::TCaptSetup(TComponent* AOwner) : TForm(AOwner) {
    Caption = "   Tovi Screen Capture Setup";
    BorderStyle = bsDialog;
    BorderIcons = TBorderIcons() << biSystemMenu;
    Position = poMainFormCenter;
    ClientWidth = 470;
    ClientHeight = 376;
    OnShow = Handler(this, &TCaptSetup::FormShow);

    // The prefix across the top; under it the interval and the count on the left, the time a
    // screen takes on the right; then the formats on the left beside the JPEG quality (its
    // slider at 250,111); the naming choices, the automatic starts and the status below.
    Text(this, this, 16, 8, "Current prefix");
    FName = Place<TEdit>(this, this, 16, 26, 350, 21);
    FName->ReadOnly = true;
    ChgPrefix = Place<TButton>(this, this, 376, 24, 80, 25);
    ChgPrefix->Caption = "Change";
    ChgPrefix->OnClick = Handler(this, &TCaptSetup::ChgPrefixClick);

    Text(this, this, 16, 62, "Interval in seconds ?");
    Intv = Place<TEdit>(this, this, 150, 58, 60, 21);
    Intv->Text = "12345";
    Intv->OnKeyPress = Handler(this, &TCaptSetup::IntvKeyPress);
    Text(this, this, 230, 52, "With the current parameters, the");
    Text(this, this, 230, 71, "screen fills every ");
    ScreenFull = Place<TEdit>(this, this, 336, 67, 60, 21);
    ScreenFull->ReadOnly = true;
    ScreenFull->Text = "0";
    Text(this, this, 402, 71, "seconds");

    Text(this, this, 16, 88, "Captured so far ");
    SoFar = Place<TEdit>(this, this, 150, 84, 60, 21);
    SoFar->ReadOnly = true;
    SoFar->Text = "0";

    LFormat = Place<TGroupBox>(this, this, 16, 114, 200, 64);
    LFormat->Caption = "File Format";
    const char* formats[4] = {"JPEG", "BMP", "PNG", "GIF"};
    TRadioButton** buttons[4] = {&BJpeg, &BBmp, &BPng, &BGif};
    // Lays the four buttons out two by two: i = 3 gives left 12 + 90 = 102 and top 18 + 22 = 40.
    // Their order is the ImgType index 0 to 3 that FormShow and ChooseFormat use.
    for (int i = 0; i < 4; ++i) {
        *buttons[i] =
            Place<TRadioButton>(LFormat, this, 12 + (i % 2) * 90, 18 + (i / 2) * 22, 80, 17);
        (*buttons[i])->Caption = formats[i];
    }
    BJpeg->Checked = true;
    BJpeg->OnClick = Handler(this, &TCaptSetup::BJpegClick);
    BBmp->OnClick = Handler(this, &TCaptSetup::BBmpClick);
    BPng->OnClick = Handler(this, &TCaptSetup::BPngClick);
    BGif->OnClick = Handler(this, &TCaptSetup::BGifClick);

    LJPGQuality = Text(this, this, 250, 94, "JPEG quality");
    JPGQuality = program_controls::MakeJPGQuality(this);
    JPGQuality->OnChange = Handler(this, &TCaptSetup::JPGQualityChange);
    LSmaller = Text(this, this, 250, 130, "Smaller");
    LBetter = Text(this, this, 250, 130, "Better");
    // Right-aligns the label with the slider's right end, while LSmaller stays at the slider's
    // left.
    LBetter->Left = JPGQuality->Left + JPGQuality->Width - LBetter->Width; // under the slider's end

    Text(this, this, 16, 194, "Lock the sequence number ?");
    LockYes = Box(this, this, 232, 192, 60, "Yes");
    LockNo = Box(this, this, 302, 192, 60, "No");
    LockNo->Checked = true;
    LockYes->OnClick = Handler(this, &TCaptSetup::LockYesClick);
    LockNo->OnClick = Handler(this, &TCaptSetup::LockNoClick);

    Text(this, this, 16, 220, "Use sequence Nr. or Time Stamp ?");
    UseSeq = Box(this, this, 232, 218, 110, "Sequence Nr.");
    UseTS = Box(this, this, 352, 218, 110, "Time Stamp");
    UseSeq->Checked = true;
    UseSeq->OnClick = Handler(this, &TCaptSetup::UseSeqClick);
    UseTS->OnClick = Handler(this, &TCaptSetup::UseTSClick);

    AutoStart =
        Box(this, this, 16, 250, 440, "Auto start capture with current settings when program runs");
    AutoStart->OnClick = Handler(this, &TCaptSetup::AutoStartClick);
    AutoStartSynch = Box(this, this, 16, 274, 440, "Auto start Synch mode when start capturing");
    AutoStartSynch->OnClick = Handler(this, &TCaptSetup::AutoStartSynchClick);

    LCaptStatus = Text(this, this, 16, 304, "");

    OKBtn = Place<TButton>(this, this, 270, 334, 85, 27);
    OKBtn->Caption = "OK";
    OKBtn->Default = true;
    // The button puts mrOk into the form's result; OKBtnClick sets mrNone again to keep the dialog
    // open on bad input.
    OKBtn->ModalResult = mrOk;
    OKBtn->OnClick = Handler(this, &TCaptSetup::OKBtnClick);
    CancelBtn = Place<TButton>(this, this, 365, 334, 85, 27);
    CancelBtn->Caption = "Cancel";
    CancelBtn->Cancel = true;
    CancelBtn->ModalResult = mrCancel;
    CancelBtn->OnClick = Handler(this, &TCaptSetup::CancelBtnClick);

    // The JPEG quality controls show only while JPEG is the chosen format; ChooseFormat keeps this
    // up afterwards.
    const bool jpeg = BJpeg->Checked;
    for (TControl* c : std::initializer_list<TControl*>{JPGQuality, LSmaller, LBetter, LJPGQuality})
        c->Visible = jpeg;
}

int TCaptSetup::ScreenFullSeconds(int timerIntervalMs, int size) {
    // Example: a 100 ms interval over a waterfall 800 pixels across gives (80000 - 50) / 1000 +
    // 0.5 = 80.45, truncated to 80 seconds.
    return int(std::trunc((double(timerIntervalMs) * size - 50) / 1000 + 0.5));
}

int TCaptSetup::CountCaptureFiles(TObject*) {
    TMainForm* main = MainWindow();
    const std::string typed = FName->Text;
    // An empty prefix field falls back to the stored capture prefix.
    const TCaptureCount count =
        ::CountCaptureFiles(typed.empty() ? main->CaptFile : typed, main->ImgType);
    // OKBtnClick derives the next capture number from this value; FormShow, the format handlers
    // and ChgPrefixClick each refresh it.
    main->HighestCaptureNumber = count.HighestCaptureNumber;
    return count.Files;
}

void TCaptSetup::FormShow(TObject*) {
    TMainForm* main = MainWindow();
    // Held over the whole fill, so the assignments below to the auto-start boxes neither start nor
    // stop capturing.
    Showing = true;
    FName->Text = main->CaptFile;
    Intv->Text = std::to_string(main->CaptInt);
    TRadioButton* const formats[4] = {BJpeg, BBmp, BPng, BGif};
    const int type = main->ImgType;
    // An ImgType outside 0 to 3 leaves every format button unchecked and runs no format handler.
    TRadioButton* chosen = type >= 0 && type < 4 ? formats[type] : nullptr;
    for (TRadioButton* b : formats)
        if (b != chosen) b->Checked = false;
    if (chosen) {
        // An already checked button would not run its handler; the form then still shows the
        // format's controls and count.
        if (chosen->Checked)
            chosen->OnClick(chosen);
        else
            chosen->Checked = true;
    }
    JPGQuality->Position = main->JPGQuality;
    // The handlers are called rather than the boxes set, so CheckPair sets both boxes of a pair
    // and writes the same value back to the setting.
    if (main->SeqLocked)
        LockYesClick(this);
    else
        LockNoClick(this);
    if (main->UseTimeStamp)
        UseTSClick(this);
    else
        UseSeqClick(this);
    AutoStart->Checked = main->AutoCapt;
    AutoStartSynch->Checked = main->AutoSync;
    LCaptStatus->Caption =
        main->Capturing ? "Status : auto capture started" : "Status : currently not capturing";
    SoFar->Text = std::to_string(CountCaptureFiles(this));
    const int size = main->HVStyle == 'H' ? main->Gram->Width() : main->Gram->Height();
    ScreenFull->Text = std::to_string(ScreenFullSeconds(int(main->FFT_Timer->Interval), size));
    Showing = false;
}

void TCaptSetup::OKBtnClick(TObject*) {
    TMainForm* main = MainWindow();
    const std::string intv = Intv->Text;
    const std::string name = FName->Text;
    const long seconds = intv.empty() ? 0 : std::atol(intv.c_str());
    // A missing prefix or an interval outside 1 to 99999 seconds keeps the dialog open with
    // nothing changed: "0" gives 0 and "100000" gives 100000, and both are refused.
    if (intv.empty() || name.empty() || seconds < 1 || seconds > 99999) {
        ModalResult = mrNone;
        return;
    }
    // The next number comes from the highest one counted for this prefix and format, and from the
    // lock setting.
    main->CaptureNumber = NextCaptureNumber(main->HighestCaptureNumber, main->SeqLocked);
    main->CaptSet = true;
    main->CaptureAligned = false;
    ModalResult = mrOk;
    // Synchronised WAV files are named by the capture number, which a locked name does not move.
    if (main->SeqLocked && main->AutoSync) LockNoClick(this);
    if (main->AutoSync) SplitRecording = false;
}

void TCaptSetup::CancelBtnClick(TObject*) {
    // Empties the prefix field; FormShow fills it again from the settings before the next showing.
    FName->Text = "";
}

void TCaptSetup::IntvKeyPress(TObject*, char& Key) {
    // Only digits and backspace (8) get through; any other key becomes 0 and is dropped.
    if ((Key < '0' || Key > '9') && Key != 8) Key = 0;
}

// Shared by the four format buttons: records the format's index and recounts, since the files
// counted depend on the format.
void TCaptSetup::ChooseFormat(int imgType, bool jpegControls) {
    for (TControl* c : std::initializer_list<TControl*>{JPGQuality, LSmaller, LBetter, LJPGQuality})
        c->Visible = jpegControls;
    MainWindow()->ImgType = imgType;
    SoFar->Text = std::to_string(CountCaptureFiles(this));
}

void TCaptSetup::BJpegClick(TObject*) {
    ChooseFormat(0, true);
}
void TCaptSetup::BBmpClick(TObject*) {
    ChooseFormat(1, false);
}
void TCaptSetup::BPngClick(TObject*) {
    ChooseFormat(2, false);
}
void TCaptSetup::BGifClick(TObject*) {
    ChooseFormat(3, false);
}

void TCaptSetup::JPGQualityChange(TObject*) {
    MainWindow()->JPGQuality = JPGQuality->Position;
}

void TCaptSetup::CheckPair(TCheckBox* self, TCheckBox* partner, bool& setting, bool value) {
    // Setting Checked below fires the boxes' own click handlers, which come back here; Updating
    // turns those nested calls away. Self is always re-checked, so clicking a checked box leaves
    // it checked and the pair behaves like two radio buttons.
    if (Updating) return;
    Updating = true;
    self->Checked = true;
    partner->Checked = false;
    setting = value;
    Updating = false;
}

void TCaptSetup::LockYesClick(TObject*) {
    CheckPair(LockYes, LockNo, MainWindow()->SeqLocked, true);
}
void TCaptSetup::LockNoClick(TObject*) {
    CheckPair(LockNo, LockYes, MainWindow()->SeqLocked, false);
}
void TCaptSetup::UseTSClick(TObject*) {
    CheckPair(UseTS, UseSeq, MainWindow()->UseTimeStamp, true);
}
void TCaptSetup::UseSeqClick(TObject*) {
    CheckPair(UseSeq, UseTS, MainWindow()->UseTimeStamp, false);
}

void TCaptSetup::AutoStartClick(TObject*) {
    if (Showing) return;
    TMainForm* main = MainWindow();
    main->AutoCapt = AutoStart->Checked;
    // Ticking the box also starts capturing now, and clearing it stops capturing, besides
    // recording the start-up choice.
    main->Capturing = AutoStart->Checked;
    main->ShowCapturing();
}

void TCaptSetup::AutoStartSynchClick(TObject*) {
    if (Showing) return;
    MainWindow()->AutoSync = AutoStartSynch->Checked;
}

void TCaptSetup::ChgPrefixClick(TObject*) {
    TMainForm* main = MainWindow();
    const std::string name = FName->Text;
    const size_t slash = name.rfind('/');
    // The folder is the text before the last '/', so "/data/cap/qrss" gives "/data/cap"; text
    // without a slash is taken whole.
    Folder = slash == std::string::npos ? name : name.substr(0, slash);
    std::string folder = Folder;
    // A cancelled folder choice changes nothing but the count below.
    if (SelectDirectory(folder, TSelectDirOpts() << sdAllowCreate << sdPerformCreate << sdPrompt)) {
        Folder = folder;
        std::string prefix;
        const bool given = InputQuery("Specify now the prefix",
                                      "Now enter the file name prefix which will be used to "
                                      "build the full name",
                                      prefix);
        // An empty or cancelled first answer leads to repeated prompts with a beep until the
        // prefix is non-empty and does not begin with a space.
        if (!given || prefix.empty()) {
            // A cancelled repeated box keeps the text so far: only a valid prefix ends this.
            do {
                QApplication::beep();
                InputQuery("The prefix cannot be null",
                           "Please enter the file name prefix which will be used to build the "
                           "full name",
                           prefix);
            } while (prefix.empty() || prefix[0] == ' ');
        }
        // No second slash is added when the folder already ends in one: "/data/cap" with "x" gives
        // "/data/cap/x", and "/" with "x" gives "/x".
        FName->Text =
            !Folder.empty() && Folder.back() == '/' ? Folder + prefix : Folder + "/" + prefix;
        // The settings keep the bare prefix, while the field shows it with its folder.
        main->CaptPrefixName = prefix;
    }
    // Recounts for the prefix now in the field, whether new or unchanged.
    SoFar->Text = std::to_string(CountCaptureFiles(this));
}
