#include "Dialogs.h"

#include "Classes.h"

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
    Handler Get() const {
        std::lock_guard lock(mutex_);
        return handler_;
    }

private:
    mutable std::mutex mutex_;
    Handler handler_;
};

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
        request.inMainThread = InMainThread();
        if (MessageBoxHandler handler = boxHandler().Get()) {
            const TServingEvents serving; // a real box runs its own event loop
            answer = handler(request);
        } else {
            std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
            answer = DefaultMessageBoxAnswer(type);
        }
    });
    return answer;
}

MessageBoxScript::MessageBoxScript() {
    previous_ = SetMessageBoxHandler([this](const MessageBoxRequest& r) {
        return queue_.Take(r, DefaultMessageBoxAnswer(r.type));
    });
}

MessageBoxScript::~MessageBoxScript() {
    SetMessageBoxHandler(std::move(previous_));
}

// ---- input box, file and folder choosers -------------------------------------------------------

DialogAnswer DefaultDialogAnswer(const DialogRequest& request) {
    if (request.kind == TDialogKind::Input) return {true, request.value, 0};
    return {false, {}, 0};
}

DialogHandler SetDialogHandler(DialogHandler handler) {
    return dialogHandler().Set(std::move(handler));
}

DialogAnswer AskDialog(const DialogRequest& request) {
    DialogAnswer answer;
    TThread::Synchronize(nullptr, [&] {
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
    if (!answer.accepted || answer.value.empty()) return false;
    std::error_code ec;
    if (!std::filesystem::is_directory(answer.value, ec) && options.Contains(sdAllowCreate)) {
        if (options.Contains(sdPrompt) &&
            MessageBox(nullptr, "The " + answer.value + " directory does not exist. Create it?",
                       "Confirm", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
        if (options.Contains(sdPerformCreate) &&
            !std::filesystem::create_directories(answer.value, ec) &&
            !std::filesystem::is_directory(answer.value, ec))
            return false;
    }
    directory = answer.value;
    return true;
}

} // namespace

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
    if (!DefaultExt.empty() && !typed.has_extension() && !typed.filename().empty())
        name += "." + DefaultExt;
    FileName = name;
    if (answer.filterIndex > 0) FilterIndex = answer.filterIndex;
    return true;
}
