#pragma once
// Questions to the user go through two functions: MessageBox for message boxes and AskDialog
// for the dialogs that return a text (the input box, the file and folder choosers). The GUI
// layer installs the handlers that show real dialogs; tests install a MessageBoxScript or a
// DialogScript that records each question and answers it from a queue, so that every handler
// that asks can run headless. Without a handler, or without a screen, each question takes its
// default answer at once: an unattended run never waits for a person.

#include "Components.h"
#include "Sets.h"
#include "Windows.h"

#include <chrono>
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

// A queue of scripted answers and the record of the questions asked; shared by the scripts.
template <class Request, class Answer> class AnswerQueue {
public:
    void Push(Answer a) {
        std::lock_guard lock(mutex_);
        answers_.push_back(std::move(a));
    }
    std::vector<Request> Asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        asked_.clear();
        answers_.clear();
    }
    // Records the question and takes the next answer, or `fallback` when none is left.
    Answer Take(const Request& request, Answer fallback) {
        std::lock_guard lock(mutex_);
        asked_.push_back(request);
        if (answers_.empty()) return fallback;
        Answer a = std::move(answers_.front());
        answers_.pop_front();
        return a;
    }

private:
    mutable std::mutex mutex_;
    std::deque<Answer> answers_;
    std::vector<Request> asked_;
};

// ---- message boxes ---------------------------------------------------------------------------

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

    void Answer(int button) { queue_.Push(button); }
    std::vector<MessageBoxRequest> Shown() const { return queue_.Asked(); }
    void Clear() { queue_.Clear(); }

private:
    AnswerQueue<MessageBoxRequest, int> queue_;
    MessageBoxHandler previous_;
};

// ---- lines without a screen ------------------------------------------------------------------

// Without a screen, a box or a dialog is a line on the standard error stream, which a service
// manager keeps in its journal. A grabber left running for days may meet one failure with all it
// does (a full disk under a log line per spectrum): the same line again within a minute of its
// last showing is counted instead of printed, and the count is a line of its own (quoting the
// line's start) once that minute is over: at the next repeat while it goes on, at FlushDue (which
// the program calls every second) once it has stopped, before any other line, and at Flush (the
// program's end). Each line is printed as it comes; only its repeats are counted.
class TRepeatedLines {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Clock = std::function<TimePoint()>;
    using Sink = std::function<void(const std::string& line)>;
    static constexpr std::chrono::seconds Window{60};

    // `name` begins the count lines (the program's name).
    TRepeatedLines(std::string name, Sink sink, Clock clock);

    void Print(const std::string& line);
    // The count of a minute that is over, when there is one.
    void FlushDue();
    // The count so far, when there is one.
    void Flush();
    // Tests give a clock of their own; returns the one in use.
    Clock SetClock(Clock clock);

private:
    void PrintCount(); // with mutex_ held

    std::mutex mutex_;
    std::string name_;
    Sink sink_;
    Clock clock_;
    std::string last_;      // the line counted
    TimePoint shown_{};     // when it, or the latest count of it, was printed
    TimePoint seen_{};      // when it last came
    long long repeats_ = 0; // since shown_
};

// The program's own: to the standard error stream, named as the program was started. Message
// boxes without a handler and the GUI layer's boxes and dialogs without a screen print here.
TRepeatedLines& LinesWithoutScreen();

// ---- input box, file and folder choosers -------------------------------------------------------

enum TOpenOption {
    ofReadOnly,
    ofOverwritePrompt,
    ofHideReadOnly,
    ofNoChangeDir,
    ofShowHelp,
    ofNoValidate,
    ofAllowMultiSelect,
    ofExtensionDifferent,
    ofPathMustExist,
    ofFileMustExist,
    ofCreatePrompt,
    ofShareAware,
    ofNoReadOnlyReturn,
    ofNoTestFileCreate,
    ofNoNetworkButton,
    ofNoLongNames,
    ofOldStyleDialog,
    ofNoDereferenceLinks,
    ofEnableIncludeNotify,
    ofEnableSizing,
    ofDontAddToRecent,
    ofForceShowHidden
};
using TOpenOptions = TSet<TOpenOption>;

