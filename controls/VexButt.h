#pragma once
// A small push button drawn from two stored pictures (down and up) with a caption over them.
// Buttons with RadioButton set act as a radio group among the TVexButt controls of one parent.

#include "Controls.h"
#include "Graphics.h"

#include <memory>
#include <string>

enum size { Small, Medium, Large, Grey };

// A font in tenths of a point, made for a device context and leaving that context as it was.
// attributes: bit 0 bold, bit 1 italic, bit 2 underline, bit 3 strike-out. useLogPixels chooses
// the context's logical pixels per inch (1) or its resolution over its physical size (0).
std::unique_ptr<TFont> myCreateFont(HDC dc, const std::string& face, int height, int width,
                                    int attributes, int useLogPixels);

class TVexButt : public TGraphicControl {
public:
    explicit TVexButt(TComponent* AOwner);
    ~TVexButt() override;

    bool GetDown() const { return FDown; }
    void SetDown(bool Value);
    bool GetRadio() const { return FRadio; }
    void SetRadio(bool Value) { FRadio = Value; }
    std::string GetCaption() const { return FCaption; }
    void SetCaption(std::string Value);
    ::size GetSize() const { return FSize; }
    void SetSize(::size Value);
    TColor GetFontColorON() const { return FFontColorON; }
    void SetFontColorON(TColor Value);
    TColor GetFontColorOFF() const { return FFontColorOFF; }
    void SetFontColorOFF(TColor Value);

    Property<bool, &TVexButt::GetRadio, &TVexButt::SetRadio> RadioButton{this};
    Property<bool, &TVexButt::GetDown, &TVexButt::SetDown> Down{this};
    Property<std::string, &TVexButt::GetCaption, &TVexButt::SetCaption> Caption{this};
    Property<::size, &TVexButt::GetSize, &TVexButt::SetSize> Size{this};
    Property<TColor, &TVexButt::GetFontColorON, &TVexButt::SetFontColorON> FontColorON{this};
    Property<TColor, &TVexButt::GetFontColorOFF, &TVexButt::SetFontColorOFF> FontColorOFF{this};

    // The average character width that places the caption (read once by the constructor).
    int AveCharWidth() const { return FAveCharWidth; }
    // The font the caption is written in.
    const TFont& CaptionFont() const { return *FCaptionFont; }
    // Sizes the button for its Size and loads that size's two pictures.
    void ResetBitmap();

    // Width, height and pictures of a size.
    struct SizeInfo {
        int width;
        const char* downPicture;
        const char* upPicture;
        int captionOffset;
        int captionY;
    };
    static const SizeInfo& Info(::size s);

    void Paint() override;
    // A radio button goes down and puts every other TVexButt of its parent up, then OnClick.
    // (Mouse down, up and move only fire their events, as every control's do.)
    void Click() override;

private:
    bool FDown = true;
    bool FRadio = false;
    int FAveCharWidth = 0;
    std::string FCaption = "Vex";
    ::size FSize = Small;
    TColor FFontColorON = clWhite;
    TColor FFontColorOFF = 8421504;
    std::unique_ptr<TBitmap> FDownBmp;
    std::unique_ptr<TBitmap> FUpBmp;
    std::unique_ptr<TFont> FCaptionFont;
};
