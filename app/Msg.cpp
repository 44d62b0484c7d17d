/*
 * Builds the borderless window that warns that the settings file is invalid or missing and that
 * defaults are loaded. Its fixed 376 x 184 client area is painted with the MSGPICTURE bitmap
 * resource, with three transparent sky-blue Tahoma labels over it. The OK button ends a modal
 * showing with mrOk.
 */
#include "Msg.h"

#include "DrLabel.h"
#include "FreeButton.h"
#include "ProgramControls.h"
#include "ProgramResources.h"

TMsgForm* MsgForm = nullptr;

namespace {

// The zero width and height given to SetBounds only place the label; the size comes from the
// caption.
TDRLabel* SkyBlueLabel(TForm* form, int left, int top, int pixels, const std::string& text) {
    auto* label = new TDRLabel(form);
    label->Parent = form;
    label->SetBounds(left, top, 0, 0);
    label->Transparent = true;
    label->Font->Name = "Tahoma";
    // A negative font height asks for the size in pixels.
    label->Font->Height = -pixels;
    label->Font->Color = clSkyBlue;
    label->Caption = text;
    return label;
}

} // namespace

TMsgForm::TMsgForm(TComponent* AOwner) : TForm(AOwner) {
    BorderStyle = bsNone;
    Position = poMainFormCenter;
    ClientWidth = 376;
    ClientHeight = 184;
    // The picture is loaded once, when the form is built, and each paint draws it again.
    picture_ = std::make_unique<TBitmap>();
    picture_->LoadFromResourceName(HInstance, "MSGPICTURE");
    OnPaint = Handler(this, &TMsgForm::FormPaint);
    OnShow = Handler(this, &TMsgForm::FormShow);

    DRLabel1 = SkyBlueLabel(this, 16, 12, 16, "Tovi V2");
    Row1 = SkyBlueLabel(this, 16, 48, 21, "The INI file is invalid or missing");
    DRLabel3 = SkyBlueLabel(this, 16, 84, 21, "Loading default values");
    OkButt = program_controls::MakeDialogButton(this, 150, 135, 87, "OK");
    OkButt->Cursor = crHandPoint;
    OkButt->OnClick = Handler(this, &TMsgForm::OkButtClick);
}

// The labels are transparent, so the picture drawn at the origin shows behind them.
void TMsgForm::FormPaint(TObject*) { Canvas->Draw(0, 0, picture_.get()); }

void TMsgForm::FormShow(TObject*) {}

// Setting ModalResult is what closes a ShowModal of this form.
void TMsgForm::OkButtClick(TObject*) { ModalResult = mrOk; }
