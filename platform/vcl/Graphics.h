#pragma once
// Drawing in the manner of the Windows graphics device interface, on Qt images: colours are
// COLORREF values (red in the low byte), nothing is anti-aliased, a line covers its start point
// but not its end point, rectangles leave out their right and bottom edges. A TCanvas draws on
// an RGB32 image: the TBitmap's own, or the surface of the window a control paints on.

#include "Components.h"
#include "Property.h"
#include "Sets.h"
#include "SysUtils.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QFont;
class QPainter;
class TCanvas;

// ---- colours -------------------------------------------------------------------------------

using TColor = int;
using BYTE = std::uint8_t;

constexpr TColor RGB(int r, int g, int b) {
    return TColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(TColor c) {
    return c & 0xFF;
}
constexpr int GetGValue(TColor c) {
    return (c >> 8) & 0xFF;
}
constexpr int GetBValue(TColor c) {
    return (c >> 16) & 0xFF;
}

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clLtGray = clSilver;
constexpr TColor clDkGray = clGray;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// System colours: an index into the desktop's colour table, resolved by ColorToRGB.
constexpr TColor clSystemColor = TColor(0xFF000000u);
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;
constexpr TColor clHotLight = clSystemColor | 26;
constexpr TColor clGradientActiveCaption = clSystemColor | 27;
constexpr TColor clGradientInactiveCaption = clSystemColor | 28;
constexpr TColor clMenuHighlight = clSystemColor | 29;
constexpr TColor clMenuBar = clSystemColor | 30;

// Resolves a system colour to its red-green-blue value (the desktop's default scheme); any
// other colour is returned as it is.
TColor ColorToRGB(TColor color);

// Qt's 0xAARRGGBB from a colour (system colours resolved), and back.
std::uint32_t ColorToQRgb(TColor color);
TColor QRgbToColor(std::uint32_t rgb);

// ---- geometry ------------------------------------------------------------------------------

struct TPoint {
    int x = 0;
    int y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool Contains(TPoint p) const {
        return p.x >= Left && p.x < Right && p.y >= Top && p.y < Bottom;
    }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool operator==(const TRect&) const = default;
};

inline TPoint Point(int x, int y) {
    return {x, y};
}
inline TRect Rect(int left, int top, int right, int bottom) {
    return {left, top, right, bottom};
}
inline TRect Bounds(int left, int top, int width, int height) {
    return {left, top, left + width, top + height};
}
inline bool PtInRect(const TRect& r, TPoint p) {
    return r.Contains(p);
}

// MulDiv: a × b / c rounded to the nearest integer (halves away from zero), -1 when c is 0.
int MulDiv(int a, int b, int c);

// ---- pens, brushes, fonts ------------------------------------------------------------------

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode {
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMask,
    pmMerge,
    pmXor,
    pmNotXor
};
enum TBrushStyle {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};
enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
enum TFillStyle { fsSurface, fsBorder };

using TFontStyles = TSet<TFontStyle>;

// Base of pens, brushes and fonts: tells its holder when a property changed.
class TGraphicsObject : public TObject {
public:
    TNotifyEvent OnChange;

protected:
    void Changed() {
        if (OnChange) OnChange(this);
    }
};

class TPen : public TGraphicsObject {
public:
    TPen() = default;
    void Assign(const TPen& other);

    TColor GetColor() const { return color_; }
    void SetColor(TColor c);
    int GetWidth() const { return width_; }
    void SetWidth(int w);
    TPenStyle GetStyle() const { return style_; }
    void SetStyle(TPenStyle s);
    TPenMode GetMode() const { return mode_; }
    void SetMode(TPenMode m);

    Property<TColor, &TPen::GetColor, &TPen::SetColor> Color{this};
    Property<int, &TPen::GetWidth, &TPen::SetWidth> Width{this};
    Property<TPenStyle, &TPen::GetStyle, &TPen::SetStyle> Style{this};
    Property<TPenMode, &TPen::GetMode, &TPen::SetMode> Mode{this};

private:
    TColor color_ = clBlack;
    int width_ = 1;
    TPenStyle style_ = psSolid;
    TPenMode mode_ = pmCopy;
};

class TBrush : public TGraphicsObject {
public:
    TBrush() = default;
    void Assign(const TBrush& other);

    TColor GetColor() const { return color_; }
    void SetColor(TColor c);
    TBrushStyle GetStyle() const { return style_; }
    void SetStyle(TBrushStyle s);

    Property<TColor, &TBrush::GetColor, &TBrush::SetColor> Color{this};
    Property<TBrushStyle, &TBrush::GetStyle, &TBrush::SetStyle> Style{this};

private:
    TColor color_ = clWhite;
    TBrushStyle style_ = bsSolid;
};

// A font as the class library knows it: a face name, a size in points or a height in pixels
// (negative: the character height without internal leading, as Windows reads it), a colour, a
// style and an escapement (Orientation, tenths of a degree anticlockwise). The screen has 96
// pixels per inch, so 8 points are 11 pixels. Faces the forms name that Linux lacks are mapped
// by fontconfig (Arial to Liberation Sans; Tahoma, Verdana, MS Sans Serif to DejaVu Sans).
class TFont : public TGraphicsObject {
public:
    TFont() = default;
    void Assign(const TFont& other);

    std::string GetName() const { return name_; }
    void SetName(std::string n);
    int GetSize() const;
    void SetSize(int points);
    int GetHeight() const { return height_; }
    void SetHeight(int h);
    TColor GetColor() const { return color_; }
    void SetColor(TColor c);
    TFontStyles GetStyle() const { return style_; }
    void SetStyle(TFontStyles s);
    int GetOrientation() const { return orientation_; }
    void SetOrientation(int tenths);
    // Average character width in pixels; 0 keeps the face's own proportions.
    int GetWidth() const { return width_; }
    void SetWidth(int w);

    // The Qt font this stands for (aliased, hinted, no kerning).
    QFont ToQFont() const;

    static constexpr int PixelsPerInch = 96;

    Property<std::string, &TFont::GetName, &TFont::SetName> Name{this};
    Property<int, &TFont::GetSize, &TFont::SetSize> Size{this};
    Property<int, &TFont::GetHeight, &TFont::SetHeight> Height{this};
    Property<TColor, &TFont::GetColor, &TFont::SetColor> Color{this};
    Property<TFontStyles, &TFont::GetStyle, &TFont::SetStyle> Style{this};
    Property<int, &TFont::GetOrientation, &TFont::SetOrientation> Orientation{this};
    Property<int, &TFont::GetWidth, &TFont::SetWidth> Width{this};

private:
    std::string name_ = "Tahoma";
    int height_ = -11;
    TColor color_ = clWindowText;
    TFontStyles style_;
    int orientation_ = 0;
    int width_ = 0;
};

// ---- pictures ------------------------------------------------------------------------------

enum TPixelFormat {
    pfDevice,
    pf1bit,
    pf4bit,
    pf8bit,
    pf15bit,
    pf16bit,
    pf24bit,
    pf32bit,
    pfCustom
};
enum TTransparentMode { tmAuto, tmFixed };

using HINSTANCE = void*;
extern HINSTANCE HInstance;

class TGraphic : public TObject {
public:
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual bool Empty() const { return GetWidth() == 0 || GetHeight() == 0; }
    // The picture as an RGB32 image, for drawing it.
    virtual QImage ToImage() const = 0;
    // The colour that lets the background show when the picture is drawn transparent.
    virtual TColor GetTransparentColor() const { return clNone; }

    bool Transparent = false;
};

class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;

    TTransparentMode TransparentMode = tmAuto;

    int GetWidth() const override { return image_.isNull() ? width_ : image_.width(); }
    void SetWidth(int w) { SetSize(w, GetHeight()); }
    int GetHeight() const override { return image_.isNull() ? height_ : image_.height(); }
    void SetHeight(int h) { SetSize(GetWidth(), h); }
    // Keeps the old picture at the top left; new parts are white.
    void SetSize(int w, int h);
    TPixelFormat GetPixelFormat() const { return format_; }
    // Pictures are always held in 32 bits; the format is kept for those who ask.
    void SetPixelFormat(TPixelFormat f) { format_ = f; }
    // tmAuto: the bottom-left pixel, as the class library takes it; tmFixed: the set colour.
    TColor GetTransparentColor() const override;
    void SetTransparentColor(TColor c);

    void Assign(const TGraphic* source);
    // A named picture of the program's resources; raises EResNotFound for an unknown name.
    void LoadFromResourceName(HINSTANCE instance, const std::string& name);
    void LoadFromFile(const std::string& path);
    // A 24-bit BMP file, written whole or not at all (Imaging.h); raises EWriteError, or
    // EInvalidGraphic for an empty bitmap.
    void SaveToFile(const std::string& path) const;
    void Dormant() {}
    void FreeImage() {}

    // One row of 32-bit pixels (0xAARRGGBB, alpha always 255).
    std::uint32_t* ScanLine(int y);

    QImage& Image() { return image_; }
    const QImage& Image() const { return image_; }
    QImage ToImage() const override { return image_; }

    Property<int, &TBitmap::GetWidth, &TBitmap::SetWidth> Width{this};
    Property<int, &TBitmap::GetHeight, &TBitmap::SetHeight> Height{this};
    Property<TPixelFormat, &TBitmap::GetPixelFormat, &TBitmap::SetPixelFormat> PixelFormat{this};
    Property<TColor, &TBitmap::GetTransparentColor, &TBitmap::SetTransparentColor> TransparentColor{
        this};
    TCanvas* const Canvas;

private:
    void Adopt(QImage img);
    QImage image_; // null while either side is 0
    int width_ = 0;
    int height_ = 0;
    TPixelFormat format_ = pfDevice;
    TColor transparentColor_ = clNone;
    std::unique_ptr<TCanvas> canvas_;
};

