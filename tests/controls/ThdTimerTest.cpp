// Pacing of the thread-paced timer, against the real clock. Load on the machine can only delay a
// tick, never bring it forward, so lower bounds are tight and upper bounds sit halfway between
// the right pacing and the nearest wrong one. A lower bound is taken from a moment the test
// itself chose (enabling, a Stop, a resume) or from the end of a handler, never from the start
// of an earlier handler: that start may lag its hand-over when the GUI thread is slow to come,
// and the next tick is paced from the hand-over.

#include "ThdTimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The worker measures in whole milliseconds of the tick counter, so a wait may end up to a
// millisecond or two before the exact instant.
constexpr double tickSlackMs = 3;

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

class ThreadedTimer : public ::testing::Test {
protected:
    // Milliseconds since the test began.
    double now() const {
        return std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
    }

    // The GUI thread's loop: serves the timer's calls for that long.
    void pumpFor(double ms) {
        const double end = now() + ms;
        while (now() < end)
            CheckSynchronize(2);
    }

    // Serves calls until n ticks have begun; false when the bound passes first.
    bool pumpUntilTicks(size_t n, double limitMs = 10000) {
        const double end = now() + limitMs;
        while (ticks.size() < n) {
            if (now() > end) return false;
            CheckSynchronize(2);
        }
        return true;
    }

    // Gaps between the starts of ticks first..last-1 and their successors.
    std::vector<double> gaps(size_t first, size_t last) const {
        std::vector<double> g;
        for (size_t i = first; i < last; ++i)
            g.push_back(ticks[i + 1] - ticks[i]);
        return g;
    }

    // A handler that records the start of each tick, then runs onTick (tick number from 1).
    TNotifyEvent recorder() {
        return [this](TObject* Sender) {
            ticks.push_back(now());
            senders.push_back(Sender);
            inGuiThread = inGuiThread && InMainThread();
            if (onTick) onTick(ticks.size());
        };
    }

    Clock::time_point start_ = Clock::now();
    std::vector<double> ticks;
    std::vector<TObject*> senders;
    bool inGuiThread = true;
    std::function<void(size_t tick)> onTick;
    // Last, so that it goes first: its worker must not outlive what the handler touches.
    std::unique_ptr<TThreadedTimer> timer = std::make_unique<TThreadedTimer>(nullptr);
};

TEST_F(ThreadedTimer, StartsTicksEveryIntervalWhileTheHandlerIsQuicker) {
    // Waiting a full interval after each handler would give gaps of interval + handler time.
    struct Case {
        int handlerMs;
        double medianBelow;
    };
    for (const Case c : {Case{30, 215}, Case{100, 250}}) {
        SCOPED_TRACE(c.handlerMs);
        ticks.clear();
        timer = std::make_unique<TThreadedTimer>(nullptr);
        onTick = [&](size_t) { sleepMs(c.handlerMs); };
        timer->SetInterval(200);
        timer->SetOnTimer(recorder());
        const double enabledAt = now();
        timer->SetEnabled(true);
        ASSERT_TRUE(pumpUntilTicks(6));
        timer->SetEnabled(false);
        // Tick k is handed over no earlier than k intervals after enabling (no catching up),
        // the first one full interval after the start.
        for (size_t k = 0; k < 6; ++k)
            EXPECT_GE(ticks[k] - enabledAt, 200.0 * (k + 1) - tickSlackMs) << "tick " << k + 1;
        EXPECT_LT(median(gaps(0, 5)), c.medianBelow);
    }
}

TEST_F(ThreadedTimer, TheSenderIsTheTimerAndTheHandlerRunsInTheGuiThread) {
    timer->SetInterval(20);
    timer->SetOnTimer(recorder());
    timer->SetEnabled(true);
    ASSERT_TRUE(pumpUntilTicks(3));
    timer->SetEnabled(false);
    for (TObject* s : senders)
        EXPECT_EQ(s, timer.get());
    EXPECT_TRUE(inGuiThread);
}

TEST_F(ThreadedTimer, ASlowHandlerGetsTicksBackToBackWithoutABurstAfterwards) {
    onTick = [](size_t n) {
        if (n <= 4) sleepMs(300);
    };
    timer->SetInterval(200);
    timer->SetOnTimer(recorder());
    timer->SetEnabled(true);
    ASSERT_TRUE(pumpUntilTicks(9));
    timer->SetEnabled(false);
    // Ticks 1..5 follow the 300 ms handler at once (a wait would make them 500 apart).
    const auto slow = gaps(0, 4);
    for (double gap : slow)
        EXPECT_GE(gap, 300 - tickSlackMs);
    EXPECT_LT(median(slow), 400);
    // Once the handler is quick again the interval applies, with no catching up: tick 5 was
    // handed over when tick 4's handler returned, and each later one an interval after it.
    const double fourthReturned = ticks[3] + 300;
    for (size_t k = 5; k < 9; ++k)
        EXPECT_GE(ticks[k] - fourthReturned, 200.0 * (k - 4) - tickSlackMs) << "tick " << k + 1;
}

