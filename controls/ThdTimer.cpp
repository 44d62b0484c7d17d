#include "ThdTimer.h"

TTimerThread::TTimerThread(TThreadedTimer* Timer) : TThread(true), FOwner(Timer) {}

TTimerThread::~TTimerThread() {
    // The owner ends the loop before it lets the thread go; this only covers a thread that is
    // destroyed on its own.
    Terminate();
    WaitFor();
}

void TTimerThread::Execute() {
    // Read once: the form gives the timer its final priority before the first enabling.
    SetPriority(FOwner->GetThreadPriority());
    DWORD duration = 0;
    while (!Terminated()) {
        const DWORD interval = FOwner->GetInterval();
        if (duration < interval) {
            // A Stop given during the last tick must not cut this wait short, unless the timer
            // was paused when it came: then it is meant for the resume.
            FOwner->ClearStopUnlessPending();
            const HANDLE signals[] = {FOwner->FKillSignal, FOwner->FStopSignal};
            if (WaitForMultipleObjects(2, signals, false, interval - duration) == WAIT_OBJECT_0)
                break;
        }
        // A pause holds the worker here, after its wait: a wait that ended during the pause (its
        // deadline passed, or a Stop came) lets the tick follow as soon as the timer goes on.
        if (!FOwner->WaitWhileHeld()) break;
        if (Terminated()) break;
        // This tick is the one a Stop given so far asked for.
        FOwner->FStopPending = false;
        const DWORD start = GetTickCount();
        Synchronize([this] { FOwner->Timer(); });
        duration = GetTickCount() - start; // modulo 2^32, as the counter wraps
    }
}

TThreadedTimer::TThreadedTimer(TComponent* AOwner)
    : TComponent(AOwner), FKillSignal(CreateEvent(false, false)),
      FStopSignal(CreateEvent(false, false)), FGoSignal(CreateEvent(true, false)) {
    FTimerThread = std::make_unique<TTimerThread>(this);
}

TThreadedTimer::~TThreadedTimer() {
    FEnabled = false;
    // A call already handed to the GUI thread may still be served while we wait below; a timer
    // on its way out calls no handler any more.
    FOnTimer = nullptr;
    FHasOnTimer = false;
    FTimerThread->Terminate();
    // The kill signal ends a wait at once, so that destroying a timer never blocks for the rest
    // of its interval (up to 96 s for the FFT timer).
    SetEvent(FKillSignal);
    SetEvent(FGoSignal);
    FTimerThread->WaitFor();
    FTimerThread.reset();
}

void TThreadedTimer::SetEnabled(bool Value) {
    std::lock_guard lock(FUpdateLock);
    if (Value == FEnabled) return;
    FEnabled = Value;
    UpdateTimer();
}

void TThreadedTimer::SetInterval(DWORD Value) {
    std::lock_guard lock(FUpdateLock);
    if (Value == FInterval) return;
    FInterval = Value;
    UpdateTimer();
}

void TThreadedTimer::SetOnTimer(TNotifyEvent Value) {
    std::lock_guard lock(FUpdateLock);
    FOnTimer = std::move(Value);
    FHasOnTimer = static_cast<bool>(FOnTimer);
    UpdateTimer();
}

void TThreadedTimer::SetThreadPriority(TThreadPriority Value) {
    std::lock_guard lock(FUpdateLock);
    if (Value == FThreadPriority) return;
    FThreadPriority = Value;
    UpdateTimer();
}

void TThreadedTimer::Stop() {
    std::lock_guard lock(FUpdateLock);
    if (!Running()) FStopPending = true;
    SetEvent(FStopSignal);
}

void TThreadedTimer::ClearStopUnlessPending() {
    std::lock_guard lock(FUpdateLock);
    if (!FStopPending) ResetEvent(FStopSignal);
}

void TThreadedTimer::Timer() {
    if (FOnTimer) FOnTimer(this);
}

bool TThreadedTimer::Running() const {
    return FEnabled && FInterval != 0 && FHasOnTimer;
}

void TThreadedTimer::UpdateTimer() {
    std::lock_guard lock(FUpdateLock);
    ResetEvent(FGoSignal);
    if (Running()) {
        FTimerThread->Start(); // the first time only
        SetEvent(FGoSignal);
    }
}

bool TThreadedTimer::WaitWhileHeld() {
    const HANDLE signals[] = {FKillSignal, FGoSignal};
    return WaitForMultipleObjects(2, signals, false, INFINITE) == WAIT_OBJECT_0 + 1;
}
