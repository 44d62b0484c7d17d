/*
 * Holds the chosen input device with its name and list position. Select changes them, Remember and
 * Confirm take a snapshot of them, and Restore returns to the last snapshot.
 */
#include "SelWasapiCardChoice.h"

bool TSelWasapiCardChoice::AddListed(int deviceIndex) {
    if (ListedCount >= MaxListed) return false;
    DeviceMap[ListedCount++] = deviceIndex;
    return true;
}

void TSelWasapiCardChoice::Remember() {
    ShownDevice = ChosenDevice;
    ShownName = DeviceName;
    ShownPos = ListPos;
}

void TSelWasapiCardChoice::Select(int position, const std::string& text) {
    if (position < 0 || position >= ListedCount) return;
    // Positions map through DeviceMap, so only positions added by AddListed count.
    ChosenDevice = DeviceMap[position];
    DeviceName = text;
    ListPos = position;
}

void TSelWasapiCardChoice::Confirm() {
    Remember();
}

void TSelWasapiCardChoice::Restore() {
    ChosenDevice = ShownDevice;
    DeviceName = ShownName;
    ListPos = ShownPos;
}
