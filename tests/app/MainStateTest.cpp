#include "MainState.h"
#include "Classes.h"
#include "Dialogs.h"
#include "support/RecordingMainForm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

namespace {

// The warning box: captioned "Tovi V2", warning icon and OK, owned by MsgOwner, shown by the
// GUI thread also when a worker raises it.
TEST(WarnBox, ShowsAWarningOwnedByTheMainWindowInTheGuiThread) {
    MessageBoxScript script;
    const HWND savedOwner = MsgOwner;
    MsgOwner = nullptr;
    WarnBox("before the window");
    MsgOwner = reinterpret_cast<HWND>(0x1234);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        WarnBox("from a worker");
        done = true;
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < limit)
        CheckSynchronize(10);
    worker.join();
    MsgOwner = savedOwner;

    const auto shown = script.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].owner, nullptr) << "no owner before the main window has set it";
    EXPECT_EQ(shown[0].text, "before the window");
    EXPECT_EQ(shown[1].owner, reinterpret_cast<HWND>(0x1234));
    EXPECT_EQ(shown[1].text, "from a worker");
    for (const auto& box : shown) {
        EXPECT_EQ(box.caption, "Tovi V2");
        EXPECT_EQ(box.type & MB_ICONMASK, MB_ICONWARNING);
        EXPECT_EQ(box.type & MB_BUTTONMASK, MB_OK);
        EXPECT_TRUE(box.inMainThread);
    }
}

// Every event of the main form starts unsignalled and is reset by the one wait it releases,
// so a signal is never seen twice and none is pending before anything has happened.
TEST(MainFormState, EventsAreAutoResetAndStartUnsignalled) {
    TRecordingMainForm form;
    EXPECT_EQ(MainForm, &form) << "the one instance is reachable from its construction on";
    const std::pair<const char*, HANDLE> events[] = {
        {"LogEvent", form.LogEvent},
        {"SamplesReadyEvent", form.SamplesReadyEvent},
        {"WavReadEvent", form.WavReadEvent},
        {"GetBufferQuitEvent", form.GetBufferQuitEvent},
        {"QueQuitEvent", form.QueQuitEvent},
        {"CaptureQuitEvent", form.CaptureQuitEvent},
        {"CaptureEvent", form.CaptureEvent},
        {"UploadEvent", form.UploadEvent},
        {"KeepAliveEvent", form.KeepAliveEvent},
        {"FtpSpareEvent", form.FtpSpareEvent},
        {"DisconnectEvent", form.DisconnectEvent},
        {"FtpQuitEvent", form.FtpQuitEvent},
    };
    for (const auto& [name, event] : events) {
        SCOPED_TRACE(name);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << "created unsignalled";
        SetEvent(event);
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << "reset by the wait";
    }
    // Each event is an object of its own: a signal reaches only its own waiters.
    SetEvent(form.QueQuitEvent);
    for (const auto& [name, event] : events) {
        if (event != form.QueQuitEvent) {
            EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << name;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    SetMainThread();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
