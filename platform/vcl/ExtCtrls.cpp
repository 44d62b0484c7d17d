/*
 * Implements the interval timer and the paint box, panel, shape, image and bevel controls on top
 * of the canvas and control classes. Frame3D draws nested one-pixel edges and shrinks the
 * rectangle it is given; the panel and the bevel draw their 3D borders with it. Most setters
 * return early on an unchanged value and otherwise repaint through Invalidate, while the timer's
 * setters restart its QTimer through Update. Shape, picture and image own their pen, brush, bitmap
 * or picture and hook its OnChange, and the picture and image clear those hooks when destroyed.
 */
#include "ExtCtrls.h"

#include <QTimer>

void Frame3D(TCanvas* canvas, TRect& rect, TColor topColor, TColor bottomColor, int width) {
    canvas->Pen->Width = 1;
    canvas->Pen->Style = psSolid;
    for (int i = 0; i < width; ++i) {
        // Right and Bottom lie outside the rectangle, so the last column and row drawn are one
        // less: for {0,0,10,10} the edges run along x 0 and 9 and y 0 and 9.
        const int right = rect.Right - 1, bottom = rect.Bottom - 1;
        canvas->Pen->Color = topColor;
        canvas->MoveTo(rect.Left, bottom);
        canvas->LineTo(rect.Left, rect.Top);
        canvas->LineTo(right, rect.Top);
        canvas->Pen->Color = bottomColor;
        canvas->LineTo(right, bottom);
        // Ends one column left of Left, so the bottom edge also covers column Left, which a line
        // that stops short of its end point would leave out.
        canvas->LineTo(rect.Left - 1, bottom);
        // Each pass moves one pixel inward, so with width 2 the second frame lies just inside the
        // first, and the caller is left with the area inside both.
        rect = {rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1};
    }
}

// ---- TTimer --------------------------------------------------------------------------------

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), timer_(std::make_unique<QTimer>()) {
    timer_->setTimerType(Qt::PreciseTimer);
    // The connection's context is timer_ itself, so the handler goes away with the QTimer, and
    // OnTimer is called only when it is set.
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] {
        if (OnTimer) GuardHandler([this] { OnTimer(this); });
    });
    // Starts at once with the defaults: enabled, every 1000 ms.
    Update();
}

TTimer::~TTimer() {
    // Stopped before the unique_ptr frees the QTimer.
    timer_->stop();
}

void TTimer::SetEnabled(bool e) {
    if (e == enabled_) return;
    enabled_ = e;
    Update();
}

void TTimer::SetInterval(int ms) {
    if (ms == interval_) return;
    interval_ = ms;
    Update();
}

void TTimer::Update() {
    // As the class library's timer, a change of interval starts the period afresh.
    timer_->stop();
    // An interval of zero or less leaves the timer stopped, even while it is enabled.
    if (enabled_ && interval_ > 0) timer_->start(interval_);
}

// ---- TPaintBox -----------------------------------------------------------------------------

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, 105, 105);
}

void TPaintBox::Paint() {
    // The control's font and colour are copied to the canvas before OnPaint, so the handler draws
    // with them; nothing here fills the background.
    Canvas->Font->Assign(*Font);
    Canvas->Brush->Color = GetColor();
    if (OnPaint) OnPaint(this);
}

// ---- TPanel --------------------------------------------------------------------------------

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    // A colour of its own, as the class library's panels have; ParentColor makes it follow.
    Color = clBtnFace;
    SetBounds(0, 0, 185, 41);
    ControlStyle |= csAcceptsControls;
}

void TPanel::SetCaption(std::string c) {
    if (c == caption_) return;
    caption_ = std::move(c);
    Invalidate();
}

