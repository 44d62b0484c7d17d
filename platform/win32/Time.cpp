#include "Windows.h"

#include <cerrno>
#include <ctime>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

DWORD GetTickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                             static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<DWORD>(ms); // wraps at 2^32 like the Windows counter
}

SYSTEMTIME SystemTimeFromEpochMicroseconds(std::int64_t microseconds, bool local) {
    std::int64_t seconds = microseconds / 1000000;
    std::int64_t micros = microseconds % 1000000;
    if (micros < 0) {
        micros += 1000000;
        --seconds;
    }
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    if (local)
        localtime_r(&t, &parts);
    else
        gmtime_r(&t, &parts);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(parts.tm_year + 1900);
    st.wMonth = static_cast<WORD>(parts.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(parts.tm_wday);
    st.wDay = static_cast<WORD>(parts.tm_mday);
    st.wHour = static_cast<WORD>(parts.tm_hour);
    st.wMinute = static_cast<WORD>(parts.tm_min);
    st.wSecond = static_cast<WORD>(parts.tm_sec);
    st.wMilliseconds = static_cast<WORD>(micros / 1000);
    return st;
}

namespace {

std::int64_t nowMicroseconds() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

} // namespace

void GetSystemTime(SYSTEMTIME* time) {
    if (time) *time = SystemTimeFromEpochMicroseconds(nowMicroseconds(), false);
}

void GetLocalTime(SYSTEMTIME* time) {
    if (time) *time = SystemTimeFromEpochMicroseconds(nowMicroseconds(), true);
}

int NiceOffsetForThreadPriority(int priority) {
    // Seven levels onto nice values around the process's own: idle is as nice as it gets,
    // time-critical as urgent as an unprivileged process may never be, but root may.
    if (priority <= THREAD_PRIORITY_IDLE) return 19;
    if (priority <= THREAD_PRIORITY_LOWEST) return 10;
    if (priority <= THREAD_PRIORITY_BELOW_NORMAL) return 5;
    if (priority == THREAD_PRIORITY_NORMAL) return 0;
    if (priority <= THREAD_PRIORITY_ABOVE_NORMAL) return -5;
    if (priority <= THREAD_PRIORITY_HIGHEST) return -10;
    return -15;
}

bool SetCurrentThreadPriority(int priority) {
    return SetThreadPriority(static_cast<int>(syscall(SYS_gettid)), priority);
}

bool SetThreadPriority(int nativeThreadId, int priority) {
    errno = 0;
    // Relative to the main thread's nice value (on Linux each thread has its own).
    const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    if (base == -1 && errno != 0) return false;
    int nice = base + NiceOffsetForThreadPriority(priority);
    nice = nice < -20 ? -20 : (nice > 19 ? 19 : nice);
    return setpriority(PRIO_PROCESS, static_cast<id_t>(nativeThreadId), nice) == 0;
}

bool SetPriorityClass(DWORD priorityClass) {
    int nice = 0;
    switch (priorityClass) {
    case ABOVE_NORMAL_PRIORITY_CLASS:
        nice = -5;
        break;
    case HIGH_PRIORITY_CLASS:
        nice = -10;
        break;
    default:
        nice = 0;
        break;
    }
    // The main thread's nice value; threads started later inherit it.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(getpid()), nice) == 0;
}