enum TSelectDirOpt { sdAllowCreate, sdPerformCreate, sdPrompt };
using TSelectDirOpts = TSet<TSelectDirOpt>;

enum class TDialogKind { Input, OpenFile, SaveFile, Folder };

struct DialogRequest {
    TDialogKind kind = TDialogKind::Input;
    std::string caption;    // the window's title
    std::string prompt;     // the input box's prompt
    std::string value;      // the input box's text, the proposed file name, the start folder
    std::string filter;     // file choosers: "Description|*.ext;*.ext2|..."
    int filterIndex = 1;    // counted from 1
    std::string defaultExt; // without the dot
    std::string initialDir;
    TOpenOptions options;
    bool mayCreate = false;    // folder chooser: a folder that does not exist may be given
    bool inMainThread = false; // where the dialog was shown
};

struct DialogAnswer {
    bool accepted = false; // OK (true) or Cancel
    std::string value;     // the text, the file name as typed, or the folder
    int filterIndex = 0;   // the filter chosen; 0 keeps the one asked with
};

using DialogHandler = std::function<DialogAnswer(const DialogRequest&)>;

// Shows the dialog and returns its answer. Always shown by the GUI thread, as MessageBox.
DialogAnswer AskDialog(const DialogRequest& request);

// Installs the handler that shows dialogs; returns the previous one. Without a handler every
// dialog takes its default answer.
DialogHandler SetDialogHandler(DialogHandler handler);

// The answer when nobody is there: the input box takes its default button, OK, with the text
// unchanged; the file and folder choosers are cancelled.
DialogAnswer DefaultDialogAnswer(const DialogRequest& request);

// For tests: while it lives, dialogs are recorded and answered from the queue (the default
// answer when the queue is empty).
class DialogScript {
public:
    DialogScript();
    ~DialogScript();
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    void Answer(DialogAnswer answer) { queue_.Push(std::move(answer)); }
    // OK with this text, file name (as typed) or folder; a file chooser may also pick a filter.
    void Accept(std::string value, int filterIndex = 0) {
        Answer({true, std::move(value), filterIndex});
    }
    void Cancel() { Answer({false, {}, 0}); }
    std::vector<DialogRequest> Asked() const { return queue_.Asked(); }
    void Clear() { queue_.Clear(); }

private:
    AnswerQueue<DialogRequest, DialogAnswer> queue_;
    DialogHandler previous_;
};

// The class library's one-line input box: true on OK, with `Value` replaced by the text typed;
// false on Cancel, with `Value` unchanged.
bool InputQuery(const std::string& ACaption, const std::string& APrompt, std::string& Value);
// The text typed, or ADefault when cancelled.
std::string InputBox(const std::string& ACaption, const std::string& APrompt,
                     const std::string& ADefault);

// The folder chooser. `Directory` is where it starts and, on OK, the folder chosen. With
// sdAllowCreate a folder that does not exist may be given; sdPrompt asks before it is
// created and sdPerformCreate creates it (an answer of No, or a failed creation, is a Cancel).
bool SelectDirectory(std::string& Directory, TSelectDirOpts Options, int HelpCtx = 0);
// The same, with a caption; Root is where browsing starts when Directory is empty.
bool SelectDirectory(const std::string& Caption, const std::string& Root, std::string& Directory);

// The file choosers. Execute shows the dialog; on OK it takes the name chosen into FileName
// (with "." + DefaultExt appended when the name typed has no extension, as the platform's
// dialog does) and the filter into FilterIndex, and returns true.
class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}

    virtual bool Execute();

    std::string FileName;
    std::string Filter;
    int FilterIndex = 1;
    std::string DefaultExt;
    std::string InitialDir;
    std::string Title;
    TOpenOptions Options = TOpenOptions() << ofHideReadOnly << ofEnableSizing;

protected:
    virtual TDialogKind Kind() const { return TDialogKind::OpenFile; }
};

class TSaveDialog : public TOpenDialog {
public:
    using TOpenDialog::TOpenDialog;

protected:
    TDialogKind Kind() const override { return TDialogKind::SaveFile; }
};