TEST_F(ThreadedTimer, StopEndsALongWaitAndTheNextWaitsUseTheCurrentInterval) {
    timer->SetInterval(5000);
    timer->SetOnTimer(recorder());
    timer->SetEnabled(true);
    pumpFor(200);
    ASSERT_TRUE(ticks.empty());
    const double stoppedAt = now();
    timer->Stop();
    timer->SetInterval(150);
    ASSERT_TRUE(pumpUntilTicks(3, 4000));
    timer->SetEnabled(false);
    EXPECT_LT(ticks[0] - stoppedAt, 1500) << "the 5 s wait was not cut short";
    for (size_t k = 1; k < 3; ++k)
        EXPECT_GE(ticks[k] - stoppedAt, 150.0 * k - tickSlackMs) << "tick " << k + 1;
    for (double gap : gaps(0, 2))
        EXPECT_LT(gap, 2000);
}

TEST_F(ThreadedTimer, StopWhileATickRunsHasNoEffect) {
    onTick = [this](size_t n) {
        if (n == 1) {
            timer->Stop();
            sleepMs(50);
        }
    };
    timer->SetInterval(300);
    timer->SetOnTimer(recorder());
    const double enabledAt = now();
    timer->SetEnabled(true);
    ASSERT_TRUE(pumpUntilTicks(2));
    timer->SetEnabled(false);
    // Had the Stop ended the next wait, tick 2 would follow tick 1's return (about 350).
    EXPECT_GE(ticks[1] - enabledAt, 600 - tickSlackMs);
}

TEST_F(ThreadedTimer, SettingCurrentValuesChangesNothing) {
    timer->SetInterval(400);
    timer->SetOnTimer(recorder());
    const double enabledAt = now();
    timer->SetEnabled(true);
    ASSERT_TRUE(pumpUntilTicks(1));
    pumpFor(150);
    timer->SetInterval(400);
    timer->SetEnabled(true);
    timer->SetThreadPriority(tpNormal);
    ASSERT_TRUE(pumpUntilTicks(2));
    timer->SetEnabled(false);
    // Neither cut short (tick 2 at 550 from enabling) nor started afresh (550 after tick 1).
    EXPECT_GE(ticks[1] - enabledAt, 800 - tickSlackMs);
    EXPECT_LT(ticks[1] - ticks[0], 500);
}

TEST_F(ThreadedTimer, NoTickWithoutHandlerOrWithIntervalZero) {
    int calls = 0;
    // Interval 0 pauses the timer; setting an interval lets it run.
    timer->SetInterval(0);
    timer->SetOnTimer(recorder());
    timer->SetEnabled(true);
    pumpFor(300);
    EXPECT_TRUE(ticks.empty());
    timer->SetInterval(50);
    EXPECT_TRUE(pumpUntilTicks(2, 3000));

    // Enabled without a handler: nothing runs until one is assigned.
    auto other = std::make_unique<TThreadedTimer>(nullptr);
    other->SetInterval(50);
    other->SetEnabled(true);
    pumpFor(300);
    other->SetOnTimer([&](TObject*) { ++calls; });
    const double end = now() + 3000;
    while (calls < 2 && now() < end)
        CheckSynchronize(2);
    EXPECT_GE(calls, 2);
}

TEST_F(ThreadedTimer, DisablingStopsTheTicks) {
    timer->SetInterval(30);
    timer->SetOnTimer(recorder());
    timer->SetEnabled(true);
    ASSERT_TRUE(pumpUntilTicks(2));
    timer->SetEnabled(false);
    const size_t atDisable = ticks.size();
    pumpFor(300);
    // A call handed over just before the pause still runs; nothing after it.
    EXPECT_LE(ticks.size(), atDisable + 1);
}

TEST_F(ThreadedTimer, AnotherThreadCanDisableIt) {
    // The WAV reader clears Enabled from its own thread.
    timer->Interval = 30;
    timer->OnTimer = recorder();
    timer->Enabled = true;
    ASSERT_TRUE(pumpUntilTicks(2));
    std::thread reader([this] { timer->Enabled = false; });
    const double end = now() + 5000;
    while (timer->Enabled() && now() < end)
        CheckSynchronize(2);
    reader.join();
    ASSERT_FALSE(timer->Enabled());
    const size_t atDisable = ticks.size();
    pumpFor(300);
    EXPECT_LE(ticks.size(), atDisable + 1);
}

