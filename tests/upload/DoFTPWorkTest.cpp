// The upload thread's pane lines for a good upload and for each failure against a real server
// (pyftpdlib), the abort of a stalled server by the fourth capture (fake servers), the pane's
// bound, and the client left disconnected after every upload.

#include "UploadRig.h"

#include "support/FakeFtpServer.h"
#include "support/FtpServer.h"

#include <QString>

#include <atomic>

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// A server that takes the connection and never says a word.
void NeverGreets(FakeFtpServer& f) {
    // Accepts the connection and then waits to be stopped, so the client waits for a greeting that
    // never comes.
    f.Accept();
    f.WaitForStop();
}

// A server that takes the login and the data connection, then never answers the store.
void NeverAnswersTheStore(FakeFtpServer& f) {
    // Logs in, goes passive, accepts the data connection and reads the STOR line, then never
    // replies, so the client hangs inside the store.
    f.Login();
    f.Passive();
    f.AcceptData();
    f.ReadLine(); // STOR
    f.WaitForStop();
}

// Helpers shared by the upload tests in the fixtures below.
class Uploads : public UploadRig {
protected:
    // A local file to upload.
    std::string LocalFile(const std::string& bytes = "picture bytes \x00\x01\xff") {
        // Every call writes the same path, so a later call replaces the bytes of an earlier one.
        const std::string path = folder / "qrss0007.jpg";
        WriteText(path, bytes);
        return path;
    }
    // Each pane line is searched for the password as plain text.
    void ExpectNoPassword(const std::string& password) {
        for (const auto& line : pane)
            EXPECT_EQ(line.find(password), std::string::npos) << "the password in: " << line;
    }
    // Holds after every upload, good or failed: the pane was written only on the GUI thread,
    // FtpBusy is cleared and the client is no longer connected.
    void ExpectEnded() {
        EXPECT_EQ(paneOutsideGuiThread, 0) << "the pane was written outside the GUI thread";
        EXPECT_FALSE(FtpBusy);
        EXPECT_FALSE(upload->FTP().Connected()) << "the client stayed connected";
    }
};

// The seven lines are the server's greeting (220), its login text (230) and then five fixed lines
// of the client's own.
TEST_F(Uploads, AGoodUploadShowsSevenLines) {
    TFtpServer server;
    std::filesystem::create_directory(server.Home() + "/web");
    StartUpload("127.0.0.1", server.Port(), server.User(), server.Password(), "/web");
    const std::string local = LocalFile();
    RequestUpload(local, "qrss.jpg");
    ASSERT_TRUE(WaitForLine("Disconnected")) << ::testing::PrintToString(pane);
    ASSERT_EQ(pane.size(), 7u) << ::testing::PrintToString(pane);
    EXPECT_EQ(pane[0].rfind("220", 0), 0u) << "the greeting: " << pane[0];
    EXPECT_EQ(pane[1].rfind("230", 0), 0u) << "the login text: " << pane[1];
    EXPECT_EQ(
        Lines(pane.begin() + 2, pane.end()),
        (Lines{"Connected...", "Directory successfully set to /web", "Uploading the file qrss.jpg",
               "qrss.jpg  successfully uploaded", "Disconnected"}));
    // The stored file must equal the local one byte for byte.
    EXPECT_EQ(ReadText(server.Home() + "/web/qrss.jpg"), ReadText(local));
    EXPECT_EQ(beeps, 0);
    ExpectNoPassword(server.Password());
    ExpectEnded();
}

// Without a directory no "Directory successfully set" line is written, so six lines come instead
// of seven.
TEST_F(Uploads, WithoutADirectoryTheFileGoesToTheLoginFolder) {
    TFtpServer server;
    StartUpload("127.0.0.1", server.Port(), server.User(), server.Password());
    const std::string local = LocalFile();
    RequestUpload(local, "qrss.jpg");
    ASSERT_TRUE(WaitForLine("Disconnected")) << ::testing::PrintToString(pane);
    EXPECT_EQ(pane.size(), 6u) << ::testing::PrintToString(pane);
    EXPECT_FALSE(PaneHas("Directory successfully set to /"));
    EXPECT_EQ(ReadText(server.Home() + "/qrss.jpg"), ReadText(local));
}

