/*
 * Declares the gradient gauge's settings as properties backed by get/set pairs. Each setter
 * ignores an unchanged value and asks for a repaint. Min, Max and Progress hold the range and the
 * value, Color1 and Color2 the two ends of the gradient, and Caption the centred text. While
 * Autocaption is on, Caption is replaced by the value over the maximum at each change of progress.
 */
#pragma once
// A gauge whose filled part shows a colour gradient, with a centred caption that can follow
// the value ("33/100").

#include "Controls.h"

#include <memory>
#include <string>

enum TggBorderStyle { ggSolid, ggRaised, ggLowered };

class Tgradgauge : public TGraphicControl {
public:
    explicit Tgradgauge(TComponent* AOwner);
    ~Tgradgauge() override;

    TColor GetBackcolor() const { return Fbgcolor; }
    void SetBackcolor(TColor Value);
    TColor GetBorderColor() const { return Fbordercolor; }
    void SetBorderColor(TColor Value);
    TggBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TggBorderStyle Value);
    TColor GetColor1() const { return Fscolor; }
    void SetColor1(TColor Value);
    TColor GetColor2() const { return Fecolor; }
    void SetColor2(TColor Value);
    int GetMin() const { return Fmin; }
    void SetMin(int Value);
    int GetMax() const { return Fmax; }
    void SetMax(int Value);
    int GetProgress() const { return Fprogress; }
    void SetProgress(int Value);
    std::string GetCaption() const { return Text; }
    void SetCaption(std::string Value);
    bool GetAutocaption() const { return Fautocap; }
    void SetAutocaption(bool Value);

    Property<TColor, &Tgradgauge::GetBackcolor, &Tgradgauge::SetBackcolor> Backcolor{this};
    Property<TColor, &Tgradgauge::GetBorderColor, &Tgradgauge::SetBorderColor> BorderColor{this};
    Property<TggBorderStyle, &Tgradgauge::GetBorderStyle, &Tgradgauge::SetBorderStyle> BorderStyle{
        this};
    Property<TColor, &Tgradgauge::GetColor1, &Tgradgauge::SetColor1> Color1{this};
    Property<TColor, &Tgradgauge::GetColor2, &Tgradgauge::SetColor2> Color2{this};
    Property<int, &Tgradgauge::GetMin, &Tgradgauge::SetMin> Min{this};
    Property<int, &Tgradgauge::GetMax, &Tgradgauge::SetMax> Max{this};
    Property<int, &Tgradgauge::GetProgress, &Tgradgauge::SetProgress> Progress{this};
    Property<std::string, &Tgradgauge::GetCaption, &Tgradgauge::SetCaption> Caption{this};
    Property<bool, &Tgradgauge::GetAutocaption, &Tgradgauge::SetAutocaption> Autocaption{this};

    void Paint() override;
    // The filled share in whole percent, rounded half to even.
    int Percent() const;

private:
    void DrawGradient();

    // The gradient is drawn at the constructor's size (the control's width by its height less 5);
    // Paint stretches it into the filled part.
    std::unique_ptr<TBitmap> Fbmp;
    TColor Fbgcolor = clBtnFace;
    TColor Fbordercolor = clGray;
    // Fscolor is the top colour of the gradient and Fecolor the bottom one; DrawGradient resolves
    // both with ColorToRGB.
    TColor Fscolor = clWhite;
    TColor Fecolor = 65535;
    TggBorderStyle FBorderStyle = ggLowered;
    // The defaults give Min 1, Max 100 and progress 1, so the gauge starts at 0%.
    int Fprogress = 1;
    int Fmax = 100;
    int Fmin = 1;
    bool Fautocap = false;
    std::string Text;
    // A one-shot flag that SetProgress reads and clears.
    bool FForceUpdate = false;
};
