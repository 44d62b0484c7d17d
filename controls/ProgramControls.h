#pragma once
// The program's own controls with the settings its forms give them, made in one place for the
// tests of those controls and for the gallery that shows them. Each goes on a parent (also its
// owner) at a place of the caller's choosing; the forms' own places are in the comments.

#include "AdvanceBar.h"
#include "FreeButton.h"
#include "Ggauge.h"
#include "NakedSlider.h"
#include "SlideBar.h"

#include <string>

namespace program_controls {

template <class T> T* MakeOn(TWinControl* parent, int left, int top, int width, int height) {
    auto* c = new T(parent); // owned by the parent from here on
    c->Parent = parent;
    c->SetBounds(left, top, width, height);
    return c;
}

// The main window's input level bar (at 2,50, 7 × 457).
inline TAdvanceBar* MakeLevelBar(TWinControl* parent, int left, int top, int height = 457) {
    auto* bar = MakeOn<TAdvanceBar>(parent, left, top, 7, height);
    bar->BackColor = clGray;
    bar->BarColor = clLime;
    bar->Max = 1000;
    bar->Orientation = 1;
    bar->Position = 20;
    return bar;
}

// The main window's Sensitivity gauge (at 132,514, 205 × 14); Contrast, below it at 132,532, is
// the same with progress 90.
inline Tgradgauge* MakeSensitivityGauge(TWinControl* parent, int left, int top, int progress = 33) {
    auto* g = MakeOn<Tgradgauge>(parent, left, top, 205, 14);
    g->Backcolor = 5190686;
    g->BorderColor = clGray;
    g->BorderStyle = ggSolid;
    g->Color1 = 15380347;
    g->Color2 = clGray;
    g->Min = 0;
    g->Max = 100;
    g->Autocaption = true;
    g->Font->Name = "MS Sans Serif";
    g->Font->Height = -11;
    g->Font->Color = clCream;
    g->Progress = progress;
    return g;
}

// A push button of the FTP form, the settings message form or the sound-card dialog: a pale
// blue-grey face with a bold black 15 px "Verdana" caption, 25 high. backColor is the face
// colour itself on the FTP form and a mid blue (the default) on the other two.
inline TFreeButton* MakeDialogButton(TWinControl* parent, int left, int top, int width,
                                     const std::string& caption, TColor backColor = 11829340) {
    auto* b = MakeOn<TFreeButton>(parent, left, top, width, 25);
    b->DrawColor = 15193806;
    b->BackColor = backColor;
    b->Caption = caption;
    b->Font->Name = "Verdana";
    b->Font->Height = -15;
    b->Font->Style = TFontStyles() << fsBold;
    b->Font->Color = clBlack;
    return b;
}

// The capture setup dialog's JPEG quality slider (at 250,111, 170 × 15), at position 30.
inline TSlideBar* MakeJPGQuality(TWinControl* parent, int left = 250, int top = 111) {
    auto* s = MakeOn<TSlideBar>(parent, left, top, 170, 15);
    s->Orientation = orHorizontal;
    s->HandCursor = false;
    s->Max = 100;
    s->Min = 0;
    s->Position = 30;
    s->Thickness = 2;
    s->ThumbStyle = tsBar1;
    s->Frequency = 5;
    s->StepPage = 9;
    s->Cursor = crHandPoint;
    return s;
}

// The main window's frequency slider beside its ruler (at 1177,45, 13 × 465), at position 100.
inline TNakedSlider* MakeFSlider(TWinControl* parent, int left, int top, int height = 465) {
    auto* s = MakeOn<TNakedSlider>(parent, left, top, 13, height);
    s->FocusColor = clTeal;
    s->HandCursor = false;
    s->Max = 100000;
    s->Min = 0;
    s->Position = 100;
    s->Thickness = 2;
    s->ThumbStyle = tsStdHBar;
    s->Frequency = 100;
    s->StepLine = 10;
    s->StepPage = 10000;
    s->Cursor = crHandPoint;
    return s;
}

} // namespace program_controls
