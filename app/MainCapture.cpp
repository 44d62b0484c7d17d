// Captures and upload: the Capture menu and LED, the grab of the window handed to the capture
// thread, and the FTP menu items that lead to the FTP form.

#include "Main.h"

#include "CSetup.h"
#include "CaptureFiles.h"
#include "DoCapture.h"
#include "DoFTPWork.h"
#include "FTPUpload.h"
#include "File_io.h"

#include <QImage>
#include <QWidget>
#include <cstdlib>

void TMainForm::CapSetupClick(TObject*) {
    if (!CaptSetup) return;
    const int keptType = ImgType;
    const bool keptAutoCapt = AutoCapt, keptAutoSync = AutoSync;
    if (CaptSetup->ShowModal() == mrCancel) {
        ImgType = keptType;
        AutoCapt = keptAutoCapt;
        AutoSync = keptAutoSync;
        if (!AutoCapt) LCaptint->Caption = "Capture interval NOT SET";
        return;
    }
    CaptFile = CaptSetup->FName->Text();
    ProgNum = std::atoi(CaptSetup->SoFar->Text().c_str());
    CaptInt = std::atoi(CaptSetup->Intv->Text().c_str());
    LCaptint->Caption = "Capture interval " + std::to_string(CaptInt) + " seconds";
    if (!Capturing) CaptStart->Enabled = true;
    LCapt->Enabled = true;
}

void TMainForm::CaptStartClick(TObject*) {
    if (!CaptStart->Enabled) return;
    Capturing = true;
    ShowCapturing();
    if (AutoSync) {
        SaveWavSyncClick(this);
    } else {
        SaveSync->Visible = true;
        LSaveSync->Visible = true;
    }
}

void TMainForm::CaptStopClick(TObject*) {
    if (!CaptStop->Enabled) return;
    Capturing = false;
    ShowCapturing();
    if (SyncWavSave && BStop->Visible) BStopClick(this);
}

void TMainForm::ShowCapturing() {
    CaptLed->Value = Capturing;
    LCapt->Caption = Capturing ? "Capture ON" : "Capture OFF";
    // The LED switches through these: Stop while capturing, Start once the capture is set up.
    CaptStop->Enabled = Capturing;
    CaptStart->Enabled = !Capturing && CaptSet;
}

void TMainForm::CaptLedClick(TObject*) {
    if (CaptLed->Value)
        CaptStopClick(this);
    else
        CaptStartClick(this);
}

void TMainForm::CaptureNowClick(TObject*) {
    // A click served while the exit waits for an upload: the program is ending.
    if (ExitAsked) return;
    if (!Running) {
        WarnBox("Function not available in stopped status...");
        return;
    }
    Capture1->Visible = false;
    try {
        if (!CaptureScreen()) WarnBox("Capture failed, check the capture setup");
    } catch (...) {
        WarnBox("The capture path does not exist...");
    }
    Capture1->Visible = true;
}

bool TMainForm::CaptureScreen() {
    // A tick that the exit's waits serve, or one queued before a kept exit runs, begins nothing.
    if (ExitAsked) return false;
    if (CaptSetup && CaptSetup->Visible) return false;
    if (!CaptSet) {
        CapSetupClick(this);
        if (!CaptSet) return false;
    }
    auto* thread = dynamic_cast<TDoCapture*>(CaptureThread);
    // Nobody would save the grab, nor clear CaptureBusy again.
    if (!thread || !CaptureBitmap) return false;
    HighestCaptureNumber = CountCaptureFiles(CaptFile, ImgType).HighestCaptureNumber;
    CaptureBusy = true;
    try {
        TCaptureJob job;
        if (!UseTimeStamp) CaptureNumber = NextCaptureNumber(HighestCaptureNumber, false);
        job.FileName = CaptureFileName(CaptFile, UseTimeStamp, SeqLocked, TimeStamp, CaptureNumber);
        job.CaptFile = CaptFile;
        job.ImgType = ImgType;
        job.JPGQuality = JPGQuality;

        // Qt renders the window as it stands, minimised, covered or offscreen alike: no moving
        // it, raising it or hiding the cursor. The grab's own paint takes GramLock (FormPaint),
        // so the newest waterfall is copied to the window under the lock just before, in this
        // thread, where every waterfall line is drawn.
        {
            std::lock_guard lock(GramLock);
            CopyGramToWindow();
        }
        CaptureBitmap->Image() = Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage& image = CaptureBitmap->Image();
        job.Picture = CapturePictureFrom(image.constBits(), image.width(), image.height(),
                                         int(image.bytesPerLine()));
        thread->Hand(std::move(job));
    } catch (...) {
        CaptureBusy = false;
        throw;
    }

    if (SyncWavSave) {
        // Each synchronised file is named like the capture that begins it. A capture named as
        // the file being written (the number locked, two captures within a second) lets that
        // file go on; a name that an earlier file took (of this run or of an earlier one) is
        // never written again: the recorder derives a free one from it.
        if (WavState == 2 && RecordingOpen) {
            if (SyncWavName() != SyncWavBegunName) {
                BStopClick(this);
                // The recording's writer is stuck in a folder that no longer answers: the
                // program ends, and this grab goes into that folder no more than the next file.
                if (LeftBehind) return true;
                SaveWavSyncClick(this);
            }
        } else if (WaitFirstCapture) {
            BuildWavRecNameSync();
        }
        WaitFirstCapture = false;
    }
    SetEvent(CaptureEvent);
    return true;
}

void TMainForm::ResizeCaptBitmap() {
    // The grab holds the menu bar and the client area: the window without its frame.
    if (CaptureBitmap) CaptureBitmap->SetSize(ClientWidth, ClientHeight + ClientTopInWidget());
}

void TMainForm::FTPSetupClick(TObject*) {
    if (FTPForm) FTPForm->Show();
}

void TMainForm::ChooseFtpPort(int port, TMenuItem* item) {
    FTPPort = port;
    item->Checked = true;
    LFTPport->Caption = "Specify FTP port (now " + std::to_string(port) + ")";
}

void TMainForm::FTPport21Click(TObject*) {
    ChooseFtpPort(21, FTPport21);
}
void TMainForm::FTPport22Click(TObject*) {
    ChooseFtpPort(22, FTPport22);
}
void TMainForm::FTPport23Click(TObject*) {
    ChooseFtpPort(23, FTPport23);
}

void TMainForm::EnableUploadAtStart() {
    if (!FTPForm) return;
    // Showing the form fills its fields and the flags "Enable upload" checks.
    FTPForm->Show();
    FTPForm->ActivateClick(this);
    FTPForm->DoneClick(this);
}

void TMainForm::AbortUpload() {
    if (auto* upload = dynamic_cast<TDoFTPWork*>(FtpThread)) upload->AbortUpload();
}

void TMainForm::RefuseNewCaptures() {
    ExitAsked = true;
    // Also a grab the capture thread is still saving: its upload is not begun. The exit looks
    // at FtpBusy only after this.
    if (auto* upload = dynamic_cast<TDoFTPWork*>(FtpThread)) upload->RefuseNewUploads();
}
