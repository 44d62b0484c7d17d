#pragma once
// The file-log thread: made by the main window's constructor, it lives until the program ends
// and writes one CSV line each time LogEvent wakes it.

#include "Classes.h"

class TDoFileLog : public TThread {
public:
    explicit TDoFileLog(bool CreateSuspended);
    // Ends the thread at program end: its wait is woken and it returns.
    void Finish();

protected:
    void Execute() override;
};