// The program's named pictures (resources/), as RGB32 images; raises EResNotFound.
QImage LoadPictureResource(const std::string& name);

// ---- canvas --------------------------------------------------------------------------------

// Raster operations of BitBlt/CopyRect.
using TCopyMode = std::uint32_t;
constexpr TCopyMode SRCCOPY = 0x00CC0020;
constexpr TCopyMode SRCPAINT = 0x00EE0086;
constexpr TCopyMode SRCAND = 0x008800C6;
constexpr TCopyMode SRCINVERT = 0x00660046;
constexpr TCopyMode SRCERASE = 0x00440328;
constexpr TCopyMode NOTSRCCOPY = 0x00330008;
constexpr TCopyMode DSTINVERT = 0x00550009;
constexpr TCopyMode BLACKNESS = 0x00000042;
constexpr TCopyMode WHITENESS = 0x00FF0062;
constexpr TCopyMode cmSrcCopy = SRCCOPY;
constexpr TCopyMode cmSrcAnd = SRCAND;
constexpr TCopyMode cmSrcPaint = SRCPAINT;
constexpr TCopyMode cmSrcInvert = SRCINVERT;

// DrawText formats.
constexpr unsigned DT_TOP = 0x0;
constexpr unsigned DT_LEFT = 0x0;
constexpr unsigned DT_CENTER = 0x1;
constexpr unsigned DT_RIGHT = 0x2;
constexpr unsigned DT_VCENTER = 0x4;
constexpr unsigned DT_BOTTOM = 0x8;
constexpr unsigned DT_WORDBREAK = 0x10;
constexpr unsigned DT_SINGLELINE = 0x20;
constexpr unsigned DT_EXPANDTABS = 0x40;
constexpr unsigned DT_NOCLIP = 0x100;
constexpr unsigned DT_CALCRECT = 0x400;
constexpr unsigned DT_NOPREFIX = 0x800;

