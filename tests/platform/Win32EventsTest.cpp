/*
 * Checks the Win32 event and wait layer and the critical section built on the host's threads.
 * CreateEvent takes the manual-reset flag first and the initial state second, as the tests bear
 * out. The tests cover auto-reset events that a successful wait clears and manual-reset events
 * that stay set. WaitForMultipleObjects reports the lowest signalled index in wait-any mode, and
 * in wait-all mode it changes nothing unless all the handles are set at once. Further tests cover
 * timeouts, a release from another thread, bad arguments and a re-entrant TCriticalSection. The
 * thread tests use short sleeps to let the other thread reach its wait before the event is set.
 */
#include "Windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(Win32Event, AutoResetEventIsResetByTheWaitItReleases) {
    auto e = CreateEvent(false, false);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    SetEvent(e);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
}

TEST(Win32Event, ManualResetEventStaysSignalledUntilReset) {
    auto e = CreateEvent(true, true);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    ResetEvent(e);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
}

TEST(Win32Event, WaitForAnyReportsTheLowestSignalledIndexAndResetsOnlyThatOne) {
    auto e0 = CreateEvent(false, false);
    auto e1 = CreateEvent(false, false);
    auto e2 = CreateEvent(false, false);
    HANDLE h[] = {e0, e1, e2};
    SetEvent(e2);
    SetEvent(e1);
    // e2 was set first, yet index 1 wins: wait-any picks the lowest signalled index, not the
    // earliest set.
    EXPECT_EQ(WaitForMultipleObjects(3, h, false, 0), WAIT_OBJECT_0 + 1);
    // e2 is still signalled: the wait released by e1 did not touch it.
    EXPECT_EQ(WaitForMultipleObjects(3, h, false, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, h, false, 0), WAIT_TIMEOUT);
}

TEST(Win32Event, WaitForAnyLeavesASignalledManualResetEventSignalled) {
    auto quit = CreateEvent(true, false);
    auto work = CreateEvent(false, false);
    HANDLE h[] = {quit, work};
    SetEvent(quit);
    SetEvent(work);
    // A set manual-reset event at index 0 is never cleared by the wait, so while quit stays set,
    // work at index 1 is never reported.
    EXPECT_EQ(WaitForMultipleObjects(2, h, false, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(2, h, false, 0), WAIT_OBJECT_0);
}

TEST(Win32Event, WaitAllNeedsEveryEventAtOnce) {
    auto a = CreateEvent(false, false);
    auto b = CreateEvent(true, false);
    HANDLE h[] = {a, b};
    SetEvent(a);
    EXPECT_EQ(WaitForMultipleObjects(2, h, true, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0) << "a failed wait-all must not reset";
    SetEvent(a);
    SetEvent(b);
    // A successful wait-all clears each auto-reset event it took, here a, and leaves the
    // manual-reset b set.
    EXPECT_EQ(WaitForMultipleObjects(2, h, true, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
}

TEST(Win32Event, TimeOutReturnsAfterTheTimeHasPassed) {
    auto e = CreateEvent(false, false);
    HANDLE h[] = {e};
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForMultipleObjects(1, h, false, 60), WAIT_TIMEOUT);
    // Measured on the steady clock, so a change to the wall clock cannot affect the check.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 60ms);
}

TEST(Win32Event, SetFromAnotherThreadReleasesAWaitingThread) {
    auto quit = CreateEvent(false, false);
    auto ready = CreateEvent(false, false);
    HANDLE h[] = {quit, ready};
    std::atomic<DWORD> result{WAIT_FAILED};
    std::thread waiter([&] { result = WaitForMultipleObjects(2, h, false, INFINITE); });
    // This gives the waiter time to block first; ready is auto-reset, so an earlier set would
    // still be held for the wait.
    std::this_thread::sleep_for(20ms);
    SetEvent(ready);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0 + 1);
    // The wait that ready released also cleared it.
    EXPECT_EQ(WaitForSingleObject(ready, 0), WAIT_TIMEOUT);
}

TEST(Win32Event, OneSetOfAnAutoResetEventReleasesExactlyOneOfTwoWaiters) {
    auto e = CreateEvent(false, false);
    std::atomic<int> released{0};
    auto wait = [&] {
        // The ten-second limit lets a waiter that is never released return, so the joins below
        // cannot hang.
        if (WaitForSingleObject(e, 10000) == WAIT_OBJECT_0) ++released;
    };
    std::thread a(wait), b(wait);
    std::this_thread::sleep_for(30ms);
    SetEvent(e);
    // The first release may take a while on a busy machine; a second one would follow it at
    // once.
    const auto limit = std::chrono::steady_clock::now() + 5000ms;
    while (released == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(1ms);
    // This gives a wrong second release time to show before the count is checked.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(released, 1);
    // The second set frees the remaining waiter so both threads can be joined.
    SetEvent(e);
    a.join();
    b.join();
    EXPECT_EQ(released, 2);
}

TEST(Win32Event, SignalsThatArriveWhileNobodyWaitsFoldIntoOne) {
    auto e = CreateEvent(false, false);
    SetEvent(e);
    SetEvent(e);
    SetEvent(e);
    // Events do not count like a semaphore: three sets give one successful wait.
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
}

TEST(Win32Event, BadArgumentsFail) {
    auto e = CreateEvent(false, false);
    HANDLE none[] = {nullptr};
    EXPECT_EQ(WaitForMultipleObjects(0, none, false, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForMultipleObjects(1, none, false, 0), WAIT_FAILED);
    // One handle more than MAXIMUM_WAIT_OBJECTS fails even though every entry is a valid handle.
    std::vector<HANDLE> tooMany(MAXIMUM_WAIT_OBJECTS + 1, e.get());
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, tooMany.data(), false, 0),
              WAIT_FAILED);
    EXPECT_FALSE(SetEvent(nullptr));
}

TEST(Win32CriticalSection, IsReentrantForItsOwnerAndExcludesOthers) {
    TCriticalSection cs;
    cs.Enter();
    // Entries are counted per owner, so the owner must Leave as often as it entered.
    cs.Enter(); // the owner enters again without blocking
    std::atomic<bool> otherIn{false};
    std::thread other([&] {
        cs.Enter();
        otherIn = true;
        cs.Leave();
    });
    // The pause lets the other thread reach Enter and block there before the first Leave.
    std::this_thread::sleep_for(30ms);
    cs.Leave();
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(otherIn) << "one Leave of two Enters must keep the section held";
    cs.Leave();
    other.join();
    EXPECT_TRUE(otherIn);
}

} // namespace
