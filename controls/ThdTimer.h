#pragma once
// A timer paced by a worker thread of its own instead of the GUI thread's timer messages. The
// handler runs in the GUI thread; the worker measures how long it took and waits only for the
// rest of the interval, so ticks start every Interval ms while the handler is quicker than that,
// and follow back to back (never catching up) when it is not.

#include "Classes.h"
#include "Property.h"
#include "Windows.h"

#include <atomic>
#include <memory>
#include <mutex>

class TThreadedTimer;

class TTimerThread : public TThread {
public:
    explicit TTimerThread(TThreadedTimer* Timer);
    ~TTimerThread() override;

protected:
    void Execute() override;

private:
    TThreadedTimer* FOwner;
};

class TThreadedTimer : public TComponent {
public:
    explicit TThreadedTimer(TComponent* AOwner);
    ~TThreadedTimer() override;

    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    DWORD GetInterval() const { return FInterval; }
    void SetInterval(DWORD Value);
    TNotifyEvent GetOnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent Value);
    TThreadPriority GetThreadPriority() const { return FThreadPriority; }
    void SetThreadPriority(TThreadPriority Value);

    Property<bool, &TThreadedTimer::GetEnabled, &TThreadedTimer::SetEnabled> Enabled{this};
    Property<DWORD, &TThreadedTimer::GetInterval, &TThreadedTimer::SetInterval> Interval{this};
    Property<TNotifyEvent, &TThreadedTimer::GetOnTimer, &TThreadedTimer::SetOnTimer> OnTimer{this};
    Property<TThreadPriority, &TThreadedTimer::GetThreadPriority,
             &TThreadedTimer::SetThreadPriority>
        ThreadPriority{this};

    // Ends the worker's current wait at once; the timer stays enabled.
    void Stop();

protected:
    // Runs OnTimer with the timer as sender; the worker hands it to the GUI thread.
    void Timer();

private:
    friend class TTimerThread;

    void UpdateTimer();
    bool Running() const;

    // Blocks the worker while the timer is paused. False when the worker must end.
    bool WaitWhileHeld();
    // Before a wait: forgets a Stop given while the timer ran, keeps one given in a pause.
    void ClearStopUnlessPending();

    std::atomic<bool> FEnabled{false};
    std::atomic<DWORD> FInterval{1000};
    TNotifyEvent FOnTimer;
    std::unique_ptr<TTimerThread> FTimerThread;
    std::atomic<TThreadPriority> FThreadPriority{tpNormal};
    EventHandle FKillSignal;
    EventHandle FStopSignal;
    // A Stop came while the timer was paused: it ends the next wait, even when it came during a
    // tick, so that the first tick after the resume follows at once. Cleared at each tick.
    std::atomic<bool> FStopPending{false};
    // Signalled while the worker may go on; reset while it is held. A manual-reset event, so
    // that the worker's waits can watch it together with the kill signal.
    EventHandle FGoSignal;
    // The setters run in the GUI thread and, for Enabled, also in the WAV reader's thread: each
    // store and the hold/let-go decision that follows it are one step.
    std::recursive_mutex FUpdateLock;
    // OnTimer is read by the worker (is it assigned?) while the GUI thread may replace it.
    std::atomic<bool> FHasOnTimer{false};
};
