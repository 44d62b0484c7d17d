#include "DoFTPWork.h"

#include "MainState.h"

TDoFTPWork::TDoFTPWork(bool CreateSuspended) : TThread(CreateSuspended) {}

void TDoFTPWork::Execute() {
    const HANDLE events[2] = {MainForm->FtpQuitEvent, MainForm->UploadEvent};
    // Uploading comes with the FTP client; until then a wake-up is only acknowledged.
    while (!Terminated() && WaitForMultipleObjects(2, events, false, INFINITE) == WAIT_OBJECT_0 + 1)
        FtpBusy = false;
}
