#pragma once
// The scale the three frequency rulers share: tick step, label rhythm, first tick, label text
// and the drawing of ticks and labels along one edge.

#include "Controls.h"
#include "Graphics.h"

#include <string>
#include <vector>

enum TUnitOfMeasure { umCentimetres, umCustom };

struct RulerScale {
    double start = 0;       // value at the start edge (left, or bottom when upright)
    double stop = 0;        // value at the end edge
    int length = 0;         // pixels along the axis
    double zeroUnits = 0;   // units per pixel used when start equals stop
    int labelSpacing = 60;  // least pixels between labels
    double factor = 1;      // labels show value / factor when not 1
    double bias = 0;        // added to every label
    int generalDigits = 12; // significant digits of labels when factor is 1
    bool reverse = false;   // labels show the value negated
};

struct RulerTick {
    double offset; // pixels from the start edge
    double value;  // the tick's value (exactly 0 near 0, not negated)
    int length;    // 4, 6 or 8 pixels
    bool labelled;
    std::string label;
};

// The tick step in value units (a power of ten, ticks at least 3 pixels apart).
double RulerStep(const RulerScale& s);
// Every tick that lies on the ruler, from the start edge on.
std::vector<RulerTick> RulerTicks(const RulerScale& s);

// The class library's general format with `digits` significant digits ("1500.25", "0.001",
// "1.5E-5") and its fixed format with three decimals and at most 8 significant digits
// ("1.500", "123456.790"); the decimal separator is the locale's.
std::string FormatGeneral(double v, int digits);
std::string FormatFixed3(double v);

enum class RulerEdge { Top, Bottom, Left, Right };

// Clears the W × H ruler to `color` with a frame in the canvas's pen and draws the ticks and
// labels growing from `edge` (Left and Right for upright rulers, values rising upwards).
void PaintRuler(TCanvas& c, int W, int H, TColor color, RulerEdge edge,
                const std::vector<RulerTick>& ticks);
// A centimetre scale (96 pixels per inch) instead of the value scale.
void PaintCentimetres(TCanvas& c, int W, int H, TColor color, RulerEdge edge);

// What the three ruler classes share: the stored range, bias, factor, side and unit, the
// setters' rules and the painting. The classes differ only in the traits below and in the
// names and types of their properties.
class TRulerControl : public TGraphicControl {
public:
    TUnitOfMeasure GetUnitOfMeasure() const { return fUnitOfMeasure; }
    // A change waits for the next paint cycle.
    void SetUnitOfMeasure(TUnitOfMeasure Value);
    bool GetReverse() const { return fReverse; }
    // Redraws at once.
    void SetReverse(bool Value);

    // Paints at once on the parent's surface when visible.
    void Refresh() override;
    void Paint() override;
    // The scale as the next paint draws it.
    RulerScale Scale() const;

protected:
    struct Traits {
        bool upright;         // values along the height, rising upwards
        double gap;           // kept between start and end by the setters
        double zeroUnits;     // units per pixel when start equals end
        int labelSpacing;     // least pixels between labels
        int generalDigits;    // significant digits of labels
        bool singlePrecision; // values held and compared as single
        bool redrawOnRange;   // StartVal and StopVal redraw at once
    };
    TRulerControl(TComponent* AOwner, const Traits& traits, double stop);

    void StoreStart(double Value);
    void StoreStop(double Value);
    // Only a changed value is stored, and then redrawn at once.
    void StoreBias(double Value);
    // 0 bottom (right when upright), 1 top (left); a change waits for the next paint cycle.
    void StorePosition(int Value);
    // Applies an alignment when it is one of the accepted ones.
    void StoreAlign(TAlign Value, TAlign first, TAlign second);

    int fPosition = 0;
    TUnitOfMeasure fUnitOfMeasure = umCustom;
    TAlign fRulerAlign = alNone;
    double fStart = 0;
    double fStop;
    double fBias = 0;
    bool fReverse = false;
    double fFactor = 1;

private:
    double Held(double v) const { return traits_.singlePrecision ? double(float(v)) : v; }
    Traits traits_;
};
