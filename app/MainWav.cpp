// Recording the processed stream to WAV files (one file, numbered split files, or files in step
// with the captures) and replaying a 6000 S/s WAV file in place of the sound card.

#include "Main.h"

#include "CaptureFiles.h"
#include "Dialogs.h"
#include "File_io.h"
#include "SysUtils.h"
#include "WavNames.h"

#include <chrono>
#include <utility>

namespace {

constexpr const char* SplitPrompt =
    "Specify how many kBytes for each of the sequentially numbered WAV files\n A value of zero "
    "or pressing Esc means 'Just one big single WAV file' ";
constexpr const char* SplitInvalid = "*INVALID VALUE*  Must be >= 100 and <= 4000000";

void ShowControls(std::initializer_list<TControl*> controls, bool visible) {
    for (TControl* c : controls)
        c->Visible = visible;
}

} // namespace

void TMainForm::WavSaveClick(TObject*) {
    // The 12000 S/s stream of CW (NDB) has no place in a 6000 S/s file.
    if (QRSMode == 4) return;
    TSaveDialog dialog(nullptr);
    dialog.DefaultExt = "wav";
    dialog.Filter = "WAV file|*.wav";
    dialog.InitialDir = ".";
    // A recording begins its file afresh: a name that is taken is replaced only once the user
    // has said so.
    dialog.Options = dialog.Options << ofOverwritePrompt;
    if (dialog.Execute()) WavSaveAsAccept(dialog.FileName);
}

void TMainForm::SaveWavSyncClick(TObject*) {
    if (QRSMode == 4) return;
    // A synchronised file is begun by a capture: nothing is written before the next one.
    WaitFirstCapture = true;
    SyncWavSave = true;
    WavSaveAsAccept("");
}

void TMainForm::WavSaveAsAccept(const std::string& fileName) {
    if (SyncWavSave) {
        // The capture that begins the file names it again (CaptureScreen).
        SyncWavFolder = FolderPart(CaptFile);
        BuildWavRecNameSync();
        SplitRecording = false;
    } else {
        RecordPath = WithoutExtension(fileName);
        RecordBase = RecordPath;
    }

    SplitNumber = 0;
    if (!AutoRun && !SyncWavSave) {
        for (;;) {
            std::string answer = SplitSizeText;
            if (!InputQuery("Tovi V2", SplitPrompt, answer)) {
                SplitRecording = false;
                break;
            }
            SplitSizeText = answer;
            const long long kBytes = ParseSplitKBytes(answer);
            SplitRecording = kBytes > 0;
            if (SplitRecording && (kBytes < MinSplitKBytes || kBytes > MaxSplitKBytes)) {
                SplitSizeText = SplitInvalid;
                continue;
            }
            if (SplitRecording) SplitLimit = static_cast<std::uint32_t>(kBytes * 1024);
            break;
        }
    }

    if (!SyncWavSave) {
        if (SplitRecording) {
            RecordPath += SPrintf("%05d", SplitNumber) + ".wav";
            SplitBytes = 0;
        } else {
            RecordPath += ".wav";
        }
    }

    WavState = 2;
    BPauseResume->Caption = "Pause";
    ShowControls({WavSave, LWavSave, SaveSync, LSaveSync}, false);
    ShowControls({BPauseResume, BStop, LPauseStop}, true);
}

std::string TMainForm::SyncWavName() const {
    return CaptureFileName(SyncWavFolder + CaptPrefixName, UseTimeStamp, SeqLocked, TimeStamp,
                           CaptureNumber) +
           ".wav";
}

void TMainForm::BuildWavRecNameSync() {
    RecordPath = SyncWavName();
    SyncWavBegunName = RecordPath;
}

void TMainForm::BPauseResumeClick(TObject*) {
    if (WavState == 2) {
        WavState = 1;
        BPauseResume->Caption = "Resume";
    } else {
        WavState = 2;
        BPauseResume->Caption = "Pause";
    }
}

void TMainForm::BStopClick(TObject*) {
    // A worker left behind may still be writing the recording: the program is ending, and
    // nothing touches the recording again.
    if (LeftBehind || !CloseRecording(false)) return;
    RecordPath.clear();
    WavState = 0;
    ShowControls({BPauseResume, BStop, LPauseStop}, false);
    ShowControls({WavSave, SaveSync, LWavSave, LSaveSync}, true);
    SyncWavSave = false;
}

void TMainForm::EndRecording() {
    // A file left open would state only what its header last stated, a second or so before.
    if (WavState == 2 || !RecordPath.empty() || SyncWavSave) CloseRecording(true);
}

bool TMainForm::CloseRecording(bool force) {
    const TRecordClose closed =
        CloseRecordFileWithin(force, std::chrono::steady_clock::now() + WorkerEndLimit);
    if (closed == TRecordClose::Closed) return true;
    if (closed == TRecordClose::WriterStuck) {
        // The processing thread is stuck in its write (a folder that no longer answers): let
        // go of, so that the stop at the program's end does not wait for it once more.
        if (QueThread) SetEvent(QueQuitEvent);
        static_cast<void>(std::exchange(QueThread, nullptr));
        WorkerLeftBehind("the processing thread");
    } else {
        WorkerLeftBehind("the close of the WAV file");
    }
    return false;
}

void TMainForm::WavFileClick(TObject*) {
    TOpenDialog dialog(nullptr);
    dialog.DefaultExt = "wav";
    dialog.Filter = "Wave File|*.wav";
    dialog.InitialDir = ".";
    if (dialog.Execute()) WavReadFromAccept(dialog.FileName);
}

void TMainForm::WavReadFromAccept(const std::string& fileName) {
    const bool accepted = ChangeAcquisition(TChangeStop::Always, [&] {
        const std::string name = ReplayWavName(fileName);
        if (OpenReplayFile(name) != 0) {
            WarnBox(SPrintf("Unable to open %s for reading", name.c_str()));
            ReplayPath.clear();
            return TAfterChange::StayStopped;
        }
        BBandClick(this);
        FFTRestart = true;
        if (BandView) BandView1Click(this);
        if (QRSMode == 4) N03secdots1Click(this);
        ReplayPath = name;
        LastReplayPath = name;
        ShowControls({LThrottle, BNormal, BFull, BReplay}, true);
        LPauseStop->Visible = false;
        return TAfterChange::Start;
    });
    if (accepted && Running) BNormalClick(this);
}

void TMainForm::BNormalClick(TObject*) {
    FullSpeedReplay = 0;
    FFT_Timer->Enabled = true;
    BFull->Down = false;
    BNormal->Down = true;
}

void TMainForm::BFullClick(TObject*) {
    FullSpeedReplay = 1;
    FFT_Timer->Enabled = false;
    BNormal->Down = false;
    BFull->Down = true;
    // At full speed each processing step asks for the next block; this asks for the first.
    SetEvent(WavReadEvent);
}

void TMainForm::BReplayClick(TObject*) {
    // The stop ends the replay thread first; the file is opened again from its beginning.
    ChangeAcquisition(TChangeStop::KeepingReplay, [this] {
        CloseReplayFile();
        ReplayPath = LastReplayPath;
        if (OpenReplayFile(LastReplayPath) != 0) {
            ReplayPath.clear();
            return TAfterChange::StayStopped;
        }
        FFTRestart = true;
        return TAfterChange::Start;
    });
}

void TMainForm::RealTimeInputClick(TObject*) {
    if (ReplayPath.empty()) return;
    ChangeAcquisition(TChangeStop::Always, [this] {
        ReplayPath.clear();
        return TAfterChange::StayStopped;
    });
}
