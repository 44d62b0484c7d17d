/*
 * Paints the spectrum window from the main window's waterfall: UpdateSpectrum turns the newest
 * line's SpectrumLevels into one trace point per column, and RenderSpectrum draws the dB grid from
 * the waterfall's ScaleVal, the trace and the mouse read-out into the off-screen drawing_ bitmap
 * that WF shows. ResizeSpectrum replaces that bitmap and makes the window one pixel wide per
 * point. Pause stops UpdateSpectrum only after its first call; closing minimises, and restoring
 * calls the main window's SpectrumRestored.
 */
#include "Spectr.h"

#include "Imaging.h"
#include "Main.h"
#include "WavNames.h"

#include <QCursor>
#include <QPainter>

#include <algorithm>
#include <cmath>

TFSpectrum* FSpectrum = nullptr;

namespace {

constexpr TColor Background = TColor(7618580);
constexpr TColor LabelColor = TColor(12713983); // a pale yellow

} // namespace

// Laid out for 1024 points until ResizeSpectrum sets the real count; the ruler's StopVal of 1000
// holds until the first ShowSpan.
TFSpectrum::TFSpectrum(TComponent* AOwner) : TForm(AOwner) {
    Caption = "Tovi Spectrum";
    Color = Background;
    ClientWidth = 1024;
    ClientHeight = 582;
    BorderStyle = bsSingle;
    BorderIcons = TBorderIcons() << biSystemMenu << biMinimize;
    Position = poScreenCenter;
    OnClose = Handler(this, &TFSpectrum::FormClose);
    OnResize = Handler(this, &TFSpectrum::FormResize);

    WF = new TWFall(this);
    WF->Parent = this;
    WF->SetBounds(0, 0, 1024, 550);
    WF->BackColor = Background;

    Wait = new TDRLabel(this);
    Wait->Parent = this;
    Wait->SetBounds(WaitLeft, 154, 0, 0);
    Wait->Transparent = true;
    Wait->Font->Name = "Segoe UI";
    Wait->Font->Height = -21;
    Wait->Font->Color = clYellow;
    Wait->Caption = "Waiting for the first FFT";

    auto key = [this](int left, const std::string& caption) {
        auto* b = new TVexButt(this);
        b->Parent = this;
        b->Size = Medium;
        b->SetBounds(left, 0, 63, 22);
        b->Caption = caption;
        b->FontColorON = clWhite;
        b->FontColorOFF = clWhite;
        return b;
    };
    BPause = key(36, "Pause");
    BPause->Visible = false;
    BPause->OnClick = Handler(this, &TFSpectrum::BPauseClick);
    BGrab = key(352, "Capture");
    BGrab->OnClick = Handler(this, &TFSpectrum::BGrabClick);

    HSC = new VexHScale(this);
    HSC->Parent = this;
    HSC->SetBounds(0, 550, 1024, 33);
    HSC->Position = posTop;
    HSC->UnitOfMeasure = umCustom;
    HSC->Reverse = false;
    HSC->StopVal = 1000;
    HSC->Factor = 1;

    auto matrix = [this](int top) {
        auto* m = new TVrMatrix(this);
        m->Parent = this;
        m->SetBounds(102, top, 200, 17);
        m->Leds = 18;
        return m;
    };
    PK = matrix(4);
    RPK = matrix(25);

    folder_ = FolderPart(Application->ExeName());
    SpSave = new TSaveDialog(this);
    SpSave->DefaultExt = "gif";
    SpSave->FileName = "Spectrum";
    SpSave->Filter = "GIF files|*.gif";
    SpSave->Title = "Specify Filename";
    SpSave->Options = SpSave->Options << ofOverwritePrompt << ofCreatePrompt;

    points_.reserve(TMainFormState::MaxLinePoints);
    drawRect_ = TRect(0, 0, WF->Width, WF->Height);
    drawing_ = std::make_unique<TBitmap>();
    drawing_->SetSize(WF->Width, WF->Height);
    drawing_->Canvas->Brush->Color = Background;
    drawing_->Canvas->Font->Color = LabelColor;
    drawing_->Canvas->Font->Size = 10;
    drawing_->Canvas->FillRect(drawRect_);
    WF->Fill(drawing_.get());
    Show();
}

// Worked at height 550: level 128 gives 0.5^1.1 ≈ 0.4665, then 550 × 0.4665 × 0.98 ≈ 251.4,
// rounded to 251, so row 299 from the top. Level 0 gives row 550, one past the last row, and level
// 255 gives row 13, so about 2% of the height stays free above the strongest trace.
int TFSpectrum::TraceY(int level, int height) {
    // Single precision, as the levels are mapped.
    const float v = std::pow(float(level) / 256.0f, 1.1f);
    const int h = int(std::trunc(float(height) * v * 0.98f + 0.5f));
    return height - h;
}

