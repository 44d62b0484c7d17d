// The window's Log menu, its setup dialog, the UDP setting commands and the command listener,
// driven as a user (or a remote program) drives them: menu clicks, the dialog's buttons, and
// real datagrams on 127.0.0.1.

#include "Main.h"

#include "ComputeSpectrum.h"
#include "Dialogs.h"
#include "FileLog.h"
#include "FileLogDlg.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "UdpCommands.h"
#include "support/ExpectBox.h"
#include "support/FilePermissions.h"
#include "support/FileSizeLimit.h"
#include "support/MainWindowFixture.h"
#include "support/TempFolder.h"
#include "support/WaitBounds.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;

namespace {

const std::string CreateFailure =
    "Unable to create the log file...\n\nEither directory invalid, or lack of permissions";
const std::string WriteFailure = "Error while writing the log file...";
const std::string Question =
    "File exists. Append (Yes), Erase and Reuse (No), Respecify (Cancel) ?";

// The content of a regular file, or nothing for anything else (a pipe is never opened).
std::string ReadableFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) return {};
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A UDP socket of the test's own, closed on every path.
class TestSocket {
public:
    explicit TestSocket(const char* address = "127.0.0.1", int port = 0) {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = Address(address, port);
        bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~TestSocket() {
        if (fd_ >= 0) close(fd_);
    }
    TestSocket(const TestSocket&) = delete;
    TestSocket& operator=(const TestSocket&) = delete;

    bool Bound() const { return bound_; }
    int Port() const {
        sockaddr_in a{};
        socklen_t size = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size);
        return ntohs(a.sin_port);
    }
    bool SendTo(int port, const std::string& text) const {
        sockaddr_in a = Address("127.0.0.1", port);
        return sendto(fd_, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&a),
                      sizeof a) == ssize_t(text.size());
    }

    static sockaddr_in Address(const char* address, int port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(std::uint16_t(port));
        inet_pton(AF_INET, address, &a.sin_addr);
        return a;
    }

private:
    int fd_ = -1;
    bool bound_ = false;
};

// The window with its acquisition switch counted instead of a sound device behind it.
class CountingWindow : public TMainForm {
public:
    using TMainForm::TMainForm;
    void BStartStopClick(TObject*) override {
        ++StartStopClicks;
        Running = !Running;
    }
    int StartStopClicks = 0;
};

class MainLog : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // The listener binds a port the system chooses (the fixture's override), so that no
        // other process can take it between a choice and the bind; the settings' port is the
        // default one and is not bound.
        WriteSettings(8765);
    }
    void TearDown() override {
        if (form) form->StopUDPlogClick(form);
        Exiting = false;
        MainWindowFixture::TearDown();
    }

    // The "LastUsed" set the first show loads: the command port of this case, so that cases
    // running at once never share one.
    void WriteSettings(int portIn, const std::string& extra = "",
                       const std::string& logName = "tovilog.csv") {
        std::ofstream ini(settings / "ToviV2_LastUsed.ini");
        ini << "[GenParms]\nVersion=V2_056\nSanity_Level=5\nPortNumIn=" << portIn << "\n"
            << "LogFileName=" << (logs / logName) << "\n"
            << extra;
    }

    void MakeCounting() {
        if (!FSpectrum) Application->CreateForm(FSpectrum);
        if (!SelWasapiCardForm) Application->CreateForm(SelWasapiCardForm);
        if (!MsgForm) Application->CreateForm(MsgForm);
        window = new CountingWindow(Application);
        form = window;
        if (!FileLogSetupDlg) Application->CreateForm(FileLogSetupDlg);
        form->TimeSource = [this](SYSTEMTIME& t, bool) { t = clock; };
        form->FirstIdleDone = true;
        form->BeepSink = [this](unsigned frequency, unsigned ms) {
            beeps.push_back({frequency, ms});
        };
        // Counts what the listener hands over, so that a case knows a datagram has been dealt
        // with even when the window drops it.
        TUDPReadEvent read = form->IdUDPServer1->OnUDPRead;
        form->IdUDPServer1->OnUDPRead = [this, read](TIdUDPServer* s, const TIdBytes& data,
                                                     const TIdSocketHandle& peer) {
            read(s, data, peer);
            ++reads;
        };
        // The listener takes its handler when it is bound: bound again with the counting one
        // (to a port the system chooses again, unless the settings' port is bound).
        if (form->IdUDPServer1->Active()) {
            form->IdUDPServer1->Active = false;
            form->IdUDPServer1->Active = true;
        }
        commandPort = form->IdUDPServer1->BoundPort();
    }

    // Turns the event loop until the condition holds or the bound (longer in a sanitizer
    // build) passes.
    static bool PumpUntil(const std::function<bool()>& condition,
                          std::chrono::milliseconds limit = 5s) {
        const auto end = std::chrono::steady_clock::now() + Scaled(limit);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Application->ProcessMessages();
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }
    // Sends the datagram from the address and waits until the listener has handed it to the
    // window (heard or dropped).
    void Send(const std::string& text, const char* from = "127.0.0.1") {
        TestSocket sender(from);
        ASSERT_TRUE(sender.Bound()) << from;
        const int before = reads;
        ASSERT_TRUE(sender.SendTo(commandPort, text));
        ASSERT_TRUE(PumpUntil([&] { return reads > before; }))
            << "the listener never handed over \"" << text << "\"";
    }

    void ExpectLogMenu(bool setup, bool start, bool stop) {
        EXPECT_EQ(form->FileLogSetup->Enabled(), setup);
        EXPECT_EQ(form->FileLogStart->Enabled(), start);
        EXPECT_EQ(form->FileLogStop->Enabled(), stop);
    }

    // The setup dialog's next show: the fields set, then OK.
    void SetupAnswers(const std::string& name, const std::string& interval) {
        modal.Then([name, interval](TForm&) {
            FileLogSetupDlg->FName->Text = name;
            FileLogSetupDlg->Intv->Text = interval;
            FileLogSetupDlg->OKBtn->Click();
        });
    }

    TempFolder logs{"tovi-logs"};
    ModalScript modal;
    DialogScript dialogs;
    CountingWindow* window = nullptr;
    int commandPort = 0;
    int reads = 0; // datagrams handed to the window (GUI thread)
    struct BeepCall {
        unsigned frequency, ms;
    };
    std::vector<BeepCall> beeps;
};

