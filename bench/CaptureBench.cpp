// The capture thread's work on a grab of the main window (1100 x 700): the copy of the grab that
// the window hands over, and the save in each format as the thread makes it (encoding, a
// temporary file flushed and renamed into place).

#include "DoCapture.h"
#include "support/WindowPicture.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const QImage& Grab() {
    static const QImage grab = WindowLikePicture(1100, 700);
    return grab;
}

void BM_CaptureHandOverCopy(benchmark::State& state) {
    for (auto _ : state) {
        TCapturePicture picture = CapturePictureFrom(Grab().constBits(), Grab().width(),
                                                     Grab().height(), int(Grab().bytesPerLine()));
        benchmark::DoNotOptimize(picture.Pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * Grab().sizeInBytes());
}
BENCHMARK(BM_CaptureHandOverCopy)->Unit(benchmark::kMicrosecond);

// Arg: ImgType (0 JPEG at quality 50, 1 BMP, 2 PNG, 3 GIF).
void BM_CaptureSave(benchmark::State& state) {
    std::string folder = std::filesystem::temp_directory_path() / "tovi-capture-bench-XXXXXX";
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    TCaptureJob job;
    job.Picture = CapturePictureFrom(Grab().constBits(), Grab().width(), Grab().height(),
                                     int(Grab().bytesPerLine()));
    job.FileName = folder + "/qrss";
    job.CaptFile = job.FileName;
    job.ImgType = int(state.range(0));
    job.JPGQuality = 50;
    std::string path;
    for (auto _ : state)
        path = SaveCapture(job);
    state.counters["bytes"] = double(std::filesystem::file_size(path));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CaptureSave)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->UseRealTime() // the flush to the disk is part of a save
    ->Unit(benchmark::kMillisecond);

} // namespace
