#pragma once
// An LED dot-matrix text read-out: each character is a 5 × 7 cell of round LEDs, lit in
// ColorOn, dark ones in ColorOff, on a black panel. The program sets only Text.

#include "Controls.h"

#include <string>

class TVrMatrix : public TGraphicControl {
public:
    explicit TVrMatrix(TComponent* AOwner);

    std::string GetText() const { return FText; }
    void SetText(std::string Value);
    int GetLeds() const { return FLeds; }
    // The number of character cells across the width; 0 fits as many as square dots allow.
    void SetLeds(int Value);
    TColor GetColorOn() const { return FColorOn; }
    void SetColorOn(TColor Value);
    TColor GetColorOff() const { return FColorOff; }
    void SetColorOff(TColor Value);

    Property<std::string, &TVrMatrix::GetText, &TVrMatrix::SetText> Text{this};
    Property<int, &TVrMatrix::GetLeds, &TVrMatrix::SetLeds> Leds{this};
    Property<TColor, &TVrMatrix::GetColorOn, &TVrMatrix::SetColorOn> ColorOn{this};
    Property<TColor, &TVrMatrix::GetColorOff, &TVrMatrix::SetColorOff> ColorOff{this};

    void Paint() override;

    // Whether the dot (column 0..4, row 0..6) of a character is lit.
    static bool DotLit(char ch, int column, int row);
    // The number of character cells shown: Leds, or as many as fit with square dots.
    int Cells() const;
    // A pixel in the middle of a dot (cell, column 0..4, row 0..6).
    TPoint DotCentre(int cell, int column, int row) const;

private:
    std::string FText;
    int FLeds = 0;
    TColor FColorOn = clLime;
    TColor FColorOff = RGB(0, 48, 0);
};
