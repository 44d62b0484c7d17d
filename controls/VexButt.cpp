#include "VexButt.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The desktop's system font, which a fresh screen device context holds, is 7 pixels wide on
// average; Linux has no such font, and the caption offsets of the sizes are set against it.
constexpr int kScreenFontAveCharWidth = 7;

constexpr int kButtonHeight = 22;
// The face inside the transparent frame, with a pixel of its own left clear around a caption.
constexpr int kFaceMargin = 2;

// The platform's 96 pixels per inch, across and down, whichever way they are asked for.
int pixelsPerInch(int /*useLogPixels*/) {
    return TFont::PixelsPerInch;
}

} // namespace

std::unique_ptr<TFont> myCreateFont(HDC dc, const std::string& face, int height, int width,
                                    int attributes, int useLogPixels) {
    const int x = static_cast<int>(std::trunc(double(width) * pixelsPerInch(useLogPixels) / 72));
    const int y = static_cast<int>(std::trunc(double(height) * pixelsPerInch(useLogPixels) / 72));
    auto font = std::make_unique<TFont>();
    font->Name = face;
    font->Height = -static_cast<int>(std::trunc(std::abs(y) / 10.0 + 0.5));
    TFontStyles style;
    if (attributes & 1) style << fsBold;
    if (attributes & 2) style << fsItalic;
    if (attributes & 4) style << fsUnderline;
    if (attributes & 8) style << fsStrikeOut;
    font->Style = style;
    if (width == 0 || y == 0) return font;
    // The width is the first font's average width scaled by the asked width over the height;
    // the context is measured with the new font and left with its own font again.
    int average = 0;
    if (dc) {
        TFont saved;
        saved.Assign(*dc->Font);
        dc->Font->Assign(*font);
        average = dc->AverageCharWidth();
        dc->Font->Assign(saved);
    } else {
        TBitmap scratch;
        scratch.SetSize(1, 1);
        scratch.Canvas->Font->Assign(*font);
        average = scratch.Canvas->AverageCharWidth();
    }
    font->Width = static_cast<int>(std::trunc(std::abs(x) * double(average) / std::abs(y) + 0.5));
    return font;
}

const TVexButt::SizeInfo& TVexButt::Info(::size s) {
    static const SizeInfo table[] = {
        {39, "BUTTON39ON", "BUTTON39OFF", 0, 6},
        {63, "BUTTON63ON", "BUTTON63OFF", 4, 6},
        {118, "BUTTON118ON", "BUTTON118OFF", 7, 6},
        {135, "GREYKEYOFF", "GREYKEYOFF", 7, 1},
    };
    return table[s >= Small && s <= Grey ? s : Small];
}

TVexButt::TVexButt(TComponent* AOwner) : TGraphicControl(AOwner) {
    ControlStyle |= csOpaque;
    SetBounds(Left, Top, Info(FSize).width, kButtonHeight);
    FCaptionFont = myCreateFont(nullptr, "Tahoma", 80, 80, 1, 1);
    FAveCharWidth = kScreenFontAveCharWidth;
}

TVexButt::~TVexButt() = default;

void TVexButt::SetDown(bool Value) {
    FDown = Value;
    Repaint();
}

void TVexButt::SetCaption(std::string Value) {
    FCaption = std::move(Value);
    Repaint();
}

void TVexButt::SetSize(::size Value) {
    FSize = Value;
    Repaint();
}

void TVexButt::SetFontColorON(TColor Value) {
    FFontColorON = Value;
    Repaint();
}

void TVexButt::SetFontColorOFF(TColor Value) {
    FFontColorOFF = Value;
    Repaint();
}

void TVexButt::ResetBitmap() {
    const SizeInfo& info = Info(FSize);
    if (Width != info.width || Height != kButtonHeight)
        SetBounds(Left, Top, info.width, kButtonHeight);
    FDownBmp = std::make_unique<TBitmap>();
    FUpBmp = std::make_unique<TBitmap>();
    FDownBmp->LoadFromResourceName(HInstance, info.downPicture);
    FUpBmp->LoadFromResourceName(HInstance, info.upPicture);
}

void TVexButt::Paint() {
    Canvas->Lock();
    ResetBitmap();
    const SizeInfo& info = Info(FSize);
    auto work = std::make_unique<TBitmap>();
    work->PixelFormat = pf24bit;
    work->SetSize(Width, Height);
    Canvas->CopyMode = cmSrcCopy;
    work->Transparent = true; // the bottom-left pixel: the blue keys' frame colour
    work->Canvas->Draw(0, 0, FDown ? FDownBmp.get() : FUpBmp.get());
    // The caption is drawn from a 256-byte buffer: at most 255 characters.
    const std::string caption = FCaption.substr(0, 255);
    TCanvas* wc = work->Canvas;
    wc->Brush->Style = bsClear;
    wc->Font->Assign(*FCaptionFont);
    wc->Font->Color = FDown ? FFontColorON : FFontColorOFF;
    int x = (Width - static_cast<int>(caption.size()) * FAveCharWidth) / 2 + info.captionOffset;
    // The offsets suit the desktop's narrow fonts; a caption that the place they give would
    // carry off the face (inside the one-pixel frame) is centred by its own width instead.
    const int textWidth = wc->TextWidth(caption);
    if (x < kFaceMargin || x + textWidth > Width - 1)
        x = std::max(kFaceMargin, (Width - textWidth) / 2);
    if (!caption.empty()) wc->TextOut(x, info.captionY, caption);
    Canvas->Draw(0, 0, work.get());
    Canvas->Unlock();
}

void TVexButt::Click() {
    if (FRadio) {
        SetDown(true);
        if (TWinControl* parent = Parent) {
            for (int i = parent->ControlCount() - 1; i >= 0; --i) {
                auto* other = dynamic_cast<TVexButt*>(parent->Controls(i));
                if (other && other != this) other->SetDown(false);
            }
        }
    }
    if (OnClick) OnClick(this);
}
