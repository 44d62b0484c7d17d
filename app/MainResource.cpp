// The main window's controls and menus, made in one place: their places, looks, start states
// and the handlers bound to them.
//
// The window is 1200 x 576 pixels of client area under its menu bar. The waterfall `Gram`
// (1090 x 467 at 10,45) has the level bar on its left, the frequency ruler and slider on its
// right and, above it, the band view's ruler, which shares its strip with the WAV controls of
// the normal view. Under the waterfall: the visual gain, the capture state, the read-outs and
// the three command buttons.

#include "Main.h"

#include "AdvanceBar.h"
#include "AutoLed.h"
#include "DrLabel.h"
#include "Ggauge.h"
#include "NakedSlider.h"
#include "ProgramControls.h"
#include "TScale.h"
#include "ThdTimer.h"
#include "VexButt.h"

#include <algorithm>

namespace {

using program_controls::MakeOn;

// Default color of every label made by MakeLabel; read-outs that change while running use
// ReadoutColor instead.
constexpr TColor TextColor = clWhite;
constexpr TColor ReadoutColor = clYellow;

// Every label is transparent over the form's background and uses Tahoma. The font height is
// negated, which asks for a character height of `pixels` pixels rather than a cell height, so the
// default 11 matches the form's own font set in CreateControls. Width and height start at zero.
TDRLabel* MakeLabel(TWinControl* parent, int left, int top, const std::string& caption,
                    TColor color = TextColor, int pixels = 11) {
    auto* label = new TDRLabel(parent);
    label->Parent = parent;
    label->SetBounds(left, top, 0, 0);
    label->Transparent = true;
    label->Font->Name = "Tahoma";
    label->Font->Height = -pixels;
    label->Font->Color = color;
    label->Caption = caption;
    return label;
}

// Size is set before SetBounds, which then reads the key's own Width and Height back, so each key
// takes the dimensions of its Small, Medium or Large size and only its place comes from the
// caller.
TVexButt* MakeKey(TWinControl* parent, int left, int top, ::size size,
                  const std::string& caption) {
    auto* key = new TVexButt(parent);
    key->Parent = parent;
    key->Size = size;
    key->SetBounds(left, top, key->Width, key->Height);
    key->Caption = caption;
    key->FontColorON = clWhite;
    key->FontColorOFF = clWhite;
    return key;
}

// Plain buttons share the 22-pixel height of the speed buttons, so the WAV buttons and the
// throttle buttons line up in the strip above the waterfall.
TButton* MakeButton(TWinControl* parent, int left, int top, int width,
                    const std::string& caption) {
    auto* b = new TButton(parent);
    b->Parent = parent;
    b->SetBounds(left, top, width, 22);
    b->Caption = caption;
    return b;
}

// The top is fixed at 19, the row of the WAV buttons. Buttons with the same nonzero group act as
// one choice; group 0 leaves a button on its own.
TSpeedButton* MakeSpeedButton(TWinControl* parent, int left, const std::string& caption,
                              int group) {
    auto* b = new TSpeedButton(parent);
    b->Parent = parent;
    b->SetBounds(left, 19, 62, 22);
    b->Caption = caption;
    b->GroupIndex = group;
    return b;
}

// Timers start disabled, so none fires before the handlers are bound and the program turns it on;
// the priority is that of the timer's own thread.
TThreadedTimer* MakeTimer(TComponent* owner, DWORD interval, TThreadPriority priority) {
    auto* t = new TThreadedTimer(owner);
    t->Enabled = false;
    t->Interval = interval;
    t->ThreadPriority = priority;
    return t;
}

// A menu item; "-" makes a separator.
TMenuItem* Item(TMenuItem* parent, const std::string& caption, TNotifyEvent onClick = {}) {
    // The menu itself draws a "-" caption as a separator; nothing here checks it. The handler,
    // empty when none is given, is moved into the item.
    auto* item = new TMenuItem(parent);
    item->Caption = caption;
    item->OnClick = std::move(onClick);
    parent->Add(item);
    return item;
}

// The group number ties radio items into one choice; Checked is touched only when asked, so other
// items keep the default.
TMenuItem* RadioItem(TMenuItem* parent, const std::string& caption, int group,
                     TNotifyEvent onClick = {}, bool checked = false) {
    TMenuItem* item = Item(parent, caption, std::move(onClick));
    item->RadioItem = true;
    item->GroupIndex = group;
    if (checked) item->Checked = true;
    return item;
}

// Radio groups of the menus, each with its own number.
enum MenuGroup {
    // Numbering starts at 1 so no group shares the zero that items outside any group carry; each
    // later group is one higher, up to 17 for GroupPoly.
    GroupModes = 1,
    GroupTickInterval,
    GroupTickPosition,
    GroupAveraging,
    GroupSpeed,
    GroupRange,
    GroupPalette,
    GroupReference,
    GroupTickLength,
    GroupSeconds,
    GroupTime,
    GroupGrabber,
    GroupPrivilege,
    GroupRate,
    GroupFtpPort,
    GroupCapture,
    GroupPoly,
};

} // namespace

