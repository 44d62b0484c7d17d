#pragma once
// The upload thread: made at the first show, it lives until the program ends and uploads each
// capture it is woken for.

#include "Classes.h"

class TDoFTPWork : public TThread {
public:
    explicit TDoFTPWork(bool CreateSuspended);

protected:
    void Execute() override;
};
