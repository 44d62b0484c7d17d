#pragma once
// The capture thread: saves each window grab the main window hands it, in the chosen format, and
// then requests its upload. Made at every start of acquisition, ended at every stop through
// CaptureQuitEvent.
//
// The main window's part of a capture (CaptureScreen, GUI thread): set CaptureBusy; fill a
// TCaptureJob (a copy of the grab's pixels, the name by CaptureFileName, the format and quality
// as they are now); hand it over with Hand(); signal CaptureEvent. The thread then saves it with
// no GUI call, requests the upload when UploadEnabled, and clears CaptureBusy, also when the save
// failed (the next interval tries again).

#include "Classes.h"

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// A picture without a GUI library: 32-bit words 0xffRRGGBB, row after row, no padding (the
// layout of an RGB32 QImage whose rows are packed).
struct TCapturePicture {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels;
};

// Copies a picture of `bytesPerLine` bytes per row (an RGB32 QImage's bits() and
// bytesPerLine(), a TBitmap's ScanLine(0) ...).
TCapturePicture CapturePictureFrom(const void* bits, int width, int height, int bytesPerLine);

struct TCaptureJob {
    TCapturePicture Picture;
    std::string FileName; // the local path without extension (CaptureFileName)
    std::string CaptFile; // the prefix, whose base name makes the remote name
    int ImgType = 0;      // 0 JPEG, 1 BMP, 2 PNG, 3 GIF; any other value BMP
    int JPGQuality = 50;  // 0 to 100
};

// Writes the picture at job.FileName plus the format's extension, through a temporary file
// renamed over that name when complete, so that a reader (the upload, a web server) never sees
// a half-written picture. Returns the path written. Throws EWriteError or EInvalidGraphic.
std::string SaveCapture(const TCaptureJob& job);

class TDoCapture : public TThread {
public:
    // Resets CaptureEvent, CaptureQuitEvent and KeepAliveEvent and sets PendingCaptures to 0.
    // FtpBusy is left alone: an upload may be running, and the exit must go on waiting for it.
    explicit TDoCapture(bool CreateSuspended);
    // Ends the thread (CaptureQuitEvent) when it still runs; a save in progress is finished.
    ~TDoCapture() override;

    // GUI thread, with CaptureBusy set: the grab to save at the next CaptureEvent.
    void Hand(TCaptureJob job);
    // The local path of the capture last saved (with its extension).
    std::string FileName() const;

protected:
    void Execute() override;

private:
    void SaveAndHandOver(const TCaptureJob& job);
    // A failure warns once per kind in the life of the thread, never with a box per interval.
    void WarnOnce(const std::exception_ptr& error);

    mutable std::mutex mutex_;
    bool handed_ = false;
    TCaptureJob job_;
    std::string fileName_;
    std::set<std::string> warned_; // kinds of failure already reported
};
