#pragma once
// The dB labels of the spectrum window's grid as a picture of its trace area shows them (the
// window's own drawing, or the screen read back): which labels show whole, and whether any
// label shows in part, cut or written over by another.

#include "Graphics.h"
#include "Spectr.h"
#include "SysUtils.h"

#include <QImage>

#include <set>
#include <vector>

struct TGridLabelsSeen {
    int whole = 0; // labels whose every glyph pixel shows
    int stray = 0; // label-coloured pixels that belong to no whole label
};

inline TGridLabelsSeen SeeGridLabels(const QImage& picture,
                                     const std::vector<TFSpectrum::GridLine>& lines,
                                     const TFont& font, QRgb labelColour) {
    std::set<int> lineRows;
    for (const auto& line : lines)
        lineRows.insert(line.y);
    QImage covered(picture.size(), QImage::Format_Mono);
    covered.fill(0);
    TGridLabelsSeen seen;
    for (const auto& line : lines) {
        // Where the label's glyphs lie, as the font writes it alone, above its line.
        const std::string text = SPrintf("%d dB", line.dB);
        TBitmap alone;
        alone.Canvas->Font->Assign(font);
        alone.SetSize(alone.Canvas->TextWidth(text), alone.Canvas->TextHeight(text));
        alone.Canvas->Brush->Color = clBlack;
        alone.Canvas->FillRect(Rect(0, 0, alone.Width, alone.Height));
        alone.Canvas->Font->Color = clWhite;
        alone.Canvas->TextOut(0, 0, text);
        const QImage& glyphs = alone.Image();
        const int top = line.y - 15;
        int count = 0, shown = 0;
        for (int y = 0; y < glyphs.height(); ++y)
            for (int x = 0; x < glyphs.width(); ++x) {
                const int py = top + y;
                // A grid line drawn over the label takes its row.
                if (glyphs.pixel(x, y) != 0xFFFFFFFF || py < 0 || py >= picture.height() ||
                    lineRows.count(py))
                    continue;
                ++count;
                shown += picture.pixel(x, py) == labelColour;
            }
        if (count == 0 || shown != count) continue;
        ++seen.whole;
        for (int y = 0; y < glyphs.height(); ++y)
            for (int x = 0; x < glyphs.width(); ++x)
                if (glyphs.pixel(x, y) == 0xFFFFFFFF && top + y >= 0 && top + y < picture.height())
                    covered.setPixel(x, top + y, 1);
    }
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            seen.stray += picture.pixel(x, y) == labelColour && !covered.pixelIndex(x, y);
    return seen;
}
