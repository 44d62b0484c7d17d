// The window grab of a capture, in the GUI thread: Qt renders a window of the main window's size
// (menu bar, a waterfall paint box, labels and Qt-backed controls) into a picture, which is
// copied for the capture thread. The save runs on that thread (CaptureBench.cpp).

#include "BenchApplication.h"
#include "DoCapture.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "support/WindowPicture.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QWidget>

#include <cstring>

namespace {

void BM_WindowGrab(benchmark::State& state) {
    NeedApplication();
    TForm form(nullptr);
    form.ClientWidth = 1110;
    form.ClientHeight = 620;
    auto* menu = new TMainMenu(&form);
    for (const char* caption : {"&Mode", "&Speed", "&Range", "&Palette", "&View", "&Setup",
                                "&Input", "&Log", "&Capture", "FTP &Upload", "&Help"}) {
        auto* item = new TMenuItem(&form);
        item->Caption = caption;
        menu->Items->Add(item);
    }
    form.Menu = menu;
    auto* gram = new TPaintBox(&form);
    gram->Parent = &form;
    gram->SetBounds(10, 45, 1090, 467);
    const QImage waterfall = WindowLikePicture(1090, 467);
    TBitmap picture;
    picture.SetSize(1090, 467);
    for (int y = 0; y < 467; ++y)
        std::memcpy(picture.ScanLine(y), waterfall.constScanLine(y), 1090 * 4);
    for (int i = 0; i < 12; ++i) {
        auto* label = new TLabel(&form);
        label->Parent = &form;
        label->SetBounds(20 + 90 * i, 530, 80, 16);
        label->Caption = "label " + std::to_string(i);
    }
    for (int i = 0; i < 3; ++i) {
        auto* button = new TButton(&form);
        button->Parent = &form;
        button->SetBounds(20 + 110 * i, 570, 100, 28);
        button->Caption = "button";
        auto* box = new TCheckBox(&form);
        box->Parent = &form;
        box->SetBounds(400 + 110 * i, 575, 100, 17);
        box->Caption = "check";
    }
    form.Show();
    form.Canvas->Draw(10, 45, &picture);
    for (auto _ : state) {
        form.Canvas->Draw(10, 45, &picture); // the waterfall copied to the window first
        const QImage grab = form.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        TCapturePicture handed = CapturePictureFrom(grab.constBits(), grab.width(), grab.height(),
                                                    int(grab.bytesPerLine()));
        benchmark::DoNotOptimize(handed.Pixels.data());
    }
    state.counters["width"] = form.Widget()->width();
    state.counters["height"] = form.Widget()->height();
}
BENCHMARK(BM_WindowGrab)->Unit(benchmark::kMillisecond);

} // namespace