// Controls first, then menus, then handlers: the binding comes last because it reads every control
// and menu item field, which only the two earlier steps set.
void TMainForm::CreateControls() {
    Caption = "Tovi V2";
    // The layout is laid out for one size; only the height keys change it (SetVertInc).
    BorderStyle = bsSingle;
    Color = BackColor;
    KeyPreview = true;
    // The base size the layout below is measured from; SetVertInc later changes the height only,
    // by its step.
    ClientWidth = 1200;
    ClientHeight = 576;
    Font->Name = "Tahoma";
    Font->Height = -11;

    // ---- the waterfall and what frames it ----
    Gram = MakeOn<TPaintBox>(this, 10, 45, 1090, 467);
    // The cross cursor marks the area where the idle handler shows frequency and level under the
    // mouse.
    Gram->Cursor = crCross;
    // The level bar sits left of the waterfall, which starts at x 10.
    LevelBar = program_controls::MakeLevelBar(this, 2, 50);

    // Same left and width as the waterfall, so its scale runs over the same columns; 16 + 29 ends
    // at 45, the waterfall's top.
    HFreq = MakeOn<THScale>(this, 10, 16, 1090, 29);
    HFreq->Position = posBottom;
    HFreq->Color = clWhite;
    HFreq->StopVal = 1000;
    HFreq->Factor = 1;
    HFreq->Reverse = false;
    HFreq->UnitOfMeasure = umCustom;
    HFreq->AlignHRuler = alNone;
    HFreq->Cursor = crSizeWE;
    // ShowBandViewControls shows it in band view, where it also hides the vertical ruler and
    // slider.
    HFreq->Visible = false; // band view only

    // Starts at 10 + 1090 = 1100, the waterfall's right edge, with the waterfall's top and height,
    // so its scale spans the same rows.
    VFreq = MakeOn<TVScale>(this, 1100, 45, 77, 467);
    VFreq->Position = posLeft;
    VFreq->Color = clWhite;
    VFreq->StopVal = 804;
    VFreq->StartVal = 695;
    VFreq->Factor = 1;
    VFreq->Reverse = false;
    VFreq->UnitOfMeasure = umCustom;
    VFreq->AlignVRuler = alNone;
    VFreq->Cursor = crSizeNS;

    // At 1100 + 77 = 1177, the vertical ruler's right edge. Its OnChange handler moves the
    // vertical ruler, so any code setting Position moves the ruler too.
    FSlider = program_controls::MakeFSlider(this, 1177, 45);

    // Both sit in the vertical ruler's column at x 1104, free only in band view, where
    // ShowBandViewControls shows them.
    MsgToClick1 = MakeLabel(this, 1104, 60, "Click on a signal", ReadoutColor);
    MsgToClick2 = MakeLabel(this, 1104, 76, "     to zoom it", ReadoutColor);
    MsgToClick1->Visible = false;
    MsgToClick2->Visible = false;
    // Its caption comes from SetPolyFFT; like the PolyFFT menu, it starts hidden.
    LPoly = MakeLabel(this, 1104, 100, "PolyFFT OFF");
    LPoly->Visible = false;

    // ---- the strip above the waterfall: WAV controls, band switch, clock ----
    // The band view's ruler takes the strip from y 16 down; the labels of the two save buttons
    // sit above it, where they hide none of its figures (band view keeps "Save to WAV file").
    WavSave = MakeButton(this, 10, 19, 44, "Rec");
    // Text before the bar is the short hint, text after it the long one.
    WavSave->Hint = "Save As|Saves the active file with a new name";
    WavSave->ShowHint = true;
    LWavSave = MakeLabel(this, 10, 2, "Save to WAV file");
    SaveSync = MakeButton(this, 170, 19, 44, "Sync");
    SaveSync->Hint = "Save As|Saves WAV files synchronized with the screen captures";
    SaveSync->ShowHint = true;
    LSaveSync = MakeLabel(this, 170, 2, "Save synch'ed");
    // Pause and stop take the same row as the save buttons, the pause button on WavSave's very
    // place, and start hidden.
    BPauseResume = MakeButton(this, 10, 19, 64, "Pause");
    BStop = MakeButton(this, 78, 19, 54, "Stop");
    LPauseStop = MakeLabel(this, 138, 23, "WAV saving");
    for (TControl* c : {static_cast<TControl*>(BPauseResume), static_cast<TControl*>(BStop),
                        static_cast<TControl*>(LPauseStop)})
        c->Visible = false;

    // The throttle group starts hidden; ShowBandViewControls also hides it in band view, and it
    // returns only with a replay.
    LThrottle = MakeLabel(this, 330, 23, "Throttle");
    BNormal = MakeSpeedButton(this, 392, "Normal", 1);
    // Normal and Full share group 1, so one going down raises the other; AllowAllUp lets both be
    // up at once. Normal starts down.
    BNormal->AllowAllUp = true;
    BNormal->Down = true;
    BFull = MakeSpeedButton(this, 456, "Full", 1);
    // Group 0 keeps Replay outside the throttle choice.
    BReplay = MakeSpeedButton(this, 530, "Replay", 0);
    for (TControl* c : {static_cast<TControl*>(LThrottle), static_cast<TControl*>(BNormal),
                        static_cast<TControl*>(BFull), static_cast<TControl*>(BReplay)})
        c->Visible = false;

    // While a replay path is set, the idle handler writes the replayed sample count here as "S="
    // and a number; band view hides it.
    LSamples = MakeLabel(this, 610, 23, "", ReadoutColor);
    FullBand = MakeKey(this, 1050, 19, Small, "Band");
    // Clock and date share the x 1104 column above the ruler; TickTimerTimer sets and repaints
    // both once per new second.
    LClock = MakeLabel(this, 1104, 17, "", clAqua);
    LDate = MakeLabel(this, 1104, 31, "", clAqua);

    // ---- under the waterfall ----
    VisualGain = MakeOn<TGroupBox>(this, 10, 514, 118, 58);
    VisualGain->Caption = "Visual Gain";
    VisualGain->Font->Color = TextColor;
    // Pointers to the fields let one loop create each row and store its radio button and label
    // into the right members.
    const std::pair<TRadioButton**, TDRLabel**> gainRows[3] = {
        {&RBAgc, &LAgc}, {&RBLow, &LLow}, {&RBHigh, &LHigh}};
    const char* gainNames[3] = {"Agc", "Lo", "Hi"};
    // Columns are 36 pixels apart: for i = 2 the Hi button lands at x 82 and its label at x 80,
    // inside the 118-pixel group box.
    for (int i = 0; i < 3; ++i) {
        // Each radio button sits in its own column, its label under it.
        auto* rb = MakeOn<TRadioButton>(VisualGain, 10 + 36 * i, 16, 16, 16);
        *gainRows[i].first = rb;
        *gainRows[i].second = MakeLabel(VisualGain, 8 + 36 * i, 36, gainNames[i]);
    }
    RBAgc->Checked = true;

    // Both gauges come from one maker with different last arguments; Contrast sits 532 - 514 = 18
    // pixels under Sensitivity, the gap PlaceLowerControls keeps. SetGaugeFromMouse turns a click
    // or drag into their position.
    Sensitivity = program_controls::MakeSensitivityGauge(this, 132, 514, 33);
    Sensitivity->Cursor = crHandPoint;
    Contrast = program_controls::MakeSensitivityGauge(this, 132, 532, 90);
    Contrast->Cursor = crHandPoint;
    CallLoc = MakeLabel(this, 132, 554, "Call and Loc. not set");
    LGrabber = MakeLabel(this, 262, 554, "Offline");
    LGrabber->Font->Style = TFontStyles() << fsBold;

    // FFT_TimerTimer calls SetCpuShape with red when the input is not ready or a line is still
    // being built, and with lime otherwise.
    CPU = MakeOn<TShape>(this, 348, 518, 12, 12);
    CPU->Shape = stCircle;
    CPU->Brush->Color = clLime;
    CPU->Hint = "Processing keeps up";

    // The light and its label both run CaptLedClick when clicked, so both show the hand cursor.
    CaptLed = MakeOn<TAutoLed>(this, 433, 516, 16, 16);
    CaptLed->Cursor = crHandPoint;
    CaptLed->BackColor = TColor(7490348);
    CaptLed->FalseColor = TColor(14603982);
    LCapt = MakeLabel(this, 410, 533, "Capture OFF");
    LCapt->Enabled = false;
    LCapt->Cursor = crHandPoint;
    // Left of the capture state, so that "Capture interval 99999 seconds" ends clear of the
    // bin size beside it (and clear of the grabber status on its left).
    LCaptint = MakeLabel(this, 380, 552, "Capture interval NOT SET");

    // LPeak and LTicks are rewritten on idle turns only when their text changes; LFFTbin takes the
    // bin size text each mode or band view choice returns.
    LPeak = MakeLabel(this, 580, 516, "", ReadoutColor);
    LTicks = MakeLabel(this, 580, 534, "");
    LFFTbin = MakeLabel(this, 580, 552, "");
    // The mouse read-out starts hidden; ShowReadoutUnderMouse shows it over the waterfall and the
    // idle handler hides it once the pointer leaves.
    LMFreq = MakeLabel(this, 790, 516, "Mouse at", ReadoutColor);
    MFreq = MakeLabel(this, 842, 516, "", ReadoutColor);
    LMFreq->Visible = false;
    MFreq->Visible = false;
    // Written by ShowSpeedView when a speed view carries a mode label.
    LMode = MakeLabel(this, 790, 534, "");
    LFreqCaption = MakeLabel(this, 790, 552, "Freq. (Hz) :");
    // Matches the base band range marked at start; UserFreqClick offers this caption as the
    // starting answer.
    CFreq = MakeLabel(this, 860, 552, "0..3000");

    // The three keys share row 548; 943, 1008 and 1128 leave room for the Large key between the
    // two Medium ones.
    BStartStop = MakeKey(this, 943, 548, Medium, "Start");
    BSpectrum = MakeKey(this, 1008, 548, Large, "Spectrum"); // the word needs the wide key
    BExit = MakeKey(this, 1128, 548, Medium, "Exit");

    // A 21-pixel message over the middle of the waterfall, hidden until an upload wait;
    // CopyGramToWindow repaints controls over the waterfall, so a new picture does not cover it.
    FTPwait = MakeLabel(this, 380, 260, "Waiting for the FTP upload to finish...", clYellow, 21);
    FTPwait->Visible = false;

    // ---- shown on request over the waterfall ----
    Configs = MakeOn<TListBox>(this, 37, 48, 121, 331);
    // The settings list lies over the waterfall, hidden until asked for; while it has focus,
    // FormKeyPress returns at once and leaves keys to it.
    Configs->Cursor = crHandPoint;
    Configs->Font->Name = "Arial";
    Configs->Font->Height = -13;
    Configs->Visible = false;
    // The delete hint panel has the list's left and width and lies at its lower edge.
    DelPanel = MakeOn<TPanel>(this, 37, 376, 121, 29);
    DelPanel->Color = clSkyBlue;
    DelPanel->BevelOuter = bvNone;
    DelPanel->Visible = false;
    LDel1 = MakeLabel(DelPanel, 4, 0, "Ctrl + Left Click to", clYellow, 16);
    LDel2 = MakeLabel(DelPanel, 4, 14, "delete an entry", clYellow, 16);
    // Both hint lines get a bold face, an opaque black ground and a disabled state; the SetBounds
    // below then grows the panel to fit them.
    for (TDRLabel* l : {LDel1, LDel2}) {
        l->Font->Name = "Calibri";
        l->Font->Style = TFontStyles() << fsBold;
        l->Transparent = false;
        l->Color = clBlack;
        l->Enabled = false;
    }
    // Without the narrow face the hint is wider and higher than its panel: the panel grows to
    // hold it.
    DelPanel->SetBounds(
        DelPanel->Left, DelPanel->Top,
        std::max(DelPanel->Width(), LDel1->Left + std::max(LDel1->Width(), LDel2->Width()) + 4),
        std::max(DelPanel->Height(), LDel2->Top + LDel2->Height()));

    AvgCombo = MakeOn<TComboBox>(this, 480, 60, 150, 22);
    // A drop-down list lets the user only pick an entry, so AvgComboClick parses one of the
    // thirteen powers of two from 1 to 4096.
    AvgCombo->Style = csDropDownList;
    for (const char* factor : {"1", "2", "4", "8", "16", "32", "64", "128", "256", "512", "1024",
                               "2048", "4096"})
        AvgCombo->Items->Add(factor);
    // 32 is more than the thirteen entries, so the list opens without scrolling.
    AvgCombo->DropDownCount = 32;
    AvgCombo->Text = "Averaging Factor";
    AvgCombo->Visible = false;

    FFT_Timer = MakeTimer(this, 200, tpHighest);
    TickTimer = MakeTimer(this, 50, tpHigher);
    WavReadTimer = MakeTimer(this, 86, tpHigher);

    // Menus come after the controls and before the handlers, as BindHandlers also binds menu
    // items.
    CreateMenus();
    BindHandlers();
}

