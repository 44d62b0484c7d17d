#pragma once
// The sound-card choice dialog: lists the input devices of the sound host API and keeps the
// one the user chooses. The choice itself (device index, name, list position and the map from
// list positions to devices) is the main form's CardChoice, which the stream code opens and
// the settings store; this dialog shows it and edits it.

#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

#include <vector>

class TFreeButton;
class TMainFormState;
class TSelWasapiCardChoice;
struct TListedDevice;

class TSelWasapiCardForm : public TForm {
public:
    explicit TSelWasapiCardForm(TComponent* AOwner);

    TPanel* Panel;
    TLabel* Title;
    TLabel* LChooseCardIn;
    TLabel* InAPIname;
    TListBox* CardInBox;
    TFreeButton* OkButt;
    TFreeButton* CancButt;

    void FormShow(TObject* Sender);
    void CardInBoxClick(TObject* Sender);
    void CardInBoxDblClick(TObject* Sender);
    void OkButtClick(TObject* Sender);
    void CancButtClick(TObject* Sender);

    // The choice this dialog edits: the main form's, which exists before the dialog is first
    // shown (the dialog itself is made before the main form).
    TSelWasapiCardChoice& Choice() const;
};

// Made at program start, kept until the end.
extern TSelWasapiCardForm* SelWasapiCardForm;

// The main window's "Select Sound Card..." (its SelSoundCardClick): shows the dialog; a
// different device chosen with OK stops acquisition when it runs once the dialog has closed
// (the next start opens the new device); then the shared-mode rule and the caption. True when
// the dialog ended with OK. Asked for while acquisition runs from a wait of another change,
// which would refuse that stop, it asks nothing and returns false.
bool ChooseSoundCard(TMainFormState& form, TSelWasapiCardForm& dialog);

// The card the choice names, looked for by its name among the listed inputs, for when nobody
// can answer the card question: a card is numbered anew whenever another one is plugged in.
// Exactly one input of that name becomes the choice, as the dialog makes it (device, name and
// list position, confirmed); otherwise the choice stays. Returns how many inputs bear the name.
int ChooseSoundCardByName(TSelWasapiCardChoice& choice, const std::vector<TListedDevice>& listed);