void TPanel::Paint() {
    TRect r = ClientRect();
    auto bevel = [&](TBevelCut cut) {
        if (cut == bvNone) return;
        if (cut == bvRaised)
            Frame3D(Canvas, r, clBtnHighlight, clBtnShadow, 1);
        else
            Frame3D(Canvas, r, clBtnShadow, clBtnHighlight, 1);
    };
    // Outer first, then inner, each shrinking r by one pixel; a 185x41 panel with only the raised
    // outer bevel is filled over {1,1,184,40}.
    bevel(BevelOuter);
    bevel(BevelInner);
    Canvas->Brush->Color = GetColor();
    Canvas->FillRect(r);
    if (!caption_.empty()) {
        Canvas->Font->Assign(*Font);
        // A clear brush keeps the text from painting a background over the fill.
        Canvas->Brush->Style = bsClear;
        Canvas->DrawText(caption_, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

// ---- TShape --------------------------------------------------------------------------------

TShape::TShape(TComponent* AOwner)
    : TGraphicControl(AOwner), Pen(new TPen), Brush(new TBrush), pen_(Pen), brush_(Brush) {
    SetBounds(0, 0, 65, 65);
    pen_->OnChange = [this](TObject*) { Invalidate(); };
    brush_->OnChange = [this](TObject*) { Invalidate(); };
}

void TShape::SetShape(TShapeType s) {
    if (s == shape_) return;
    shape_ = s;
    Invalidate();
}

void TShape::Paint() {
    Canvas->Pen->Assign(*Pen);
    Canvas->Brush->Assign(*Brush);
    // The class library's placement: the pen's width inside the control, squares and circles
    // as large as the shorter side allows, centred.
    const int pw = Pen->Width;
    // Keeps the pen's width inside the control: a 65x65 shape with pen width 3 draws from 1 to 64,
    // with width 1 from 0 to 65, and with width 0 from 0 to 64.
    int x = pw / 2, y = pw / 2;
    int w = GetWidth() - pw + 1, h = GetHeight() - pw + 1;
    if (pw == 0) {
        --w;
        --h;
    }
    // A 100x60 shape with pen width 1 has side 60, so a square or circle moves right by (100 - 60)
    // / 2 = 20.
    const int side = std::min(w, h);
    if (shape_ == stSquare || shape_ == stRoundSquare || shape_ == stCircle) {
        x += (w - side) / 2;
        y += (h - side) / 2;
        w = h = side;
    }
    switch (shape_) {
    case stRectangle:
    case stSquare:
        Canvas->Rectangle(x, y, x + w, y + h);
        break;
    case stRoundRect:
    case stRoundSquare:
        // Corners are a quarter of the shorter side: 15 for a side of 60.
        Canvas->RoundRect(x, y, x + w, y + h, side / 4, side / 4);
        break;
    case stEllipse:
    case stCircle:
        Canvas->Ellipse(x, y, x + w, y + h);
        break;
    }
}

// ---- TPicture, TImage ----------------------------------------------------------------------

TPicture::TPicture() : Bitmap(new TBitmap), bitmap_(Bitmap) {
    // Forwards a change of the bitmap as the picture's own change.
    bitmap_->OnChange = [this](TObject*) {
        if (OnChange) OnChange(this);
    };
}

TPicture::~TPicture() {
    // The hook captures this, so it is cleared before the bitmap is destroyed.
    bitmap_->OnChange = nullptr;
}

TImage::TImage(TComponent* AOwner)
    : TGraphicControl(AOwner), Picture(new TPicture), picture_(Picture) {
    SetBounds(0, 0, 105, 105);
    picture_->OnChange = [this](TObject*) { PictureChanged(); };
}

TImage::~TImage() {
    // Cleared because the hook captures this and the picture is destroyed after this body.
    picture_->OnChange = nullptr;
}

void TImage::PictureChanged() {
    // An empty picture leaves the control's size alone.
    if (autoSize_ && !Picture->Bitmap->Empty())
        SetBounds(GetLeft(), GetTop(), Picture->Width(), Picture->Height());
    Invalidate();
}

void TImage::SetStretch(bool s) {
    if (s == stretch_) return;
    stretch_ = s;
    Invalidate();
}

void TImage::SetCenter(bool c) {
    if (c == center_) return;
    center_ = c;
    Invalidate();
}

void TImage::SetTransparent(bool t) {
    if (t == transparent_) return;
    transparent_ = t;
    Invalidate();
}

void TImage::SetAutoSize(bool a) {
    // Runs PictureChanged even when the value is unchanged, so turning AutoSize on fits the
    // control at once; turning it off keeps the present size.
    autoSize_ = a;
    if (a) PictureChanged();
}

void TImage::Paint() {
    TBitmap* bitmap = Picture->Bitmap;
    if (bitmap->Empty()) return;
    // The image's Transparent applies only while it draws; the bitmap's own flag is put back
    // afterwards.
    const bool keep = bitmap->Transparent;
    bitmap->Transparent = transparent_;
    // Stretch wins over Center when both are set.
    if (stretch_) {
        Canvas->StretchDraw(ClientRect(), bitmap);
    } else if (center_) {
        // A picture larger than the control gets a negative offset: 200 wide in 105 gives (105 -
        // 200) / 2 = -47, cut on both sides.
        Canvas->Draw((GetWidth() - bitmap->GetWidth()) / 2, (GetHeight() - bitmap->GetHeight()) / 2,
                     bitmap);
    } else {
        Canvas->Draw(0, 0, bitmap);
    }
    bitmap->Transparent = keep;
}

// ---- TBevel --------------------------------------------------------------------------------

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape s) {
    if (s == shape_) return;
    shape_ = s;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle s) {
    if (s == style_) return;
    style_ = s;
    Invalidate();
}

void TBevel::Paint() {
    // Lowered puts the shadow on the top and left, raised the highlight.
    const TColor first = style_ == TBevelStyle::bsLowered ? clBtnShadow : clBtnHighlight;
    const TColor second = style_ == TBevelStyle::bsLowered ? clBtnHighlight : clBtnShadow;
    const int w = GetWidth(), h = GetHeight();
    Canvas->Pen->Width = 1;
    Canvas->Pen->Style = psSolid;
    // Top-left edges in the first colour, bottom-right in the second, as the class library's
    // bevel draws them.
    auto edges = [&](int l, int t, int r, int b, TColor tl, TColor br) {
        TRect box{l, t, r, b};
        Frame3D(Canvas, box, tl, br, 1);
    };
    auto line = [&](int x1, int y1, int x2, int y2, TColor c) {
        Canvas->Pen->Color = c;
        Canvas->MoveTo(x1, y1);
        Canvas->LineTo(x2, y2);
    };
    switch (shape_) {
    case bsBox:
        edges(0, 0, w, h, first, second);
        break;
    case bsFrame:
        // Two nested boxes of opposite cut: an etched frame.
        edges(0, 0, w - 1, h - 1, first, first);
        edges(1, 1, w, h, second, second);
        break;
    case bsTopLine:
        line(0, 0, w, 0, first);
        line(0, 1, w, 1, second);
        break;
    case bsBottomLine:
        // The two bottom rows, first colour above second, as the top line does at rows 0 and 1.
        line(0, h - 2, w, h - 2, first);
        line(0, h - 1, w, h - 1, second);
        break;
    case bsLeftLine:
        line(0, 0, 0, h, first);
        line(1, 0, 1, h, second);
        break;
    case bsRightLine:
        line(w - 2, 0, w - 2, h, first);
        line(w - 1, 0, w - 1, h, second);
        break;
    case bsSpacer:
        break;
    }
}