// ---- the Log menu and its dialog ----

TEST_F(MainLog, TheLogMenuGoesThroughItsThreeStates) {
    MakeCounting();
    // Not set up: only the setup is offered.
    ExpectLogMenu(true, false, false);

    const std::string name = logs / "mylog.csv";
    SetupAnswers(name, "5");
    form->FileLogSetup->Click();
    EXPECT_EQ(modal.Shown(), std::vector<std::string>{"   Tovi File Log Setup"});
    EXPECT_EQ(form->LogFileName, name);
    EXPECT_EQ(form->LogFileIntv, 5);
    EXPECT_TRUE(form->LogSetup);
    EXPECT_FALSE(std::filesystem::exists(name)) << "the setup makes no file";
    ExpectLogMenu(true, true, false);

    form->FileLogStart->Click();
    EXPECT_TRUE(form->FileLogOn);
    ExpectLogMenu(false, false, true);
    ASSERT_TRUE(std::filesystem::exists(name)) << "the start's trial makes the file";
    EXPECT_EQ(std::filesystem::file_size(name), 0u);
    EXPECT_FALSE(form->LogFile->IsOpen()) << "the trial leaves the file closed";

    form->FileLogStop->Click();
    EXPECT_FALSE(form->FileLogOn);
    ExpectLogMenu(true, true, false);

    // Any stop of acquisition turns a running log off the same way.
    form->FileLogStart->Click();
    ASSERT_TRUE(form->FileLogOn);
    form->StopAcquisition(false);
    EXPECT_FALSE(form->FileLogOn);
    ExpectLogMenu(true, true, false);
    ExpectNoBox(boxes);
}

TEST_F(MainLog, AFileThatCannotBeCreatedIsReportedAndTheLogStaysOff) {
    MakeCounting();
    form->LogFileName = logs / "missing-folder/tovilog.csv";
    form->FileLogStart->Enabled = true;
    form->FileLogStart->Click();
    ExpectOneBox(boxes, CreateFailure, "  Tovi", MB_OK | MB_ICONERROR, form->Handle());
    EXPECT_FALSE(form->FileLogOn);
    ExpectLogMenu(true, true, false);
}

TEST_F(MainLog, ANamedPipeAtTheNameWarnsAndLeavesTheLogOffWithoutWaiting) {
    // Opened for writing, a pipe would take lines until its buffer is full and then hold the
    // log's thread in a write for good.
    MakeCounting();
    form->LogFileName = logs / "pipe.csv";
    ASSERT_EQ(::mkfifo(form->LogFileName.c_str(), 0600), 0);
    form->FileLogStart->Enabled = true;
    form->FileLogStart->Click();
    EXPECT_FALSE(form->FileLogOn);
    ExpectLogMenu(true, true, false);
    // Said as the lines' failure would say it, so that a start that did not start is not silent.
    ExpectOneBox(boxes, WriteFailure, "Tovi V2", MB_OK | MB_ICONWARNING, form->Handle());
}

