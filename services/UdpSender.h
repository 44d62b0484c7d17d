#pragma once
// The UDP output: every new spectrum line goes out as one datagram to IPAddress:PortNumOut.
// The FFT step (GUI thread) builds the line and queues it; TUDPSenderThread sends the queue.

#include "Classes.h"
#include "IdUDPClient.h"
#include "SpectrumLine.h"
#include "Windows.h"

#include <atomic>
#include <deque>
#include <memory>
#include <string>

class TMainFormState;

class TUDPSenderThread final : public TThread {
public:
    // Made suspended (Start begins it); clears UdpBusy. The port's low 16 bits are used.
    TUDPSenderThread(const std::string& address, int port);
    // Stops the thread (when running) and waits for it; clears UdpBusy.
    ~TUDPSenderThread() override;

    // Appends the line to the queue and wakes the thread. Called by the FFT step.
    void Enqueue(std::string line);
    // Asks the thread to end and wakes it; what is queued then is still sent.
    void Stop();

    // Datagrams that the system refused (each one dropped; the output went on).
    int SendFailures() const { return sendFailures_; }

protected:
    void Execute() override;

private:
    void DrainQueue();

    std::unique_ptr<TIdUDPClient> client_;
    std::deque<std::string> queue_;
    TCriticalSection queueLock_;
    EventHandle wakeup_; // manual reset
    std::string address_;
    int port_;
    std::atomic<int> sendFailures_{0};
};

// Makes the spectrum line of the newest spectrum for the UDP output, with the output's own
// memory of its last line: true, with `out` = the line, when it differs from that line. Called
// by the FFT step with SpectrumLock held.
bool BuildUDPLine(TMainFormState& form, std::string& out);

// Gives the FFT step its UDP part: BuildUDPLine, and Enqueue on UdpSender when it gives a line.
// Called once by the main window's constructor; the line builder starts anew with the clock
// given (tests give one of their own).
void InstallUdpOutput(TLineClock clock = ReadLineClock);

// The thread part of "Start UDP log": when UdpSender holds no sender, makes one for IPAddress
// and PortNumOut (the values in force until the next start), stores it in UdpSender and starts
// it. GUI thread.
void StartUdpSender(TMainFormState& form);
// The thread part of "Stop UDP log": when UdpSender holds a sender, stops it, waits for it,
// deletes it and sets UdpSender to none. GUI thread.
void StopUdpSender(TMainFormState& form);
