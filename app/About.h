#pragma once
// The About box: the program's title, version, author and build date over a picture.

#include "Forms.h"

class TDRLabel;
class TLabel;
class TPanel;
class TButton;

class TAboutBox : public TForm {
public:
    explicit TAboutBox(TComponent* AOwner);

    TPanel* Panel1;
    TLabel* ProductName;
    TLabel* Version;
    TLabel* Copyright;
    TLabel* Comments;
    TLabel* WebAddress;
    TButton* OKButton;

    void OKButtonClick(TObject* Sender);

private:
    void FormPaint(TObject* Sender);
    std::unique_ptr<TBitmap> picture_;
};

extern TAboutBox* AboutBox;
