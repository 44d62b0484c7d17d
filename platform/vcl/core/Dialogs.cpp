/*
 * Routes every message box and text dialog to the handler installed at the time, or to a default
 * answer when there is none. MessageBox and AskDialog hand their work to the GUI thread through
 * TThread::Synchronize, copy the handler out of a mutex-guarded slot, and call it inside a
 * TServingEvents scope. The script classes put a queue-backed handler in that slot when built and
 * restore the earlier one when destroyed, so nested scripts must be destroyed in reverse order.
 * TRepeatedLines turns floods of one line into a count, and LinesWithoutScreen is the program-wide
 * instance that handlerless boxes print to.
 */
#include "Dialogs.h"

#include "Classes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// The handler a kind of question goes to, replaced by the GUI layer and by test scripts.
template <class Handler> class HandlerSlot {
public:
    Handler Set(Handler h) {
        std::lock_guard lock(mutex_);
        Handler previous = std::move(handler_);
        handler_ = std::move(h);
        return previous;
    }
    // A copy is returned, so the handler runs after the lock is released; a handler that installs
    // another one through Set does not deadlock on this mutex.
    Handler Get() const {
        std::lock_guard lock(mutex_);
        return handler_;
    }

private:
    mutable std::mutex mutex_;
    Handler handler_;
};

// A function-local static is built on first use, so a handler can be set from any other static
// initialiser without depending on initialisation order.
HandlerSlot<MessageBoxHandler>& boxHandler() {
    static HandlerSlot<MessageBoxHandler> slot;
    return slot;
}

HandlerSlot<DialogHandler>& dialogHandler() {
    static HandlerSlot<DialogHandler> slot;
    return slot;
}

} // namespace

// ---- message boxes ---------------------------------------------------------------------------

int DefaultMessageBoxAnswer(UINT type) {
    // Only the button bits decide. For example, MB_YESNOCANCEL | MB_ICONQUESTION is 0x23, which
    // masks to 0x3 and gives IDYES; MB_OKCANCEL masks to 0x1 and gives IDOK.
    switch (type & MB_BUTTONMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    default:
        return IDOK;
    }
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    return boxHandler().Set(std::move(handler));
}

int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    MessageBoxRequest request{owner, text, caption, type, false};
    int answer = IDOK;
    TThread::Synchronize(nullptr, [&] {
        // Set inside the synchronised call, so it records the thread that actually served the box.
        request.inMainThread = InMainThread();
        if (MessageBoxHandler handler = boxHandler().Get()) {
            const TServingEvents serving; // a real box runs its own event loop
            answer = handler(request);
        } else {
            LinesWithoutScreen().Print("[" + caption + "] " + text);
            answer = DefaultMessageBoxAnswer(type);
        }
    });
    return answer;
}

MessageBoxScript::MessageBoxScript() {
    // The lambda captures this, so the script must outlive every box asked while it is installed.
    previous_ = SetMessageBoxHandler([this](const MessageBoxRequest& r) {
        return queue_.Take(r, DefaultMessageBoxAnswer(r.type));
    });
}

MessageBoxScript::~MessageBoxScript() {
    SetMessageBoxHandler(std::move(previous_));
}

// ---- lines without a screen ------------------------------------------------------------------

TRepeatedLines::TRepeatedLines(std::string name, Sink sink, Clock clock)
    : name_(std::move(name)), sink_(std::move(sink)), clock_(std::move(clock)) {}

void TRepeatedLines::Print(const std::string& line) {
    std::lock_guard lock(mutex_);
    const TimePoint now = clock_();
    // An empty line is never counted as a repeat. Trace: a line printed at 0 s and repeated at 10
    // s and 20 s has repeats_ 2 and seen_ 20 s. If it comes again at 65 s, the count "came 3 more
    // times in 65 s" is printed. If instead it comes at 90 s, after a quiet 70 s, the count is
    // printed and then the line itself.
    if (line == last_ && !last_.empty()) {
        if (now - shown_ < Window) {
            ++repeats_;
            seen_ = now;
            return;
        }
        // Past the minute and still coming: this one closes the minute's count.
        if (repeats_ > 0 && now - seen_ < Window) {
            ++repeats_;
            seen_ = now;
            PrintCount();
            shown_ = now;
            return;
        }
    }
    // Another line, or this one again after a quiet minute: printed as it is.
    PrintCount();
    sink_(line);
    last_ = line;
    shown_ = seen_ = now;
}

void TRepeatedLines::FlushDue() {
    std::lock_guard lock(mutex_);
    const TimePoint now = clock_();
    // Prints nothing until a full Window has passed since the line or its last count was shown.
    if (repeats_ == 0 || now - shown_ < Window) return;
    PrintCount();
    shown_ = now;
}

void TRepeatedLines::Flush() {
    std::lock_guard lock(mutex_);
    const TimePoint now = clock_();
    if (repeats_ == 0) return;
    PrintCount();
    shown_ = now;
}

TRepeatedLines::Clock TRepeatedLines::SetClock(Clock clock) {
    std::lock_guard lock(mutex_);
    Clock previous = std::move(clock_);
    clock_ = std::move(clock);
    return previous;
}

