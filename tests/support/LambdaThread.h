#pragma once
// A TThread whose body is a lambda, for tests of the hand-over.

#include "Classes.h"

#include <functional>
#include <thread>

class LambdaThread : public TThread {
public:
    explicit LambdaThread(std::function<void(LambdaThread&)> body)
        : TThread(true), body_(std::move(body)) {}
    ~LambdaThread() override { WaitFor(); }
    using TThread::Synchronize;

protected:
    void Execute() override { body_(*this); }

private:
    std::function<void(LambdaThread&)> body_;
};

// Hands the call to the GUI thread from a thread of its own, as a paced timer, the command
// listener or the signal's close does, and returns once it is queued: the GUI thread's next
// pass or wait runs it. Calls queued one after another run in that order.
inline void QueueHandOver(std::function<void()> call) {
    std::thread([&] { TThread::Queue(nullptr, std::move(call)); }).join();
}
