// The Log menu (the CSV file log and the UDP output), the UDP setting commands and the command
// listener.

#include "Main.h"

#include "Dialogs.h"
#include "FileLog.h"
#include "FileLogDlg.h"
#include "IdException.h"
#include "UdpCommands.h"
#include "UdpSender.h"

#include <QApplication>

#include <filesystem>

// ---- the file log ----

void TMainForm::FileLogSetupClick(TObject*) {
    const bool autoStart = AutoStartLog;
    for (;;) {
        if (FileLogSetupDlg->ShowModal() != mrOk) {
            AutoStartLog = autoStart;
            return;
        }
        std::error_code error;
        const auto status = std::filesystem::status(LogFileName, error);
        if (!std::filesystem::exists(status)) break;
        if (!std::filesystem::is_regular_file(status)) {
            // A folder, a device or a pipe at the name is no log to append to, and never one to
            // erase: the name is asked for again.
            MessageBox(MsgOwner,
                       "\"" + LogFileName +
                           "\" is a folder or a device, not a file...\n\nChoose another name "
                           "for the log file",
                       "  Tovi", MB_OK | MB_ICONERROR);
            continue;
        }
        const int answer = MessageBox(
            MsgOwner, "File exists. Append (Yes), Erase and Reuse (No), Respecify (Cancel) ?",
            "Confirm", MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) continue;
        if (answer == IDNO) std::filesystem::remove(LogFileName, error);
        break;
    }
    FileLogStart->Enabled = true;
    FileLogStop->Enabled = false;
}

void TMainForm::FileLogStartClick(TObject*) {
    if (!LogFile) LogFile = std::make_unique<TLogFile>();
    // A trial: the file is made when missing, and the log runs only when it opens.
    const bool opened = LogFile->OpenLogFile(LogFileName);
    // A folder, a pipe, a device or a file that may not be written at the name: the lines would
    // fail as they do once the log runs, so the start says so with their warning (at the
    // program's start too, where nobody clicked), and the log stays off.
    if (!opened && !LogFile->CreateFailureShown()) WarnBox(LogWriteFailureText);
    FileLogStart->Enabled = !opened;
    FileLogStop->Enabled = opened;
    LogFile->CloseLogFile();
    FileLogOn = opened;
    FileLogSetup->Enabled = !opened;
}

void TMainForm::FileLogStopClick(TObject*) {
    if (LogFile) LogFile->CloseLogFile();
    FileLogOn = false;
    SetLogMenuStopped();
}

// ---- the UDP output ----

void TMainForm::StartUDPlogClick(TObject*) {
    // An address from a settings file is checked as the address command checks it: a bad one
    // (or a host name, which would hold the sender in name lookups) leaves the output off.
    if (!UdpSender && !IsValidIP(IPAddress)) {
        if (RefusedUdpAddress != IPAddress) {
            RefusedUdpAddress = IPAddress;
            MessageBox(MsgOwner,
                       std::string(UdpInvalidAddressText) + "\n\nThe UDP output to \"" + IPAddress +
                           "\" stays off.",
                       UdpCaption, MB_OK | MB_ICONERROR);
        }
        StartUDPlog->Enabled = true;
        StopUDPlog->Enabled = false;
        return;
    }
    StartUdpSender(*this);
    StartUDPlog->Enabled = false;
    StopUDPlog->Enabled = true;
}

void TMainForm::StopUDPlogClick(TObject*) {
    StopUdpSender(*this);
    StartUDPlog->Enabled = true;
    StopUDPlog->Enabled = false;
}

namespace {

bool UdpSettingAsks(const TMainFormState& form) {
    return form.FirstShowDone && PromptsAllowed;
}

void UdpSettingError(const char* text) {
    MessageBox(MsgOwner, text, UdpCaption, MB_OK | MB_ICONERROR);
}

// The port commands' one pattern: ask (when asking is allowed), then store any integer.
void AskUdpPort(const TMainFormState& form, const char* prompt, int& port) {
    std::string value = std::to_string(port);
    if (UdpSettingAsks(form) && !InputQuery(UdpCaption, prompt, value)) return;
    if (const std::optional<int> number = ParseUdpPort(value))
        port = *number;
    else
        UdpSettingError(UdpInvalidPortText);
}

} // namespace

