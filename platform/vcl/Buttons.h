#pragma once
// The class library's speed button: a button drawn on its parent, which can stay down; buttons
// of one group (same GroupIndex, same parent) are down one at a time. Its face has the button
// colour and its caption the button-text colour (Font, clBtnText unless changed), whatever the
// parent's colour: raised while up, sunken and stippled while down.

#include "Controls.h"

class TSpeedButton : public TGraphicControl {
public:
    explicit TSpeedButton(TComponent* AOwner);

    std::string GetCaption() const { return caption_; }
    void SetCaption(std::string c);
    bool GetDown() const { return down_; }
    // From code: runs no handler. Down in a group puts the group's other buttons up; without a
    // group (GroupIndex 0) a button never stays down, and the down button of a group without
    // AllowAllUp stays down until another one goes down.
    void SetDown(bool d);
    int GetGroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int g);
    bool GetAllowAllUp() const { return allowAllUp_; }
    // Applies to the whole group, as in the class library.
    void SetAllowAllUp(bool a);

    Property<std::string, &TSpeedButton::GetCaption, &TSpeedButton::SetCaption> Caption{this};
    Property<bool, &TSpeedButton::GetDown, &TSpeedButton::SetDown> Down{this};
    Property<int, &TSpeedButton::GetGroupIndex, &TSpeedButton::SetGroupIndex> GroupIndex{this};
    Property<bool, &TSpeedButton::GetAllowAllUp, &TSpeedButton::SetAllowAllUp> AllowAllUp{this};
    bool Flat = false;

    // A user's click puts a grouped button down (or up, with AllowAllUp) before OnClick runs;
    // Click() from code only runs OnClick.
    void Click() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Paint() override;

private:
    template <class F> void ForGroup(F f);
    void DrawFace(const TRect& r, bool in);
    std::string caption_;
    bool down_ = false;
    bool pressed_ = false; // the left button is held on it
    int groupIndex_ = 0;
    bool allowAllUp_ = false;
};