// The first loop steps by 5 to the first entry whose Index reaches 2, and only the first 180
// entries are ever read. Each Index (0 to 255) then gives a row counted from the top, until an
// Index reaches 255. Worked at height 550: Index 20 gives row 507, below 550/1.2 + 0.5 ≈ 458.8, so
// the next entry is 5 on; Index 51 gives row 440, so the next is 2 on.
std::vector<TFSpectrum::GridLine> TFSpectrum::GridLines(const TScaleVal& scale, int height) {
    std::vector<GridLine> lines;
    constexpr int Pairs = 180;
    int a = 0;
    while (a < Pairs && scale[a].Index < 2)
        a += 5;
    if (a >= Pairs) return lines;
    while (a < Pairs && scale[a].Index < 255) {
        const int y = int(std::trunc((1.0 - scale[a].Index / 255.0) * height + 0.5));
        lines.push_back({y, scale[a].dB});
        // 5 dB apart in the lowest sixth of the height, 2 dB apart above it.
        a += y > height / 1.2 + 0.5 ? 5 : 2;
    }
    return lines;
}

void TFSpectrum::UpdateSpectrum(int n, float start, float stop, double peak) {
    // The first call, even while paused, shows both buttons and keeps the caption of that moment;
    // each later caption is built on it, so the additions never pile up.
    if (firstUpdate_) {
        firstUpdate_ = false;
        Wait->Visible = false;
        BPause->Visible = true;
        BGrab->Visible = true;
        keptCaption_ = Caption;
    }
    if (paused_) return;

    TMainForm* main = MainWindow();
    if (!main) return;
    n_ = std::clamp(n, 0, TMainFormState::MaxLinePoints);
    ShowSpan(start, stop);

    const int height = WF->Height;
    points_.resize(std::size_t(n_));
    for (int i = 0; i < n_; ++i)
        points_[std::size_t(i)] =
            TPoint{i, TraceY(main->Waterfall.SpectrumLevels[std::size_t(i)], height)};

    Caption = keptCaption_ + "    " + main->BinSizeText +
              "      Averaging factor = " + SPrintf("%.15g", double(AverageFactor));
    // RPK adds ShiftFreq and shows kHz: a 1500 Hz peak with ShiftFreq 10000 reads 11.5 kHz.
    PK->Text = SPrintf("Peak %10.7g Hz", peak);
    RPK->Text = SPrintf("(%12.9g kHz)", (peak + ShiftFreq) / 1000);
    RenderSpectrum();
}

void TFSpectrum::ShowSpan(float start, float stop) {
    // The ruler reads as the main window's ruler and the read-outs do: with the calibration
    // offset added.
    const TMainForm* main = MainWindow();
    const double offset = main ? main->RulerBiasInUse() : 0;
    const float first = float(start + offset), last = float(stop + offset);
    if (first == hscStart_ && last == hscStop_) return;
    hscStart_ = first;
    hscStop_ = last;
    HSC->StartVal = first;
    HSC->StopVal = last;
}

void TFSpectrum::RenderSpectrum() {
    // The grid keeps the height of the first rendering.
    if (gridHeight_ == 0) gridHeight_ = WF->Height;
    TCanvas* c = drawing_->Canvas;
    c->Brush->Color = Background;
    c->Brush->Style = bsSolid;
    c->FillRect(drawRect_);

    TMainForm* main = MainWindow();
    c->Pen->Style = psDot;
    c->Pen->Color = clSilver;
    c->Pen->Width = 1;
    // The lines go upward; a label that would overwrite the one written below it, or run off
    // the top, is left out (its line is drawn all the same).
    int labelsFrom = drawRect_.Bottom;
    for (const GridLine& line : GridLines(main->Waterfall.ScaleVal, gridHeight_)) {
        const std::string label = SPrintf("%d dB", line.dB);
        const int top = line.y - 15;
        // Worked: a line at row 300 puts its label top at 285; it is written only if 285 plus the
        // text height stays at or above the top of the label written last.
        if (top >= 0 && top + c->TextHeight(label) <= labelsFrom) {
            c->TextOut(0, top, label);
            labelsFrom = top;
        }
        c->MoveTo(0, line.y);
        c->LineTo(WF->Width - 1, line.y);
    }

    c->Pen->Style = psSolid;
    c->Pen->Color = clWhite;
    if (n_ > 0) c->Polyline(points_);

    const TPoint mouse = CursorInClient();
    // The mouse counts only over WF, which lies at (0, 0) of the client area.
    if (mouse.x >= 0 && mouse.x < WF->Width && mouse.y >= 0 && mouse.y < WF->Height)
        DrawCursorReadout(mouse.x, mouse.y);
    WF->Fill(drawing_.get());
}

