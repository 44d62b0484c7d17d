#pragma once
// The capture thread: saves each window grab the main window hands it, then wakes the upload.
// Made at every start of acquisition, ended at every stop through CaptureQuitEvent.

#include "Classes.h"

class TDoCapture : public TThread {
public:
    explicit TDoCapture(bool CreateSuspended);

protected:
    void Execute() override;
};
