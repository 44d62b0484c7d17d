#pragma once
// The small part of the Windows API that the program uses, on POSIX threads and clocks:
// events and waits, critical sections, the millisecond tick counter, time records,
// thread and process priorities. Names and semantics follow the Windows calls.

#include <cstdint>
#include <memory>
#include <mutex>

using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using UINT = unsigned int;
using BOOL = int;

// A window, as message boxes and window calls take it; the GUI layer says what it points to.
struct HWND__;
using HWND = HWND__*;

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// ---------------------------------------------------------------------------------------------
// Events

// A Windows event object: signalled or not; an auto-reset event is reset by the one wait that
// it releases, a manual-reset event stays signalled until ResetEvent.
class EventObject;
using HANDLE = EventObject*;

// Owns an event; converts to the non-owning HANDLE that the calls take.
class EventHandle {
public:
    EventHandle();
    explicit EventHandle(std::unique_ptr<EventObject> event);
    EventHandle(EventHandle&&) noexcept;
    EventHandle& operator=(EventHandle&&) noexcept;
    ~EventHandle();
    operator HANDLE() const { return event_.get(); }
    HANDLE get() const { return event_.get(); }
    explicit operator bool() const { return event_ != nullptr; }

private:
    std::unique_ptr<EventObject> event_;
};

EventHandle CreateEvent(bool manualReset, bool initialState);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Waits until the event is signalled or the time-out (milliseconds, INFINITE) passes:
// WAIT_OBJECT_0 or WAIT_TIMEOUT; WAIT_FAILED for a null handle.
DWORD WaitForSingleObject(HANDLE event, DWORD milliseconds);

// waitAll false: returns WAIT_OBJECT_0 + the lowest index among the signalled events as soon as
// one is signalled (an auto-reset event that releases the wait is reset, the others are left as
// they are). waitAll true: returns WAIT_OBJECT_0 once all are signalled at the same time, and
// resets the auto-reset ones. WAIT_TIMEOUT when the time passes first; WAIT_FAILED for a count
// of 0 or above MAXIMUM_WAIT_OBJECTS or a null handle.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* events, bool waitAll, DWORD milliseconds);

// ---------------------------------------------------------------------------------------------
// Critical sections: re-entrant by the thread that holds them. Also a BasicLockable, so that
// std::lock_guard and std::scoped_lock can hold one for a scope.

class TCriticalSection {
public:
    void Enter() { mutex_.lock(); }
    void Leave() { mutex_.unlock(); }
    bool TryEnter() { return mutex_.try_lock(); }
    void lock() { Enter(); }
    void unlock() { Leave(); }
    bool try_lock() { return TryEnter(); }

private:
    std::recursive_mutex mutex_;
};

// ---------------------------------------------------------------------------------------------
// Time

// Milliseconds of a monotonic clock, wrapping at 2^32 (about 49.7 days) as the Windows counter
// does: differences are taken modulo 2^32.
DWORD GetTickCount();

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek; // 0 Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

void GetSystemTime(SYSTEMTIME* time); // UTC
void GetLocalTime(SYSTEMTIME* time);  // the local time zone

// The record of a given moment (microseconds since the Unix epoch), in UTC or local time.
SYSTEMTIME SystemTimeFromEpochMicroseconds(std::int64_t microseconds, bool local);

// The timer resolution calls: POSIX sleeps and waits are already fine-grained.
inline UINT timeBeginPeriod(UINT) {
    return 0;
}
inline UINT timeEndPeriod(UINT) {
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Priorities (best effort: a refusal for lack of privilege is ignored).

constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;

// Sets the priority of the thread with that kernel id (gettid), or of the calling thread;
// returns whether the system took it.
bool SetThreadPriority(int nativeThreadId, int priority);
bool SetCurrentThreadPriority(int priority);

constexpr DWORD NORMAL_PRIORITY_CLASS = 0x20;
constexpr DWORD ABOVE_NORMAL_PRIORITY_CLASS = 0x8000;
constexpr DWORD HIGH_PRIORITY_CLASS = 0x80;

// Sets the whole process's priority class; returns whether the system took it.
bool SetPriorityClass(DWORD priorityClass);

// The nice value a priority level maps to, relative to the process's own.
int NiceOffsetForThreadPriority(int priority);
