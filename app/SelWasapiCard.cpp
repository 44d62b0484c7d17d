/*
 * Lists the input audio devices in a borderless dialog and keeps the pick in the main form's card
 * choice. Showing the dialog remembers the current choice, lists at most MaxListed devices while
 * storing their device indices in the choice, and reselects the stored list position. Clicks
 * select, OK confirms, and Cancel restores what was remembered. ChooseSoundCard runs the dialog
 * modally and stops a running acquisition when a different device is confirmed.
 * ChooseSoundCardByName makes the same choice without the dialog, by matching the stored device
 * name.
 */
#include "SelWasapiCard.h"

#include "Dialogs.h"
#include "FreeButton.h"
#include "MainState.h"
#include "ProgramControls.h"
#include "Wasapi.h"

#include <QWidget>

#include <algorithm>
#include <stdexcept>

TSelWasapiCardForm* SelWasapiCardForm = nullptr;

namespace {

constexpr int FormWidth = 433, FormHeight = 400;

// The panel's background picture: a deep blue that lightens towards the bottom.
class TBackgroundPanel : public TPanel {
public:
    using TPanel::TPanel;
    // Paints in 4 px bands from the top. Example: at half height the shade is 40 + 30 = 70, giving
    // RGB(23, 35, 110). A zero height is divided as 1.
    void Paint() override {
        const int h = GetHeight(), w = GetWidth();
        constexpr int band = 4;
        for (int y = 0; y < h; y += band) {
            const int shade = 40 + 60 * y / (h > 0 ? h : 1);
            Canvas->Brush->Color = RGB(shade / 3, shade / 2, shade + 40);
            Canvas->FillRect(Rect(0, y, w, y + band));
        }
    }
};

TLabel* MakeLabel(TWinControl* parent, const std::string& caption, int left, int top, int size,
                  TColor colour) {
    auto* label = new TLabel(parent);
    label->Parent = parent;
    label->Transparent = true;
    label->Font->Name = "Tahoma";
    label->Font->Size = size;
    label->Font->Color = colour;
    label->Left = left;
    label->Top = top;
    label->Caption = caption;
    return label;
}

} // namespace

TSelWasapiCardForm::TSelWasapiCardForm(TComponent* AOwner) : TForm(AOwner) {
    BorderStyle = bsNone;
    Position = poMainFormCenter;
    ClientWidth = FormWidth;
    ClientHeight = FormHeight;

    Panel = new TBackgroundPanel(this);
    Panel->Parent = this;
    Panel->BevelOuter = bvNone;
    Panel->Align = alClient;

    Title = MakeLabel(Panel, "Tovi V2 - Audio Devices selection", 24, 14, 14, RGB(135, 206, 235));
    LChooseCardIn = MakeLabel(Panel, "Input Audio Device", 24, 62, 10, clWhite);
    InAPIname = MakeLabel(Panel, "", 289, 62, 10, clYellow);
    InAPIname->AutoSize = false;
    InAPIname->Alignment = taRightJustify;
    // A fixed right-justified box from 229 to 409, so the API name ends at the list box's right
    // edge (24 + 385).
    InAPIname->SetBounds(229, 62, 180, 18);

    CardInBox = new TListBox(Panel);
    CardInBox->Parent = Panel;
    CardInBox->SetBounds(24, 84, 385, 244);
    CardInBox->OnClick = [this](TObject* s) { CardInBoxClick(s); };
    CardInBox->OnDblClick = [this](TObject* s) { CardInBoxDblClick(s); };

    OkButt = program_controls::MakeDialogButton(Panel, 79, 366, 87, "OK");
    OkButt->OnClick = [this](TObject* s) { OkButtClick(s); };
    CancButt = program_controls::MakeDialogButton(Panel, 267, 366, 87, "Cancel");
    // Cancel starts grey; FormShow enables it and turns it black each time the dialog opens.
    CancButt->Font->Color = clGray;
    CancButt->OnClick = [this](TObject* s) { CancButtClick(s); };

    OnShow = [this](TObject* s) { FormShow(s); };
}

TSelWasapiCardChoice& TSelWasapiCardForm::Choice() const {
    // Throws std::logic_error when there is no main form, so the dialog is never shown without the
    // state it edits.
    if (!MainForm) throw std::logic_error("the card-choice dialog needs the main form's state");
    return MainForm->CardChoice;
}

