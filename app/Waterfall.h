#pragma once
// The waterfall picture: each processing step scrolls it by one pixel and writes the newest
// spectrum line into it, a row (layout "V") or a column (layout "H"), through the current
// palette table straight into the picture's memory; time ticks and line labels go with it.
// The main window owns one TWaterfall and the three pictures, and calls it from the GUI
// thread; it sets the gauge factors, the visual gain and the palette from its controls.

#include "Graphics.h"
#include "LevelMapping.h"
#include "LineTimes.h"
#include "MainState.h"
#include "Palettes.h"

#include <array>
#include <functional>
#include <vector>

// The waterfall picture and the saved pictures of the normal ("H") and band-view ("V") layout,
// each GramWidth x GramHeight (made by the window's ResizeGram, see TWaterfall::MakeBuffers).
struct TWaterfallPictures {
    TBitmap* GramDC = nullptr;
    TBitmap* GramCopyH = nullptr;
    TBitmap* GramCopyV = nullptr;
};

class TWaterfall {
public:
    TWaterfall();

    // ---- inputs the window sets from its controls ----
    // The gauges' factors (SetSensitivityPosition and SetContrastPosition compute them from
    // the positions); as the form's gauges start, at 33 and 90.
    float SensitivityFactor = SensitivityFactorAt(33);
    float ContrastFactor = ContrastFactorAt(90);
    float ColourExponent = ColourExponentAt(90);
    void SetSensitivityPosition(int position, int max = 100);
    void SetContrastPosition(int position, int max = 100);
    bool AgcOn = true;  // the visual gain "Agc" (Gain 2) is chosen
    bool AdcRef = true; // "0 dB = &ADC Full Scale" is checked: the dB grid's 0 dB reference
                        // is FullScaleRef, else RefVal
    // Raised by the layout handlers: the next line first brings back the saved picture.
    bool RestoreGramH = false;
    bool RestoreGramV = false;

    // Makes palette 0..4 current (WichPal's numbers); a larger index keeps the current one.
    // Lines already drawn keep their colours.
    void LoadWaterfallPalette(unsigned index);
    const TPaletteTable& CurrentPalette() const { return *currentPalette_; }

    // ---- outputs of each line ----
    std::array<int, TMainFormState::MaxLinePoints> PointOrder{};     // ascending by level
    std::array<int, TMainFormState::MaxLinePoints> SpectrumLevels{}; // palette index per point
    TScaleVal ScaleVal{};                                            // the dB grid
    std::vector<TLineLabel> LineLabelsH;                             // one per column, newest first
    std::vector<TLineLabel> LineLabelsV;                             // one per row, newest first
    TColourMapping Mapping; // gain and exponent of the latest mapping

    // The waterfall's part of ResizeGram: GramWidth and GramHeight, the three pictures of
    // w x h (black), PowerH and PowerV of w x h zeros, and the two label arrays. Takes
    // SpectrumLock for the power arrays, then GramLock for the rest (never both at once).
    void MakeBuffers(TMainFormState& form, const TWaterfallPictures& pictures, int w, int h);

    // One new line (GUI thread; the caller holds none of the form's locks). Reads HVStyle,
    // GramWidth/GramHeight, QRSMode, BandView, Utime, ShowSeconds, LineTime, Gain, SpecSize,
    // FullScaleRef/RefVal, Ticks, TickPos, TickInterval, TickSeconds, FullSpeedReplay and the
    // line the FFT step leaves in WaterfallPoints/SpectrumPoints; writes LinePoints, LineBusy
    // (around the FFT step), PowerH/PowerV (scroll), Clock and LineTime (CW (NDB) outside band
    // view), TickSeconds (0 after a tick) and the outputs above. present, when given, runs
    // with GramLock held once the line and its tick are in GramDC: the window copies the
    // picture to the screen and redraws its read-out box there.
    void DrawWaterfallLine(TMainFormState& form, const TWaterfallPictures& pictures,
                           const std::function<void()>& present = {});

    // The processing step without the window's parts: DrawWaterfallLine, then PeakSearch
    // with this line's PointOrder (PeakFreq, PeakText, TicksText).
    void DoProcess(TMainFormState& form, const TWaterfallPictures& pictures, double hRulerBias,
                   double vRulerBias, const std::function<void()>& present = {});

    // Fills ScaleVal with the gain and exponent of the latest mapping.
    void ComputeScaleVal(const TMainFormState& form);

    // GramCopyH/GramCopyV are brought up to date when a layout is left (before a restore),
    // not after every line: only a restore reads them, and a full copy per line would add
    // about a third to the line's cost. This brings the copy of the layout last drawn up to
    // date now, for anyone else who reads it. Caller holds GramLock.
    void SavePicture(const TWaterfallPictures& pictures);

    // ---- seams for tests and benchmarks ----
    // The FFT step (ComputeSpectrum) and the clock a CW (NDB) line reads.
    std::function<void(TMainFormState& form, int points)> Spectrum;
    std::function<SYSTEMTIME(bool utc)> ReadClock;

private:
    void RestorePictures(const TMainFormState& form, const TWaterfallPictures& pictures);
    void Scroll(TMainFormState& form, QImage& picture, int points, const TLineLabel& label);
    void WriteLine(const TMainFormState& form, QImage& picture, int points, double gain);
    void DrawTick(const TMainFormState& form, TBitmap& picture, const std::string& label);

    const TPaletteTable* currentPalette_;
    char pictureStyle_ = 0;   // layout of the lines in GramDC; 0 before the first
    bool savedStale_ = false; // GramDC holds lines its layout's copy lacks
};
