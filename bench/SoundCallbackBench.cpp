// The sound callback's cost per 512-sample block (its budget at 48000 S/s is 10.7 ms): the
// ordinary put, and the rare put into a full FIFO, which first clears all 8,388,608 samples.
#include "MainState.h"
#include "SoundBuffers.h"
#include "Wasapi.h"
#include "support/RecordingMainForm.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// The buffers made and the stream ready, as while acquisition runs; undone at the end.
struct TRunningInput {
    explicit TRunningInput(benchmark::State& state) {
        FreeBuffers();
        ok = AllocBuffers();
        if (!ok) state.SkipWithError("no memory for the sound buffers");
        PaReady = ok;
    }
    ~TRunningInput() {
        PaReady = false;
        FreeBuffers();
    }
    TRecordingMainForm form;
    const std::vector<float> block = std::vector<float>(512, 0.25f);
    bool ok = false;
};

void BM_InputCallbackPut(benchmark::State& state) {
    TRunningInput input(state);
    if (!input.ok) return;
    std::vector<float> out(512);
    for (auto _ : state) {
        InputStreamCallback(input.block.data(), nullptr, 512, nullptr, 0, &input.form);
        Fifo->Get(out.data(), 512); // keeps the FIFO from filling
    }
}
BENCHMARK(BM_InputCallbackPut);

void BM_InputCallbackFullFifo(benchmark::State& state) {
    TRunningInput input(state);
    if (!input.ok) return;
    for (auto _ : state) {
        state.PauseTiming();
        Fifo->Clear();
        while (Fifo->Put(input.block.data(), 512)) {
        }
        state.ResumeTiming();
        InputStreamCallback(input.block.data(), nullptr, 512, nullptr, 0, &input.form);
    }
}
BENCHMARK(BM_InputCallbackFullFifo)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
