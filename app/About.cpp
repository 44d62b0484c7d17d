/*
 * Builds the about dialog entirely in code: a fixed-size dialog centred on the main form, a bitmap
 * from the program's resources drawn at its top-left on every paint, a coloured panel over it
 * carrying five centred text lines, and a default button that hides the dialog.
 */
#include "About.h"

#include "ExtCtrls.h"
#include "ProgramResources.h"
#include "StdCtrls.h"

TAboutBox* AboutBox = nullptr;

namespace {

// Makes a label as wide as the panel and pixels + 8 high, with AutoSize off so those bounds hold
// and the centring spans the whole panel; the negative font height asks for characters `pixels`
// high.
TLabel* PanelLabel(TPanel* panel, int top, int pixels, bool bold, TColor color,
                   const std::string& text) {
    auto* label = new TLabel(panel);
    label->Parent = panel;
    label->SetBounds(0, top, panel->Width, pixels + 8);
    label->AutoSize = false;
    label->Alignment = taCenter;
    label->Transparent = true;
    label->Font->Name = "Arial";
    label->Font->Height = -pixels;
    label->Font->Color = color;
    if (bold) label->Font->Style = TFontStyles() << fsBold;
    label->Caption = text;
    return label;
}

} // namespace

TAboutBox::TAboutBox(TComponent* AOwner) : TForm(AOwner) {
    Caption = "  About Tovi";
    BorderStyle = bsDialog;
    Position = poMainFormCenter;
    ClientWidth = 420;
    ClientHeight = 300;
    picture_ = std::make_unique<TBitmap>();
    picture_->LoadFromResourceName(HInstance, "ABOUTPICTURE");
    OnPaint = Handler(this, &TAboutBox::FormPaint);

    Panel1 = new TPanel(this);
    Panel1->Parent = this;
    Panel1->SetBounds(30, 24, 360, 206);
    Panel1->Color = TColor(7618580);
    ProductName = PanelLabel(Panel1, 14, 20, true, clYellow, "Tovi, a QRSS/DFCW Viewer");
    Version = PanelLabel(Panel1, 54, 14, false, clWhite, "Version V2, build 056");
    Copyright = PanelLabel(Panel1, 88, 13, false, clSkyBlue, "by the Tovi authors");
    Comments = PanelLabel(Panel1, 122, 13, false, clWhite, "Compiled May 2026");
    WebAddress = PanelLabel(Panel1, 156, 13, false, clAqua, "a slow signal viewer for Linux");

    OKButton = new TButton(this);
    OKButton->Parent = this;
    OKButton->SetBounds(145, 252, 130, 28);
    OKButton->Caption = "Yes, I like it !";
    OKButton->Default = true;
    OKButton->OnClick = Handler(this, &TAboutBox::OKButtonClick);
}

void TAboutBox::FormPaint(TObject*) { Canvas->Draw(0, 0, picture_.get()); }

// Only hides the form, so the same dialog can be shown again.
void TAboutBox::OKButtonClick(TObject*) { Hide(); }
