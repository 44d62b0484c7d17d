#pragma once
// What the capture and upload tests share: the main form's state, the upload flags cleared, the
// calls the threads queue for the GUI thread run by the test (its main thread), the message
// pane as the window would keep it, and a capture thread fed as the window's grab feeds it.

#include "Classes.h"
#include "DoCapture.h"
#include "DoFTPWork.h"
#include "MainState.h"
#include "support/RecordingMainForm.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A picture of at most 210 colours (so that GIF keeps it exactly) in blocks that JPEG keeps
// well; the seed moves the colours.
inline TCapturePicture TestPicture(int width, int height, unsigned seed = 1) {
    TCapturePicture p;
    p.Width = width;
    p.Height = height;
    p.Pixels.resize(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned r = (unsigned(x / 16) * 40 + seed * 50) % 256,
                           g = unsigned(y / 16) * 36 % 256, b = unsigned((x + y) / 32 % 3) * 100;
            p.Pixels[std::size_t(y) * width + x] = 0xff000000u | r << 16 | g << 8 | b;
        }
    return p;
}

class UploadRig : public ::testing::Test {
protected:
    using Clock = std::chrono::steady_clock;

    UploadRig() {
        FtpBusy = false;
        UploadEnabled = false;
        UploadAborted = false;
        PendingCaptures = 0;
        CheckSynchronize(); // nothing of an earlier test
    }
    ~UploadRig() override {
        // Threads first: they use the form's events.
        capture.reset();
        if (upload) {
            upload->Finish();
            upload->AbortUpload();
            upload.reset();
        }
        form.FtpThread = nullptr;
        CheckSynchronize();
        UploadEnabled = false;
    }

    // Runs the queued GUI calls until the condition holds; false after the bound.
    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds limit = std::chrono::seconds(15)) {
        const auto end = Clock::now() + limit;
        for (;;) {
            CheckSynchronize(5);
            if (done()) return true;
            if (Clock::now() > end) return false;
        }
    }
    void Pump(std::chrono::milliseconds span) {
        PumpUntil([] { return false; }, span);
    }

    // ---- the upload thread and its pane ----
    void StartUpload(const std::string& host, int port, const std::string& user,
                     const std::string& password, const std::string& directory = {}) {
        upload = std::make_unique<TDoFTPWork>(false);
        upload->SetMessageSink([this](const std::string& line, int dropOldest) {
            paneOutsideGuiThread += !InMainThread();
            pane.push_back(line);
            pane.erase(pane.begin(), pane.begin() + dropOldest);
        });
        upload->SetBeep([this] {
            paneOutsideGuiThread += !InMainThread();
            ++beeps;
        });
        upload->SetLogin(TFtpLogin{host, port, user, password});
        upload->SetDirectory(directory.empty() ? "/" : directory, !directory.empty());
        upload->Start();
        form.FtpThread = upload.get();
        UploadEnabled = true;
    }
    // The window's request, as the capture thread makes it.
    void RequestUpload(const std::string& local, const std::string& remote) {
        upload->Request(local, remote);
        SetEvent(form.UploadEvent);
    }
    bool PaneHas(const std::string& line) const {
        return std::find(pane.begin(), pane.end(), line) != pane.end();
    }
    // Waits for the line, then a little longer for any line that should not come.
    bool WaitForLine(const std::string& line) {
        const bool seen = PumpUntil([&] { return PaneHas(line) && !FtpBusy; });
        Pump(std::chrono::milliseconds(150));
        return seen;
    }

    // ---- the capture thread, fed as CaptureScreen feeds it ----
    void StartCapture() {
        capture = std::make_unique<TDoCapture>(false);
        capture->Start();
        form.CaptureThread = capture.get();
    }
    TCaptureJob Job(const std::string& fileName, int imgType, unsigned seed = 1) {
        TCaptureJob job;
        job.Picture = TestPicture(160, 100, seed);
        job.FileName = fileName;
        job.CaptFile = folder / "qrss";
        job.ImgType = imgType;
        job.JPGQuality = 90;
        return job;
    }
    // One capture, waited for until the thread has cleared CaptureBusy.
    bool Capture(TCaptureJob job) {
        form.CaptureBusy = true;
        capture->Hand(std::move(job));
        SetEvent(form.CaptureEvent);
        return PumpUntil([this] { return !form.CaptureBusy; });
    }

    TRecordingMainForm form;
    TempFolder folder{"tovi-upload"};
    std::unique_ptr<TDoFTPWork> upload;
    std::unique_ptr<TDoCapture> capture;
    std::vector<std::string> pane;
    int beeps = 0;
    int paneOutsideGuiThread = 0; // sink or beep calls made outside the GUI thread
};
