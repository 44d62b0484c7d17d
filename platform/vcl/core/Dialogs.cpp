#include "Dialogs.h"

#include "Classes.h"

#include <cstdio>

namespace {

std::mutex handlerMutex;
MessageBoxHandler& handlerSlot() {
    static MessageBoxHandler handler;
    return handler;
}

} // namespace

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
    std::lock_guard lock(handlerMutex);
    MessageBoxHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    MessageBoxRequest request{owner, text, caption, type, false};
    int answer = IDOK;
    TThread::Synchronize(nullptr, [&] {
        request.inMainThread = InMainThread();
        MessageBoxHandler handler;
        {
            std::lock_guard lock(handlerMutex);
            handler = handlerSlot();
        }
        if (handler) {
            answer = handler(request);
        } else {
            std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
            answer = DefaultMessageBoxAnswer(type);
        }
    });
    return answer;
}

MessageBoxScript::MessageBoxScript() {
    previous_ = SetMessageBoxHandler([this](const MessageBoxRequest& r) { return Handle(r); });
}

MessageBoxScript::~MessageBoxScript() {
    SetMessageBoxHandler(std::move(previous_));
}

void MessageBoxScript::Answer(int button) {
    std::lock_guard lock(mutex_);
    answers_.push_back(button);
}

std::vector<MessageBoxRequest> MessageBoxScript::Shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

void MessageBoxScript::Clear() {
    std::lock_guard lock(mutex_);
    shown_.clear();
    answers_.clear();
}

int MessageBoxScript::Handle(const MessageBoxRequest& request) {
    std::lock_guard lock(mutex_);
    shown_.push_back(request);
    if (answers_.empty()) return DefaultMessageBoxAnswer(request.type);
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
}
