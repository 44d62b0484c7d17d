#include "Spectr.h"

TFSpectrum* FSpectrum = nullptr;

TFSpectrum::TFSpectrum(TComponent* AOwner) : TForm(AOwner) {
    Caption = "Tovi Spectrum";
    Color = TColor(7618580);
    ClientWidth = 1024;
    ClientHeight = 582;
    BorderStyle = bsSingle;
    Position = poScreenCenter;
    OnClose = Handler(this, &TFSpectrum::FormClose);
    Show();
}

// The trace and its grid come with the spectrum window's drawing; until then the window keeps
// its empty picture.
void TFSpectrum::UpdateSpectrum(int, float, float, double) {}

void TFSpectrum::ResizeSpectrum(int n, float, float) {
    if (n > 0) ClientWidth = n;
}

void TFSpectrum::FormClose(TObject*, TCloseAction& Action) {
    WindowState = wsMinimized;
    Action = caNone;
}
