#include "UdpSender.h"

#include "ComputeSpectrum.h"
#include "IdException.h"
#include "MainState.h"

#include <mutex>

TUDPSenderThread::TUDPSenderThread(const std::string& address, int port)
    : TThread(true), address_(address), port_(port) {
    wakeup_ = CreateEvent(true, false);
    client_ = std::make_unique<TIdUDPClient>();
    client_->Host = address_;
    client_->Port = port_;
    // A socket that cannot be had now is tried again at each send.
    try {
        client_->Active = true;
    } catch (const EIdException&) {
    }
    MainForm->UdpBusy = false;
}

TUDPSenderThread::~TUDPSenderThread() {
    Stop();
    WaitFor();
    client_->Active = false;
    MainForm->UdpBusy = false;
}

void TUDPSenderThread::Enqueue(std::string line) {
    {
        std::lock_guard lock(queueLock_);
        queue_.push_back(std::move(line));
    }
    SetEvent(wakeup_);
}

void TUDPSenderThread::Stop() {
    Terminate();
    SetEvent(wakeup_);
}

void TUDPSenderThread::Execute() {
    while (!Terminated()) {
        WaitForSingleObject(wakeup_, INFINITE);
        ResetEvent(wakeup_);
        MainForm->UdpBusy = true;
        DrainQueue();
        MainForm->UdpBusy = false;
    }
    DrainQueue();
}

void TUDPSenderThread::DrainQueue() {
    for (;;) {
        std::string line;
        {
            std::lock_guard lock(queueLock_);
            if (queue_.empty()) return;
            line = std::move(queue_.front());
            queue_.pop_front();
        }
        // A refused datagram (no route while a link is down, a full buffer, a name that does
        // not resolve) is dropped; the output goes on with the next line, as the menu says it
        // runs.
        try {
            client_->Send(line);
        } catch (const EIdException&) {
            ++sendFailures_;
        }
    }
}

namespace {

// The UDP output's own line memory, used by the FFT step in the GUI thread only.
std::unique_ptr<TSpectrumLineBuilder>& UdpLineBuilder() {
    static std::unique_ptr<TSpectrumLineBuilder> builder = std::make_unique<TSpectrumLineBuilder>();
    return builder;
}

} // namespace

bool BuildUDPLine(TMainFormState& form, std::string& out) {
    return UdpLineBuilder()->Build(form, out);
}

void InstallUdpOutput(TLineClock clock) {
    UdpLineBuilder() = std::make_unique<TSpectrumLineBuilder>(std::move(clock));
    SetUdpLineQueuer([](TMainFormState& form) {
        auto* sender = dynamic_cast<TUDPSenderThread*>(form.UdpSender);
        if (!sender) return false;
        std::string line;
        if (!BuildUDPLine(form, line)) return false;
        sender->Enqueue(std::move(line));
        return true;
    });
}

void StartUdpSender(TMainFormState& form) {
    if (form.UdpSender) return;
    auto sender = std::make_unique<TUDPSenderThread>(IPAddress, PortNumOut);
    sender->Start();
    form.UdpSender = sender.release();
}

void StopUdpSender(TMainFormState& form) {
    if (!form.UdpSender) return;
    std::unique_ptr<TThread> sender(form.UdpSender);
    form.UdpSender = nullptr;
    // The destructor stops the thread and waits for it.
    sender.reset();
}