// The file log set to start with the program, and at its name something no line can be written
// to: the first show says so (without a screen, on stderr) and leaves the log off, and it never
// waits for a reader of a pipe.
struct OddLogFile {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    bool asRoot = false; // root writes to it unless the permissions are made to apply
};

void PrintTo(const OddLogFile& file, std::ostream* out) {
    *out << file.name;
}

class MainLogOddFile : public MainLog, public ::testing::WithParamInterface<OddLogFile> {};

// Lets a writer stuck in opening the pipe go (by opening it for reading) once the bound has
// passed, so that a start that waits fails the case instead of hanging it.
class PipeRelease {
public:
    explicit PipeRelease(std::filesystem::path pipe)
        : thread_([this, pipe] {
              std::unique_lock lock(mutex_);
              if (done_.wait_for(lock, Scaled(10s), [this] { return ended_; })) return;
              released_ = true;
              reader_ = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
          }) {}
    ~PipeRelease() {
        End();
        if (reader_ >= 0) ::close(reader_);
    }
    // True when it had to let a writer go.
    bool End() {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        done_.notify_all();
        if (thread_.joinable()) thread_.join();
        return released_;
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool ended_ = false, released_ = false;
    int reader_ = -1;
    std::thread thread_;
};

TEST_P(MainLogOddFile, AtTheProgramsStartTheLogWarnsAndStaysOff) {
    const OddLogFile& c = GetParam();
    const std::filesystem::path name = logs / "odd.csv";
    c.make(name);
    WriteSettings(8765, "LogSetup=1\nAutoStartLog=1\nLogFileIntv=0\n", "odd.csv");
    const auto status = std::filesystem::symlink_status(name);
    const std::string content = ReadableFile(name);
    {
        PipeRelease release(name);
        std::unique_ptr<TObeyFilePermissions> obey;
        if (c.asRoot) obey = std::make_unique<TObeyFilePermissions>();
        MakeCounting();
        obey.reset();
        EXPECT_FALSE(release.End()) << "the start waited for a reader of the pipe";
    }
    ASSERT_TRUE(form->FirstShowDone);
    EXPECT_TRUE(form->LogSetup);
    EXPECT_FALSE(form->FileLogOn);
    ExpectLogMenu(true, true, false);
    ExpectOneBox(boxes, WriteFailure, "Tovi V2", MB_OK | MB_ICONWARNING, form->Handle());
    // What is at the name stays as it was.
    EXPECT_EQ(std::filesystem::symlink_status(name).type(), status.type());
    EXPECT_EQ(ReadableFile(name), content);
}

INSTANTIATE_TEST_SUITE_P(
    MainLog, MainLogOddFile,
    ::testing::Values(
        OddLogFile{"NamedPipe",
                   [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        OddLogFile{"Folder",
                   [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
        OddLogFile{"LinkToDevFull",
                   [](const std::filesystem::path& p) {
                       std::filesystem::create_symlink("/dev/full", p);
                   }},
        OddLogFile{"ReadOnlyFile",
                   [](const std::filesystem::path& p) {
                       std::ofstream(p) << "an earlier line\r\n";
                       std::filesystem::permissions(p, std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::group_read |
                                                           std::filesystem::perms::others_read);
                   },
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainLog, AWriteFailureWarnsAndTheProgramGoesOn) {
    MakeCounting();
    int wakes = 0;
    const auto wake = [&] {
        {
            std::lock_guard lock(form->SpectrumLock);
            NewestLine.Made = true;
            NewestLine.DisplayStart = 1000;
            NewestLine.BinWidth = 0.5;
            NewestLine.FullScaleRef = 1;
            NewestLine.Power = {1e-3, double(++wakes) * 1e-4};
        }
        NewLogData = true;
        SetEvent(form->LogEvent);
    };
    // A full file system: the file opens and takes no byte.
    auto full = std::make_unique<TFileSizeLimit>(0);
    form->LogFileName = logs / "full.csv";
    form->FileLogStart->Enabled = true;
    form->FileLogStart->Click();
    ASSERT_TRUE(form->FileLogOn);
    wake();
    ASSERT_TRUE(PumpUntil([&] { return !boxes.Shown().empty() && !form->LogBusy; }));
    full.reset();
    EXPECT_EQ(std::filesystem::file_size(logs / "full.csv"), 0u);
    auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, WriteFailure);
    EXPECT_EQ(shown[0].caption, "Tovi V2");
    EXPECT_EQ(shown[0].type, UINT(MB_OK | MB_ICONWARNING));
    EXPECT_TRUE(shown[0].inMainThread);

    // The log still runs: with a file that takes lines, the next one is written.
    EXPECT_TRUE(form->FileLogOn);
    ExpectLogMenu(false, false, true);
    const std::string name = logs / "tovilog.csv";
    form->LogFileName = name;
    std::this_thread::sleep_for(2ms); // a new time stamp: the line differs from the last
    wake();
    ASSERT_TRUE(PumpUntil([&] {
        std::error_code error;
        return std::filesystem::exists(name, error) && std::filesystem::file_size(name, error) > 0;
    }));
    std::ifstream in(name);
    std::string line;
    std::getline(in, line);
    EXPECT_NE(line.find(",1000.000,0.500000,2, -60.000,"), std::string::npos) << line;
    EXPECT_EQ(boxes.Shown().size(), 1u) << "no further warning";
}

// Each case: what is typed into the dialog, whether OK ends it (and the values are stored),
// and the box it shows. The file's name lies in a folder of the case's own (a file of that
// name left by anything else would bring the question about an old log).
struct DialogCase {
    const char* name;
    const char* fileName; // in the case's folder, or empty
    const char* interval;
    bool accepted;
    const char* box;
};

class MainLogDialog : public MainLog, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(MainLogDialog, OkStoresOnlyValidValues) {
    const DialogCase& c = GetParam();
    const TempFolder folder;
    const std::string fileName = *c.fileName ? folder / c.fileName : std::string();
    MakeCounting();
    const std::string before = form->LogFileName;
    form->LogFileIntv = 10;
    bool openAfterOk = false;
    modal.Then(std::vector<ModalScript::Action>{
        [&](TForm&) {
            FileLogSetupDlg->FName->Text = fileName;
            FileLogSetupDlg->Intv->Text = c.interval;
            FileLogSetupDlg->OKBtn->Click();
        },
        // Reached only when the OK left the dialog open.
        [&](TForm&) {
            openAfterOk = true;
            FileLogSetupDlg->CancelBtn->Click();
        },
    });
    form->FileLogSetup->Click();
    EXPECT_EQ(modal.TimedOut(), 0);
    EXPECT_EQ(openAfterOk, !c.accepted);
    if (c.box) {
        ExpectOneBox(boxes, c.box, "  Tovi V2", MB_OK | MB_ICONERROR, form->Handle());
    } else {
        ExpectNoBox(boxes);
    }
    if (c.accepted) {
        EXPECT_EQ(form->LogFileName, fileName);
        EXPECT_EQ(form->LogFileIntv, std::stoi(c.interval));
        EXPECT_TRUE(form->LogSetup);
        ExpectLogMenu(true, true, false);
    } else {
        EXPECT_EQ(form->LogFileName, before);
        EXPECT_EQ(form->LogFileIntv, 10);
        EXPECT_FALSE(form->LogSetup);
        ExpectLogMenu(true, false, false);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MainLogDialog,
                         ::testing::Values(DialogCase{"Zero", "a.csv", "0", true, nullptr},
                                           DialogCase{"Largest", "a.csv", "9999", true, nullptr},
                                           DialogCase{"TooLarge", "a.csv", "10000", false, nullptr},
                                           DialogCase{"Negative", "a.csv", "-1", false, nullptr},
                                           DialogCase{"EmptyName", "", "5", false, nullptr},
                                           DialogCase{"EmptyInterval", "a.csv", "", false,
                                                      "The value entered is invalid..."},
                                           DialogCase{"BeyondInt", "a.csv", "99999999999", false,
                                                      "The value entered is invalid..."},
                                           DialogCase{"NotANumber", "a.csv", "1a", false,
                                                      "The value entered is invalid..."}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainLog, TheDialogShowsTheSettingsAndTakesOnlyDigitsInTheInterval) {
    MakeCounting();
    form->LogFileName = "/var/tmp/x.csv";
    form->LogFileIntv = 42;
    form->AutoStartLog = true;
    std::string keys;
    modal.Then([&](TForm&) {
        EXPECT_EQ(FileLogSetupDlg->FName->Text(), "/var/tmp/x.csv");
        EXPECT_EQ(FileLogSetupDlg->Intv->Text(), "42");
        EXPECT_TRUE(FileLogSetupDlg->AutoStart->Checked());
        EXPECT_EQ(FileLogSetupDlg->FName->MaxLength(), 127);
        for (char key : std::string("5a-\b 9.")) {
            char k = key;
            FileLogSetupDlg->IntvKeyPress(FileLogSetupDlg->Intv, k);
            if (k) keys += k;
        }
        // A change of the box is taken at once; Cancel gives the old value back.
        FileLogSetupDlg->AutoStart->Checked = false;
        EXPECT_FALSE(form->AutoStartLog);
        FileLogSetupDlg->CancelBtn->Click();
    });
    form->FileLogSetup->Click();
    EXPECT_EQ(keys, "5\b9");
    EXPECT_TRUE(form->AutoStartLog);
    EXPECT_FALSE(form->LogSetup);

    // Confirmed, the box's state stays.
    modal.Then([&](TForm&) {
        FileLogSetupDlg->AutoStart->Checked = false;
        FileLogSetupDlg->OKBtn->Click();
    });
    form->FileLogSetup->Click();
    EXPECT_FALSE(form->AutoStartLog);
    EXPECT_TRUE(form->LogSetup);
}

TEST_F(MainLog, AnExistingFileIsAppendedErasedOrRespecified) {
    MakeCounting();
    const std::string first = logs / "first.csv";
    const std::string second = logs / "second.csv";
    for (const std::string& name : {first, second})
        std::ofstream(name) << "old line\r\n";

    // Append (Yes): the file stays as it is.
    boxes.Answer(IDYES);
    SetupAnswers(first, "1");
    form->FileLogSetup->Click();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, Question);
    EXPECT_EQ(boxes.Shown()[0].type, UINT(MB_YESNOCANCEL | MB_ICONQUESTION));
    EXPECT_EQ(std::filesystem::file_size(first), 10u);

    // Respecify (Cancel): the dialog again; then Erase and Reuse (No) of the second name.
    boxes.Clear();
    boxes.Answer(IDCANCEL);
    boxes.Answer(IDNO);
    SetupAnswers(first, "1");
    SetupAnswers(second, "1");
    form->FileLogSetup->Click();
    EXPECT_EQ(modal.Shown().size(), 3u) << "the dialog came back after Respecify";
    EXPECT_EQ(boxes.Shown().size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(second)) << "Erase and Reuse deletes the file";
    EXPECT_EQ(form->LogFileName, second);
    ExpectLogMenu(true, true, false);

    // The start makes it anew, empty.
    form->FileLogStart->Click();
    ASSERT_TRUE(std::filesystem::exists(second));
    EXPECT_EQ(std::filesystem::file_size(second), 0u);
}

TEST_F(MainLog, OnlyAFileIsOfferedForAppendingOrErasing) {
    MakeCounting();
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> make;
    };
    const Case cases[] = {
        {"folder", [](const std::string& path) { return std::filesystem::create_directory(path); }},
        {"pipe", [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }},
    };
    for (const Case& c : cases) {
        const std::string name = logs / (std::string(c.name) + ".csv");
        ASSERT_TRUE(c.make(name)) << c.name;
        boxes.Clear();
        boxes.Answer(IDOK);
        boxes.Answer(IDNO); // were the question asked, this would erase it
        const std::size_t shown = modal.Shown().size();
        SetupAnswers(name, "1");
        modal.Then([](TForm&) { FileLogSetupDlg->CancelBtn->Click(); });
        form->FileLogSetup->Click();
        EXPECT_EQ(modal.Shown().size(), shown + 2) << c.name << ": the name is asked for again";
        ExpectOneBox(boxes,
                     "\"" + name +
                         "\" is a folder or a device, not a file...\n\nChoose another name for "
                         "the log file",
                     "  Tovi", MB_OK | MB_ICONERROR, form->Handle());
        EXPECT_TRUE(std::filesystem::exists(name)) << c.name;
        ExpectLogMenu(true, false, false);
    }
}

TEST_F(MainLog, AnEmptyIntervalNeverReachesTheEraseQuestion) {
    MakeCounting();
    const std::string name = logs / "precious.csv";
    std::ofstream(name) << "a week of lines\r\n";
    form->LogFileName = name;
    modal.Then(std::vector<ModalScript::Action>{
        [](TForm&) {
            FileLogSetupDlg->Intv->Text = "";
            FileLogSetupDlg->OKBtn->Click();
        },
        [](TForm&) { FileLogSetupDlg->CancelBtn->Click(); },
    });
    boxes.Answer(IDOK);
    boxes.Answer(IDNO); // were the question asked, this would erase the file
    form->FileLogSetup->Click();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "The value entered is invalid...");
    EXPECT_TRUE(std::filesystem::exists(name));
    ExpectLogMenu(true, false, false);
}

// ---- the UDP output and its settings ----

TEST_F(MainLog, TheOutputItemsStartAndStopTheSender) {
    MakeCounting();
    EXPECT_TRUE(form->StartUDPlog->Enabled());
    EXPECT_FALSE(form->StopUDPlog->Enabled());
    // Stopping what does not run only sets the items.
    form->StopUDPlogClick(form);
    EXPECT_EQ(form->UdpSender, nullptr);
    EXPECT_TRUE(form->StartUDPlog->Enabled());

    IPAddress = "127.0.0.1";
    PortNumOut = 5678;
    form->StartUDPlog->Click();
    TThread* sender = form->UdpSender;
    ASSERT_NE(sender, nullptr);
    EXPECT_FALSE(form->StartUDPlog->Enabled());
    EXPECT_TRUE(form->StopUDPlog->Enabled());
    // A second start leaves the running sender as it is.
    form->StartUDPlogClick(form);
    EXPECT_EQ(form->UdpSender, sender);

    form->StopUDPlog->Click();
    EXPECT_EQ(form->UdpSender, nullptr);
    EXPECT_FALSE(form->UdpBusy);
    EXPECT_TRUE(form->StartUDPlog->Enabled());
    EXPECT_FALSE(form->StopUDPlog->Enabled());
}

// Each case: the command, the answer typed (none: Cancel), the value stored after it, the
// error box expected.
struct SettingCase {
    const char* name;
    int item; // 0 address, 1 output port, 2 input port
    const char* answer;
    const char* stored;
    const char* error;
};

class MainLogSetting : public MainLog, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(MainLogSetting, PromptsAndErrors) {
    const SettingCase& c = GetParam();
    MakeCounting();
    IPAddress = "10.0.0.1";
    PortNumOut = 5678;
    PortNumIn = 8765;
    PromptsAllowed = true;
    TMenuItem* items[] = {form->UDPaddr, form->UDPportOut, form->UDPportIn};
    const char* prompts[] = {UdpAddressPrompt, UdpPortOutPrompt, UdpPortInPrompt};
    const char* values[] = {"10.0.0.1", "5678", "8765"};
    if (c.answer)
        dialogs.Accept(c.answer);
    else
        dialogs.Cancel();
    items[c.item]->Click();

    const auto asked = dialogs.Asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "Tovi V2");
    EXPECT_EQ(asked[0].prompt, prompts[c.item]);
    EXPECT_EQ(asked[0].value, values[c.item]);
    const std::string stored[] = {IPAddress, std::to_string(PortNumOut), std::to_string(PortNumIn)};
    EXPECT_EQ(stored[c.item], c.stored);
    if (c.error) {
        ExpectOneBox(boxes, c.error, "Tovi V2", MB_OK | MB_ICONERROR, form->Handle());
    } else {
        ExpectNoBox(boxes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainLogSetting,
    ::testing::Values(
        SettingCase{"AddressTaken", 0, "192.168.1.10", "192.168.1.10", nullptr},
        SettingCase{"AddressCancelled", 0, nullptr, "10.0.0.1", nullptr},
        SettingCase{"AddressThreeParts", 0, "1.2.3", "10.0.0.1", "Invalid IP address..."},
        SettingCase{"AddressPartTooLarge", 0, "256.1.1.1", "10.0.0.1", "Invalid IP address..."},
        SettingCase{"AddressTrailingBlank", 0, "1.2.3.4 ", "10.0.0.1", "Invalid IP address..."},
        SettingCase{"PortOutTaken", 1, "70000", "70000", nullptr},
        SettingCase{"PortOutCancelled", 1, nullptr, "5678", nullptr},
        SettingCase{"PortOutNotANumber", 1, "56x", "5678", "Invalid, non numeric, value..."},
        SettingCase{"PortInTaken", 2, "9000", "9000", nullptr},
        SettingCase{"PortInEmpty", 2, "", "8765", "Invalid, non numeric, value..."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainLog, AfterANamedSetTheSettingCommandsOnlyCheckTheStoredValues) {
    MakeCounting();
    PromptsAllowed = false;
    IPAddress = "1.2.3";
    PortNumOut = 70000;
    form->UDPaddr->Click();
    form->UDPportOut->Click();
    EXPECT_TRUE(dialogs.Asked().empty());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Invalid IP address...");
    EXPECT_EQ(PortNumOut, 70000);
    PromptsAllowed = true;
}

// ---- the command listener ----

// The listener binds the port the settings name. That port is one the system gave a probe
// a moment before; another process may take it before the window binds it (the window then
// warns and goes on without commands, as the busy-port case shows), and another port is
// tried.
TEST_F(MainLog, TheListenerBindsThePortOfTheSettings) {
    TMainForm::ListenerPortOverride = -1;
    for (int attempt = 0;; ++attempt) {
        const int port = TestSocket().Port();
        WriteSettings(port);
        Make();
        ASSERT_NE(form->IdUDPServer1, nullptr);
        if (form->IdUDPServer1->Active()) {
            EXPECT_EQ(form->IdUDPServer1->BoundPort(), port);
            EXPECT_EQ(form->IdUDPServer1->BufferSize, 16384);
            ExpectNoBox(boxes);
            break;
        }
        ASSERT_LT(attempt, 20) << "the port was taken each time; the last box:"
                              << BoxTexts(boxes.Shown());
        form->EndWorkers();
        delete form;
        form = nullptr;
        boxes.Clear();
    }
}

TEST_F(MainLog, EachCommandDatagramDoesWhatItSays) {
    MakeCounting();
    ASSERT_TRUE(form->IdUDPServer1 && form->IdUDPServer1->Active());

    // START only starts; STOP only stops.
    Send(" start\r\n");
    EXPECT_EQ(window->StartStopClicks, 1);
    EXPECT_TRUE(form->Running);
    Send("START");
    EXPECT_EQ(window->StartStopClicks, 1) << "START while running changes nothing";
    Send("Stop");
    EXPECT_EQ(window->StartStopClicks, 2);
    EXPECT_FALSE(form->Running);
    Send("STOP");
    EXPECT_EQ(window->StartStopClicks, 2) << "STOP while stopped never starts";

    IPAddress = "127.0.0.1";
    Send("udpstart");
    EXPECT_NE(form->UdpSender, nullptr);
    EXPECT_FALSE(form->StartUDPlog->Enabled());
    Send("UDPSTOP ");
    EXPECT_EQ(form->UdpSender, nullptr);
    EXPECT_TRUE(form->StartUDPlog->Enabled());
    EXPECT_TRUE(beeps.empty());

    // Anything else beeps, and only beeps.
    Send("UDP START");
    ASSERT_EQ(beeps.size(), 1u);
    EXPECT_EQ(beeps[0].frequency, 800u);
    EXPECT_EQ(beeps[0].ms, 500u);
    EXPECT_EQ(window->StartStopClicks, 2);
    EXPECT_EQ(form->UdpSender, nullptr);

    // Another address of this machine is heard too.
    Send("START", "127.0.0.2");
    EXPECT_EQ(window->StartStopClicks, 3);
    ExpectNoBox(boxes);
}

// Commands that come while the program starts are kept for the end of the start-up, the last
// of each pair; those that come during the exit are dropped without a beep.
TEST_F(MainLog, CommandsDuringTheStartUpAreKeptForItsEndAndThoseDuringTheExitDropped) {
    MakeCounting();
    form->FirstIdleDone = false;
    for (const char* command : {"STOP", " start\r\n", "UDPSTOP", "udpstart", "bogus"})
        Send(command);
    EXPECT_EQ(window->StartStopClicks, 0) << "carried out during the start-up";
    EXPECT_EQ(form->UdpSender, nullptr) << "carried out during the start-up";
    EXPECT_EQ(beeps.size(), 1u) << "an unknown command beeps when it comes";

    form->FirstIdleDone = true;
    form->CarryOutStartUpCommands();
    EXPECT_EQ(window->StartStopClicks, 1) << "the START that came after the STOP";
    EXPECT_TRUE(form->Running);
    EXPECT_NE(form->UdpSender, nullptr) << "the UDPSTART that came after the UDPSTOP";
    EXPECT_FALSE(form->StartUDPlog->Enabled());
    form->CarryOutStartUpCommands();
    EXPECT_EQ(window->StartStopClicks, 1) << "a kept command is carried out once";

    Exiting = true;
    Send("bogus");
    Send("STOP");
    EXPECT_EQ(window->StartStopClicks, 1);
    EXPECT_EQ(beeps.size(), 1u);
}

TEST_F(MainLog, OnlyThisMachineAndTheOutputHostMayCommand) {
    MakeCounting();
    const TUDPAcceptSender accept = form->IdUDPServer1->AcceptSender;
    ASSERT_TRUE(accept) << "every sender's datagram would reach the GUI thread";
    // Asked in a thread of its own, as the listener asks it: the GUI thread is not needed for
    // the answer.
    const auto heard = [&](const char* from) {
        TIdSocketHandle peer;
        peer.PeerIP = from;
        in_addr a{};
        inet_pton(AF_INET, from, &a);
        peer.PeerAddress = ntohl(a.s_addr);
        bool result = false;
        std::thread([&] { result = accept(peer); }).join();
        return result;
    };
    // The set of the first show sends to this machine.
    EXPECT_TRUE(heard("127.0.0.1"));
    EXPECT_TRUE(heard("127.1.2.3"));
    EXPECT_FALSE(heard("192.168.1.10"));

    // The address command: the new host is heard at once.
    PromptsAllowed = true;
    dialogs.Accept("192.168.1.10");
    form->UDPaddr->Click();
    ASSERT_EQ(IPAddress, "192.168.1.10");
    EXPECT_TRUE(heard("192.168.1.10"));
    EXPECT_FALSE(heard("192.168.1.11"));
    EXPECT_TRUE(heard("127.0.0.1"));

    // A settings set chosen from the list: its host, and no longer the one before.
    std::ofstream(settings / "ToviV2_Remote.ini")
        << "[GenParms]\nVersion=V2_056\nSanity_Level=5\nIPAddress=10.0.0.7\n";
    form->LoadFromClick(form);
    for (int i = 0; i < form->Configs->Items->Count(); ++i)
        if ((*form->Configs->Items)[i] == "Remote") form->Configs->ItemIndex = i;
    form->ConfigsMouseUp(form->Configs, mbLeft, {}, 0, 0);
    ASSERT_EQ(IPAddress, "10.0.0.7");
    EXPECT_TRUE(heard("10.0.0.7"));
    EXPECT_FALSE(heard("192.168.1.10"));
    EXPECT_TRUE(heard("127.0.0.1"));
    EXPECT_TRUE(beeps.empty());
    EXPECT_EQ(window->StartStopClicks, 0);
}

// A bad address in a settings set is met when the output starts: from the menu or from a
// remote UDPSTART, it is reported once, and nothing is sent to it (a host name neither: the
// sender would look it up again for every line).
TEST_F(MainLog, ABadOutputAddressWarnsOnceAndTheOutputStaysOff) {
    MakeCounting();
    for (const std::string address : {"999.1.1.1", "", "1.2.3", "no-such-host.invalid"}) {
        IPAddress = address; // as the set left it
        boxes.Clear();
        form->StartUDPlog->Click();
        Send("UDPSTART");
        Send("udpstart");
        EXPECT_EQ(form->UdpSender, nullptr) << address;
        EXPECT_TRUE(form->StartUDPlog->Enabled()) << address;
        EXPECT_FALSE(form->StopUDPlog->Enabled()) << address;
        ExpectOneBox(boxes,
                     "Invalid IP address...\n\nThe UDP output to \"" + address + "\" stays off.",
                     "Tovi V2", MB_OK | MB_ICONERROR, form->Handle());
    }
    // A good address starts it, without a word.
    IPAddress = "127.0.0.1";
    boxes.Clear();
    Send("UDPSTART");
    EXPECT_NE(form->UdpSender, nullptr);
    EXPECT_FALSE(form->StartUDPlog->Enabled());
    ExpectNoBox(boxes);
}

TEST_F(MainLog, ABusyCommandPortWarnsOnceAndTheProgramGoesOn) {
    TMainForm::ListenerPortOverride = -1;
    TestSocket holder("0.0.0.0");
    ASSERT_TRUE(holder.Bound());
    // The port's number beyond 16 bits: the listener binds the low bits, which are held.
    WriteSettings(holder.Port() + 65536);
    MakeCounting();
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find(std::to_string(holder.Port())), std::string::npos)
        << shown[0].text;
    EXPECT_EQ(shown[0].type, UINT(MB_OK | MB_ICONWARNING));
    EXPECT_FALSE(form->IdUDPServer1->Active());
    // The first show ran to its end.
    EXPECT_TRUE(form->FirstShowDone);
    EXPECT_TRUE(form->TickTimer->Enabled());
    EXPECT_NE(form->FtpThread, nullptr);
    Tick();
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

} // namespace