void TRepeatedLines::PrintCount() {
    if (repeats_ == 0) return;
    // The line's first line, short enough to read at a glance in a journal.
    constexpr std::size_t Shown = 80;
    // Only the first line is quoted. A cut line, or one longer than 80 bytes, is trimmed to 80
    // bytes and marked with " ...".
    std::string quoted = last_.substr(0, last_.find('\n'));
    if (quoted.size() > Shown || quoted.size() < last_.size())
        quoted = quoted.substr(0, Shown) + " ...";
    const auto seconds =
        std::max<long long>(1, std::chrono::round<std::chrono::seconds>(seen_ - shown_).count());
    sink_(name_ + ": \"" + quoted + "\" came " + std::to_string(repeats_) + " more time" +
          (repeats_ == 1 ? "" : "s") + " in " + std::to_string(seconds) + " s");
    repeats_ = 0;
}

TRepeatedLines& LinesWithoutScreen() {
    static TRepeatedLines lines(
        program_invocation_short_name,
        [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); },
        [] { return std::chrono::steady_clock::now(); });
    return lines;
}

// ---- input box, file and folder choosers -------------------------------------------------------

DialogAnswer DefaultDialogAnswer(const DialogRequest& request) {
    // The input box counts as accepted with its text unchanged; every other kind counts as
    // cancelled.
    if (request.kind == TDialogKind::Input) return {true, request.value, 0};
    return {false, {}, 0};
}

DialogHandler SetDialogHandler(DialogHandler handler) {
    return dialogHandler().Set(std::move(handler));
}

DialogAnswer AskDialog(const DialogRequest& request) {
    DialogAnswer answer;
    TThread::Synchronize(nullptr, [&] {
        // A copy, since the caller's request is const and inMainThread has to be filled in.
        DialogRequest r = request;
        r.inMainThread = InMainThread();
        if (DialogHandler handler = dialogHandler().Get()) {
            const TServingEvents serving;
            answer = handler(r);
        } else {
            answer = DefaultDialogAnswer(r);
        }
    });
    return answer;
}

DialogScript::DialogScript() {
    previous_ = SetDialogHandler(
        [this](const DialogRequest& r) { return queue_.Take(r, DefaultDialogAnswer(r)); });
}

DialogScript::~DialogScript() {
    SetDialogHandler(std::move(previous_));
}

bool InputQuery(const std::string& ACaption, const std::string& APrompt, std::string& Value) {
    DialogRequest request;
    request.kind = TDialogKind::Input;
    request.caption = ACaption;
    request.prompt = APrompt;
    request.value = Value;
    const DialogAnswer answer = AskDialog(request);
    if (!answer.accepted) return false;
    Value = answer.value;
    return true;
}

std::string InputBox(const std::string& ACaption, const std::string& APrompt,
                     const std::string& ADefault) {
    std::string value = ADefault;
    return InputQuery(ACaption, APrompt, value) ? value : ADefault;
}

namespace {

bool chooseFolder(const std::string& caption, const std::string& start, std::string& directory,
                  TSelectDirOpts options) {
    DialogRequest request;
    request.kind = TDialogKind::Folder;
    request.caption = caption;
    request.value = start;
    request.mayCreate = options.Contains(sdAllowCreate);
    const DialogAnswer answer = AskDialog(request);
    // An empty folder name counts as a Cancel.
    if (!answer.accepted || answer.value.empty()) return false;
    std::error_code ec;
    if (!std::filesystem::is_directory(answer.value, ec) && options.Contains(sdAllowCreate)) {
        if (options.Contains(sdPrompt) &&
            MessageBox(nullptr, "The " + answer.value + " directory does not exist. Create it?",
                       "Confirm", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
        // create_directories returns false when the folder already exists, so is_directory is
        // checked again and a folder made in the meantime still counts as success.
        if (options.Contains(sdPerformCreate) &&
            !std::filesystem::create_directories(answer.value, ec) &&
            !std::filesystem::is_directory(answer.value, ec))
            return false;
    }
    directory = answer.value;
    return true;
}

} // namespace

// The help context is ignored; Directory is both where browsing starts and where the result is
// stored.
bool SelectDirectory(std::string& Directory, TSelectDirOpts Options, int) {
    return chooseFolder("Select Directory", Directory, Directory, Options);
}

bool SelectDirectory(const std::string& Caption, const std::string& Root, std::string& Directory) {
    return chooseFolder(Caption, Directory.empty() ? Root : Directory, Directory, TSelectDirOpts());
}

bool TOpenDialog::Execute() {
    DialogRequest request;
    request.kind = Kind();
    request.caption = Title;
    request.value = FileName;
    request.filter = Filter;
    request.filterIndex = FilterIndex;
    request.defaultExt = DefaultExt;
    request.initialDir = InitialDir;
    request.options = Options;
    const DialogAnswer answer = AskDialog(request);
    if (!answer.accepted || answer.value.empty()) return false;
    std::string name = answer.value;
    const std::filesystem::path typed(name);
    // With DefaultExt "ini", "/tmp/a" becomes "/tmp/a.ini", while "/tmp/a.txt" stays as it is.
    // "/tmp/d/" has an empty filename and is left unchanged.
    if (!DefaultExt.empty() && !typed.has_extension() && !typed.filename().empty())
        name += "." + DefaultExt;
    FileName = name;
    // An answer of 0 leaves FilterIndex as it was asked with.
    if (answer.filterIndex > 0) FilterIndex = answer.filterIndex;
    return true;
}
