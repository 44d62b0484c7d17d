#include "Classes.h"

#include "Dialogs.h"
#include "Windows.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

// ---------------------------------------------------------------------------------------------
// Components

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Owned components go last-created first, each leaving the list as it goes, so a component
    // that destroys a sibling in its own destructor does not leave a dangling entry behind.
    while (!components_.empty())
        delete components_.back();
    if (owner_) owner_->RemoveComponent(this);
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    if (name.empty()) return nullptr;
    for (TComponent* c : components_)
        if (c->name_ == name) return c;
    return nullptr;
}

void TComponent::Notification(TComponent* /*AComponent*/, TOperation /*Operation*/) {}

void TComponent::InsertComponent(TComponent* component) {
    components_.push_back(component);
    component->owner_ = this;
    Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
    std::erase(components_, component);
    component->owner_ = nullptr;
    Notification(component, opRemove);
}

// ---------------------------------------------------------------------------------------------
// Threads

namespace {

struct PendingCall {
    std::function<void()> method;
    bool wait = false;
    bool done = false;
    std::exception_ptr error;
};

struct SyncQueue {
    std::mutex mutex;
    std::condition_variable changed; // a call was queued or ran, or a thread finished
    std::deque<std::shared_ptr<PendingCall>> calls;
    std::function<void()> wake;
    std::function<void(std::exception_ptr)> queuedCallFailed;
};

SyncQueue& syncQueue() {
    static SyncQueue queue;
    return queue;
}

std::atomic<bool> mainThreadSet{false};
std::thread::id mainThreadId;
std::mutex mainThreadMutex;

void enqueue(const std::shared_ptr<PendingCall>& call) {
    auto& q = syncQueue();
    {
        std::lock_guard lock(q.mutex);
        q.calls.push_back(call);
        // Woken under the lock, which the GUI thread takes before it runs the call: what the
        // wake-up makes (Qt's posted event) is then seen as made before the GUI thread frees
        // it. Qt's own queue is invisible to ThreadSanitizer, which took the free for a race.
        if (q.wake) q.wake();
    }
    q.changed.notify_all();
}

// The waits that serve events are the GUI thread's; each thread counts its own.
thread_local int eventNesting = 0;

} // namespace

int EventNesting() {
    return eventNesting;
}

TServingEvents::TServingEvents() {
    ++eventNesting;
}

TServingEvents::~TServingEvents() {
    --eventNesting;
}

void SetMainThread() {
    std::lock_guard lock(mainThreadMutex);
    if (!mainThreadSet) {
        mainThreadId = std::this_thread::get_id();
        mainThreadSet = true;
    }
}

bool InMainThread() {
    return mainThreadSet && std::this_thread::get_id() == mainThreadId;
}

void SetQueuedCallExceptionHandler(std::function<void(std::exception_ptr)> handler) {
    auto& q = syncQueue();
    std::lock_guard lock(q.mutex);
    q.queuedCallFailed = std::move(handler);
}

namespace {

void reportQueuedCallException(std::exception_ptr error) {
    std::function<void(std::exception_ptr)> handler;
    {
        auto& q = syncQueue();
        std::lock_guard lock(q.mutex);
        handler = q.queuedCallFailed;
    }
    if (handler) {
        handler(error);
        return;
    }
    std::string text = "Unknown exception in a queued call";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = e.what();
    } catch (...) {
    }
    MessageBox(nullptr, text, "Error", MB_OK | MB_ICONERROR);
}

} // namespace

void SetWakeMainThread(std::function<void()> wake) {
    auto& q = syncQueue();
    std::lock_guard lock(q.mutex);
    q.wake = std::move(wake);
}