// greetings is the number of server lines before the tail: 0 when nothing listens, 1 when the
// login fails after the greeting, 2 once the login text is shown too.
struct FailureCase {
    const char* name;
    std::string password;    // empty: the server's
    bool closedPort = false; // nothing listens
    std::string directory;   // a directory that does not exist
    std::string permissions; // the user may not store
    Lines tail;              // the lines after the greeting and the login text
    std::size_t greetings;   // the server's own lines before the tail
    int beeps;
};

class UploadFailures : public Uploads, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UploadFailures, EachFailureShowsItsLinesAndLeavesTheClientDisconnected) {
    const FailureCase c = GetParam();
    TFtpServerOptions options;
    if (!c.permissions.empty()) options.Permissions = c.permissions;
    TFtpServer server(options);
    // The port is read before Stop, so the client connects to a port where nothing listens any
    // more.
    int port = server.Port();
    if (c.closedPort) server.Stop();
    StartUpload("127.0.0.1", port, server.User(),
                c.password.empty() ? server.Password() : c.password, c.directory);
    RequestUpload(LocalFile(), "qrss.jpg");
    ASSERT_TRUE(WaitForLine(c.tail.back())) << ::testing::PrintToString(pane);
    ASSERT_EQ(pane.size(), c.greetings + c.tail.size()) << ::testing::PrintToString(pane);
    if (c.greetings > 0) {
        EXPECT_EQ(pane[0].rfind("220", 0), 0u) << pane[0];
    }
    EXPECT_EQ(Lines(pane.begin() + long(c.greetings), pane.end()), c.tail);
    EXPECT_EQ(beeps, c.beeps);
    // PaneHas compares whole lines: the RefusedStore tail ends in "Disconnected with errors...",
    // yet a plain "Disconnected" line must be absent.
    EXPECT_FALSE(PaneHas("Disconnected"));
    ExpectNoPassword(server.Password());
    ExpectNoPassword("wrong-secret");
    ExpectEnded();
    // No case may leave a stored file in the server's home.
    EXPECT_FALSE(std::filesystem::exists(server.Home() + "/qrss.jpg"));
}

// Login and connection failures beep once; a missing directory and a refused store do not beep.
// The "elr" permissions (pyftpdlib: change folder, list, read) leave out writing, so STOR is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Pane, UploadFailures,
    ::testing::Values(FailureCase{"WrongPassword",
                                  "wrong-secret",
                                  false,
                                  {},
                                  {},
                                  {"Connect error. Maybe incorrect username or password ?"},
                                  1,
                                  1},
                      FailureCase{"RefusedConnection",
                                  {},
                                  true,
                                  {},
                                  {},
                                  {"FTP Connection Error - check the server address"},
                                  0,
                                  1},
                      FailureCase{"MissingDirectory",
                                  {},
                                  false,
                                  "/nowhere",
                                  {},
                                  {"Connected...", "No such file or directory."},
                                  2,
                                  0},
                      FailureCase{"RefusedStore",
                                  {},
                                  false,
                                  {},
                                  "elr",
                                  {"Connected...", "Uploading the file qrss.jpg",
                                   "Put error. Error message is Not enough privileges.",
                                   "Disconnected with errors..."},
                                  2,
                                  0}),
    [](const auto& info) { return std::string(info.param.name); });

// A server that repeats the password in a failure that the pane shows: the line comes, the
// password in it does not.
struct EchoCase {
    // script plays the server's side of the conversation; directory is the one the client is told
    // to change to, empty for none.
    const char* name;
    std::function<void(FakeFtpServer&)> script;
    std::string directory;
    std::string line; // the pane's line for the server's reply
};

class PasswordEchoes : public Uploads, public ::testing::WithParamInterface<EchoCase> {};

// The fake server repeats the password in its reply. The pane line has to show the reply with each
// copy replaced by eight asterisks, while the server must still have received "PASS hunter2".
TEST_P(PasswordEchoes, ThePaneNeverShowsThePassword) {
    const EchoCase& c = GetParam();
    FakeFtpServer fake(c.script);
    StartUpload("127.0.0.1", fake.Port(), "u", "hunter2", c.directory);
    RequestUpload(LocalFile(), "qrss.jpg");
    ASSERT_TRUE(WaitForLine("Connected...")) << "the upload did not end";
    EXPECT_TRUE(PaneHas(c.line)) << ::testing::PrintToString(pane);
    EXPECT_TRUE(fake.WaitForCommand("PASS hunter2")) << "the password was not sent";
    ExpectNoPassword("hunter2");
    ExpectEnded();
}