void TMainForm::UDPaddrClick(TObject*) {
    std::string value = IPAddress;
    if (UdpSettingAsks(*this) && !InputQuery(UdpCaption, UdpAddressPrompt, value)) return;
    if (IsValidIP(value)) {
        IPAddress = value;
        CommandSenders.SetOutputAddress(IPAddress);
    } else
        UdpSettingError(UdpInvalidAddressText);
}

void TMainForm::UDPportOutClick(TObject*) {
    AskUdpPort(*this, UdpPortOutPrompt, PortNumOut);
}

// The listener keeps the port it was bound to until the program starts again.
void TMainForm::UDPportInClick(TObject*) {
    AskUdpPort(*this, UdpPortInPrompt, PortNumIn);
}

// ---- the command listener ----

void TMainForm::StartUdpListener() {
    if (!IdUDPServer1) {
        IdUDPServer1 = new TIdUDPServer(this);
        IdUDPServer1->BufferSize = int(UdpCommandBufferSize);
        IdUDPServer1->ThreadedEvent = false; // commands run in the GUI thread, one at a time
        IdUDPServer1->OnUDPRead = [this](TIdUDPServer* sender, const TIdBytes& data,
                                         const TIdSocketHandle& binding) {
            UDPServerRead(sender, data, binding);
        };
        // Only this machine and the host the output goes to may command the grabber; anything
        // else is dropped unanswered in the listener's thread, so a flood from the network
        // costs neither beeps nor turns of the GUI thread.
        IdUDPServer1->AcceptSender = [this](const TIdSocketHandle& binding) {
            return CommandSenders.Allowed(binding.PeerAddress);
        };
    }
    CommandSenders.SetOutputAddress(IPAddress);
    if (IdUDPServer1->Active) return;
    IdUDPServer1->DefaultPort = ListenerPortOverride >= 0 ? ListenerPortOverride : PortNumIn;
    try {
        IdUDPServer1->Active = true;
    } catch (const EIdException&) {
        // Another program (or a second Tovi) holds the port, or it needs privileges: the
        // grabber goes on without remote commands rather than ending its start half done.
        MessageBox(MsgOwner,
                   "The UDP command port " + std::to_string(IdUDPServer1->DefaultPort()) +
                       " cannot be opened (in use or not allowed).\n\n"
                       "Tovi runs without UDP commands.",
                   "Tovi V2", MB_OK | MB_ICONWARNING);
    }
}

void TMainForm::StopUdpListener() {
    if (IdUDPServer1) IdUDPServer1->Active = false;
    // A running output sends from its own thread: it ends before the window it reads.
    if (UdpSender) StopUdpSender(*this);
}

void TMainForm::UDPServerRead(TIdUDPServer*, const TIdBytes& AData, const TIdSocketHandle&) {
    if (!UdpCommandsTaken(*this)) return;
    UdpCommandText.assign(AData.begin(), AData.end());
    // Until the start-up has ended its commands are kept for it (an unknown one beeps now).
    if (!FirstIdleDone && StartUpCommands.Keep(UdpCommandText)) return;
    DoUDPCommand();
}

void TMainForm::CarryOutStartUpCommands() {
    for (const std::string& command : StartUpCommands.Take()) {
        if (!UdpCommandsTaken(*this) || ExitPosted) return;
        UdpCommandText = command;
        DoUDPCommand();
    }
}

void TMainForm::DoUDPCommand() {
    switch (ExecUDPCommand(UdpCommandText, Running)) {
    case TUdpCommandAction::None:
        break;
    case TUdpCommandAction::StartAcquisition:
    case TUdpCommandAction::StopAcquisition:
        BStartStopClick(this);
        break;
    case TUdpCommandAction::StartUdpOutput:
        StartUDPlogClick(this);
        break;
    case TUdpCommandAction::StopUdpOutput:
        StopUDPlogClick(this);
        break;
    case TUdpCommandAction::Beep:
        if (BeepSink)
            BeepSink(800, 500);
        else
            QApplication::beep(); // the desktop's bell: it never holds the GUI thread
        break;
    }
}
