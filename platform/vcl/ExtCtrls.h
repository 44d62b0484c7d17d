#pragma once
// The interval timer, the paint box and the panel.

#include "Controls.h"

class QTimer;

// Calls OnTimer every Interval milliseconds while Enabled, in the GUI thread's event loop.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    bool GetEnabled() const { return enabled_; }
    void SetEnabled(bool e);
    int GetInterval() const { return interval_; }
    void SetInterval(int ms);

    Property<bool, &TTimer::GetEnabled, &TTimer::SetEnabled> Enabled{this};
    Property<int, &TTimer::GetInterval, &TTimer::SetInterval> Interval{this};
    TNotifyEvent OnTimer;

private:
    void Update();
    std::unique_ptr<QTimer> timer_;
    bool enabled_ = true;
    int interval_ = 1000;
};

// A graphic control whose owner paints it in OnPaint.
class TPaintBox : public TGraphicControl {
public:
    explicit TPaintBox(TComponent* AOwner);
    TNotifyEvent OnPaint;
    void Paint() override;
};

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

class TPanel : public TCustomControl {
public:
    explicit TPanel(TComponent* AOwner);

    std::string GetCaption() const { return caption_; }
    void SetCaption(std::string c);
    Property<std::string, &TPanel::GetCaption, &TPanel::SetCaption> Caption{this};
    TBevelCut BevelOuter = bvRaised;
    TBevelCut BevelInner = bvNone;

    void Paint() override;

private:
    std::string caption_;
};
