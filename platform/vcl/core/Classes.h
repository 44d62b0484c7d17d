#pragma once
// TThread and the hand-over of calls to the GUI thread, without any GUI library: the GUI layer
// only tells this core how to wake its event loop (SetWakeMainThread), and the loop then runs
// CheckSynchronize.

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Objects and components

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// An event handler bound to its object; the sender is passed as the class library does.
using TNotifyEvent = std::function<void(TObject* Sender)>;

enum TOperation { opInsert, opRemove };

// The ownership model of the class library: a component created with an owner is destroyed by
// that owner (last created first), unless it is destroyed earlier, in which case it leaves its
// owner's list. Components without owner are owned by whoever created them (a unique_ptr).
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(index); }
    // The owned component of that name, or null.
    TComponent* FindComponent(const std::string& name) const;

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }

    int Tag = 0;

protected:
    // Told of every component inserted into or removed from this one's list.
    virtual void Notification(TComponent* AComponent, TOperation Operation);

private:
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    std::string name_;
};

// ---------------------------------------------------------------------------------------------
// Threads

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// Marks the calling thread as the GUI thread (the one that runs CheckSynchronize). The first
// thread to call it, or to construct the application, is the GUI thread for the whole process.
void SetMainThread();
bool InMainThread();

// Called (from any thread) each time a call is queued for the GUI thread; the GUI layer posts a
// CheckSynchronize to its event loop from it. It runs with the queue locked, so it only posts:
// it never runs or queues calls itself. Pass an empty function to remove the hook.
void SetWakeMainThread(std::function<void()> wake);

// Runs, in the GUI thread, every call queued so far; with a time-out, first waits up to that
// many milliseconds for one to arrive. Returns whether any ran. Called from another thread it
// does nothing and returns false.
bool CheckSynchronize(int timeoutMs = 0);

// WaitFor, ProcessMessages, a modal form, box or dialog and the hand-over's queue run other
// handlers in the middle of the one that waits: a queued timer tick, a datagram, a click, a key.
// Each holds a TServingEvents while it runs them, and EventNesting() is how many are in force
// in the calling thread: a handler that finds it higher than it was when another began was run
// by one of that other's waits.
int EventNesting();

class TServingEvents {
public:
    TServingEvents();
    ~TServingEvents();
    TServingEvents(const TServingEvents&) = delete;
    TServingEvents& operator=(const TServingEvents&) = delete;
};

// Nobody waits for a queued call (TThread::Queue), so an exception it throws is handed, in the
// GUI thread, to this handler; the GUI layer shows it as it shows one from an event handler.
// Without a handler it is shown in an error box. Pass an empty function to remove the handler.
void SetQueuedCallExceptionHandler(std::function<void(std::exception_ptr)> handler);

class TThread {
public:
    // The thread begins at Start(): a base constructor cannot safely start a thread that runs
    // the derived class's Execute. CreateSuspended is kept for the callers' readability.
    explicit TThread(bool CreateSuspended);
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;
    // Asks the thread to terminate and waits for it. Derived classes must have ended their
    // Execute before their own members go (their owners stop them first).
    virtual ~TThread();

    void Start();
    void Resume() { Start(); }
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    bool Started() const { return started_; }
    bool Finished() const { return finished_; }

    // Waits until Execute has returned. In the GUI thread it runs the calls that threads hand
    // over meanwhile, so a thread that is inside Synchronize can still finish.
    int WaitFor();
    // The same wait, ended at the deadline: true when the thread has ended (and is joined),
    // false when it still runs (stuck in a call that does not return, say).
    bool WaitFor(std::chrono::steady_clock::time_point deadline);

    void SetPriority(TThreadPriority priority);
    TThreadPriority Priority() const { return priority_; }

    int ReturnValue = 0;

    // Runs the call in the GUI thread and waits until it has run; an exception it throws is
    // thrown again here. Called in the GUI thread, it runs the call at once.
    void Synchronize(const std::function<void()>& method) { Synchronize(this, method); }
    static void Synchronize(TThread* thread, const std::function<void()>& method);
    // Queues the call for the GUI thread and returns at once.
    static void Queue(TThread* thread, std::function<void()> method);

    // The exception that ended Execute, if one did.
    std::exception_ptr FatalException() const { return fatal_; }

protected:
    virtual void Execute() = 0;

private:
    void Run();

    std::thread thread_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> started_{false};
    std::atomic<bool> finished_{false};
    std::atomic<TThreadPriority> priority_{tpNormal};
    std::atomic<int> nativeId_{0};
    std::exception_ptr fatal_;
};

// Maps the seven levels to the platform's thread priorities (win32 layer) and applies one to
// the calling thread; a refusal (no privilege) is ignored.
void ApplyThreadPriority(TThreadPriority priority);