using HDC = TCanvas*;
constexpr TColor CLR_INVALID = TColor(0xFFFFFFFFu);

class TCanvas : public TObject {
public:
    TCanvas();
    ~TCanvas() override;

    TPen* const Pen;
    TBrush* const Brush;
    TFont* const Font;
    TPoint PenPos;
    TCopyMode CopyMode = SRCCOPY;

    HDC Handle() { return this; }
    void Lock() {}
    void Unlock() {}

    void MoveTo(int x, int y) { PenPos = {x, y}; }
    // From the pen position up to, not including, (x, y).
    void LineTo(int x, int y);
    void Polyline(const std::vector<TPoint>& points);
    void Rectangle(int x1, int y1, int x2, int y2);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void FillRect(const TRect& r);
    void FrameRect(const TRect& r);
    void Ellipse(int x1, int y1, int x2, int y2);
    void RoundRect(int x1, int y1, int x2, int y2, int ellipseWidth, int ellipseHeight);
    void Polygon(const std::vector<TPoint>& points);
    // Replaces the region connected to (x, y) (4-neighbours) with the brush colour:
    // fsSurface, the region of exactly `color`; fsBorder, the region bounded by `color`.
    void FloodFill(int x, int y, TColor color, TFillStyle style);

    // Text: the top-left corner at (x, y); the background is filled with the brush colour
    // unless the brush is bsClear. A font with Orientation 900 writes upwards from (x, y).
    void TextOut(int x, int y, const std::string& text);
    void TextRect(const TRect& r, int x, int y, const std::string& text);
    int TextWidth(const std::string& text) const;
    int TextHeight(const std::string& text) const;
    // Windows' DrawText: DT_* alignment, word wrap, tabs, "&" accelerators; returns the height
    // of the text. With DT_CALCRECT it only measures, widening or lowering `r`.
    int DrawText(const std::string& text, TRect& r, unsigned format);
    // The average character width of the current font (as TEXTMETRIC's tmAveCharWidth).
    int AverageCharWidth() const;

