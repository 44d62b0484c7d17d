#pragma once
// The one guard against re-entry of what changes what runs. A start, stop or mode change of
// acquisition, the first idle turn's start-up and the exit sequence wait on their way: for
// worker threads (which hand calls to the GUI thread meanwhile), in boxes and dialogs, in
// ProcessMessages. Those waits run other handlers in the middle: a queued timer tick, a
// datagram, a click, a key, SIGTERM. Such a handler that asks for a further start or stop would
// re-enter a change that is half done (a stop deleting the threads that another stop waits on).
//
// Each change holds a TAcquisitionChange for as long as it runs. While one is in progress:
// - a start, stop or mode change asked for from one of its waits is refused and does nothing;
// - an exit asked for from one of its waits is kept, and carried out once the last change in
//   progress has ended (TMainFormState::CarryOutKeptExit).
// What a change does itself, at its own level (a mode change stops and starts again, a failed
// start ends the program), is not asked for from a wait and goes ahead.

class TMainFormState;

// The main form's record of the changes in progress (TMainFormState::Changes).
struct TChangeRecord {
    int Entered = 0;       // changes entered and not yet ended, nested ones included
    int Nesting = 0;       // EventNesting() when the outermost of them began
    bool ExitKept = false; // an exit was asked for from a wait of one of them
};

class TAcquisitionChange {
public:
    explicit TAcquisitionChange(TMainFormState& form);
    ~TAcquisitionChange();
    TAcquisitionChange(const TAcquisitionChange&) = delete;
    TAcquisitionChange& operator=(const TAcquisitionChange&) = delete;

    // False when the change was refused: the caller must do nothing.
    explicit operator bool() const { return entered_; }

    // Whether a change is in progress.
    static bool InProgress(const TMainFormState& form);
    // Whether a change asked for now would be refused: one is in progress, and the caller was
    // run by one of its waits.
    static bool Refused(const TMainFormState& form);
    // For an exit asked for now: true when it is kept until the changes in progress have ended
    // (the caller then does nothing now); false when it may run at once.
    static bool KeepExit(TMainFormState& form);

private:
    TMainFormState& form_;
    bool entered_ = false;
};