INSTANTIATE_TEST_SUITE_P(
    Reply, PasswordEchoes,
    ::testing::Values(EchoCase{"ChangeDirectory",
                               [](FakeFtpServer& f) {
                                   f.Login();
                                   f.ReadLine(); // CWD
                                   // The password follows the user name after ":", the form the
                                   // masking has to catch.
                                   f.Send("550 /web: no such folder for u:hunter2");
                                   f.WaitForStop();
                               },
                               "/web", "/web: no such folder for u:********"},
                      EchoCase{"Store",
                               [](FakeFtpServer& f) {
                                   f.Login();
                                   f.Passive();
                                   f.AcceptData();
                                   f.ReadLine(); // STOR
                                   // A two-line reply (553- then 553). The pane joins both texts
                                   // with a newline and masks the password in each.
                                   f.Send("553-hunter2 may not store here");
                                   f.Send("553 (hunter2)");
                                   f.WaitForStop();
                               },
                               "",
                               "Put error. Error message is ******** may not store here\n"
                               "(********)"}),
    [](const auto& info) { return std::string(info.param.name); });

// The .invalid name never resolves, and the failed lookup shows the same line and the same single
// beep as a refused connection.
TEST_F(Uploads, AnUnresolvableServerIsAConnectionError) {
    StartUpload("no-such-host.invalid", 21, "u", "p");
    RequestUpload(LocalFile(), "qrss.jpg");
    ASSERT_TRUE(WaitForLine("FTP Connection Error - check the server address"))
        << ::testing::PrintToString(pane);
    EXPECT_EQ(beeps, 1);
    ExpectEnded();
}

// Here the server is reached and the login works, yet a local file that cannot be read ends the
// upload with the unspecified error.
TEST_F(Uploads, AMissingLocalFileIsAnUnspecifiedUploadError) {
    TFtpServer server;
    StartUpload("127.0.0.1", server.Port(), server.User(), server.Password());
    RequestUpload(folder / "gone.jpg", "qrss.jpg");
    ASSERT_TRUE(WaitForLine("Disconnected with errors...")) << ::testing::PrintToString(pane);
    EXPECT_TRUE(PaneHas("Unspecified error during the FTP upload..."));
    ExpectEnded();
}

// ---- servers that stop answering: the fourth capture during the upload aborts it -----------

struct StallCase {
    const char* name;
    std::function<void(FakeFtpServer&)> script;
};

class Stalls : public Uploads, public ::testing::WithParamInterface<StallCase> {};

// A capture made while an upload runs is counted in PendingCaptures and not uploaded; the fourth
// such capture cuts the stalled upload short.
TEST_P(Stalls, TheFourthCaptureDuringTheUploadAbortsIt) {
    FakeFtpServer fake(GetParam().script);
    StartUpload("127.0.0.1", fake.Port(), "u", "p");
    StartCapture();
    ASSERT_TRUE(Capture(Job(folder / "qrss0000", 2)));
    // Waits until the upload thread has marked itself busy, so the captures below really fall
    // during the upload.
    ASSERT_TRUE(PumpUntil([] { return FtpBusy.load(); }, 5s));
    // For the server that stalls at the store, wait until STOR has arrived, so the stall is inside
    // the transfer and not at the greeting.
    if (std::string(GetParam().name) == "AtTheStore") {
        ASSERT_TRUE(fake.WaitForCommand("STOR"));
    }
    std::this_thread::sleep_for(100ms);

    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(Capture(Job(folder / ("qrss000" + std::to_string(i)), 2)));
        EXPECT_EQ(PendingCaptures, i) << "capture " << i << " during the upload";
    }
    Pump(100ms);
    EXPECT_TRUE(FtpBusy) << "three captures do not abort the upload";
    EXPECT_FALSE(PaneHas("FTP upload aborted due to non response by the server"));

    // The fourth capture must end the upload at once and not wait for a network time-out, hence
    // the 5 s bound.
    const auto start = Clock::now();
    ASSERT_TRUE(Capture(Job(folder / "qrss0004", 2)));
    ASSERT_TRUE(WaitForLine("Disconnected with errors...")) << ::testing::PrintToString(pane);
    EXPECT_LT(Clock::now() - start, 5s) << "the abort waited for a time-out";
    ASSERT_GE(pane.size(), 2u);
    // The abort line comes just before the closing "Disconnected with errors...".
    EXPECT_EQ(pane[pane.size() - 2], "FTP upload aborted due to non response by the server");
    // Afterwards UploadAborted is clear and the pending count is back to 0, ready for the next
    // capture.
    EXPECT_FALSE(UploadAborted);
    EXPECT_EQ(PendingCaptures, 0);
    EXPECT_EQ(beeps, 0);
    ExpectEnded();
    const auto commands = fake.Commands();
    // At most the first capture was stored; none of the four made during the upload started a STOR
    // of its own.
    EXPECT_LE(std::count_if(commands.begin(), commands.end(),
                            [](const std::string& c) { return c.rfind("STOR", 0) == 0; }),
              1)
        << "a capture made during the upload was uploaded too";
}

