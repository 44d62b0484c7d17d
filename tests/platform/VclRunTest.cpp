// Application->Run and Terminate. A program of its own: once terminated, an application stays
// terminated, which the other Qt tests must not inherit.

#include "Forms.h"

#include "support/LambdaThread.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>

namespace {

TEST(ApplicationRun, RunsTheLoopWithItsIdleHandlerUntilTerminate) {
    // Termination lasts for the whole process, so once an earlier test ended the loop this one
    // cannot run it again.
    if (Application->Terminated()) GTEST_SKIP() << "needs an application that has not ended";
    TForm* main = nullptr;
    Application->CreateForm(main);
    ASSERT_EQ(Application->MainForm, main);
    int idles = 0;
    std::atomic<bool> handedOver{false};
    // Synchronize hands the lambda to the main thread, so handedOver becomes true only when Run's
    // loop executes it.
    LambdaThread worker([&](LambdaThread& self) { self.Synchronize([&] { handedOver = true; }); });
    // The first idle call starts the worker; a later idle call, after the loop has run the
    // synchronized lambda, ends Run.
    Application->OnIdle = [&](TObject*, bool&) {
        if (++idles == 1) worker.Start();
        if (handedOver) Application->Terminate();
    };
    // A bound, should the loop never end by itself.
    QTimer::singleShot(10000, [] { Application->Terminate(); });
    Application->Run();
    EXPECT_TRUE(Application->Terminated());
    EXPECT_TRUE(handedOver.load()) << "the worker's call ran in the loop";
    EXPECT_TRUE(main->Visible) << "Run shows the main form";
    EXPECT_GE(idles, 1);
    // Joins the worker before the locals it refers to go away; OnIdle is cleared because its
    // lambda refers to them too.
    worker.WaitFor();
    Application->OnIdle = nullptr;
}

TEST(ApplicationRun, ClosingTheMainFormEndsTheApplication) {
    if (Application->Terminated()) GTEST_SKIP() << "needs an application that has not ended";
    TForm* main = nullptr;
    Application->CreateForm(main);
    // Closing the main form is what ends Run, so the new form is made the main form if CreateForm
    // did not do so.
    if (Application->MainForm != main) Application->MainForm = main;
    bool closed = false;
    main->OnClose = [&](TObject*, TCloseAction&) { closed = true; };
    // A zero-delay timer fires only once Run's loop is processing events, so Close runs inside the
    // loop.
    QTimer::singleShot(0, [main] { main->Close(); });
    QTimer::singleShot(10000, [] { Application->Terminate(); });
    Application->Run();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(Application->Terminated());
}

} // namespace
