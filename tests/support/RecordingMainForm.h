#pragma once
// The main form's state with the window's actions recorded instead of done, in the order they
// were asked for, for tests of code that asks the window for something.

#include "MainState.h"

#include <string>
#include <vector>

// A window handle that stands for the main window's, as owner of the message boxes.
inline HWND FakeMainWindow() {
    static int window;
    return reinterpret_cast<HWND>(&window);
}

class TRecordingMainForm : public TMainFormState {
public:
    void SaveSettings(const std::string& name) override {
        Actions.push_back("SaveSettings " + name);
    }
    void BStartStopClick(TObject*) override { Actions.push_back("BStartStopClick"); }
    void ApplicationTerminate() override { Actions.push_back("ApplicationTerminate"); }
    void Close() override { Actions.push_back("Close"); }
    void SetMainCaption(const std::string& caption) override {
        Caption = caption;
        Actions.push_back("SetMainCaption");
    }
    void CheckExclAudioItem(bool checked) override {
        ExclAudioItemChecked = checked;
        Actions.push_back(checked ? "CheckExclAudioItem" : "UncheckExclAudioItem");
    }

    std::string Caption;
    bool ExclAudioItemChecked = true;

    std::vector<std::string> Actions;
};
