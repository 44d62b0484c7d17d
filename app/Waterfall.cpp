/*
 * Builds the waterfall picture one line at a time. DrawWaterfallLine restores or saves the
 * per-layout copies, scrolls the picture, its power array and line labels by one line, runs the
 * Spectrum step, derives the gain from the noise floor of the sorted points, recomputes ScaleVal
 * and writes the new line in palette colours, with a time tick when due. In the 'V' layout lines
 * enter at the top row and move down; in any other they enter at the right column and move left.
 * MakeBuffers resizes the power arrays under SpectrumLock and the pictures under GramLock.
 */
#include "Waterfall.h"

#include "ComputeSpectrum.h"
#include "Peak.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

constexpr TColor TickGrey = 12632256;

SYSTEMTIME ReadSystemClock(bool utc) {
    SYSTEMTIME time{};
    if (utc)
        GetSystemTime(&time);
    else
        GetLocalTime(&time);
    return time;
}

// Scroll and WriteLine write pixels directly as 4-byte RGB32 rows of GramWidth × GramHeight, so no
// line is drawn unless all three bitmaps exist with exactly that size and format.
bool PicturesMade(const TMainFormState& form, const TWaterfallPictures& pictures) {
    const QSize size(form.GramWidth, form.GramHeight);
    for (const TBitmap* b : {pictures.GramDC, pictures.GramCopyH, pictures.GramCopyV})
        if (!b || b->Image().size() != size || b->Image().format() != QImage::Format_RGB32)
            return false;
    return form.GramWidth > 0 && form.GramHeight > 0;
}

// Clears LineBusy also when the FFT step throws.
struct LineBusyScope {
    explicit LineBusyScope(std::atomic<bool>& flag) : flag_(flag) { flag_ = true; }
    ~LineBusyScope() { flag_ = false; }
    LineBusyScope(const LineBusyScope&) = delete;
    LineBusyScope& operator=(const LineBusyScope&) = delete;
    std::atomic<bool>& flag_;
};

} // namespace

TWaterfall::TWaterfall()
    : Spectrum(ComputeSpectrum), ReadClock(ReadSystemClock),
      currentPalette_(&WaterfallPaletteTable(StandardPalette)) {}

void TWaterfall::SetSensitivityPosition(int position, int max) {
    SensitivityFactor = SensitivityFactorAt(position, max);
}

void TWaterfall::SetContrastPosition(int position, int max) {
    ColourExponent = ColourExponentAt(position, max);
    ContrastFactor = ContrastFactorAt(position, max);
}

void TWaterfall::LoadWaterfallPalette(unsigned index) {
    if (index < PaletteCount) currentPalette_ = &WaterfallPaletteTable(index);
}

// Negative sizes become 0; each power array holds w × h values, enough for every line Scroll
// keeps. Resetting pictureStyle_ and savedStale_ means nothing is saved or taken as a layout
// change until a new line is drawn.
void TWaterfall::MakeBuffers(TMainFormState& form, const TWaterfallPictures& pictures, int w,
                             int h) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    {
        // The CSV and UDP line builders read the power arrays under this lock.
        std::lock_guard lock(form.SpectrumLock);
        form.PowerH.assign(std::size_t(w) * h, 0.0);
        form.PowerV.assign(std::size_t(w) * h, 0.0);
    }
    std::lock_guard lock(form.GramLock);
    form.GramWidth = w;
    form.GramHeight = h;
    LineLabelsH.assign(std::size_t(w), TLineLabel{});
    LineLabelsV.assign(std::size_t(h), TLineLabel{});
    for (TBitmap* b : {pictures.GramDC, pictures.GramCopyH, pictures.GramCopyV}) {
        if (!b) continue;
        b->SetSize(w, h);
        if (!b->Image().isNull()) b->Image().fill(PaletteRgb(0, 0, 0));
    }
    pictureStyle_ = 0;
    savedStale_ = false;
}

// Copies into the copy for the layout the last line was drawn in, and only if a line has been
// drawn since the last save.
void TWaterfall::SavePicture(const TWaterfallPictures& pictures) {
    if (!savedStale_) return;
    TBitmap* copy = pictureStyle_ == 'V' ? pictures.GramCopyV : pictures.GramCopyH;
    // Shared until the next line writes GramDC, which then takes a copy of its own.
    copy->Image() = pictures.GramDC->Image();
    savedStale_ = false;
}