bool CheckSynchronize(int timeoutMs) {
    if (!InMainThread()) return false;
    auto& q = syncQueue();
    std::size_t pending = 0;
    {
        std::unique_lock lock(q.mutex);
        if (q.calls.empty() && timeoutMs > 0)
            q.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return !q.calls.empty(); });
        pending = q.calls.size();
    }
    // The calls present now, each left in the queue until its turn: a call that waits for a
    // thread (WaitFor) serves the calls behind it, that thread's own among them. Calls that
    // arrive meanwhile wait for the next pass.
    bool ran = false;
    for (; pending > 0; --pending) {
        std::shared_ptr<PendingCall> call;
        {
            std::lock_guard lock(q.mutex);
            if (q.calls.empty()) break; // served by a nested pass
            call = std::move(q.calls.front());
            q.calls.pop_front();
        }
        ran = true;
        std::exception_ptr queuedCallError;
        try {
            const TServingEvents serving;
            call->method();
        } catch (...) {
            (call->wait ? call->error : queuedCallError) = std::current_exception();
        }
        {
            std::lock_guard lock(q.mutex);
            call->done = true;
        }
        q.changed.notify_all();
        if (queuedCallError) reportQueuedCallException(queuedCallError);
    }
    return ran;
}

namespace {

int win32Priority(TThreadPriority priority) {
    static constexpr int levels[] = {THREAD_PRIORITY_IDLE,         THREAD_PRIORITY_LOWEST,
                                     THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_NORMAL,
                                     THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
                                     THREAD_PRIORITY_TIME_CRITICAL};
    return levels[priority];
}

} // namespace

void ApplyThreadPriority(TThreadPriority priority) {
    SetCurrentThreadPriority(win32Priority(priority));
}

TThread::TThread(bool /*CreateSuspended*/) {}

TThread::~TThread() {
    Terminate();
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else
            WaitFor();
    }
}

void TThread::Start() {
    bool expected = false;
    if (!started_.compare_exchange_strong(expected, true)) return;
    thread_ = std::thread([this] { Run(); });
}

void TThread::Run() {
    nativeId_ = static_cast<int>(syscall(SYS_gettid));
    ApplyThreadPriority(priority_);
    try {
        Execute();
    } catch (...) {
        fatal_ = std::current_exception();
    }
    {
        std::lock_guard lock(syncQueue().mutex);
        finished_ = true;
    }
    syncQueue().changed.notify_all();
}

int TThread::WaitFor() {
    WaitFor(std::chrono::steady_clock::time_point::max());
    return ReturnValue;
}

bool TThread::WaitFor(std::chrono::steady_clock::time_point deadline) {
    if (!started_) return true;
    auto& q = syncQueue();
    for (;;) {
        {
            std::unique_lock lock(q.mutex);
            // Only the GUI thread serves the hand-overs; any other waits for the end alone.
            const auto woken = [&] { return finished_ || (InMainThread() && !q.calls.empty()); };
            if (deadline == std::chrono::steady_clock::time_point::max())
                q.changed.wait(lock, woken);
            else if (!q.changed.wait_until(lock, deadline, woken))
                return false;
            if (finished_ && (!InMainThread() || q.calls.empty())) break;
        }
        CheckSynchronize();
    }
    if (thread_.joinable()) thread_.join();
    return true;
}

void TThread::SetPriority(TThreadPriority priority) {
    priority_ = priority;
    if (started_ && !finished_ && nativeId_ != 0)
        SetThreadPriority(nativeId_, win32Priority(priority));
}

void TThread::Synchronize(TThread* /*thread*/, const std::function<void()>& method) {
    if (!method) return;
    if (InMainThread() || !mainThreadSet) {
        method();
        return;
    }
    auto call = std::make_shared<PendingCall>();
    call->method = method;
    call->wait = true;
    enqueue(call);
    auto& q = syncQueue();
    {
        std::unique_lock lock(q.mutex);
        q.changed.wait(lock, [&] { return call->done; });
    }
    // The error is taken out of the call, so that the exception ends in this thread, which
    // caught it: its reference count lives in the C++ runtime, where ThreadSanitizer cannot see
    // the GUI thread's release of the call as ordered after this thread's catch.
    if (std::exception_ptr error = std::exchange(call->error, nullptr))
        std::rethrow_exception(error);
}

void TThread::Queue(TThread* /*thread*/, std::function<void()> method) {
    if (!method) return;
    if (InMainThread()) {
        method();
        return;
    }
    auto call = std::make_shared<PendingCall>();
    call->method = std::move(method);
    enqueue(call);
}
