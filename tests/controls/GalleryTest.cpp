// Writes a picture of every control, each under its class name, into the build tree
// (controls-gallery.png), for a person to look at; checks that each control drew something.

#include "AdvanceBar.h"
#include "AutoLed.h"
#include "DrLabel.h"
#include "FreeButton.h"
#include "Ggauge.h"
#include "NakedSlider.h"
#include "SlideBar.h"
#include "TScale.h"
#include "VexButt.h"
#include "VexScale.h"
#include "VrMatrix.h"
#include "WFall.h"
#include "ProgramControls.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr TColor kBackground = RGB(236, 233, 216);
constexpr int kCellWidth = 250;
constexpr int kCellHeight = 150;
constexpr int kLabelHeight = 18;
constexpr int kColumns = 5;

struct Entry {
    std::string label;
    // Makes the control(s) on the window, inside the cell at (x, y) below its label.
    std::function<void(TWinControl* window, int x, int y)> make;
};

std::vector<Entry> entries() {
    return {
        {"TAdvanceBar (LevelBar, across)",
         [](TWinControl* w, int x, int y) {
             // MakeLevelBar returns the bar it builds, so its Position can be set in the same
             // statement.
             program_controls::MakeLevelBar(w, x, y, 110)->Position = 620;
             // A second bar is built by hand: black back and yellow bar, Max 100 and Position 40,
             // so 40% of its 160-pixel width is filled. It sits 40 pixels below the level bar's
             // cell origin.
             auto* across = new TAdvanceBar(w);
             across->Parent = w;
             across->SetBounds(x + 30, y + 40, 160, 15);
             across->BackColor = clBlack;
             across->BarColor = clYellow;
             across->Max = 100;
             across->Position = 40;
         }},
        {"Tgradgauge (Sensitivity, Contrast)",
         [](TWinControl* w, int x, int y) {
             // Two Sensitivity gauges are stacked 18 pixels apart, one at 33 and one at 90. A
             // third gauge below them keeps the constructor's defaults except for Progress and
             // Caption.
             program_controls::MakeSensitivityGauge(w, x, y, 33);
             program_controls::MakeSensitivityGauge(w, x, y + 18, 90);
             auto* def = new Tgradgauge(w);
             def->Parent = w;
             def->SetBounds(x, y + 44, 205, 40);
             def->Progress = 60;
             def->Caption = "default gauge";
         }},
        {"TWFall (stretched bitmap)",
         [](TWinControl* w, int x, int y) {
             // Static, so the bitmap whose address is passed to Fill outlives this lambda call.
             static TBitmap picture;
             picture.SetSize(64, 32);
             // A 64 × 32 test gradient: red is xx * 4 (0 to 252) across, green is yy * 8 (0 to
             // 248) down, and blue stays at 128.
             for (int yy = 0; yy < 32; ++yy)
                 for (int xx = 0; xx < 64; ++xx)
                     picture.Canvas->Pixels[xx][yy] = RGB(xx * 4, yy * 8, 128);
             auto* wf = new TWFall(w);
             wf->Parent = w;
             wf->SetBounds(x, y, 200, 80);
             wf->BackColor = 7618580;
             wf->Fill(&picture);
             // This second waterfall is never filled, so its cell also shows what the control
             // draws with only BackColor set.
             auto* empty = new TWFall(w);
             empty->Parent = w;
             empty->SetBounds(x, y + 90, 200, 20);
             empty->BackColor = 7618580;
         }},
        {"TAutoLed (off, on)",
         [](TWinControl* w, int x, int y) {
             // Two LEDs, 30 pixels apart. Value is i == 1, so the left one is drawn off and the
             // right one on.
             for (int i = 0; i < 2; ++i) {
                 auto* led = new TAutoLed(w);
                 led->Parent = w;
                 led->SetBounds(x + i * 30, y, 16, 16);
                 led->BackColor = 7490348;
                 led->FalseColor = 14603982;
                 led->Value = i == 1;
             }
         }},
        {"TDRLabel (shadow, border)",
         [](TWinControl* w, int x, int y) {
             // Label a is transparent with a silver shadow. Label b below it uses Deep 2, a black
             // shadow and a raised border.
             auto* a = new TDRLabel(w);
             a->Parent = w;
             a->SetBounds(x, y, 200, 20);
             a->Caption = "Peak 14.230 kHz";
             a->Font->Name = "Arial";
             a->Font->Height = -16;
             a->Font->Color = clNavy;
             a->ShadowColor = clSilver;
             a->Transparent = true;
             auto* b = new TDRLabel(w);
             b->Parent = w;
             b->SetBounds(x, y + 40, 200, 24);
             b->Caption = "Deep 2, raised";
             b->Font->Height = -14;
             b->Deep = 2;
             b->ShadowColor = clBlack;
             b->Font->Color = clYellow;
             b->Border = boRaised;
         }},
        {"THScale (HFreq, 0 to 3000)",
         [](TWinControl* w, int x, int y) {
             // Two horizontal scales: one in white over 0 to 3000, and one with posTop over the
             // fractional range 14.2 to 14.5.
             auto* s = new THScale(w);
             s->Parent = w;
             s->SetBounds(x, y, 230, 29);
             s->Color = clWhite;
             s->StartVal = 0;
             s->StopVal = 3000;
             auto* t = new THScale(w);
             t->Parent = w;
             t->SetBounds(x, y + 40, 230, 33);
             t->Position = posTop;
             t->StartVal = 14.2;
             t->StopVal = 14.5;
         }},
        {"TVScale (VFreq, 695 to 804)",
         [](TWinControl* w, int x, int y) {
             // A white left-positioned scale over 695 to 804, with a narrower default-positioned
             // scale over 0 to 50 beside it at x + 100.
             auto* s = new TVScale(w);
             s->Parent = w;
             s->SetBounds(x, y, 77, 120);
             s->Color = clWhite;
             s->Position = posLeft;
             s->StartVal = 695;
             s->StopVal = 804;
             auto* r = new TVScale(w);
             r->Parent = w;
             r->SetBounds(x + 100, y, 40, 120);
             r->StartVal = 0;
             r->StopVal = 50;
         }},
        {"VexHScale (HSC, posTop)",
         [](TWinControl* w, int x, int y) {
             auto* s = new VexHScale(w);
             s->Parent = w;
             s->SetBounds(x, y, 230, 33);
             s->Position = posTop;
             s->Color = clGradientActiveCaption;
             s->StartVal = 0;
             s->StopVal = 1000;
         }},
        {"TVrMatrix",
         [](TWinControl* w, int x, int y) {
             auto* m = new TVrMatrix(w);
             m->Parent = w;
             m->SetBounds(x, y, 230, 30);
             m->Text = "14.230 MHZ";
         }},
        {"TVexButt (Small, Medium, Large, Grey)",
         [](TWinControl* w, int x, int y) {
             // The leading :: picks the global type of Small, Medium, Large and Grey.
             const ::size sizes[] = {Small, Medium, Large, Grey};
             const char* captions[] = {"Vex", "Capture", "Resume", "Grey key"};
             for (int i = 0; i < 4; ++i) {
                 auto* b = new TVexButt(w);
                 b->Parent = w;
                 b->SetBounds(x, y + i * 26, 39, 22);
                 b->Size = sizes[i];
                 b->Caption = captions[i];
                 b->FontColorOFF = clWhite;
                 // Every button is Down except the third (Large, "Resume"), so both states appear
                 // in one cell.
                 b->Down = i != 2;
             }
         }},
        {"TFreeButton (up, down, ccRuby, light)",
         [](TWinControl* w, int x, int y) {
             // Offsets are relative to the cell. The button is returned so each caller can change
             // its own properties afterwards.
             auto add = [&](int dx, int dy, int width, const char* caption) {
                 return program_controls::MakeDialogButton(w, x + dx, y + dy, width, caption);
             };
             add(0, 0, 137, "Enable upload");
             add(0, 32, 87, "OK")->Down = true;
             TFreeButton* ruby = add(100, 32, 87, "Ruby");
             ruby->CustomColor = ccRuby;
             ruby->Font->Color = clWhite;
             TFreeButton* light = add(0, 64, 120, "Light");
             light->DrawLight = true;
             light->Font->Color = clWhite;
             light->CustomColor = ccSapphire;
         }},
        {"TSlideBar (JPGQuality, vertical)",
         [](TWinControl* w, int x, int y) {
             // The vertical bar goes at x + 190, to the right of the program's JPGQuality bar.
             program_controls::MakeJPGQuality(w, x, y);
             auto* v = new TSlideBar(w);
             v->Parent = w;
             v->SetBounds(x + 190, y, 30, 120);
             v->ThumbStyle = tsStdRight;
             v->Frequency = 10;
             v->Position = 70;
             v->FlashColor = true;
             // The second write happens with FlashColor on. SliderTest's flash test shows such a
             // write recolours the groove from the position before it (70 here).
             v->Position = 71;
         }},
        {"TNakedSlider (FSlider, 13 x 120)",
         [](TWinControl* w, int x, int y) {
             // FSlider, moved to 60000 so its thumb sits away from the bottom end. A raised
             // diamond-thumb horizontal slider sits beside it.
             program_controls::MakeFSlider(w, x + 10, y, 120)->Position = 60000;
             auto* h = new TNakedSlider(w);
             h->Parent = w;
             h->SetBounds(x + 40, y + 40, 150, 20);
             h->Style = bsRaised;
             h->Thickness = 4;
             h->ThumbStyle = tsDiamond2;
             h->Position = 25;
         }},
    };
}

