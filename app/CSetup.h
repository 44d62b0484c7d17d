#pragma once
// The capture setup dialog: the capture prefix (folder and base name), the interval, the picture
// format and JPEG quality, the naming (sequence number, locked number or time stamp) and the
// automatic starts. Shown modally by the main window's Capture > Setup, which applies the prefix
// and the interval on OK; the other choices reach the main window's settings at once.

#include "Forms.h"

#include <string>

class TButton;
class TCheckBox;
class TEdit;
class TGroupBox;
class TLabel;
class TRadioButton;
class TSlideBar;

class TCaptSetup : public TForm {
public:
    explicit TCaptSetup(TComponent* AOwner);

    TEdit* FName;
    TButton* ChgPrefix;
    TEdit* Intv;
    TEdit* ScreenFull;
    TEdit* SoFar;
    TGroupBox* LFormat;
    TRadioButton *BJpeg, *BBmp, *BPng, *BGif;
    TSlideBar* JPGQuality;
    TLabel *LSmaller, *LBetter, *LJPGQuality;
    TCheckBox *LockYes, *LockNo;
    TCheckBox *UseSeq, *UseTS;
    TCheckBox* AutoStart;
    TCheckBox* AutoStartSynch;
    TLabel* LCaptStatus;
    TButton* OKBtn;
    TButton* CancelBtn;

    // The capture files of the prefix (FName, else the settings' prefix) and the chosen format;
    // sets the main window's HighestCaptureNumber.
    int CountCaptureFiles(TObject* Sender);

    void FormShow(TObject* Sender);
    void OKBtnClick(TObject* Sender);
    void CancelBtnClick(TObject* Sender);
    void IntvKeyPress(TObject* Sender, char& Key);
    void BJpegClick(TObject* Sender);
    void BBmpClick(TObject* Sender);
    void BPngClick(TObject* Sender);
    void BGifClick(TObject* Sender);
    void JPGQualityChange(TObject* Sender);
    void ChgPrefixClick(TObject* Sender);
    void LockNoClick(TObject* Sender);
    void LockYesClick(TObject* Sender);
    void UseSeqClick(TObject* Sender);
    void UseTSClick(TObject* Sender);
    void AutoStartClick(TObject* Sender);
    void AutoStartSynchClick(TObject* Sender);

    // The seconds a full waterfall takes to scroll past: trunc((interval ms x size - 50) / 1000
    // + 0.5), the size being the waterfall's width in the horizontal layout, else its height.
    static int ScreenFullSeconds(int timerIntervalMs, int size);

private:
    void ChooseFormat(int imgType, bool jpegControls);
    // One of a pair of boxes: checks `self`, unchecks `partner`, sets the setting.
    void CheckPair(TCheckBox* self, TCheckBox* partner, bool& setting, bool value);

    bool Updating = false;
    // FormShow is putting the settings into the boxes: a box's handler must not change what
    // runs (a cancelled dialog leaves the auto-start box apart from the setting).
    bool Showing = false;
    std::string Folder;
};

extern TCaptSetup* CaptSetup;
