/*
 * Tests the threading, message-box and component-ownership layer with GoogleTest. main marks its
 * own thread as the GUI thread before any test runs. Workers made with LambdaThread hand calls to
 * that thread in two ways: Synchronize blocks until the call has run, and TThread::Queue returns
 * at once. The GUI side runs handed-over calls only when it asks, through CheckSynchronize,
 * pumpUntil or a thread's WaitFor. MessageBoxScript records every box and supplies answers,
 * LoggedComponent logs the order of destruction, and Watchdog ends the process if a served call
 * never returns.
 */
#include "Classes.h"
#include "Dialogs.h"

#include "support/LambdaThread.h"
#include "support/WaitBounds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Runs the GUI thread's part until the condition holds (bounded).
template <class Pred> bool pumpUntil(Pred done, std::chrono::milliseconds limit = 5000ms) {
    // The deadline is fixed once before the loop, so the time spent serving calls counts against
    // the limit.
    const auto end = std::chrono::steady_clock::now() + Scaled(limit);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        // Each pass serves the calls workers have handed over, so a worker blocked in Synchronize
        // can go on. Without this the condition could only become true by timing out.
        CheckSynchronize(10);
    }
    return true;
}

TEST(VclThread, SynchronizeRunsTheCallInTheGuiThreadAndWaits) {
    std::thread::id ranIn;
    std::atomic<bool> after{false};
    int value = 0;
    LambdaThread t([&](LambdaThread& self) {
        self.Synchronize([&] {
            ranIn = std::this_thread::get_id();
            value = 42;
        });
        // This runs in the worker after Synchronize returns, so a value still at 0 would show
        // Synchronize returning before the call ran.
        EXPECT_EQ(value, 42) << "Synchronize returned before the call ran";
        after = true;
    });
    t.Start();
    // Pumping is what lets the worker's Synchronize be served; a plain wait here would block until
    // the limit.
    ASSERT_TRUE(pumpUntil([&] { return after.load(); }));
    // The recorded thread id must equal this thread's id, which proves the call ran in the GUI
    // thread and not in the worker.
    EXPECT_EQ(ranIn, std::this_thread::get_id());
}