void TMainForm::CreateMenus() {
    MainMenu1 = new TMainMenu(this);
    TMenuItem* top = MainMenu1->Items;
    // Each call adds one entry to the menu bar.
    auto menu = [&](const std::string& caption) { return Item(top, caption); };

    ModeMenu = menu("&Mode");
    // Order follows ModeItem's table without its empty slot 3; QRSS 3 is marked at start.
    RES44 = RadioItem(ModeMenu, "Res &44.7 uHz", GroupModes);
    RES179 = RadioItem(ModeMenu, "Res 178.8 uHz", GroupModes);
    RES357 = RadioItem(ModeMenu, "Res 357.6 uHz", GroupModes);
    FastCW = RadioItem(ModeMenu, "&CW (NDB)", GroupModes);
    N03secdots1 = RadioItem(ModeMenu, "QRSS &3 (366.21 mHz)", GroupModes, {}, true);
    N10secdots1 = RadioItem(ModeMenu, "QRSS &10 (91.55 mHz)", GroupModes);
    N20secdots1 = RadioItem(ModeMenu, "QRSS &20 (45.78 mHz)", GroupModes);
    N30secdots1 = RadioItem(ModeMenu, "QRSS 3&0 (22.89 mHz)", GroupModes);
    N60secdots1 = RadioItem(ModeMenu, "QRSS &60 (11.44 mHz)", GroupModes);
    N120secdots1 = RadioItem(ModeMenu, "&QRSS 120 (5.72 mHz)", GroupModes);
    N480secdots1 = RadioItem(ModeMenu, "Q&RSS 600 (1.43 mHz)", GroupModes);
    N960secdots1 = RadioItem(ModeMenu, "QRSS 1200 (715.26 uHz)", GroupModes);
    Item(ModeMenu, "-");
    // A plain item; ShowBandViewControls sets its mark.
    BandView1 = Item(ModeMenu, "&Band View");
    Item(ModeMenu, "-");
    // BandView1Click marks one of these two from the choice's AutoTicks.
    AutoIntv = RadioItem(ModeMenu, "Auto ticks interval", GroupTickInterval, {}, true);
    UserIntv = RadioItem(ModeMenu, "User ticks interval", GroupTickInterval);
    Item(ModeMenu, "-");
    TopTicks = RadioItem(ModeMenu, "Ticks on Top", GroupTickPosition);
    BottomTicks = RadioItem(ModeMenu, "Ticks on Bottom", GroupTickPosition, {}, true);
    Item(ModeMenu, "-");
    // Opens AvgCombo; the two items below choose what the factor applies to.
    Avg = Item(ModeMenu, "Spectrum and WF averaging...");
    AvgSpec = RadioItem(ModeMenu, "Average spectrum only", GroupAveraging, {}, true);
    AvgBothItem = RadioItem(ModeMenu, "Average both", GroupAveraging);

    SpeedMenu = menu("&Speed");
    SpeedXSlow = RadioItem(SpeedMenu, "Extra Slow", GroupSpeed);
    SpeedSlow = RadioItem(SpeedMenu, "Slow", GroupSpeed);
    SpeedNormal = RadioItem(SpeedMenu, "Normal", GroupSpeed, {}, true);
    SpeedFast = RadioItem(SpeedMenu, "Fast", GroupSpeed);
    SpeedXFast = RadioItem(SpeedMenu, "Xfast", GroupSpeed);

    RangeMenu = menu("&Freq. Range");
    // Order follows RangeItem's table without its empty slot 3; the base band is marked at start.
    BBand = RadioItem(RangeMenu, "Base Band (0 - 3 kHz) (needs 48 kS/s)", GroupRange, {}, true);
    VLF5170 = RadioItem(RangeMenu, "VLF1 (5170 Hz)  (needs 48 kS/s)", GroupRange);
    VLF8270 = RadioItem(RangeMenu, "VLF2 (8270 Hz)  (needs 48 kS/s)", GroupRange);
    SAQ = RadioItem(RangeMenu, "SAQ (16 - 19 kHz)  (needs 48 kS/s)", GroupRange);
    JAP40 = RadioItem(RangeMenu, "Japanese JJY 40 kHz (needs 96 kS/s)", GroupRange);
    MSF60 = RadioItem(RangeMenu, "MSF Anthorn 60 kHz (needs 192 kS/s)", GroupRange);
    RBU = RadioItem(RangeMenu, "RBU 66.666 kHz (needs 192 kS/s)", GroupRange);
    DCF77 = RadioItem(RangeMenu, "DCF 77.5 kHz (needs 192 kS/s)", GroupRange);
    UserFreq = RadioItem(RangeMenu, "User (give value in Hz...)", GroupRange);

    PaletteMenu = menu("&Palette");
    LogPal = RadioItem(PaletteMenu, "Standard", GroupPalette, {}, true);
    LinPal = RadioItem(PaletteMenu, "Darker", GroupPalette);
    NewPal = RadioItem(PaletteMenu, "Lighter", GroupPalette);
    Sunrise = RadioItem(PaletteMenu, "Sunrise", GroupPalette);

    ViewMenu = menu("&View");
    // With this item checked, ShowReadoutUnderMouse measures the level against FullScaleRef,
    // otherwise against RefVal.
    ADCRef = RadioItem(ViewMenu, "0 dB = &ADC Full Scale", GroupReference, {}, true);
    MyRef = RadioItem(ViewMenu, "0 dB = &Select Reference", GroupReference);
    UseRef = RadioItem(ViewMenu, "0 dB = &Use Reference", GroupReference);
    Item(ViewMenu, "-");
    ShortTicks = RadioItem(ViewMenu, "&Short Ticks", GroupTickLength);
    LongTicks = RadioItem(ViewMenu, "&Long Ticks", GroupTickLength, {}, true);
    ShowSecondsItem = RadioItem(ViewMenu, "Show seconds in ticks", GroupSeconds, {}, true);
    OmitSeconds = RadioItem(ViewMenu, "Omit seconds in ticks", GroupSeconds);
    Item(ViewMenu, "-");
    LocalTime = RadioItem(ViewMenu, "Use Local Time", GroupTime, {}, true);
    UTCTime = RadioItem(ViewMenu, "Use UTC Time", GroupTime);
    Item(ViewMenu, "-");
    GrabberStatus = Item(ViewMenu, "Set Grabber Status");
    // The grabber items hang under Set Grabber Status, a submenu, rather than under View itself.
    GSAbsent = RadioItem(GrabberStatus, "Absent", GroupGrabber, {}, true);
    GSOn = RadioItem(GrabberStatus, "Online", GroupGrabber);
    GSOff = RadioItem(GrabberStatus, "Offline", GroupGrabber);
    LCallLoc = Item(ViewMenu, "Specify Call and QTH Loc...");

    SetupMenu = menu("S&etup");
    // Its handler is bound apart from the table, at the end of BindHandlers.
    SelSoundCard = Item(SetupMenu, "Select Sound Card...");
    Calib = Item(SetupMenu, "&Calibration");
    Item(SetupMenu, "-");
    // ChoosePrivItem marks these two itself before asking for a new view.
    PrivTime = RadioItem(SetupMenu, "Privilege Time resolution", GroupPrivilege, {}, true);
    PrivFreq = RadioItem(SetupMenu, "Privilege Frequency Resolution", GroupPrivilege);
    Item(SetupMenu, "-");
    // Userchosensamplingrate1Click moves the mark back to Automatic when a user rate is cancelled
    // or refused while AutoRate holds.
    Auto_rate = RadioItem(SetupMenu, "Automatic sampling rate", GroupRate, {}, true);
    Userchosensamplingrate1 = RadioItem(SetupMenu, "User chosen sampling rate", GroupRate);
    Item(SetupMenu, "-");
    SaveAs = Item(SetupMenu, "S&ave Settings as ...");
    LoadFrom = Item(SetupMenu, "&Load or Delete Settings ...");
    LoadDefault = Item(SetupMenu, "Load &Default Settings");
    Item(SetupMenu, "-");
    // No AutoCheck: OnTopClick sets the mark from StayOnTop after flipping it.
    OnTop = Item(SetupMenu, "Stay on Top");
    // Checked at start; unlike Auto Run, a click does not flip the mark by itself.
    ExclAudioItem = Item(SetupMenu, "Exclusive Sound Card Control");
    ExclAudioItem->Checked = true;
    // AutoCheck flips the mark on each click.
    AutoRunItem = Item(SetupMenu, "Auto Run when program starts");
    AutoRunItem->AutoCheck = true;
    Item(SetupMenu, "-");
    // The "now 21" in the caption matches the port item marked at start.
    LFTPport = Item(SetupMenu, "Specify FTP port (now 21)");
    FTPport21 = RadioItem(LFTPport, "21", GroupFtpPort, {}, true);
    FTPport22 = RadioItem(LFTPport, "22", GroupFtpPort);
    FTPport23 = RadioItem(LFTPport, "23", GroupFtpPort);
    // AutoCheck lets a click mark its port item without the handler doing it.
    for (TMenuItem* port : {FTPport21, FTPport22, FTPport23})
        port->AutoCheck = true;
    UDPaddr = Item(SetupMenu, "Specify IP target address for UDP output");
    UDPportOut = Item(SetupMenu, "Specify port Nr for UDP output");
    UDPportIn = Item(SetupMenu, "Specify port Nr for UDP input");
    Item(SetupMenu, "-");
    Exit1 = Item(SetupMenu, "Exit");

    InputMenu = menu("Select &Input");
    WavFile = Item(InputMenu, "&Open Wave File...");
    WavFile->ShortCut = ::ShortCut(WORD('O'), TShiftState() << ssCtrl);
    RealTimeInput = Item(InputMenu, "Real Time Input (from Sound Card)");
    Item(InputMenu, "-");
    Mixer = Item(InputMenu, "Open Sound Panel");

    DataLog = menu("&Log");
    FileLogSetup = Item(DataLog, "Setup File Log");
    FileLogStart = Item(DataLog, "Start File Log");
    FileLogStop = Item(DataLog, "Stop File Log");
    // Start and stop of the file log start disabled, as does Stop UDP log.
    FileLogStart->Enabled = false;
    FileLogStop->Enabled = false;
    Item(DataLog, "-");
    StartUDPlog = Item(DataLog, "Start UDP log");
    StopUDPlog = Item(DataLog, "Stop UDP log");
    StopUDPlog->Enabled = false;
    // Serial logging has no function in this program; the items stay hidden.
    SetupSerialLog = Item(DataLog, "Setup Serial Log");
    StartSerialLog = Item(DataLog, "Start Serial Log");
    StopSerialLog = Item(DataLog, "Stop Serial Log");
    StartSerialLog->Enabled = false;
    for (TMenuItem* serial : {SetupSerialLog, StartSerialLog, StopSerialLog})
        serial->Visible = false;

    Capture1 = menu("&Capture");
    CapSetup = Item(Capture1, "&Setup");
    Item(Capture1, "-");
    // Start and stop of capture form a radio pair, both disabled at start.
    CaptStart = RadioItem(Capture1, "St&art", GroupCapture);
    CaptStop = RadioItem(Capture1, "St&op", GroupCapture);
    CaptStart->Enabled = false;
    CaptStop->Enabled = false;
    Item(Capture1, "-");
    CaptureNow = Item(Capture1, "Capture &Now");

    // An entry with no items, so a click on it runs FTPSetupClick directly.
    FTPUpload = menu("FTP &Upload");

    PolyFFTMenu = menu("PolyFFT");
    PolyOn = RadioItem(PolyFFTMenu, "O&n", GroupPoly);
    PolyOff = RadioItem(PolyFFTMenu, "O&ff", GroupPoly, {}, true);
    // The whole PolyFFT menu is hidden, its Off item marked.
    PolyFFTMenu->Visible = false;

    HelpMenu = menu("&Help");
    About1 = Item(HelpMenu, "About");

    // Set once every item exists.
    Menu = MainMenu1;
}

