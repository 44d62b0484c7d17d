// Writes a picture of every control, each under its class name, into the build tree
// (controls-gallery.png), for a person to look at; checks that each control drew something.

#include "FreeButton.h"
#include "NakedSlider.h"
#include "SlideBar.h"
#include "VexButt.h"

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
        {"TVexButt (Small, Medium, Large, Grey)",
         [](TWinControl* w, int x, int y) {
             const ::size sizes[] = {Small, Medium, Large, Grey};
             const char* captions[] = {"Vex", "Capture", "Resume", "Grey key"};
             for (int i = 0; i < 4; ++i) {
                 auto* b = new TVexButt(w);
                 b->Parent = w;
                 b->SetBounds(x, y + i * 26, 39, 22);
                 b->Size = sizes[i];
                 b->Caption = captions[i];
                 b->FontColorOFF = clWhite;
                 b->Down = i != 2;
             }
         }},
        {"TFreeButton (up, down, ccRuby, light)",
         [](TWinControl* w, int x, int y) {
             auto add = [&](int dx, int dy, int width, const char* caption) {
                 auto* b = new TFreeButton(w);
                 b->Parent = w;
                 b->SetBounds(x + dx, y + dy, width, 25);
                 b->DrawColor = 15193806;
                 b->BackColor = 11829340;
                 b->Caption = caption;
                 b->Font->Name = "Verdana";
                 b->Font->Height = -15;
                 b->Font->Style = TFontStyles() << fsBold;
                 b->Font->Color = clBlack;
                 return b;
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
             auto* s = new TSlideBar(w);
             s->Parent = w;
             s->SetBounds(x, y, 170, 15);
             s->Orientation = orHorizontal;
             s->Max = 100;
             s->Min = 0;
             s->Position = 30;
             s->Thickness = 2;
             s->ThumbStyle = tsBar1;
             s->Frequency = 5;
             s->StepPage = 9;
             auto* v = new TSlideBar(w);
             v->Parent = w;
             v->SetBounds(x + 190, y, 30, 120);
             v->ThumbStyle = tsStdRight;
             v->Frequency = 10;
             v->Position = 70;
             v->FlashColor = true;
             v->Position = 71;
         }},
        {"TNakedSlider (FSlider, 13 x 120)",
         [](TWinControl* w, int x, int y) {
             auto* s = new TNakedSlider(w);
             s->Parent = w;
             s->SetBounds(x + 10, y, 13, 120);
             s->FocusColor = clTeal;
             s->Max = 100000;
             s->Min = 0;
             s->Position = 60000;
             s->Thickness = 2;
             s->ThumbStyle = tsStdHBar;
             s->Frequency = 100;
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

TEST(ControlsGallery, WritesAPictureOfEveryControl) {
    const auto list = entries();
    const int rows = (int(list.size()) + kColumns - 1) / kColumns;
    auto window = std::make_unique<TWinControl>(nullptr);
    window->Color = kBackground;
    window->SetBounds(0, 0, kCellWidth * kColumns, kCellHeight * rows);
    window->Widget()->show();
    for (size_t i = 0; i < list.size(); ++i) {
        const int x = int(i % kColumns) * kCellWidth + 10;
        const int y = int(i / kColumns) * kCellHeight + kLabelHeight + 6;
        list[i].make(window.get(), x, y);
    }
    window->Repaint();
    for (int i = 0; i < window->ControlCount(); ++i)
        if (auto* w = dynamic_cast<TWinControl*>(window->Controls(i))) w->Repaint();

    QImage picture = window->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.width(), kCellWidth * kColumns);
    {
        QPainter p(&picture);
        QFont font("DejaVu Sans");
        font.setPixelSize(12);
        p.setFont(font);
        p.setPen(Qt::black);
        for (size_t i = 0; i < list.size(); ++i) {
            const int x = int(i % kColumns) * kCellWidth;
            const int y = int(i / kColumns) * kCellHeight;
            p.drawText(QRect(x + 4, y + 2, kCellWidth - 8, kLabelHeight), Qt::AlignLeft,
                       QString::fromStdString(list[i].label));
            p.setPen(QColor(180, 180, 180));
            p.drawRect(x, y, kCellWidth - 1, kCellHeight - 1);
            p.setPen(Qt::black);
        }
    }
    // Every cell holds more than its label and the background.
    const QRgb bg = ColorToQRgb(kBackground);
    for (size_t i = 0; i < list.size(); ++i) {
        const int x0 = int(i % kColumns) * kCellWidth + 1;
        const int y0 = int(i / kColumns) * kCellHeight + kLabelHeight + 2;
        int ink = 0;
        for (int y = y0; y < y0 + kCellHeight - kLabelHeight - 4; ++y)
            for (int x = x0; x < x0 + kCellWidth - 2; ++x)
                ink += picture.pixel(x, y) != bg;
        EXPECT_GT(ink, 100) << list[i].label << " drew nothing";
    }
    const std::string path = std::string(TOVI_BINARY_DIR) + "/controls-gallery.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(path))) << path;
}

} // namespace
