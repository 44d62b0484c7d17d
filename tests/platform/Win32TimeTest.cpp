/*
 * Checks the Win32 time and priority layer against the C library and the host scheduler. It covers
 * the millisecond tick count and SYSTEMTIME records built from microseconds since the epoch in UTC
 * or in the local zone. It also compares GetSystemTime with gmtime_r and checks how thread
 * priority levels map onto nice offsets. The time-zone test changes TZ, calls tzset, and restores
 * both before its checks.
 */
#include "Windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

TEST(Win32Time, TickCounterAdvancesInMilliseconds) {
    const DWORD t0 = GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const DWORD elapsed = GetTickCount() - t0; // modulo 2^32, as callers take it
    // A lower bound of 49 allows one millisecond of rounding; the upper bound catches a wrong
    // unit.
    EXPECT_GE(elapsed, 49u);
    EXPECT_LT(elapsed, 60000u);
}

TEST(Win32Time, UtcRecordOfAKnownInstant) {
    // 2023-11-14 22:13:20.456 UTC, a Tuesday.
    const SYSTEMTIME st = SystemTimeFromEpochMicroseconds(1700000000456789LL, false);
    EXPECT_EQ(st.wYear, 2023);
    EXPECT_EQ(st.wMonth, 11);
    EXPECT_EQ(st.wDay, 14);
    EXPECT_EQ(st.wDayOfWeek, 2);
    EXPECT_EQ(st.wHour, 22);
    EXPECT_EQ(st.wMinute, 13);
    EXPECT_EQ(st.wSecond, 20);
    // 456789 microseconds are truncated, not rounded, to 456 milliseconds.
    EXPECT_EQ(st.wMilliseconds, 456);
}

TEST(Win32Time, LocalRecordFollowsTheTimeZone) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    // In POSIX TZ syntax, JST-9 is nine hours ahead of UTC; tzset makes the C library read the new
    // value.
    setenv("TZ", "JST-9", 1);
    tzset();
    const SYSTEMTIME st = SystemTimeFromEpochMicroseconds(1700000000000000LL, true);
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    EXPECT_EQ(st.wDay, 15); // 22:13 UTC is 07:13 the next day in Japan
    EXPECT_EQ(st.wHour, 7);
    // wDayOfWeek counts from Sunday as 0, so Wednesday is 3.
    EXPECT_EQ(st.wDayOfWeek, 3);
}

TEST(Win32Time, GetSystemTimeMatchesTheSystemClock) {
    SYSTEMTIME st{};
    GetSystemTime(&st);
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    EXPECT_EQ(st.wYear, utc.tm_year + 1900);
    EXPECT_EQ(st.wMonth, utc.tm_mon + 1);
    EXPECT_EQ(st.wDay, utc.tm_mday);
}

TEST(Win32Priority, LevelsMapInOrderOntoNiceValues) {
    const int levels[] = {THREAD_PRIORITY_IDLE,         THREAD_PRIORITY_LOWEST,
                          THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_NORMAL,
                          THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
                          THREAD_PRIORITY_TIME_CRITICAL};
    // A higher Windows level must give a strictly smaller nice offset, since a lower nice value
    // means more CPU for the thread.
    for (int i = 1; i < 7; ++i)
        EXPECT_LT(NiceOffsetForThreadPriority(levels[i]),
                  NiceOffsetForThreadPriority(levels[i - 1]));
    EXPECT_EQ(NiceOffsetForThreadPriority(THREAD_PRIORITY_NORMAL), 0);
}

TEST(Win32Priority, LoweringTheCallingThreadIsAlwaysAllowed) {
    // Lowering priority only raises the nice value, which needs no privilege. It runs on its own
    // thread so the test runner's thread keeps its priority.
    std::thread t([] { EXPECT_TRUE(SetCurrentThreadPriority(THREAD_PRIORITY_LOWEST)); });
    t.join();
}

} // namespace
