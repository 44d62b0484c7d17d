/*
 * Implements the colour conversions, a rounding MulDiv, the change-notifying setters of pens,
 * brushes and fonts, the mapping of a TFont onto an aliased Qt font, and the TBitmap's RGB32
 * picture. ColorToRGB resolves system colours against a fixed table, and ColorToQRgb uses it to
 * build Qt's opaque 0xAARRGGBB. Each setter calls Changed only when the value really differs,
 * while Assign copies every field and then calls it exactly once. Every TBitmap loading path goes
 * through Adopt, which converts to RGB32 and keeps width_ and height_ equal to the image's size.
 */
#include "Graphics.h"

#include "Imaging.h"
#include "ProgramResources.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

HINSTANCE HInstance = nullptr;

// ---- colours -------------------------------------------------------------------------------

namespace {

// The desktop's default colour scheme, indexed as the system colours are.
constexpr TColor systemColors[] = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219),
    RGB(240, 240, 240), RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(180, 180, 180), RGB(244, 247, 252),
    RGB(171, 171, 171), RGB(51, 153, 255),  RGB(255, 255, 255), RGB(240, 240, 240),
    RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(67, 78, 84),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),
    RGB(255, 255, 225), RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234),
    RGB(215, 228, 242), RGB(51, 153, 255),  RGB(240, 240, 240)};

} // namespace

// A system colour has its top byte all ones and indexes the table by its low byte; for example,
// clBtnFace (index 15) gives RGB(240, 240, 240). An index past the table gives black, and
// clDefault takes the clWindow entry.
TColor ColorToRGB(TColor color) {
    if ((color & clSystemColor) == clSystemColor) {
        const unsigned index = unsigned(color) & 0xFF;
        if (index < std::size(systemColors)) return systemColors[index];
        return clBlack;
    }
    if (color == clNone) return clBlack;
    if (color == clDefault) return systemColors[5];
    return color & 0xFFFFFF;
}

// Swaps the byte order, since COLORREF keeps red in the low byte; for example, clRed 0x0000FF
// becomes 0xFFFF0000.
std::uint32_t ColorToQRgb(TColor color) {
    const TColor c = ColorToRGB(color);
    return 0xFF000000u | (unsigned(GetRValue(c)) << 16) | (unsigned(GetGValue(c)) << 8) |
           unsigned(GetBValue(c));
}

TColor QRgbToColor(std::uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// The product is formed in 64 bits so that a × b cannot overflow int. For example, MulDiv(8, 96,
// 72) gives p = 768, q = 10 and r = 48; since 96 ≥ 72, q rounds up to 11.
int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const long long p = static_cast<long long>(a) * b;
    long long q = p / c;
    const long long r = p % c;
    // Halves (and more) away from zero.
    if (2 * std::llabs(r) >= std::llabs(static_cast<long long>(c)))
        q += ((p < 0) != (c < 0)) ? -1 : 1;
    return static_cast<int>(q);
}

// ---- pens, brushes, fonts ------------------------------------------------------------------

void TPen::Assign(const TPen& o) {
    color_ = o.color_;
    width_ = o.width_;
    style_ = o.style_;
    mode_ = o.mode_;
    Changed();
}
void TPen::SetColor(TColor c) {
    if (c == color_) return;
    color_ = c;
    Changed();
}
void TPen::SetWidth(int w) {
    if (w == width_) return;
    width_ = w;
    Changed();
}
void TPen::SetStyle(TPenStyle s) {
    if (s == style_) return;
    style_ = s;
    Changed();
}
void TPen::SetMode(TPenMode m) {
    if (m == mode_) return;
    mode_ = m;
    Changed();
}

void TBrush::Assign(const TBrush& o) {
    color_ = o.color_;
    style_ = o.style_;
    Changed();
}
// The early return does not apply to a clear brush, so setting its current colour still switches
// it to solid and notifies.
void TBrush::SetColor(TColor c) {
    // Choosing a colour makes a hollow brush solid again, as the class library does.
    if (c == color_ && style_ != bsClear) return;
    color_ = c;
    if (style_ == bsClear) style_ = bsSolid;
    Changed();
}
void TBrush::SetStyle(TBrushStyle s) {
    if (s == style_) return;
    style_ = s;
    Changed();
}

void TFont::Assign(const TFont& o) {
    name_ = o.name_;
    height_ = o.height_;
    color_ = o.color_;
    style_ = o.style_;
    orientation_ = o.orientation_;
    width_ = o.width_;
    Changed();
}
void TFont::SetName(std::string n) {
    if (n == name_) return;
    name_ = std::move(n);
    Changed();
}
// For example, a height of -11 gives MulDiv(-11, 72, 96) = -8 (the remainder -24 is under half),
// so the size is 8. A positive cell height yields a negative size.
int TFont::GetSize() const {
    return -MulDiv(height_, 72, PixelsPerInch);
}
// For example, 8 points give MulDiv(8, 96, 72) = 11, which is stored as -11.
void TFont::SetSize(int points) {
    SetHeight(-MulDiv(points, PixelsPerInch, 72));
}
void TFont::SetHeight(int h) {
    if (h == height_) return;
    height_ = h;
    Changed();
}
void TFont::SetColor(TColor c) {
    if (c == color_) return;
    color_ = c;
    Changed();
}
void TFont::SetStyle(TFontStyles s) {
    if (s == style_) return;
    style_ = s;
    Changed();
}
void TFont::SetOrientation(int tenths) {
    if (tenths == orientation_) return;
    orientation_ = tenths;
    Changed();
}
void TFont::SetWidth(int w) {
    if (w == width_) return;
    width_ = w;
    Changed();
}