void TWaterfall::RestorePictures(const TMainFormState& form, const TWaterfallPictures& pictures) {
    // layoutLeft: the last line was drawn in another layout than the one HVStyle now names. Saving
    // comes before restoring so that line is not lost; with both flags set, the V copy is applied
    // last and stays.
    const bool layoutLeft = pictureStyle_ != 0 && pictureStyle_ != form.HVStyle;
    if (RestoreGramH || RestoreGramV || layoutLeft) SavePicture(pictures);
    if (RestoreGramH) {
        RestoreGramH = false;
        pictures.GramDC->Image() = pictures.GramCopyH->Image();
    }
    if (RestoreGramV) {
        RestoreGramV = false;
        pictures.GramDC->Image() = pictures.GramCopyV->Image();
    }
}

void TWaterfall::Scroll(TMainFormState& form, QImage& picture, int points,
                        const TLineLabel& label) {
    const int w = form.GramWidth, h = form.GramHeight;
    const bool v = form.HVStyle == 'V';
    uchar* bits = picture.bits();
    const qsizetype stride = picture.bytesPerLine();
    if (v) {
        // Rows 0 to h - 2 move one row down, dropping the bottom row; row 0 keeps its old pixels
        // until WriteLine overwrites it.
        std::memmove(bits + stride, bits, std::size_t(stride) * (h - 1));
    } else {
        for (int y = 0; y < h; ++y) {
            uchar* row = bits + stride * y;
            std::memmove(row, row + 4, std::size_t(w - 1) * 4);
        }
    }

    // The power of line k starts at k x points; as many lines as the picture shows.
    std::vector<double>& power = v ? form.PowerV : form.PowerH;
    const std::size_t lines = std::size_t(v ? h : w);
    // Worked in the normal layout with w 800, h 400 and 400 points: kept is 320000, the whole
    // array, and the move shifts 319600 values by one line, dropping the oldest line.
    const std::size_t kept = std::min(lines * points, power.size());
    if (kept > std::size_t(points))
        std::memmove(power.data() + points, power.data(), (kept - points) * sizeof(double));

    std::vector<TLineLabel>& labels = v ? LineLabelsV : LineLabelsH;
    if (!labels.empty()) {
        std::move_backward(labels.begin(), labels.end() - 1, labels.end());
        labels.front() = label;
    }
}

void TWaterfall::WriteLine(const TMainFormState& form, QImage& picture, int points, double gain) {
    const TPaletteTable& palette = *currentPalette_;
    const bool v = form.HVStyle == 'V';
    const int half = SpecSize / 2;
    const int w = form.GramWidth, h = form.GramHeight;
    uchar* bits = picture.bits();
    const qsizetype stride = picture.bytesPerLine();
    auto* row0 = reinterpret_cast<QRgb*>(bits);
    for (int j = 0; j < points; ++j) {
        unsigned c = 0;
        unsigned level = 0;
        // Points from SpecSize / 2 on get colour index 0 and trace level 0.
        if (j < half) {
            c = LevelToColorIndex(Mapping, false, ColourExponent, gain, form.WaterfallPoints[j]);
            level = LevelToColorIndex(Mapping, false, ColourExponent, gain, form.SpectrumPoints[j]);
        }
        SpectrumLevels[j] = int(level);
        if (v) {
            row0[j] = palette[std::min(c, 255u)];
        } else {
            // The normal layout brightens its colours half as much again.
            const unsigned index = std::min(c * 3 / 2, 255u);
            // Worked: c 100 gives index 150 and c 180 is capped at 255. Point j goes to row points
            // - 1 - j of the right column, so the lowest point is at the bottom.
            reinterpret_cast<QRgb*>(bits + stride * (points - 1 - j))[w - 1] = palette[index];
        }
    }
    // A picture larger than the longest line: the rest of the new line is background.
    if (v) {
        std::fill(row0 + points, row0 + w, palette[0]);
    } else {
        for (int y = points; y < h; ++y)
            reinterpret_cast<QRgb*>(bits + stride * y)[w - 1] = palette[0];
    }
}

