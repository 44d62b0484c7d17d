#pragma once
// The sound input the user has chosen, kept by the card-choice dialog and read by the stream
// code that opens it. It holds no GUI and calls no sound library, so the stream code and the
// settings code reach the choice without the dialog's window; the dialog (SelWasapiCardForm)
// fills its list and forwards its clicks here.

#include <array>
#include <string>

class TSelWasapiCardChoice {
public:
    static constexpr int MaxListed = 64;

    // Adds a device at the next list position; refused (false) once the map is full, so a
    // system with more input devices lists the first 64.
    bool AddListed(int deviceIndex);
    void ClearListed() { ListedCount = 0; }

    // The dialog is being shown: keep the choice as it is now, for Cancel.
    void Remember();
    // An entry was clicked. A position outside the list (no selection) leaves the choice as
    // it was.
    void Select(int position, const std::string& text);
    // OK: the choice as it stands becomes the one Cancel returns to.
    void Confirm();
    // Cancel: back to the choice as it was when shown or last confirmed.
    void Restore();

    int ChosenDevice = 0;                   // PortAudio device index (key DevIdInvW)
    std::string DeviceName;                 // that device's name as listed (key InCardNameW)
    int ListPos = 0;                        // its position in the list (key IBoxIdW)
    std::array<int, MaxListed> DeviceMap{}; // list position -> PortAudio device index
    int ListedCount = 0;
    int ShownDevice = 0;
    std::string ShownName;
    // Cancel also returns to the list position, so that the next showing highlights (and
    // re-selects) the device that is actually chosen, and the three stored values agree.
    int ShownPos = 0;
};
