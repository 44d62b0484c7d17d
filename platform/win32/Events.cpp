/*
 * Emulates Windows event objects between threads. CreateEvent hands out an owning EventHandle,
 * SetEvent and ResetEvent flip the signalled flag, and WaitForSingleObject funnels into
 * WaitForMultipleObjects. A waiter first tries to satisfy its wait at once. Otherwise it puts a
 * Waiter held on its own stack on every event's list, sleeps on that Waiter's condition variable,
 * and re-tests after each wake-up until it is satisfied or past its deadline. Every read or write
 * of an event's flag or waiter list happens under eventsMutex, and trySatisfy expects its caller
 * to hold it already.
 */
#include "Windows.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <vector>

// All events share one mutex, held only for a few instructions at a time; a waiter registers
// its own condition variable with each event it waits for, so a SetEvent wakes only the
// threads that wait for that event.

namespace {

// A function-local static, so the mutex exists before the first event call from any thread.
std::mutex& eventsMutex() {
    static std::mutex mutex;
    return mutex;
}

struct Waiter {
    std::condition_variable cv;
};

} // namespace

class EventObject {
public:
    EventObject(bool manualReset, bool initialState)
        : manualReset_(manualReset), signalled_(initialState) {}

    bool manualReset_;
    bool signalled_;
    // Threads currently blocked on this event. Each entry points at a stack object, and its
    // waiting thread removes it before returning.
    std::vector<Waiter*> waiters_;
};

EventHandle::EventHandle(std::unique_ptr<EventObject> event) : event_(std::move(event)) {}
EventHandle::EventHandle() = default;
EventHandle::EventHandle(EventHandle&&) noexcept = default;
EventHandle& EventHandle::operator=(EventHandle&&) noexcept = default;
EventHandle::~EventHandle() = default;

EventHandle CreateEvent(bool manualReset, bool initialState) {
    return EventHandle(std::make_unique<EventObject>(manualReset, initialState));
}

BOOL SetEvent(HANDLE event) {
    if (!event) return false;
    std::lock_guard lock(eventsMutex());
    event->signalled_ = true;
    // Every waiter is woken, even if another will consume an auto-reset signal first; the ones
    // that lose re-test and sleep again.
    for (Waiter* w : event->waiters_)
        w->cv.notify_one();
    return true;
}

BOOL ResetEvent(HANDLE event) {
    if (!event) return false;
    std::lock_guard lock(eventsMutex());
    event->signalled_ = false;
    return true;
}

DWORD WaitForSingleObject(HANDLE event, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &event, false, milliseconds);
}

namespace {

// With the events' mutex held: the result of the wait if it is satisfied now, else nothing.
bool trySatisfy(DWORD count, const HANDLE* events, bool waitAll, DWORD& result) {
    // All events are tested before any is reset, so an unsatisfied wait-all consumes nothing. With
    // auto-reset A and manual-reset B both set, A is cleared, B stays set, and the result is 0.
    if (waitAll) {
        for (DWORD i = 0; i < count; ++i)
            if (!events[i]->signalled_) return false;
        for (DWORD i = 0; i < count; ++i)
            if (!events[i]->manualReset_) events[i]->signalled_ = false;
        result = WAIT_OBJECT_0;
        return true;
    }
    for (DWORD i = 0; i < count; ++i) {
        if (events[i]->signalled_) {
            if (!events[i]->manualReset_) events[i]->signalled_ = false;
            result = WAIT_OBJECT_0 + i;
            return true;
        }
    }
    return false;
}

} // namespace

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* events, bool waitAll, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !events) return WAIT_FAILED;
    for (DWORD i = 0; i < count; ++i)
        if (!events[i]) return WAIT_FAILED;

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);

    std::unique_lock lock(eventsMutex());
    DWORD result = WAIT_TIMEOUT;
    if (trySatisfy(count, events, waitAll, result)) return result;
    if (milliseconds == 0) return WAIT_TIMEOUT;

    Waiter self;
    for (DWORD i = 0; i < count; ++i)
        events[i]->waiters_.push_back(&self);
    for (;;) {
        if (milliseconds == INFINITE) {
            self.cv.wait(lock);
        } else if (self.cv.wait_until(lock, deadline) == std::cv_status::timeout) {
            if (!trySatisfy(count, events, waitAll, result)) result = WAIT_TIMEOUT;
            break;
        }
        if (trySatisfy(count, events, waitAll, result)) break;
    }
    // The Waiter lives in this stack frame, so it must leave every event's list before the
    // function returns.
    for (DWORD i = 0; i < count; ++i) {
        auto& w = events[i]->waiters_;
        w.erase(std::find(w.begin(), w.end(), &self));
    }
    return result;
}
