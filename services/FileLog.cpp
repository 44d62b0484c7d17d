#include "FileLog.h"

#include "MainState.h"

TDoFileLog::TDoFileLog(bool CreateSuspended) : TThread(CreateSuspended) {}

void TDoFileLog::Finish() {
    Terminate();
    SetEvent(MainForm->LogEvent);
}

void TDoFileLog::Execute() {
    // Writing the line comes with the CSV log; until then a request is only acknowledged.
    while (WaitForSingleObject(MainForm->LogEvent, INFINITE) == WAIT_OBJECT_0 && !Terminated())
        NewLogData = false;
}