// Handler wraps a member function as an event; form events come first, then timers, controls and
// the menu table. The timers were made disabled, so each is bound before its first tick.
void TMainForm::BindHandlers() {
    OnShow = Handler(this, &TMainForm::FormShow);
    OnKeyPress = Handler(this, &TMainForm::FormKeyPress);
    OnCloseQuery = Handler(this, &TMainForm::FormCloseQuery);
    OnPaint = Handler(this, &TMainForm::FormPaint);

    FFT_Timer->OnTimer = Handler(this, &TMainForm::FFT_TimerTimer);
    TickTimer->OnTimer = Handler(this, &TMainForm::TickTimerTimer);
    WavReadTimer->OnTimer = Handler(this, &TMainForm::WavReadTimerTimer);

    // Controls.
    BStartStop->OnClick = Handler(this, &TMainForm::BStartStopClick);
    BSpectrum->OnClick = Handler(this, &TMainForm::BSpectrumClick);
    BExit->OnClick = Handler(this, &TMainForm::BExitClick);
    Gram->OnMouseDown = Handler(this, &TMainForm::GramMouseDown);
    HFreq->OnMouseDown = Handler(this, &TMainForm::HFreqMouseDown);
    HFreq->OnMouseUp = Handler(this, &TMainForm::HFreqMouseUp);
    HFreq->OnMouseMove = Handler(this, &TMainForm::HFreqMouseMove);
    VFreq->OnMouseDown = Handler(this, &TMainForm::VFreqMouseDown);
    VFreq->OnMouseUp = Handler(this, &TMainForm::VFreqMouseUp);
    VFreq->OnMouseMove = Handler(this, &TMainForm::VFreqMouseMove);
    // This handler is what moves the vertical ruler whenever the slider's Position is set, by the
    // user, ShowModeChoice or SetVertInc.
    FSlider->OnChange = Handler(this, &TMainForm::FSliderChange);
    FullBand->OnClick = Handler(this, &TMainForm::FullBandClick);
    RBAgc->OnClick = Handler(this, &TMainForm::RBAgcClick);
    RBLow->OnClick = Handler(this, &TMainForm::RBLowClick);
    RBHigh->OnClick = Handler(this, &TMainForm::RBHighClick);
    // Down sets the held flag and moves the gauge, a move follows only while held, and up clears
    // the flag.
    Sensitivity->OnMouseDown = Handler(this, &TMainForm::SensitivityMouseDown);
    Sensitivity->OnMouseUp = Handler(this, &TMainForm::SensitivityMouseUp);
    Sensitivity->OnMouseMove = Handler(this, &TMainForm::SensitivityMouseMove);
    Contrast->OnMouseDown = Handler(this, &TMainForm::ContrastMouseDown);
    Contrast->OnMouseUp = Handler(this, &TMainForm::ContrastMouseUp);
    Contrast->OnMouseMove = Handler(this, &TMainForm::ContrastMouseMove);
    CaptLed->OnClick = Handler(this, &TMainForm::CaptLedClick);
    // The capture label shares the light's click handler.
    LCapt->OnClick = Handler(this, &TMainForm::CaptLedClick);
    WavSave->OnClick = Handler(this, &TMainForm::WavSaveClick);
    SaveSync->OnClick = Handler(this, &TMainForm::SaveWavSyncClick);
    BPauseResume->OnClick = Handler(this, &TMainForm::BPauseResumeClick);
    BStop->OnClick = Handler(this, &TMainForm::BStopClick);
    BNormal->OnClick = Handler(this, &TMainForm::BNormalClick);
    BFull->OnClick = Handler(this, &TMainForm::BFullClick);
    BReplay->OnClick = Handler(this, &TMainForm::BReplayClick);
    Configs->OnKeyPress = Handler(this, &TMainForm::ConfigsKeyPress);
    Configs->OnMouseUp = Handler(this, &TMainForm::ConfigsMouseUp);
    // The chosen factor is parsed on click; an unreadable one leaves the combo shown.
    AvgCombo->OnClick = Handler(this, &TMainForm::AvgComboClick);

    // Menus.
    const std::pair<TMenuItem*, void (TMainForm::*)(TObject*)> items[] = {
        {RES44, &TMainForm::RES44Click},
        {RES179, &TMainForm::RES179Click},
        {RES357, &TMainForm::RES357Click},
        {FastCW, &TMainForm::FastCWClick},
        {N03secdots1, &TMainForm::N03secdots1Click},
        {N10secdots1, &TMainForm::N10secdots1Click},
        {N20secdots1, &TMainForm::N20secdots1Click},
        {N30secdots1, &TMainForm::N30secdots1Click},
        {N60secdots1, &TMainForm::N60secdots1Click},
        {N120secdots1, &TMainForm::N120secdots1Click},
        {N480secdots1, &TMainForm::N480secdots1Click},
        {N960secdots1, &TMainForm::N960secdots1Click},
        {BandView1, &TMainForm::BandView1Click},
        {AutoIntv, &TMainForm::AutoIntvClick},
        {UserIntv, &TMainForm::UserIntvClick},
        {TopTicks, &TMainForm::TopTicksClick},
        {BottomTicks, &TMainForm::BottomTicksClick},
        {Avg, &TMainForm::AvgClick},
        {AvgSpec, &TMainForm::AvgSpecClick},
        {AvgBothItem, &TMainForm::AvgBothClick},
        {SpeedXSlow, &TMainForm::SpeedXSlowClick},
        {SpeedSlow, &TMainForm::SpeedSlowClick},
        {SpeedNormal, &TMainForm::SpeedNormalClick},
        {SpeedFast, &TMainForm::SpeedFastClick},
        {SpeedXFast, &TMainForm::SpeedXFastClick},
        {BBand, &TMainForm::BBandClick},
        {VLF5170, &TMainForm::VLF5170Click},
        {VLF8270, &TMainForm::VLF8270Click},
        {SAQ, &TMainForm::SAQClick},
        {JAP40, &TMainForm::JAP40Click},
        {MSF60, &TMainForm::MSF60Click},
        {RBU, &TMainForm::RBUClick},
        {DCF77, &TMainForm::DCF77Click},
        {UserFreq, &TMainForm::UserFreqClick},
        {LogPal, &TMainForm::LogPalClick},
        {LinPal, &TMainForm::LinPalClick},
        {NewPal, &TMainForm::NewPalClick},
        {Sunrise, &TMainForm::SunriseClick},
        {ADCRef, &TMainForm::ADCRefClick},
        {MyRef, &TMainForm::MyRefClick},
        {UseRef, &TMainForm::UseRefClick},
        {ShortTicks, &TMainForm::ShortTicksClick},
        {LongTicks, &TMainForm::LongTicksClick},
        {ShowSecondsItem, &TMainForm::ShowSecondsClick},
        {OmitSeconds, &TMainForm::OmitSecondsClick},
        {LocalTime, &TMainForm::LocalTimeClick},
        {UTCTime, &TMainForm::UTCTimeClick},
        {GSAbsent, &TMainForm::GSAbsentClick},
        {GSOn, &TMainForm::GSOnClick},
        {GSOff, &TMainForm::GSOffClick},
        {LCallLoc, &TMainForm::LCallLocClick},
        {Calib, &TMainForm::CalibClick},
        {PrivTime, &TMainForm::PrivTimeClick},
        {PrivFreq, &TMainForm::PrivFreqClick},
        {Auto_rate, &TMainForm::Auto_rateClick},
        {Userchosensamplingrate1, &TMainForm::Userchosensamplingrate1Click},
        {SaveAs, &TMainForm::SaveAsClick},
        {LoadFrom, &TMainForm::LoadFromClick},
        {LoadDefault, &TMainForm::LoadDefaultClick},
        {OnTop, &TMainForm::OnTopClick},
        {ExclAudioItem, &TMainForm::ExclAudioClick},
        {AutoRunItem, &TMainForm::AutoRunClick},
        {FTPport21, &TMainForm::FTPport21Click},
        {FTPport22, &TMainForm::FTPport22Click},
        {FTPport23, &TMainForm::FTPport23Click},
        {UDPaddr, &TMainForm::UDPaddrClick},
        {UDPportOut, &TMainForm::UDPportOutClick},
        {UDPportIn, &TMainForm::UDPportInClick},
        {Exit1, &TMainForm::BExitClick},
        {WavFile, &TMainForm::WavFileClick},
        {RealTimeInput, &TMainForm::RealTimeInputClick},
        {Mixer, &TMainForm::SelMixerClick},
        {FileLogSetup, &TMainForm::FileLogSetupClick},
        {FileLogStart, &TMainForm::FileLogStartClick},
        {FileLogStop, &TMainForm::FileLogStopClick},
        {StartUDPlog, &TMainForm::StartUDPlogClick},
        {StopUDPlog, &TMainForm::StopUDPlogClick},
        {CapSetup, &TMainForm::CapSetupClick},
        {CaptStart, &TMainForm::CaptStartClick},
        {CaptStop, &TMainForm::CaptStopClick},
        {CaptureNow, &TMainForm::CaptureNowClick},
        {FTPUpload, &TMainForm::FTPSetupClick},
        {PolyOn, &TMainForm::PolyOnClick},
        {PolyOff, &TMainForm::PolyOffClick},
        {About1, &TMainForm::About1Click},
    };
    // Each row binds its item's OnClick; Exit1 shares BExitClick with the Exit key, so both leave
    // the same way.
    for (const auto& [item, handler] : items)
        item->OnClick = Handler(this, handler);
    // Bound outside the table through a lambda that passes the sender on.
    SelSoundCard->OnClick = [this](TObject* sender) { SelSoundCardClick(sender); };
}

// Only the form's own controls are looked up; those inside the group box or the panel move with
// their parent, and a control missing from BaseTops keeps its place.
void TMainForm::PlaceLowerControls(int inc) {
    // Everything under the waterfall moves down with the height step.
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        const auto found = BaseTops.find(c);
        if (found != BaseTops.end()) c->Top = found->second + inc;
    }
    // 17 is the start gap between light (516) and label (533), kept whatever the step.
    CaptLed->Top = LCapt->Top - 17;
    // These follow their anchors rather than BaseTops: Sensitivity keeps the group box's top and
    // Contrast stays 18 below it.
    Sensitivity->Top = VisualGain->Top;
    Contrast->Top = Sensitivity->Top + 18;
}