void TFSpectrum::DrawCursorReadout(int x, int y) {
    TMainForm* main = MainWindow();
    const double f = x * main->BinWidth + main->DisplayStart + main->RulerBiasInUse();
    const std::string text = SPrintf("%12.9g kHz", (f + ShiftFreq) / 1000);
    TCanvas* c = drawing_->Canvas;
    c->Font->Size = 11;
    // The box grows to its text, which stays whole against the right and bottom edges.
    const int width = std::max(ReadoutWidth, c->TextWidth(text));
    const int height = std::max(ReadoutHeight, c->TextHeight(text));
    // Worked with WF 1024 wide at (0, 0) and a 90-pixel text: x 1000 gives 1010, pulled back to
    // 1024 - 90 = 934; y 10 gives -15, raised to 0.
    const int px = std::min(std::max(WF->Left + 0, x + 10), WF->Left + WF->Width - width);
    const int py = std::min(std::max(WF->Top + 0, y - 25), WF->Top + WF->Height - height);
    // The first columns would put the box against the left edge: no read-out there.
    if (px <= 10) {
        c->Font->Size = 10;
        return;
    }
    c->Font->Color = clYellow;
    c->TextOut(px, py, text);
    c->Font->Color = LabelColor;
    c->Font->Size = 10;
}

TPoint TFSpectrum::CursorInClient() const {
    if (CursorSource) return CursorSource();
    const QPoint p = QCursor::pos();
    return ScreenToClient(TPoint{p.x(), p.y()});
}

void TFSpectrum::ResizeSpectrum(int n, float start, float stop) {
    n = std::clamp(n, 1, TMainFormState::MaxLinePoints);
    ClientWidth = n;
    WF->Width = n;
    HSC->Width = n;
    // "Waiting for the first FFT" keeps its place while the window is wide enough, and is
    // centred in a narrower one.
    const int waitWidth = Wait->Width;
    // Worked: n 600 with a 250-pixel label is less than 408 + 250, so the label moves to (600 -
    // 250) / 2 = 175.
    Wait->Left = n >= WaitLeft + waitWidth ? WaitLeft : std::max(0, (n - waitWidth) / 2);
    ShowSpan(start, stop);
    drawRect_ = TRect(0, 0, WF->Width, WF->Height);
    // A bitmap of the new size replaces the old one, so its fonts and background must be set
    // again.
    drawing_ = std::make_unique<TBitmap>();
    drawing_->SetSize(WF->Width, WF->Height);
    drawing_->Canvas->Font->Color = LabelColor;
    drawing_->Canvas->Font->Size = 10;
    drawing_->Canvas->Brush->Color = Background;
    drawing_->Canvas->FillRect(drawRect_);
    WF->Fill(drawing_.get());
}

// caNone cancels the close; the window is only minimised.
void TFSpectrum::FormClose(TObject*, TCloseAction& Action) {
    WindowState = wsMinimized;
    Action = caNone;
}

void TFSpectrum::FormResize(TObject*) {
    // Restored, whoever restored it: the lines drawn while it was minimised are shown now.
    if (WindowState != wsMinimized)
        if (TMainForm* main = MainWindow()) main->SpectrumRestored();
}

// While paused, UpdateSpectrum returns before the trace, read-outs and caption, so they stay
// frozen; the button names what the next click does.
void TFSpectrum::BPauseClick(TObject*) {
    if (paused_) {
        BPause->Caption = "Pause";
        paused_ = false;
    } else {
        BPause->Caption = "Resume";
        paused_ = true;
    }
}

QImage TFSpectrum::CapturePicture() const {
    // Worked with a 1024 × 582 client area: the capture is 1040 × 621, the drawn part 1028 × 611,
    // and the window picture is shifted so the client area's top lands on row 30.
    const int outerWidth = OuterWidth(), outerHeight = OuterHeight();
    QImage capture(outerWidth, outerHeight, QImage::Format_RGB32);
    capture.fill(Qt::black);
    // The grabbed area: (outer width - 12) x (outer height - 10) from 30 rows above the client
    // area, put at (0, 0).
    constexpr int AboveClient = 30;
    const QImage window = Picture();
    QPainter painter(&capture);
    painter.setClipRect(0, 0, outerWidth - 12, outerHeight - 10);
    painter.drawImage(0, AboveClient - ClientTopInWidget(), window);
    return capture;
}

void TFSpectrum::BGrabClick(TObject*) {
    SpSave->Filter = "GIF files|*.gif";
    SpSave->InitialDir = folder_;
    if (!SpSave->Execute()) return;
    // The .gif ending is added to the name without its extension, whatever ending was typed.
    const std::string name = WithoutExtension(SpSave->FileName) + ".gif";

    SetFocus();
    Repaint();
    TBitmap capture;
    capture.Image() = CapturePicture();
    TGIFImage gif;
    gif.Assign(&capture);
    gif.OptimizeColorMap();
    // A failed save only shows its message in a warning box.
    try {
        gif.SaveToFile(name);
    } catch (const Exception& e) {
        WarnBox(e.Message());
    }
}
