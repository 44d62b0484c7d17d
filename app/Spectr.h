#pragma once
// The spectrum window: the newest waterfall line as a trace over a dB grid. It is the first
// form made, so the application's main form; closing it only minimises it.

#include "Forms.h"

class TFSpectrum : public TForm {
public:
    explicit TFSpectrum(TComponent* AOwner);

    // A new trace from the newest line: point count, the ruler's start and stop, the peak.
    void UpdateSpectrum(int n, float start, float stop, double peak);
    // A new point count and span.
    void ResizeSpectrum(int n, float start, float stop);

private:
    void FormClose(TObject* Sender, TCloseAction& Action);
};

extern TFSpectrum* FSpectrum;
