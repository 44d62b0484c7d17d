#include "ExtCtrls.h"

#include <QTimer>

// ---- TTimer --------------------------------------------------------------------------------

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), timer_(std::make_unique<QTimer>()) {
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this] {
        if (OnTimer) GuardHandler([this] { OnTimer(this); });
    });
    Update();
}

TTimer::~TTimer() {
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
    if (enabled_ && interval_ > 0) timer_->start(interval_);
}

// ---- TPaintBox -----------------------------------------------------------------------------

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, 105, 105);
}

void TPaintBox::Paint() {
    Canvas->Font->Assign(*Font);
    Canvas->Brush->Color = GetColor();
    if (OnPaint) OnPaint(this);
}

// ---- TPanel --------------------------------------------------------------------------------

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner) {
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
        const TColor light = cut == bvRaised ? clBtnHighlight : clBtnShadow;
        const TColor dark = cut == bvRaised ? clBtnShadow : clBtnHighlight;
        Canvas->Pen->Color = light;
        Canvas->MoveTo(r.Left, r.Bottom - 1);
        Canvas->LineTo(r.Left, r.Top);
        Canvas->LineTo(r.Right - 1, r.Top);
        Canvas->Pen->Color = dark;
        Canvas->LineTo(r.Right - 1, r.Bottom - 1);
        Canvas->LineTo(r.Left - 1, r.Bottom - 1);
        r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
    };
    bevel(BevelOuter);
    bevel(BevelInner);
    Canvas->Brush->Color = GetColor();
    Canvas->FillRect(r);
    if (!caption_.empty()) {
        Canvas->Font->Assign(*Font);
        Canvas->Brush->Style = bsClear;
        Canvas->DrawText(caption_, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}