void TWaterfall::DrawTick(const TMainFormState& form, TBitmap& picture, const std::string& label) {
    TCanvas* canvas = picture.Canvas;
    // The pen, brush and font are put back at the end, so other drawing on this canvas keeps its
    // settings.
    TPen oldPen;
    oldPen.Assign(*canvas->Pen);
    TBrush oldBrush;
    oldBrush.Assign(*canvas->Brush);
    TFont oldFont;
    oldFont.Assign(*canvas->Font);

    const bool longTicks = form.Ticks == 1;
    canvas->Pen->Color = longTicks ? TickGrey : clRed;
    canvas->Pen->Style = longTicks ? psDot : psSolid;
    canvas->Pen->Width = 1;
    // Yellow 8-point Arial on a transparent background, rotated in the normal layout.
    canvas->Brush->Style = bsClear;
    canvas->Font->Name = "Arial";
    canvas->Font->Size = 8;
    canvas->Font->Color = clYellow;
    canvas->Font->Orientation = form.HVStyle == 'V' ? 0 : 900;

    const TTickGeometry tick =
        TickGeometry(form.HVStyle, longTicks, form.TickPos, form.GramWidth, form.GramHeight);
    canvas->TextOut(tick.LabelX, tick.LabelY, label);
    for (const TTickMark& m : tick.Marks) {
        canvas->MoveTo(m.x1, m.y1);
        canvas->LineTo(m.x2, m.y2);
    }

    canvas->Pen->Assign(oldPen);
    canvas->Brush->Assign(oldBrush);
    canvas->Font->Assign(oldFont);
}

void TWaterfall::DrawWaterfallLine(TMainFormState& form, const TWaterfallPictures& pictures,
                                   const std::function<void()>& present) {
    if (!PicturesMade(form, pictures)) return;
    const bool v = form.HVStyle == 'V';
    {
        std::lock_guard lock(form.GramLock);
        RestorePictures(form, pictures);
    }

    if (form.QRSMode == 4 && !form.BandView)
        SetClockFromTime(form.Clock, form.LineTime, ReadClock(form.Utime), form.Utime);
    const TLineLabel lineLabel = MakeLineLabel(LineLabelText(form.LineTime, form.Utime));
    const std::string tickLabel = TickLabelText(form.LineTime, form.ShowSeconds);

    // One point per row in the normal layout, per column in 'V', never more than MaxLinePoints.
    const int points =
        std::min(v ? form.GramWidth : form.GramHeight, TMainFormState::MaxLinePoints);
    {
        std::lock_guard lock(form.GramLock);
        form.LinePoints = points;
        Scroll(form, pictures.GramDC->Image(), points, lineLabel);
    }

    {
        // The step runs outside GramLock, with LineBusy true exactly while it runs.
        LineBusyScope busy(form.LineBusy);
        Spectrum(form, points);
    }

    // The PointOrder sorted here is also what PeakSearch reads in DoProcess.
    SortPointOrder(form.WaterfallPoints.data(), points, PointOrder.data());
    const double floor =
        NoiseFloor(form.WaterfallPoints.data(), PointOrder.data(), points, SpecSize);
    const double gain =
        LineGain(SensitivityFactor, ContrastFactor, AgcOn, form.Gain, SpecSize, floor);
    ComputeScaleVal(form);

    // GramLock is held to the end, so present runs with the picture locked.
    std::lock_guard lock(form.GramLock);
    WriteLine(form, pictures.GramDC->Image(), points, gain);
    if (TickSeconds >= form.TickInterval && form.FullSpeedReplay != 1) {
        DrawTick(form, *pictures.GramDC, tickLabel);
        TickSeconds = 0;
    }
    if (present) present();
    // Marks GramDC as holding an unsaved line of this layout, which SavePicture and
    // RestorePictures act on.
    pictureStyle_ = form.HVStyle;
    savedStale_ = true;
}

void TWaterfall::DoProcess(TMainFormState& form, const TWaterfallPictures& pictures,
                           double hRulerBias, double vRulerBias,
                           const std::function<void()>& present) {
    // PeakSearch must follow the line, as it reads the PointOrder that line sorted; when no line
    // was drawn it reads the order of an earlier one.
    DrawWaterfallLine(form, pictures, present);
    PeakSearch(form, PointOrder.data(), hRulerBias, vRulerBias);
}

// ScaleVal is built against FullScaleRef when AdcRef is set, RefVal otherwise; the spectrum
// window's grid is laid out from it.
void TWaterfall::ComputeScaleVal(const TMainFormState& form) {
    ::ComputeScaleVal(ScaleVal, Mapping, AdcRef ? form.FullScaleRef : form.RefVal);
}
