// The main window's view interaction: one update of the read-out under a moving mouse (value
// lookup, level, the box restored and written, the MFreq text) and one step of a ruler drag
// (the view, the ruler redrawn, the slider brought along).

#include "BenchApplication.h"
#include "Main.h"
#include "Msg.h"
#include "SelWasapiCard.h"
#include "SettingsFile.h"
#include "Spectr.h"
#include "TScale.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

// The program's forms, made once, offscreen, with settings in a folder of their own.
TMainForm& Window() {
    static TMainForm* form = [] {
        NeedApplication();
        static const std::string folder = [] {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "tovi-bench-XXXXXX").string();
            return std::string(mkdtemp(pattern.data())) + "/";
        }();
        SetSettingsFolder(folder);
        if (!FSpectrum) Application->CreateForm(FSpectrum);
        if (!SelWasapiCardForm) Application->CreateForm(SelWasapiCardForm);
        if (!MsgForm) Application->CreateForm(MsgForm);
        auto* f = new TMainForm(Application); // owned by the application
        f->FirstIdleDone = true;
        f->HVStyle = 'H';
        f->BinWidth = 1;
        f->ProcessedRate = 6000;
        f->FullScaleRef = 1;
        for (size_t i = 0; i < f->PowerH.size(); ++i)
            f->PowerH[i] = float(i % 1000) / 1000;
        return f;
    }();
    return *form;
}

void BM_ReadoutUpdate(benchmark::State& state) {
    TMainForm& form = Window();
    int step = 0;
    TPoint mouse{};
    form.CursorSource = [&] { return mouse; };
    form.Running = true; // the box's text is written only while running
    bool done = false;
    for (auto _ : state) {
        // A different point each turn, so the turn has something to redraw.
        mouse = {form.Gram->Left + 100 + step % 800, form.Gram->Top + 50 + step % 300};
        ++step;
        form.AppIdle(&form, done);
    }
    form.Running = false;
    form.CursorSource = nullptr;
}
BENCHMARK(BM_ReadoutUpdate);

void BM_RulerDragStep(benchmark::State& state) {
    TMainForm& form = Window();
    form.VFInizio = form.DisplayStart = 1000;
    form.VFreq->MouseDown(mbLeft, TShiftState() << ssLeft, 30, 200);
    int y = 200;
    for (auto _ : state) {
        y = y == 200 ? 201 : 200; // one pixel down, one back up
        form.VFreq->MouseMove(TShiftState() << ssLeft, 30, y);
    }
    form.VFreq->MouseUp(mbLeft, TShiftState(), 30, y);
    benchmark::DoNotOptimize(form.VFInizio);
}
BENCHMARK(BM_RulerDragStep);

} // namespace