// The flow is: build every cell, repaint, grab the window into an image, draw the labels and
// frames over it, count the non-background pixels per cell, then save.
TEST(ControlsGallery, WritesAPictureOfEveryControl) {
    const auto list = entries();
    // Ceiling division: the 13 entries over 5 columns give (13 + 4) / 5 = 3 rows, so the window is
    // 1250 × 450.
    const int rows = (int(list.size()) + kColumns - 1) / kColumns;
    auto window = std::make_unique<TWinControl>(nullptr);
    window->Color = kBackground;
    window->SetBounds(0, 0, kCellWidth * kColumns, kCellHeight * rows);
    window->Widget()->show();
    for (size_t i = 0; i < list.size(); ++i) {
        // Cell origin plus margins. For example, i = 7 is column 2, row 1, so x = 510 and y = 150
        // + 18 + 6 = 174, which leaves the label strip free.
        const int x = int(i % kColumns) * kCellWidth + 10;
        const int y = int(i / kColumns) * kCellHeight + kLabelHeight + 6;
        list[i].make(window.get(), x, y);
    }
    window->Repaint();
    // Each direct child that is a TWinControl is repainted. dynamic_cast yields null for the other
    // controls, and those are skipped.
    for (int i = 0; i < window->ControlCount(); ++i)
        if (auto* w = dynamic_cast<TWinControl*>(window->Controls(i))) w->Repaint();

    // Converting to RGB32 puts every pixel in the same format as bg, so the != comparison below is
    // a plain QRgb compare.
    QImage picture = window->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Checks that the window kept the width set above, since the scan offsets assume exact cell
    // sizes.
    ASSERT_EQ(picture.width(), kCellWidth * kColumns);
    {
        // The painter lives in this block, so it has finished before the pixels are counted and
        // the image is saved.
        QPainter p(&picture);
        QFont font("DejaVu Sans");
        font.setPixelSize(12);
        p.setFont(font);
        p.setPen(Qt::black);
        for (size_t i = 0; i < list.size(); ++i) {
            const int x = int(i % kColumns) * kCellWidth;
            const int y = int(i / kColumns) * kCellHeight;
            // Each label occupies rows 2 to 19 of its cell, which is above the area the ink scan
            // starts at.
            p.drawText(QRect(x + 4, y + 2, kCellWidth - 8, kLabelHeight), Qt::AlignLeft,
                       QString::fromStdString(list[i].label));
            // A grey frame on the cell's edge. The pen goes back to black for the next label.
            p.setPen(QColor(180, 180, 180));
            p.drawRect(x, y, kCellWidth - 1, kCellHeight - 1);
            p.setPen(Qt::black);
        }
    }
    // Every cell holds more than its label and the background.
    const QRgb bg = ColorToQRgb(kBackground);
    for (size_t i = 0; i < list.size(); ++i) {
        // The scan covers cell columns 1 to 248 and rows 20 to 147. This skips the grey frame and
        // the label strip, so only the control's own drawing can count.
        const int x0 = int(i % kColumns) * kCellWidth + 1;
        const int y0 = int(i / kColumns) * kCellHeight + kLabelHeight + 2;
        int ink = 0;
        for (int y = y0; y < y0 + kCellHeight - kLabelHeight - 4; ++y)
            for (int x = x0; x < x0 + kCellWidth - 2; ++x)
                ink += picture.pixel(x, y) != bg;
        // Over 100 differing pixels are needed, so a few stray pixels of a control that drew
        // nothing cannot pass.
        EXPECT_GT(ink, 100) << list[i].label << " drew nothing";
    }
    const std::string path = std::string(TOVI_BINARY_DIR) + "/controls-gallery.png";
    // A failed save fails the test and prints the path.
    ASSERT_TRUE(picture.save(QString::fromStdString(path))) << path;
}

} // namespace
