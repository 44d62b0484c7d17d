// Saving a grab of the main window (1100 x 700) in each capture format, as the capture thread and
// the spectrum window do: the encoding alone, and the whole save through a temporary file that is
// flushed to the disk and renamed. The PNG rows compare zlib levels and row filters by time and
// size (counter "bytes").

#include "Imaging.h"
#include "support/WindowPicture.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const TBitmap& Grab() {
    static TBitmap* grab = [] {
        auto* b = new TBitmap; // lives until the process ends
        b->Image() = WindowLikePicture(1100, 700);
        return b;
    }();
    return *grab;
}

// A folder of our own on the disk the captures would go to (TMPDIR, else /tmp).
std::string BenchFolder() {
    static const std::string folder = [] {
        std::string pattern = std::filesystem::temp_directory_path() / "tovi-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        std::atexit([] { std::filesystem::remove_all(BenchFolder()); });
        return pattern;
    }();
    return folder;
}

void Report(benchmark::State& state, std::size_t bytes) {
    state.counters["bytes"] = double(bytes);
    state.SetItemsProcessed(state.iterations() * 1100 * 700);
}

// ---- the whole save, as the capture thread does it --------------------------------------------

void BM_SaveCaptureJpeg(benchmark::State& state) {
    const std::string path = BenchFolder() + "/capture.jpg";
    for (auto _ : state) {
        TJPEGImage jpg;
        jpg.Assign(&Grab());
        jpg.CompressionQuality = int(state.range(0));
        jpg.SaveToFile(path);
    }
    Report(state, std::filesystem::file_size(path));
}
BENCHMARK(BM_SaveCaptureJpeg)->Arg(30)->Arg(75)->Arg(90)->Unit(benchmark::kMillisecond);

void BM_SaveCapturePng(benchmark::State& state) {
    const std::string path = BenchFolder() + "/capture.png";
    for (auto _ : state) {
        TPngImage png;
        png.Assign(&Grab());
        png.SaveToFile(path);
    }
    Report(state, std::filesystem::file_size(path));
}
BENCHMARK(BM_SaveCapturePng)->Unit(benchmark::kMillisecond);

void BM_SaveCaptureGif(benchmark::State& state) {
    const std::string path = BenchFolder() + "/capture.gif";
    for (auto _ : state) {
        TGIFImage gif;
        gif.Assign(&Grab());
        gif.OptimizeColorMap();
        gif.SaveToFile(path);
    }
    Report(state, std::filesystem::file_size(path));
}
BENCHMARK(BM_SaveCaptureGif)->Unit(benchmark::kMillisecond);

void BM_SaveCaptureBmp(benchmark::State& state) {
    const std::string path = BenchFolder() + "/capture.bmp";
    for (auto _ : state)
        Grab().SaveToFile(path);
    Report(state, std::filesystem::file_size(path));
}
BENCHMARK(BM_SaveCaptureBmp)->Unit(benchmark::kMillisecond);

// ---- the parts: encoding, colour reduction, the file ------------------------------------------

void BM_EncodeJpeg(benchmark::State& state) {
    std::size_t size = 0;
    for (auto _ : state)
        size = EncodeJpeg(Grab().Image(), 75).size();
    Report(state, size);
}
BENCHMARK(BM_EncodeJpeg)->Unit(benchmark::kMillisecond);

void BM_ReduceGifColours(benchmark::State& state) {
    for (auto _ : state) {
        TGIFImage gif;
        gif.Assign(&Grab());
        gif.OptimizeColorMap();
        benchmark::DoNotOptimize(gif.Indices().data());
    }
    Report(state, 0);
}
BENCHMARK(BM_ReduceGifColours)->Unit(benchmark::kMillisecond);

void BM_EncodeGif(benchmark::State& state) {
    TGIFImage gif;
    gif.Assign(&Grab());
    gif.OptimizeColorMap();
    std::size_t size = 0;
    for (auto _ : state)
        size = EncodeGif(gif.GetWidth(), gif.GetHeight(), gif.ColorMap(), gif.Indices()).size();
    Report(state, size);
}
BENCHMARK(BM_EncodeGif)->Unit(benchmark::kMillisecond);

void BM_EncodeBmp(benchmark::State& state) {
    std::size_t size = 0;
    for (auto _ : state)
        size = EncodeBmp(Grab().Image()).size();
    Report(state, size);
}
BENCHMARK(BM_EncodeBmp)->Unit(benchmark::kMillisecond);

// Writing 2.3 MB (the BMP) through the temporary file, fsync and rename.
void BM_WriteFileReplacing(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = EncodeBmp(Grab().Image());
    const std::string path = BenchFolder() + "/replace.bin";
    for (auto _ : state)
        WriteFileReplacing(path, bytes);
    Report(state, bytes.size());
}
BENCHMARK(BM_WriteFileReplacing)->Unit(benchmark::kMillisecond);

// PNG: zlib level (first argument) and row filters (second: 0 none, 1 Sub, 2 Up, 3 Paeth,
// 4 libpng's adaptive choice among all five).
void BM_EncodePng(benchmark::State& state) {
    const TFilters choices[] = {TFilters() << pfNone, TFilters() << pfSub, TFilters() << pfUp,
                                TFilters() << pfPaeth,
                                TFilters() << pfNone << pfSub << pfUp << pfAverage << pfPaeth};
    const TFilters filters = choices[state.range(1)];
    std::size_t size = 0;
    for (auto _ : state)
        size = EncodePng(Grab().Image(), int(state.range(0)), filters).size();
    Report(state, size);
}
BENCHMARK(BM_EncodePng)
    ->ArgsProduct({{1, 3, 6, 7, 9}, {0, 1, 2, 3, 4}})
    ->ArgNames({"level", "filter"})
    ->Unit(benchmark::kMillisecond);

} // namespace
