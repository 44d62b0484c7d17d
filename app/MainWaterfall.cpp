// The processing step: the new waterfall line, the peak and the read-out texts; and the
// palettes the lines are drawn with.

#include "Main.h"

#include "Peak.h"
#include "Spectr.h"

void TMainForm::DoProcess() {
    ++ProcessSteps;
    DrawWaterfallLine();
    PeakSearch(*this, Waterfall.PointOrder.data(), HRulerBias, VRulerBias);
    if (!ReplayPath.empty() && FullSpeedReplay == 1) {
        // The replay thread reads the next block once this step is done; the messages that
        // came meanwhile are handled by the loop when the step returns (a Stop handled here
        // would wait for the replay thread, which waits for this step).
        SetEvent(WavReadEvent);
    }
}

void TMainForm::DrawWaterfallLine() {
    if (!GramDC) return;
    Waterfall.DrawWaterfallLine(*this, Pictures(), [this] {
        CopyGramToWindow();
        if (MouseInGram) DrawReadout(false, nullptr);
    });
    ++LinesDrawn;
    // A minimised spectrum window is not drawn for each line; it catches up when restored.
    if (FSpectrum && FSpectrum->GetVisible() && FSpectrum->WindowState() != wsMinimized)
        RefreshSpectrum();
    else
        SpectrumBehind = true;
}

void TMainForm::SpectrumRestored() {
    if (SpectrumBehind) RefreshSpectrum();
}

void TMainForm::LogPalClick(TObject*) {
    WichPal = 0;
    Waterfall.LoadWaterfallPalette(0);
}

void TMainForm::LinPalClick(TObject*) {
    WichPal = 1;
    Waterfall.LoadWaterfallPalette(1);
}

void TMainForm::NewPalClick(TObject*) {
    WichPal = 3;
    Waterfall.LoadWaterfallPalette(3);
}

void TMainForm::SunriseClick(TObject*) {
    WichPal = 4;
    Waterfall.LoadWaterfallPalette(4);
}