TEST_F(ThreadedTimer, APauseKeepsTheDeadlineOfTheWait) {
    struct Case {
        const char* name;
        double pauseAt, stopAt, resumeAt; // ms after the first tick; stopAt < 0: no Stop
        double nextFrom, nextBelow;       // the second tick's start, ms after the first
    };
    const Case cases[] = {
        // The deadline passed during the pause: the tick follows the resume at once.
        {"long pause", 100, -1, 1300, 1295, 1600},
        // The pause ended before the deadline: the tick comes at the deadline (no earlier than
        // two intervals after enabling, checked below).
        {"short pause", 100, -1, 250, 250, 1200},
        // A Stop given during the pause ends the wait when the timer goes on.
        {"stop in pause", 100, 200, 400, 395, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ticks.clear();
        timer = std::make_unique<TThreadedTimer>(nullptr);
        timer->SetInterval(1000);
        timer->SetOnTimer(recorder());
        const double enabledAt = now();
        timer->SetEnabled(true);
        ASSERT_TRUE(pumpUntilTicks(1, 5000));
        const double first = ticks[0];
        pumpFor(first + c.pauseAt - now());
        timer->SetEnabled(false);
        if (c.stopAt >= 0) {
            pumpFor(first + c.stopAt - now());
            timer->Stop();
        }
        pumpFor(first + c.resumeAt - now());
        EXPECT_EQ(ticks.size(), 1u) << "ticked while disabled";
        timer->SetEnabled(true);
        ASSERT_TRUE(pumpUntilTicks(2, 5000));
        timer->SetEnabled(false);
        EXPECT_GE(ticks[1] - first, c.nextFrom);
        EXPECT_LT(ticks[1] - first, c.nextBelow);
        if (c.stopAt < 0 && c.resumeAt < 1000) { // the wait ran to its own deadline
            EXPECT_GE(ticks[1] - enabledAt, 2000 - tickSlackMs);
        }
    }
}

TEST_F(ThreadedTimer, AStopGivenInAPauseDuringATickIsKeptForTheResume) {
    // The program's stop path: Enabled false, then Stop; the next start must tick at once, not
    // after the rest of an interval counted from the tick that was under way.
    enum class When { InTheHandler, WhileTheTickIsQueued };
    for (const When when : {When::InTheHandler, When::WhileTheTickIsQueued}) {
        SCOPED_TRACE(when == When::InTheHandler ? "in the handler" : "while queued");
        ticks.clear();
        onTick = nullptr;
        timer = std::make_unique<TThreadedTimer>(nullptr);
        if (when == When::InTheHandler)
            onTick = [this](size_t n) {
                if (n == 1) {
                    timer->SetEnabled(false);
                    timer->Stop();
                }
            };
        timer->SetInterval(2000);
        timer->SetOnTimer(recorder());
        timer->SetEnabled(true);
        if (when == When::WhileTheTickIsQueued) {
            // Not serving the hand-over past the first interval leaves the first tick waiting
            // for the GUI thread; the pause and the Stop come before it runs.
            sleepMs(2300);
            ASSERT_TRUE(ticks.empty());
            timer->SetEnabled(false);
            timer->Stop();
        }
        ASSERT_TRUE(pumpUntilTicks(1, 5000));
        pumpFor(200);
        ASSERT_EQ(ticks.size(), 1u) << "ticked while disabled";
        const double resumedAt = now();
        timer->SetEnabled(true);
        ASSERT_TRUE(pumpUntilTicks(2, 5000));
        timer->SetEnabled(false);
        // Without the Stop the tick would come about 1800 ms after the resume.
        EXPECT_LT(ticks[1] - resumedAt, 900);
    }
}

TEST_F(ThreadedTimer, DestroyingReturnsAtOnce) {
    // Never enabled: the worker never ran.
    auto idle = std::make_unique<TThreadedTimer>(nullptr);
    idle->SetInterval(60000);
    double before = now();
    idle.reset();
    EXPECT_LT(now() - before, 2000);

    // Enabled, in the middle of a minute's wait.
    timer->SetInterval(60000);
    timer->SetOnTimer(recorder());
    timer->SetEnabled(true);
    pumpFor(100);
    before = now();
    timer.reset();
    EXPECT_LT(now() - before, 5000);
    EXPECT_TRUE(ticks.empty());
}

TEST_F(ThreadedTimer, AnOwnerDestroysItsTimer) {
    auto owner = std::make_unique<TComponent>(nullptr);
    auto* owned = new TThreadedTimer(owner.get()); // owned by the component from here on
    owned->SetInterval(20);
    owned->SetOnTimer(recorder());
    owned->SetEnabled(true);
    ASSERT_TRUE(pumpUntilTicks(1));
    EXPECT_EQ(owner->ComponentCount(), 1);
    owner.reset();
    const size_t atEnd = ticks.size();
    pumpFor(100);
    EXPECT_EQ(ticks.size(), atEnd);
}

TEST_F(ThreadedTimer, AnExceptionFromTheHandlerEndsTheTicks) {
    onTick = [](size_t) { throw std::runtime_error("handler failed"); };
    timer->SetInterval(20);
    timer->SetOnTimer(recorder());
    timer->SetEnabled(true);
    ASSERT_TRUE(pumpUntilTicks(1));
    pumpFor(200);
    EXPECT_EQ(ticks.size(), 1u);
}

} // namespace

int main(int argc, char** argv) {
    SetMainThread();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