void TSelWasapiCardForm::FormShow(TObject*) {
    TSelWasapiCardChoice& choice = Choice();
    CancButt->Enabled = true;
    CancButt->Font->Color = clBlack;
    // Taken first, so that Cancel, including the one after an empty device list, restores the
    // choice as it was before the dialog opened.
    choice.Remember();

    // With no devices the dialog closes at once through Cancel, with the choice restored.
    if (Pa_GetDeviceCount() <= 0) {
        MessageBox(MsgOwner, "No audio devices !", "Tovi V2", MB_OK | MB_ICONWARNING);
        CancButtClick(this);
        return;
    }

    CardInBox->Clear();
    choice.ClearListed();
    // The listed indices are kept in list order, so a list position can later be turned back into
    // a device index.
    for (const TListedDevice& device : ListInputDevices(TSelWasapiCardChoice::MaxListed)) {
        choice.AddListed(device.Index);
        CardInBox->Items->Add(device.Name);
    }
    InAPIname->Caption = SoundHostApiName;
    // A negative chosen device is taken as device 0.
    if (choice.ChosenDevice < 0) choice.ChosenDevice = 0;

    // A stored position past the end of a list that has shrunk selects nothing, and the
    // choice stays as it was.
    CardInBox->ItemIndex = choice.ListPos < CardInBox->Items->Count() ? choice.ListPos : -1;
    // Applies the reselected position. With index -1, CardInBoxClick returns and the choice is
    // left untouched.
    CardInBoxClick(CardInBox);
}

void TSelWasapiCardForm::CardInBoxClick(TObject*) {
    const int position = CardInBox->ItemIndex;
    if (position < 0 || position >= CardInBox->Items->Count()) return;
    Choice().Select(position, CardInBox->Items->Strings(position));
}

void TSelWasapiCardForm::CardInBoxDblClick(TObject* Sender) {
    CardInBoxClick(Sender);
    // A double click selects the item, then confirms it as OK does.
    OkButtClick(Sender);
}

void TSelWasapiCardForm::OkButtClick(TObject*) {
    Choice().Confirm();
    ModalResult = mrOk;
}

void TSelWasapiCardForm::CancButtClick(TObject*) {
    Choice().Restore();
    ModalResult = mrCancel;
}

bool ChooseSoundCard(TMainFormState& form, TSelWasapiCardForm& dialog) {
    // Asked for from a wait of another change (the exit waiting for an upload, say), another
    // card could not stop a running acquisition: the running card would go on under a choice
    // that the settings then save. Nothing is asked.
    if (form.Running && TAcquisitionChange::Refused(form)) return false;
    // The device in use before the dialog, to tell whether OK changed it.
    const int before = form.CardChoice.ChosenDevice;
    const bool confirmed = dialog.ShowModal() == mrOk;
    // Whether it runs now: the dialog's loop may have served a remote START or STOP.
    if (confirmed && form.CardChoice.ChosenDevice != before && form.Running)
        form.BStartStopClick(nullptr);
    // These run whatever the outcome, after both OK and Cancel.
    form.SharedModeForVirtualDevice();
    form.ShowMainCaption();
    return confirmed;
}

// Returns how many of the first MaxListed devices carry the stored name. The choice is selected
// and confirmed only when exactly one matches: two namesakes return 2 and no match returns 0, with
// the choice left as it was.
int ChooseSoundCardByName(TSelWasapiCardChoice& choice, const std::vector<TListedDevice>& listed) {
    // As the dialog lists them: the first MaxListed.
    const int count = std::min(static_cast<int>(listed.size()), TSelWasapiCardChoice::MaxListed);
    int found = -1, namesakes = 0;
    for (int position = 0; position < count; ++position) {
        if (listed[position].Name != choice.DeviceName) continue;
        found = position;
        ++namesakes;
    }
    if (namesakes != 1) return namesakes;
    // The listed indices are rebuilt the way FormShow builds them, so that the found position maps
    // to the right device index.
    choice.ClearListed();
    for (int position = 0; position < count; ++position)
        choice.AddListed(listed[position].Index);
    choice.Select(found, listed[found].Name);
    choice.Confirm();
    return 1;
}