namespace {

// call_once registers the substitutions a single time, across threads, before the first font is
// built.
void installFontSubstitutes() {
    static std::once_flag once;
    std::call_once(once, [] {
        QFont::insertSubstitution("Arial", "Liberation Sans");
        QFont::insertSubstitution("Tahoma", "DejaVu Sans");
        QFont::insertSubstitution("Verdana", "DejaVu Sans");
        QFont::insertSubstitution("MS Sans Serif", "DejaVu Sans");
    });
}

QFont baseFont(const std::string& name, const TFontStyles& style) {
    installFontSubstitutes();
    QFont f(QString::fromStdString(name));
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoSubpixelAntialias));
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setKerning(false);
    f.setBold(style.Contains(fsBold));
    f.setItalic(style.Contains(fsItalic));
    f.setUnderline(style.Contains(fsUnderline));
    f.setStrikeOut(style.Contains(fsStrikeOut));
    return f;
}

} // namespace

QFont TFont::ToQFont() const {
    QFont f = baseFont(name_, style_);
    // A negative height is used directly as the pixel size. A positive height is scaled by the
    // cell height measured at 100 px; for example, 13 with a cell of 116 gives round(11.2) = 11. A
    // height of 0 falls back to 11 px.
    if (height_ < 0) {
        f.setPixelSize(-height_);
    } else if (height_ > 0) {
        // A positive height is the whole cell (ascent and descent).
        QFont probe = f;
        probe.setPixelSize(100);
        const int cell = QFontMetrics(probe).height();
        f.setPixelSize(
            std::max(1, static_cast<int>(std::lround(height_ * 100.0 / std::max(1, cell)))));
    } else {
        f.setPixelSize(11);
    }
    // The stretch is a percentage of the face's natural average width, clamped to Qt's range
    // 1–4000; for example, width 6 over a natural 5 gives 120.
    if (width_ > 0) {
        const int natural = QFontMetrics(f).averageCharWidth();
        if (natural > 0) f.setStretch(std::clamp(width_ * 100 / natural, 1, 4000));
    }
    return f;
}

// ---- bitmaps -------------------------------------------------------------------------------

TBitmap::TBitmap() : Canvas(new TCanvas), canvas_(Canvas) {
    // The canvas keeps a pointer to image_. SetSize and Adopt only assign to that member, so the
    // pointer stays valid for the bitmap's lifetime. canvas_ owns the canvas that Canvas also
    // points to.
    canvas_->BindImage(&image_);
}

TBitmap::~TBitmap() = default;

// Negative sides are clamped to 0. If a side is 0, the image is nulled but the sizes are still
// recorded. Otherwise the overlapping rows are copied at 4 bytes per pixel; for example, going
// from 10×10 to 20×5 copies 5 rows of 10 pixels and leaves the rest white.
void TBitmap::SetSize(int w, int h) {
    w = std::max(0, w);
    h = std::max(0, h);
    if (w == GetWidth() && h == GetHeight()) return;
    width_ = w;
    height_ = h;
    if (w == 0 || h == 0) {
        image_ = QImage();
        return;
    }
    QImage next(w, h, QImage::Format_RGB32);
    next.fill(0xFFFFFFFFu);
    if (!image_.isNull()) {
        const int cw = std::min(w, image_.width());
        const int ch = std::min(h, image_.height());
        for (int y = 0; y < ch; ++y)
            std::memcpy(next.scanLine(y), image_.constScanLine(y), size_t(cw) * 4);
    }
    image_ = std::move(next);
}

// In tmAuto the colour is the bottom-left pixel with its alpha dropped, and an empty bitmap gives
// clDefault.
TColor TBitmap::GetTransparentColor() const {
    if (TransparentMode == tmFixed) return transparentColor_;
    if (image_.isNull()) return clDefault;
    return QRgbToColor(image_.pixel(0, image_.height() - 1));
}

void TBitmap::SetTransparentColor(TColor c) {
    transparentColor_ = c;
    TransparentMode = tmFixed;
}

void TBitmap::Assign(const TGraphic* source) {
    // A null source empties the picture but keeps Transparent and the transparency settings. A
    // non-bitmap source passes on only its image and Transparent.
    if (!source) {
        Adopt(QImage());
        return;
    }
    Adopt(source->ToImage());
    Transparent = source->Transparent;
    if (auto* b = dynamic_cast<const TBitmap*>(source)) {
        format_ = b->format_;
        TransparentMode = b->TransparentMode;
        transparentColor_ = b->transparentColor_;
    }
}

void TBitmap::LoadFromResourceName(HINSTANCE, const std::string& name) {
    Adopt(LoadPictureResource(name));
}

void TBitmap::Adopt(QImage img) {
    // A null image stays null, so the width and height drop to 0.
    image_ = img.isNull() ? QImage() : img.convertToFormat(QImage::Format_RGB32);
    width_ = image_.width();
    height_ = image_.height();
}

void TBitmap::LoadFromFile(const std::string& path) {
    QImage img(QString::fromStdString(path));
    // Raises before Adopt, so the bitmap is unchanged when the file cannot be read.
    if (img.isNull()) throw Exception("Cannot load the picture \"" + path + "\"");
    Adopt(img);
}

void TBitmap::SaveToFile(const std::string& path) const {
    WriteFileReplacing(path, EncodeBmp(image_));
}

std::uint32_t* TBitmap::ScanLine(int y) {
    // An empty bitmap has height 0, so any row raises.
    if (y < 0 || y >= image_.height()) throw Exception("Scan line index out of range");
    return reinterpret_cast<std::uint32_t*>(image_.scanLine(y));
}

QImage LoadPictureResource(const std::string& name) {
    QImage img = FindProgramPicture(name);
    if (img.isNull()) throw EResNotFound("Resource " + name + " not found");
    return img.convertToFormat(QImage::Format_RGB32);
}
