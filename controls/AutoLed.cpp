/*
 * Draws the LED from two prepared 16 × 16 images: index 0 is tinted with TrueColor and index 1
 * with FalseColor, and each has its corners filled in BackColor. ChangeValue and ChangeBlink pick
 * the image to show, and start or drop the blink timer, which exists only while both Blink and
 * Value are true. Each tick flips ColorTemp, which Paint also reads, so a repaint keeps the image
 * last shown. Any colour change rebuilds both images and restarts blinking.
 */
#include "AutoLed.h"

TAutoLed::TAutoLed(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(GetLeft(), GetTop(), 16, 16);
    CreateLedBitmap();
}

TAutoLed::~TAutoLed() {
    // The timer goes first, since its tick draws from the bitmaps freed next.
    ResetLedTimer();
    FreeLedBitmap();
}

void TAutoLed::FreeLedBitmap() {
    fLedBitmap[0].reset();
    fLedBitmap[1].reset();
}

void TAutoLed::CreateLedBitmap() {
    FreeLedBitmap();
    struct Build {
        TColor disc;
        std::pair<int, int> corners[4];
    };
    const Build builds[2] = {{fTrueColor, {{1, 1}, {15, 15}, {1, 15}, {15, 1}}},
                             {fFalseColor, {{1, 1}, {15, 15}, {15, 1}, {1, 15}}}};
    for (int i = 0; i < 2; ++i) {
        auto b = std::make_unique<TBitmap>();
        b->LoadFromResourceName(HInstance, "LLED");
        TCanvas* c = b->Canvas;
        c->Brush->Color = builds[i].disc;
        // Recolours the picture's lime disc; then each corner region still in the key colour
        // specfondo takes the back colour.
        c->FloodFill(8, 8, clLime, fsSurface);
        c->Brush->Color = fBColor;
        for (auto [x, y] : builds[i].corners)
            c->FloodFill(x, y, specfondo, fsSurface);
        fLedBitmap[i] = std::move(b);
    }
}

void TAutoLed::SetToTrueColor() {
    if (GetVisible()) Canvas->StretchDraw(ClientRect(), fLedBitmap[0].get());
    ColorTemp = false;
}

void TAutoLed::SetToFalseColor() {
    if (GetVisible()) Canvas->StretchDraw(ClientRect(), fLedBitmap[1].get());
    ColorTemp = true;
}

void TAutoLed::ChangeValue(bool Value) {
    if (Value == fValue) return;
    fValue = Value;
    if (fValue) {
        SetToTrueColor();
        if (fBlink) SetLedTimer();
    } else {
        ResetLedTimer();
        SetToFalseColor();
    }
}

void TAutoLed::ChangeBlink(bool Value) {
    if (Value == fBlink) return;
    if (fValue)
        SetToTrueColor();
    else
        SetToFalseColor();
    fBlink = Value;
    if (fBlink && fValue)
        SetLedTimer();
    else
        ResetLedTimer();
}

void TAutoLed::ColoursChanged(TColor& field, TColor Value) {
    // Blinking stops while the images are rebuilt and starts again with the new colours.
    const bool blink = fBlink;
    if (fLedTimer) ResetLedTimer();
    // Clearing fBlink lets ChangeBlink(true) get past its equality check and restart the timer;
    // when blink was false, ChangeBlink returns at once and the caller's Repaint shows the new
    // images.
    fBlink = false;
    field = Value;
    CreateLedBitmap();
    ChangeBlink(blink);
}

void TAutoLed::SetBColor(TColor Value) {
    if (Value == fBColor) return;
    ColoursChanged(fBColor, Value);
    Repaint();
}

void TAutoLed::SetTrueColor(TColor Value) {
    if (Value == fTrueColor) return;
    ColoursChanged(fTrueColor, Value);
    if (GetVisible()) Repaint();
}

void TAutoLed::SetFalseColor(TColor Value) {
    if (Value == fFalseColor) return;
    ColoursChanged(fFalseColor, Value);
    if (GetVisible()) Repaint();
}

void TAutoLed::SetInterval(int Value) {
    fInterval = Value;
    if (fLedTimer) fLedTimer->Interval = Value;
}

void TAutoLed::SetLedTimer() {
    if (fLedTimer) return;
    // Starts from the on image so the first tick shows the off image.
    ColorTemp = false;
    fLedTimer = std::make_unique<TTimer>(nullptr);
    fLedTimer->Interval = fInterval;
    fLedTimer->OnTimer = [this](TObject* Sender) { LedTimerTick(Sender); };
}

void TAutoLed::ResetLedTimer() {
    fLedTimer.reset();
}

void TAutoLed::LedTimerTick(TObject* Sender) {
    ColorTemp = !ColorTemp;
    if (GetVisible()) Canvas->StretchDraw(ClientRect(), fLedBitmap[ColorTemp ? 1 : 0].get());
    if (OnTimer) OnTimer(Sender);
}

void TAutoLed::Paint() {
    if (!GetVisible()) return;
    Canvas->StretchDraw(ClientRect(), fLedBitmap[ColorTemp ? 1 : 0].get());
}
