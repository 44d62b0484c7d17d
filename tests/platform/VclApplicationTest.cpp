#include "Classes.h"
#include "Dialogs.h"
#include "Forms.h"

#include "support/LambdaThread.h"
#include "support/WaitBounds.h"
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Runs the event loop until done() or the limit (bounded).
template <class Pred> bool LoopUntil(Pred done, std::chrono::milliseconds limit = 5000ms) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(1);
    QTimer::singleShot(Scaled(limit), &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

TEST(Application, TheIdleHandlerRunsWhenTheQueueHasEmptied) {
    int idles = 0;
    int queued = 0;
    Application->OnIdle = [&](TObject* sender, bool& done) {
        EXPECT_EQ(sender, Application);
        EXPECT_TRUE(done) << "Done starts true";
        ++idles;
    };
    // A burst of posted calls runs before the loop is idle again.
    for (int i = 0; i < 20; ++i)
        QTimer::singleShot(0, [&] { ++queued; });
    int queuedAtFirstIdle = -1;
    Application->OnIdle = [&](TObject*, bool&) {
        if (queuedAtFirstIdle < 0) queuedAtFirstIdle = queued;
        ++idles;
    };
    EXPECT_TRUE(LoopUntil([&] { return idles >= 1; }));
    EXPECT_EQ(queuedAtFirstIdle, 20);
    Application->OnIdle = nullptr;
}

TEST(Application, AnIdleHandlerThatIsNotDoneRunsAgainWithoutWaiting) {
    int idles = 0;
    Application->OnIdle = [&](TObject*, bool& done) {
        ++idles;
        done = idles >= 50;
    };
    // No timers or events: only "not done" keeps the handler running.
    EXPECT_TRUE(LoopUntil([&] { return idles >= 50; }));
    Application->OnIdle = nullptr;
}

TEST(Application, SynchronizeFromAWorkerRunsInTheEventLoop) {
    std::thread::id ranIn;
    std::atomic<bool> finished{false};
    LambdaThread t([&](LambdaThread& self) {
        self.Synchronize([&] { ranIn = std::this_thread::get_id(); });
        finished = true;
    });
    t.Start();
    // Only the Qt loop runs here; the hand-over wakes it.
    EXPECT_TRUE(LoopUntil([&] { return finished.load(); }));
    EXPECT_EQ(ranIn, std::this_thread::get_id());
}

// A worker that hands over call after call (as the replay thread does at full speed, one
// processing step per block): each runs in the GUI thread, in order. Under ThreadSanitizer this
// also checks that the wake-up Qt posts for each call is seen as made before the GUI thread
// frees it.
TEST(Application, CallAfterCallHandedOverFromAWorkerRunsInTheEventLoop) {
    constexpr int Calls = 3000;
    std::vector<int> ran;
    std::atomic<bool> finished{false};
    bool elsewhere = false;
    const std::thread::id gui = std::this_thread::get_id();
    LambdaThread t([&](LambdaThread& self) {
        for (int k = 0; k < Calls; ++k)
            self.Synchronize([&, k] {
                ran.push_back(k);
                elsewhere = elsewhere || std::this_thread::get_id() != gui;
            });
        finished = true;
    });
    t.Start();
    EXPECT_TRUE(LoopUntil([&] { return finished.load(); }, 60000ms));
    ASSERT_EQ(ran.size(), std::size_t(Calls));
    for (int k = 0; k < Calls; ++k)
        ASSERT_EQ(ran[std::size_t(k)], k);
    EXPECT_FALSE(elsewhere);
}

TEST(Application, AMessageBoxFromAWorkerIsAnsweredInTheGuiThread) {
    MessageBoxScript script;
    script.Answer(IDNO);
    std::atomic<int> answer{0};
    LambdaThread t([&](LambdaThread&) {
        answer = MessageBox(nullptr, "Stop?", "Tovi V2", MB_YESNO | MB_ICONQUESTION);
    });
    t.Start();
    EXPECT_TRUE(LoopUntil([&] { return answer.load() != 0; }));
    EXPECT_EQ(answer.load(), IDNO);
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_TRUE(script.Shown()[0].inMainThread);
}

// Each wait that serves events counts one level while the handlers it runs are inside it, so a
// handler can tell that a wait of another handler ran it.
TEST(Application, HandlersRunByAWaitSeeOneLevelMore) {
    ASSERT_EQ(EventNesting(), 0);
    std::vector<std::pair<std::string, int>> seen;
    const auto note = [&](const char* where) { seen.emplace_back(where, EventNesting()); };

    // A worker's call, served by a wait for the worker.
    LambdaThread worker([&](LambdaThread& self) { self.Synchronize([&] { note("WaitFor"); }); });
    worker.Start();
    worker.WaitFor();
    // A posted event, handled by ProcessMessages.
    QTimer::singleShot(0, [&] { note("ProcessMessages"); });
    Application->ProcessMessages();
    // A box's handler, and inside it a modal form's loop.
    {
        const MessageBoxHandler previous = SetMessageBoxHandler([&](const MessageBoxRequest&) {
            note("box");
            TForm form(nullptr);
            ModalScript modal;
            modal.Then([&](TForm& f) {
                note("modal form in the box");
                f.ModalResult = mrOk;
            });
            form.ShowModal();
            return IDOK;
        });
        MessageBox(nullptr, "Go on?", "Tovi V2", MB_OK);
        SetMessageBoxHandler(previous);
    }
    EXPECT_EQ(
        seen,
        (std::vector<std::pair<std::string, int>>{
            {"WaitFor", 1}, {"ProcessMessages", 1}, {"box", 1}, {"modal form in the box", 2}}));
    EXPECT_EQ(EventNesting(), 0) << "every level is given back";
}

TEST(Forms, ShowModalReturnsTheResultThatEndsIt) {
    TForm form(nullptr);
    form.Caption = "Choose";
    int shows = 0;
    form.OnShow = [&](TObject*) { ++shows; };
    ModalScript modal;
    modal.Then([&](TForm& shown) {
        EXPECT_EQ(&shown, &form);
        EXPECT_TRUE(form.Visible);
        EXPECT_TRUE(form.Modal());
        form.ModalResult = mrOk;
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(shows, 1);
    EXPECT_FALSE(form.Visible);
    EXPECT_EQ(form.Widget()->windowTitle().toStdString(), "Choose");
    EXPECT_EQ(modal.Shown(), std::vector<std::string>{"Choose"});
    EXPECT_EQ(modal.Pending(), 0);
}

TEST(Forms, CloseQueryCanKeepAModalFormOpen) {
    TForm form(nullptr);
    int asked = 0;
    form.OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++asked > 1; };
    std::vector<TCloseAction> actions;
    form.OnClose = [&](TObject*, TCloseAction& a) { actions.push_back(a); };
    ModalScript modal;
    // Each action runs after the loop has handled the one before: the refused close first.
    modal.Then({[](TForm& f) { f.Close(); },
                [&](TForm& f) {
                    EXPECT_EQ(asked, 1);
                    EXPECT_TRUE(f.Visible) << "the refused close kept the form up";
                    f.ModalResult = mrYes;
                }});
    EXPECT_EQ(form.ShowModal(), mrYes);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(actions, std::vector<TCloseAction>{caHide});
}

TEST(Forms, CloseHidesAndCaNoneKeepsTheFormShown) {
    TForm form(nullptr);
    form.Show();
    EXPECT_TRUE(form.Widget()->isVisible());
    form.OnClose = [](TObject*, TCloseAction& a) { a = caNone; };
    form.Close();
    EXPECT_TRUE(form.Visible);
    form.OnClose = nullptr;
    form.Close();
    EXPECT_FALSE(form.Visible);
    EXPECT_FALSE(form.Widget()->isVisible());
}

} // namespace

namespace {

TEST(Application, WithoutAScreenABoxIsAnsweredWithItsFirstButtonInsteadOfWaiting) {
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    EXPECT_EQ(MessageBox(nullptr, "Overwrite?", "Tovi V2", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(MessageBox(nullptr, "Done", "Tovi V2", MB_OK), IDOK);
}

TEST(Application, AnExceptionInAQueuedCallGoesToTheApplicationsHandler) {
    std::string shown;
    Application->OnException = [&](TObject*, const std::exception& e) { shown = e.what(); };
    std::thread worker([] { TThread::Queue(nullptr, [] { throw std::runtime_error("queued"); }); });
    worker.join();
    EXPECT_TRUE(LoopUntil([&] { return !shown.empty(); }));
    Application->OnException = nullptr;
    EXPECT_EQ(shown, "queued");
}

TEST(Application, AnExceptionOfAnyTypeInAHandlerIsShown) {
    MessageBoxScript boxes;
    GuardHandler([] { throw 42; });
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].type & MB_ICONMASK, MB_ICONERROR);
}

} // namespace
