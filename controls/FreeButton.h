#pragma once
// A push button drawn entirely by its own code: a rounded, bevelled face in a preset or free
// colour, a drop shadow cast to the right and below, a caption with its own shadow, an optional
// glyph and an optional light that toggles at each click.

#include "Controls.h"
#include "Graphics.h"

#include <memory>
#include <string>

enum TTextPosition {
    tpTopLeft,
    tpMiddleLeft,
    tpBottomLeft,
    tpTopCenter,
    tpMiddleCenter,
    tpMiddleBottom,
    tpTopRight,
    tpMiddleRight,
    tpBottomRight
};
enum TGlyphPosition {
    gpTopLeft,
    gpMiddleLeft,
    gpBottomLeft,
    gpTopCenter,
    gpMiddleCenter,
    gpMiddleBottom,
    gpTopRight,
    gpMiddleRight,
    gpBottomRight
};
enum TButtonState { bsUp, bsDown, bsOver };
enum TCustomColor {
    ccLeather,
    ccOldGold,
    ccBuffedGold,
    ccBottleGreen,
    ccEmerald,
    ccGlass,
    ccNight,
    ccGirder,
    ccBrushedSteel,
    ccTwilight,
    ccSapphire,
    ccSky,
    ccRoyalPurple,
    ccShadows,
    ccPastels,
    ccRoyal,
    ccRuby,
    ccRose,
    ccNone
};

// The colour with n added to each of its red, green and blue parts (n < 0 subtracts), each part
// then kept within 0..255. System colours are resolved first.
TColor ShadeColor(TColor color, int n);

// The colour value of a preset; ccNone has none (returns clNone).
TColor CustomColorValue(TCustomColor preset);

// Where a caption (or glyph) of width tw and height th goes on a face image of w × h; the centre
// column of a caption is 4 pixels further left than a glyph's.
TPoint FreeButtonPlace(int position, int w, int h, int tw, int th, bool glyph);

class TFreeButton : public TGraphicControl {
public:
    explicit TFreeButton(TComponent* AOwner);

    bool GetDown() const { return FDown; }
    void SetDown(bool Value);
    TColor GetDrawColor() const { return FDrawColor; }
    void SetDrawColor(TColor Value);
    TColor GetLightColor() const { return FLightColor; }
    void SetLightColor(TColor Value);
    TColor GetBackColor() const { return FBackColor; }
    void SetBackColor(TColor Value);
    TCustomColor GetCustomColor() const { return FCustomColor; }
    void SetCustomColor(TCustomColor Value);
    std::string GetCaption() const { return FCaption; }
    void SetCaption(std::string Value);
    TFont* GetFont() const { return FFont.get(); }
    void SetFont(TFont* Value);
    TTextPosition GetTextPosition() const { return FTextPosition; }
    void SetTextPosition(TTextPosition Value);
    bool GetDrawDropShadow() const { return FDrawDropShadow; }
    void SetDrawDropShadow(bool Value);
    TBitmap* GetGlyph() const { return FGlyph.get(); }
    void SetGlyph(TBitmap* Value);
    TGlyphPosition GetGlyphPosition() const { return FGlyphPosition; }
    void SetGlyphPosition(TGlyphPosition Value);
    bool GetTransparentGlyph() const { return FTransparentGlyph; }
    void SetTransparentGlyph(bool Value);
    bool GetDrawLight() const { return FDrawLight; }
    void SetDrawLight(bool Value);
    int GetLightSize() const { return FLightSize; }
    void SetLightSize(int Value);
    bool GetAutoLightColor() const { return FAutoLightColor; }
    void SetAutoLightColor(bool Value);

    Property<bool, &TFreeButton::GetDown, &TFreeButton::SetDown> Down{this};
    Property<TColor, &TFreeButton::GetDrawColor, &TFreeButton::SetDrawColor> DrawColor{this};
    Property<TColor, &TFreeButton::GetLightColor, &TFreeButton::SetLightColor> LightColor{this};
    Property<TColor, &TFreeButton::GetBackColor, &TFreeButton::SetBackColor> BackColor{this};
    Property<TCustomColor, &TFreeButton::GetCustomColor, &TFreeButton::SetCustomColor> CustomColor{
        this};
    Property<std::string, &TFreeButton::GetCaption, &TFreeButton::SetCaption> Caption{this};
    Property<TFont*, &TFreeButton::GetFont, &TFreeButton::SetFont> Font{this};
    Property<TTextPosition, &TFreeButton::GetTextPosition, &TFreeButton::SetTextPosition>
        TextPosition{this};
    Property<bool, &TFreeButton::GetDrawDropShadow, &TFreeButton::SetDrawDropShadow> DrawDropShadow{
        this};
    Property<TBitmap*, &TFreeButton::GetGlyph, &TFreeButton::SetGlyph> Glyph{this};
    Property<TGlyphPosition, &TFreeButton::GetGlyphPosition, &TFreeButton::SetGlyphPosition>
        GlyphPosition{this};
    Property<bool, &TFreeButton::GetTransparentGlyph, &TFreeButton::SetTransparentGlyph>
        TransparentGlyph{this};
    Property<bool, &TFreeButton::GetDrawLight, &TFreeButton::SetDrawLight> DrawLight{this};
    Property<int, &TFreeButton::GetLightSize, &TFreeButton::SetLightSize> LightSize{this};
    Property<bool, &TFreeButton::GetAutoLightColor, &TFreeButton::SetAutoLightColor> AutoLightColor{
        this};

    // What Paint draws (bsUp or bsDown) and the state of the light; for those who look.
    TButtonState ButtonState() const { return FButtonState; }
    bool IsLightOn() const { return LightOn; }

    void Paint() override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    bool FDown = false;
    TColor FDrawColor;
    TColor FLightColor;
    TColor FBackColor;
    std::string FCaption;
    std::unique_ptr<TFont> FFont;
    TTextPosition FTextPosition = tpMiddleCenter;
    TGlyphPosition FGlyphPosition = gpTopCenter;
    std::unique_ptr<TBitmap> FGlyph;
    bool FTransparentGlyph = true;
    bool FDrawDropShadow = true;
    bool FDrawLight = false;
    bool FAutoLightColor = true;
    int FLightSize = 8;
    TCustomColor FCustomColor = ccNone;
    TButtonState FButtonState = bsUp;
    bool LightOn = false;
};