INSTANTIATE_TEST_SUITE_P(Server, Stalls,
                         ::testing::Values(StallCase{"Silent", NeverGreets},
                                           StallCase{"AtTheStore", NeverAnswersTheStore}),
                         [](const auto& info) { return std::string(info.param.name); });

// The close box aborts a running upload without UploadAborted: the transfer it cuts was never
// stored, whatever the client made of the abort.
class CloseBoxAborts : public Uploads, public ::testing::WithParamInterface<StallCase> {};

// An 8 MiB file cannot pass through the socket buffers to a server that stops reading, so the
// transfer is still running when the abort comes.
TEST_P(CloseBoxAborts, ACutTransferIsNeverReportedAsUploaded) {
    FakeFtpServer fake(GetParam().script);
    StartUpload("127.0.0.1", fake.Port(), "u", "p");
    RequestUpload(LocalFile(std::string(8 << 20, 'x')), "qrss.jpg");
    ASSERT_TRUE(fake.WaitForCommand("STOR"));
    std::this_thread::sleep_for(200ms); // the store waits, or the buffers fill
    upload->AbortUpload();
    ASSERT_TRUE(WaitForLine("Disconnected with errors...")) << ::testing::PrintToString(pane);
    EXPECT_FALSE(PaneHas("qrss.jpg  successfully uploaded")) << ::testing::PrintToString(pane);
    EXPECT_FALSE(PaneHas("Disconnected"));
    ASSERT_GE(pane.size(), 2u);
    EXPECT_EQ(pane[pane.size() - 2], "Unspecified error during the FTP upload...");
    EXPECT_EQ(beeps, 0);
    ExpectEnded();
}

INSTANTIATE_TEST_SUITE_P(Server, CloseBoxAborts,
                         ::testing::Values(StallCase{"NeverAnswersTheStore", NeverAnswersTheStore},
                                           StallCase{"ReadsNoneOfTheFile",
                                                     [](FakeFtpServer& f) {
                                                         f.Login();
                                                         f.Passive();
                                                         f.AcceptData();
                                                         f.ReadLine();
                                                         // Tells the client to send, then never reads the
                                                         // data connection.
                                                         f.Send("150 go on"); // reads nothing
                                                         f.WaitForStop();
                                                     }}),
                         [](const auto& info) { return std::string(info.param.name); });

// UploadAborted is set before the abort, and the next request, sent to a real server after
// SetLogin, must still store its file in full ("second").
TEST_F(Uploads, AfterAnAbortTheNextCaptureUploadsAfresh) {
    TFtpServer server;
    FakeFtpServer fake(NeverGreets);
    StartUpload("127.0.0.1", fake.Port(), "u", "p");
    RequestUpload(LocalFile(), "qrss.jpg");
    ASSERT_TRUE(PumpUntil([] { return FtpBusy.load(); }, 5s));
    UploadAborted = true;
    upload->AbortUpload();
    ASSERT_TRUE(WaitForLine("Disconnected with errors..."));

    pane.clear();
    upload->SetLogin(TFtpLogin{"127.0.0.1", server.Port(), server.User(), server.Password()});
    RequestUpload(LocalFile("second"), "qrss.jpg");
    ASSERT_TRUE(WaitForLine("Disconnected")) << ::testing::PrintToString(pane);
    EXPECT_EQ(ReadText(server.Home() + "/qrss.jpg"), "second");
}