TEST(VclThread, AnExceptionInASynchronizedCallIsThrownInTheThread) {
    std::atomic<bool> caught{false};
    LambdaThread t([&](LambdaThread& self) {
        try {
            self.Synchronize([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error& e) {
            // caught becomes true only when the exception that reaches the worker carries the same
            // message.
            caught = std::string(e.what()) == "boom";
        }
    });
    t.Start();
    // Finished becomes true once the worker's body has returned, which here is after the catch
    // block.
    ASSERT_TRUE(pumpUntil([&] { return t.Finished(); }));
    EXPECT_TRUE(caught);
}

// The GUI thread serves nothing until the worker has ended: a Queue that waited for its call
// would never let the worker end.
TEST(VclThread, QueueReturnsBeforeTheCallRuns) {
    std::atomic<bool> ran{false};
    LambdaThread t([&](LambdaThread&) { TThread::Queue(nullptr, [&] { ran = true; }); });
    t.Start();
    const auto limit = std::chrono::steady_clock::now() + 5s;
    // This loop only sleeps and never serves queued calls. If Queue waited for its call, the
    // worker could not finish before the limit.
    while (!t.Finished() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(t.Finished()) << "Queue waited for the GUI thread";
    EXPECT_FALSE(ran) << "the call runs in the GUI thread, not in the worker";
    // Only now is the queued call served, and CheckSynchronize is expected to report that it ran
    // something.
    EXPECT_TRUE(CheckSynchronize());
    EXPECT_TRUE(ran);
}

TEST(VclThread, WaitForInTheGuiThreadServesAThreadInsideSynchronize) {
    std::atomic<int> calls{0};
    LambdaThread t([&](LambdaThread& self) {
        // The sleep lets the main thread reach WaitFor before the first Synchronize is handed
        // over.
        std::this_thread::sleep_for(30ms);
        for (int i = 0; i < 3; ++i)
            self.Synchronize([&] { ++calls; });
    });
    t.Start();
    t.WaitFor(); // would dead-lock if it only joined
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(t.Finished());
}

// Ends the test program should the GUI thread dead-lock, so that the failure is reported
// instead of hanging the run.
class Watchdog {
public:
    // The watchdog thread waits up to limit for stopped_. The predicate form ignores spurious
    // wakeups. On timeout it prints and calls _Exit, which skips destructors and atexit handlers,
    // because the stuck GUI thread could never run them.
    explicit Watchdog(std::chrono::milliseconds limit)
        : thread_([this, limit] {
              std::unique_lock lock(mutex_);
              if (!stopped_changed_.wait_for(lock, limit, [this] { return stopped_; })) {
                  std::fprintf(stderr, "The GUI thread dead-locked\n");
                  std::_Exit(1);
              }
          }) {}
    // stopped_ is set under the lock before notifying, so the waiting thread cannot miss the
    // change. The join finishes before the members it uses are destroyed.
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        stopped_changed_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable stopped_changed_;
    bool stopped_ = false;
    // thread_ is declared last, so the mutex, the condition and the flag it uses already exist
    // when its thread starts.
    std::thread thread_;
};

// A handed-over call that waits for a thread (a stop run by a timer's handler) while that
// thread waits inside Synchronize for its own call, queued behind the first: the waiting call
// serves it.
TEST(VclThread, ACallThatWaitsForAThreadServesTheCallsQueuedBehindIt) {
    std::atomic<bool> aboutToSynchronize{false};
    std::atomic<bool> workerCallRan{false};
    LambdaThread worker([&](LambdaThread& self) {
        aboutToSynchronize = true;
        self.Synchronize([&] { workerCallRan = true; });
    });
    // The waiting call is queued and the queuer joined before the worker starts, so this call is
    // first in the queue.
    std::thread queuer([&] { TThread::Queue(nullptr, [&] { worker.WaitFor(); }); });
    queuer.join();
    worker.Start();
    const auto limit = std::chrono::steady_clock::now() + 5s;
    while (!aboutToSynchronize && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(1ms);
    // This sleep has no synchronisation of its own. It only gives the worker time to hand over its
    // call after setting the flag.
    std::this_thread::sleep_for(50ms); // its call is queued by now, behind the waiting one
    {
        Watchdog watchdog(10s);
        // This single CheckSynchronize runs the WaitFor call, which must serve the worker's call
        // queued behind it. Otherwise the two wait on each other and the watchdog ends the run.
        EXPECT_TRUE(CheckSynchronize());
    }
    EXPECT_TRUE(workerCallRan);
    EXPECT_TRUE(worker.Finished());
}

// Nobody waits for a queued call, so its exception is reported in the GUI thread (an error box,
// or the handler the GUI layer sets) and the calls behind it still run.
TEST(VclThread, AnExceptionInAQueuedCallIsReportedAndTheNextCallsRun) {
    // Both ways of reporting are checked in turn, with the same two queued calls.
    for (const bool withHandler : {false, true}) {
        SCOPED_TRACE(withHandler ? "handler" : "no handler");
        MessageBoxScript boxes;
        std::string handled;
        if (withHandler)
            SetQueuedCallExceptionHandler([&](std::exception_ptr e) {
                EXPECT_TRUE(InMainThread());
                try {
                    std::rethrow_exception(e);
                } catch (const std::runtime_error& error) {
                    handled = error.what();
                }
            });
        std::atomic<bool> nextRan{false};
        std::thread worker([&] {
            // Both calls are queued from one plain thread before the join, so they wait in this
            // order until CheckSynchronize runs them.
            TThread::Queue(nullptr, [] { throw std::runtime_error("lost block"); });
            TThread::Queue(nullptr, [&] { nextRan = true; });
        });
        worker.join();
        EXPECT_NO_THROW(CheckSynchronize());
        // The handler is cleared so the next pass and later tests fall back to the error box.
        SetQueuedCallExceptionHandler({});
        EXPECT_TRUE(nextRan);
        if (withHandler) {
            EXPECT_EQ(handled, "lost block");
            EXPECT_TRUE(boxes.Shown().empty());
        } else {
            ASSERT_EQ(boxes.Shown().size(), 1u);
            EXPECT_EQ(boxes.Shown()[0].text, "lost block");
            // Only the icon bits are compared; the button bits are masked off.
            EXPECT_EQ(boxes.Shown()[0].type & MB_ICONMASK, MB_ICONERROR);
        }
    }
}

TEST(VclThread, SynchronizeInTheGuiThreadRunsAtOnce) {
    bool ran = false;
    // Called from the GUI thread itself, the call runs immediately with no pumping.
    TThread::Synchronize(nullptr, [&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(VclThread, TerminateIsSeenByExecute) {
    std::atomic<int> loops{0};
    LambdaThread t([&](LambdaThread& self) {
        while (!self.Terminated()) {
            ++loops;
            std::this_thread::sleep_for(1ms);
        }
    });
    t.Start();
    std::this_thread::sleep_for(20ms);
    // Terminate only sets the flag the loop polls. WaitFor then blocks until the loop sees it and
    // returns.
    t.Terminate();
    t.WaitFor();
    EXPECT_GT(loops, 0);
}

TEST(VclThread, AThreadThatWasNeverStartedEndsAtOnce) {
    // Destroying a thread that was never started must not run its body; FAIL would record a
    // failure if it did.
    auto t = std::make_unique<LambdaThread>([](LambdaThread&) { FAIL() << "must not run"; });
    t.reset();
    SUCCEED();
}

TEST(VclMessageBox, ABoxFromAWorkerIsShownByTheGuiThreadAndAnsweredFromTheScript) {
    MessageBoxScript script;
    // One scripted answer is queued, and the box the worker asks for consumes it.
    script.Answer(IDNO);
    std::atomic<int> answer{0};
    LambdaThread t([&](LambdaThread&) {
        answer = MessageBox(nullptr, "Really?", "Tovi V2", MB_YESNO | MB_ICONQUESTION);
    });
    t.Start();
    t.WaitFor();
    EXPECT_EQ(answer, IDNO);
    const auto shown = script.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Really?");
    EXPECT_EQ(shown[0].caption, "Tovi V2");
    EXPECT_EQ(shown[0].type & MB_ICONMASK, MB_ICONQUESTION);
    EXPECT_TRUE(shown[0].inMainThread);
}

// Records its own destruction in a shared log.
class LoggedComponent : public TComponent {
public:
    LoggedComponent(TComponent* owner, std::string name, std::vector<std::string>& log)
        : TComponent(owner), log_(log) {
        SetName(std::move(name));
    }
    // The name is logged in the derived destructor, which runs before the base TComponent
    // destructor frees what the component owns. So an owner appears in the log before the
    // components it owns.
    ~LoggedComponent() override { log_.push_back(Name()); }

private:
    // This is a reference, so the log must outlive every component that writes to it.
    std::vector<std::string>& log_;
};

TEST(VclComponent, AnOwnerDestroysWhatItOwnsLastCreatedFirst) {
    std::vector<std::string> log;
    {
        LoggedComponent owner(nullptr, "form", log);
        new LoggedComponent(&owner, "a", log);
        auto* b = new LoggedComponent(&owner, "b", log);
        // b1 is owned by b, not by the form, so the form counts 3 direct components.
        new LoggedComponent(b, "b1", log);
        new LoggedComponent(&owner, "c", log);
        EXPECT_EQ(owner.ComponentCount(), 3);
        EXPECT_EQ(owner.FindComponent("b"), b);
        EXPECT_EQ(owner.FindComponent("b1"), nullptr) << "only the direct ones";
        EXPECT_EQ(b->Owner(), &owner);
    }
    // Trace: the form logs itself, then deletes its components from last to first: c, then b
    // (which logs before deleting b1), then a.
    EXPECT_EQ(log, (std::vector<std::string>{"form", "c", "b", "b1", "a"}));
}

TEST(VclComponent, AComponentDestroyedEarlyLeavesItsOwner) {
    std::vector<std::string> log;
    LoggedComponent owner(nullptr, "form", log);
    auto* a = new LoggedComponent(&owner, "a", log);
    new LoggedComponent(&owner, "b", log);
    // Deleting a removes it from its owner, so the count drops from 2 to 1 and the owner will not
    // delete a again.
    delete a;
    ASSERT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.Components(0)->Name(), "b");
    EXPECT_EQ(owner.FindComponent("a"), nullptr);
}

TEST(VclMessageBox, AnUnscriptedBoxGetsItsFirstButton) {
    MessageBoxScript script;
    EXPECT_EQ(MessageBox(nullptr, "a", "b", MB_OK), IDOK);
    // With no answer scripted, the first button is returned: IDOK for MB_OK and IDYES for
    // MB_YESNO.
    EXPECT_EQ(MessageBox(nullptr, "a", "b", MB_YESNO), IDYES);
    EXPECT_EQ(script.Shown().size(), 2u);
}

} // namespace

int main(int argc, char** argv) {
    // This must run before any test, because the tests compare against the thread that runs them.
    SetMainThread();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
