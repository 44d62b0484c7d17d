#pragma once
// Modal message boxes go through one function, MessageBox. The GUI layer installs the handler
// that shows a real box; tests install a MessageBoxScript that records each box and answers it
// from a queue, so that every handler that asks can run headless.

#include "Windows.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_BUTTONMASK = 0xF;
constexpr UINT MB_ICONMASK = 0xF0;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

struct MessageBoxRequest {
    HWND owner = nullptr;
    std::string text;
    std::string caption;
    UINT type = MB_OK;
    bool inMainThread = false; // where the box was shown
};

using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

// Shows a modal box and returns the button pressed (IDOK ...). Always shown by the GUI thread:
// a call from another thread is handed over and waits for the answer.
int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type);

// Installs the handler that shows boxes; returns the previous one. Without a handler a box is
// written to the standard error stream and answered with its first button.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The answer a box gets when nobody is there to press a button: its first button.
int DefaultMessageBoxAnswer(UINT type);

// For tests: while it lives, boxes are recorded and answered from the queue (the first button
// when the queue is empty).
class MessageBoxScript {
public:
    MessageBoxScript();
    ~MessageBoxScript();
    MessageBoxScript(const MessageBoxScript&) = delete;
    MessageBoxScript& operator=(const MessageBoxScript&) = delete;

    void Answer(int button);
    std::vector<MessageBoxRequest> Shown() const;
    void Clear();

private:
    int Handle(const MessageBoxRequest& request);

    mutable std::mutex mutex_;
    std::deque<int> answers_;
    std::vector<MessageBoxRequest> shown_;
    MessageBoxHandler previous_;
};