// The program's end refuses new uploads. A request made before, which the thread has not taken
// yet (it is busy with an upload that the close then aborts), and one made after, never connect.
TEST_F(Uploads, OnceUploadsAreRefusedNoUploadBegins) {
    // The fake server counts each connection it accepts.
    std::atomic<int> connections{0};
    FakeFtpServer fake(CountsAndNeverGreets(connections));
    StartUpload("127.0.0.1", fake.Port(), "u", "p");
    RequestUpload(LocalFile(), "qrss.jpg");
    ASSERT_TRUE(PumpUntil([&] { return connections == 1 && FtpBusy; }, 5s));
    // This request is queued while the thread is busy with the first upload.
    RequestUpload(LocalFile("next"), "qrss.jpg"); // waits for the thread

    // After RefuseNewUploads, neither the queued request nor the one made afterwards may connect.
    // The abort ends the first upload with the connection error line, so the pane holds that line
    // alone and the count stays at 1.
    upload->RefuseNewUploads();
    RequestUpload(LocalFile("after"), "qrss.jpg");
    upload->AbortUpload(); // the close box's abort
    ASSERT_TRUE(PumpUntil([&] {
        return PaneHas("FTP Connection Error - check the server address");
    })) << ::testing::PrintToString(pane);
    // Time enough for a connection that must not come.
    Pump(500ms);
    EXPECT_EQ(connections, 1);
    EXPECT_FALSE(FtpBusy);
    EXPECT_EQ(pane, Lines{"FTP Connection Error - check the server address"});

    // The thread still ends when told to.
    upload->Finish();
    EXPECT_TRUE(PumpUntil([&] { return upload->Finished(); }, 5s));
}

// With the server stopped, each upload fails at once with one line and one beep. After
// MaxMessageLines + 5 uploads the pane holds exactly MaxMessageLines lines.
TEST_F(Uploads, ThePaneKeepsTheNewestLinesWithinItsBound) {
    TFtpServer server;
    const int port = server.Port();
    server.Stop(); // each upload: one line, at once
    StartUpload("127.0.0.1", port, "u", "p");
    const int uploads = TDoFTPWork::MaxMessageLines + 5;
    for (int i = 0; i < uploads; ++i) {
        RequestUpload(LocalFile(), "qrss.jpg");
        // The beep comes after the line: once it is counted, the line is in the pane.
        ASSERT_TRUE(PumpUntil([&] { return beeps == i + 1 && !FtpBusy; })) << "upload " << i;
    }
    EXPECT_EQ(pane.front(), "FTP Connection Error - check the server address");
    EXPECT_EQ(pane.size(), std::size_t(TDoFTPWork::MaxMessageLines));
}

// Destroying the upload object while it waits for a greeting must end its thread within 5 s and
// leave FtpBusy clear. The form's FtpThread is cleared along with it before a new StartUpload.
TEST_F(Uploads, TheThreadEndsWhenFinishedAndWhenDestroyedDuringAnUpload) {
    FakeFtpServer fake(NeverGreets);
    StartUpload("127.0.0.1", fake.Port(), "u", "p");
    RequestUpload(LocalFile(), "qrss.jpg");
    ASSERT_TRUE(PumpUntil([] { return FtpBusy.load(); }, 5s));
    const auto start = Clock::now();
    upload.reset(); // aborts the connection attempt and joins
    form.FtpThread = nullptr;
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_FALSE(FtpBusy);

    StartUpload("127.0.0.1", fake.Port(), "u", "p");
    upload->Finish();
    ASSERT_TRUE(PumpUntil([&] { return upload->Finished(); }, 5s));
}

} // namespace

namespace {

// FtpLoginFromSettings builds the login from the globals Server, userName and Password and from
// form.FTPPort. They are cleared at the end so later tests start with empty settings.
TEST_F(Uploads, TheLoginComesFromTheSettingsAsEnableUploadTakesThem) {
    Server = "ftp.example.org";
    userName = "op";
    Password = "pw";
    form.FTPPort = 23;
    const TFtpLogin login = FtpLoginFromSettings();
    EXPECT_EQ(login.Host, "ftp.example.org");
    EXPECT_EQ(login.Port, 23);
    EXPECT_EQ(login.Username, "op");
    EXPECT_EQ(login.Password, "pw");
    Server.clear();
    userName.clear();
    Password.clear();
}

} // namespace
