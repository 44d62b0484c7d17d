// Drawing costs the windows pay on every waterfall line and spectrum update: the 1:1 copy of
// the waterfall picture, the stretched copy of the spectrum picture, text and a ruler repaint.

#include "BenchApplication.h"
#include "Forms.h"
#include "Graphics.h"
#include "TScale.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void BM_CanvasDrawWaterfall(benchmark::State& state) {
    TBitmap gram, window;
    gram.SetSize(1090, 467);
    window.SetSize(1200, 600);
    for (auto _ : state) {
        // A 1:1 copy of the 1090 x 467 picture into a larger target, so each iteration counts
        // 509,030 pixels.
        window.Canvas->Draw(10, 45, &gram);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1090 * 467);
}
BENCHMARK(BM_CanvasDrawWaterfall);

void BM_CanvasStretchDrawSpectrum(benchmark::State& state) {
    TBitmap picture, view;
    picture.SetSize(2048, 600);
    view.SetSize(1024, 550);
    for (auto _ : state) {
        // Halves the width from 2048 to 1024 and scales 600 rows to 550, so the items are the
        // target's 563,200 pixels.
        view.Canvas->StretchDraw(Rect(0, 0, 1024, 550), &picture);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1024 * 550);
}
BENCHMARK(BM_CanvasStretchDrawSpectrum);

void BM_CanvasTextOut(benchmark::State& state) {
    // Fonts need the offscreen application, which the two copy benchmarks do without.
    NeedApplication();
    TBitmap b;
    b.SetSize(200, 40);
    b.Canvas->Font->Name = "Arial";
    b.Canvas->Font->Size = 8;
    for (auto _ : state)
        b.Canvas->TextOut(5, 5, "14070123.45 Hz");
}
BENCHMARK(BM_CanvasTextOut);

void BM_RulerRefresh(benchmark::State& state) {
    NeedApplication();
    TForm form(nullptr);
    form.SetBounds(0, 0, 1200, 600);
    auto* ruler = new THScale(&form);
    ruler->Parent = &form;
    // The ruler gets the waterfall's width of 1090 and a 0 to 3000 range, and each Refresh
    // repaints it.
    ruler->SetBounds(10, 16, 1090, 29);
    ruler->StartVal = 0;
    ruler->StopVal = 3000;
    for (auto _ : state)
        ruler->Refresh();
}
BENCHMARK(BM_RulerRefresh);

} // namespace
