#pragma once
// The main form's state with the window's actions recorded instead of done: each with its
// argument and whether it ran in the GUI thread, in the order asked for. Tests of code that asks
// the window for something check the record; hooks let a test add what the window would do.

#include "Classes.h"
#include "MainState.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// A window handle that stands for the main window's, as owner of the message boxes.
inline HWND FakeMainWindow() {
    static int window;
    return reinterpret_cast<HWND>(&window);
}

struct WindowAction {
    std::string name;
    std::string argument;
    bool inMainThread = false;
};

class TRecordingMainForm : public TMainFormState {
public:
    std::vector<WindowAction> Actions() const {
        std::lock_guard lock(mutex_);
        return actions_;
    }
    // The actions' names alone.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& a : Actions())
            names.push_back(a.name);
        return names;
    }
    // "name argument", or the name alone for an action without one.
    std::vector<std::string> Calls() const {
        std::vector<std::string> calls;
        for (const auto& a : Actions())
            calls.push_back(a.argument.empty() ? a.name : a.name + " " + a.argument);
        return calls;
    }
    int Count(const std::string& name) const {
        int n = 0;
        for (const auto& a : Actions())
            n += a.name == name;
        return n;
    }
    void ClearActions() {
        std::lock_guard lock(mutex_);
        actions_.clear();
    }

    // The caption last set and the "Exclusive mode" check mark.
    std::string Caption;
    bool ExclAudioItemChecked = true;

    // What the window would do besides being asked; set by the tests that need it.
    std::function<void()> OnBStopClick;
    std::function<void()> OnDoProcess;

    void SaveSettings(const std::string& name) override { note("SaveSettings", name); }
    void BStartStopClick(TObject*) override { note("BStartStopClick", ""); }
    void ApplicationTerminate() override { note("ApplicationTerminate", ""); }
    void Close() override { note("Close", ""); }
    void SetMainCaption(const std::string& caption) override {
        Caption = caption;
        note("SetMainCaption", caption);
    }
    void CheckExclAudioItem(bool checked) override {
        ExclAudioItemChecked = checked;
        note("CheckExclAudioItem", flag(checked));
    }
    void SetFastCWEnabled(bool enabled) override { note("SetFastCWEnabled", flag(enabled)); }
    void SetBNormalDown(bool down) override { note("SetBNormalDown", flag(down)); }
    void SetBFullDown(bool down) override { note("SetBFullDown", flag(down)); }
    void SetFFT_TimerEnabled(bool enabled) override { note("SetFFT_TimerEnabled", flag(enabled)); }
    void SetWavReadTimerEnabled(bool enabled) override {
        note("SetWavReadTimerEnabled", flag(enabled));
    }
    void ShowRecordControlsIdle() override { note("ShowRecordControlsIdle", ""); }
    void BStopClick(TObject*) override {
        note("BStopClick", "");
        if (OnBStopClick) OnBStopClick();
    }
    void DoProcess() override {
        note("DoProcess", "");
        if (OnDoProcess) OnDoProcess();
    }

private:
    static std::string flag(bool b) { return b ? "true" : "false"; }
    void note(const std::string& name, const std::string& argument) {
        std::lock_guard lock(mutex_);
        actions_.push_back({name, argument, InMainThread()});
    }

    mutable std::mutex mutex_;
    std::vector<WindowAction> actions_;
};

// Runs the GUI thread's hand-over until the condition holds or the time runs out; returns the
// condition's last value.
inline bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return condition();
        CheckSynchronize(5);
    }
    return true;
}

// Ends a worker thread whose quit event has been set, serving its hand-over meanwhile.
inline bool PumpUntilFinished(TThread& thread, int timeoutMs = 10000) {
    return PumpUntil([&] { return thread.Finished(); }, timeoutMs);
}