    void Draw(int x, int y, const TGraphic* graphic);
    void StretchDraw(const TRect& r, const TGraphic* graphic);
    // Copies (stretching when the sizes differ) with CopyMode.
    void CopyRect(const TRect& dest, TCanvas* source, const TRect& src);

    // Pixels[x][y]: reads CLR_INVALID outside the surface.
    class PixelRef {
    public:
        PixelRef(TCanvas* c, int x, int y) : c_(c), x_(x), y_(y) {}
        operator TColor() const { return c_->GetPixel(x_, y_); }
        PixelRef& operator=(TColor color) {
            c_->SetPixel(x_, y_, color);
            return *this;
        }

    private:
        TCanvas* c_;
        int x_, y_;
    };
    class PixelColumn {
    public:
        PixelColumn(TCanvas* c, int x) : c_(c), x_(x) {}
        PixelRef operator[](int y) const { return {c_, x_, y}; }

    private:
        TCanvas* c_;
        int x_;
    };
    class PixelAccess {
    public:
        explicit PixelAccess(TCanvas* c) : c_(c) {}
        PixelColumn operator[](int x) const { return {c_, x}; }

    private:
        TCanvas* c_;
    };
    PixelAccess Pixels{this};
    TColor GetPixel(int x, int y);
    void SetPixel(int x, int y, TColor color);

    // Where the canvas draws: an image, the offset of the canvas's (0, 0) in it, and the part
    // of the image it may touch.
    struct Target {
        QImage* image = nullptr;
        int originX = 0;
        int originY = 0;
        int clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    };

    // Raster-operation copy between canvases (also the free BitBlt/StretchBlt below).
    static void StretchBlt(TCanvas* dst, int x, int y, int w, int h, TCanvas* src, int sx, int sy,
                           int sw, int sh, TCopyMode rop);

protected:
    // Finds the surface to draw on; false when there is none (a control without a window).
    virtual bool Resolve(Target& t);
    // Called after drawing touched the rectangle (in image coordinates) of the target.
    virtual void Touched(int /*left*/, int /*top*/, int /*right*/, int /*bottom*/) {}

private:
    friend class TBitmap;
    class Painter;
    void BindImage(QImage* image) { image_ = image; }
    void TouchAll(const Target& t);
    void DrawShape(const std::function<void(QPainter&)>& draw);
    void PlotLine(const Target& t, int x0, int y0, int x1, int y1);
    void DrawTextLine(const Target& t, QPainter& p, int x, int y, const QString& s, bool opaque);

    QImage* image_ = nullptr;
    std::unique_ptr<TPen> pen_;
    std::unique_ptr<TBrush> brush_;
    std::unique_ptr<TFont> font_;
};

inline bool BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, TCopyMode rop) {
    TCanvas::StretchBlt(dst, x, y, w, h, src, sx, sy, w, h, rop);
    return true;
}
inline bool StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                       TCopyMode rop) {
    TCanvas::StretchBlt(dst, x, y, w, h, src, sx, sy, sw, sh, rop);
    return true;
}
