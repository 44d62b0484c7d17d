#pragma once
// The borderless message form that tells the user an invalid or missing settings file is being
// replaced by the defaults.

#include "Forms.h"

class TDRLabel;
class TFreeButton;

class TMsgForm : public TForm {
public:
    explicit TMsgForm(TComponent* AOwner);

    TDRLabel* DRLabel1;
    TDRLabel* Row1;
    TDRLabel* DRLabel3;
    TFreeButton* OkButt;

    void OkButtClick(TObject* Sender);

private:
    void FormPaint(TObject* Sender);
    void FormShow(TObject* Sender);
    std::unique_ptr<TBitmap> picture_;
};

// Made at program start, before the main window, and kept until the end.
extern TMsgForm* MsgForm;
