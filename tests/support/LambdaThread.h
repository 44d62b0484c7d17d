#pragma once
// A TThread whose body is a lambda, for tests of the hand-over.

#include "Classes.h"

#include <functional>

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
