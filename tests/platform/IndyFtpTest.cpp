// The FTP client against a real server (pyftpdlib on loopback) and against small fake servers
// of our own that stall, reset or send what no FTP server should.

#include "FakeFtpServer.h"
#include "FtpServer.h"
#include "IdException.h"
#include "IdFTP.h"
#include "IdStack.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <poll.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------------------------
// Files

class TempFolder {
public:
    // mkdtemp replaces the trailing XXXXXX in place with a unique name and creates the folder, so
    // each test gets a folder of its own. It throws if that fails, so no test runs without one.
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "tovi-ftp-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    // Removes the folder and everything in it. The error_code overload keeps a failed removal from
    // throwing out of a destructor.
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // Gives the full path of a name inside the folder as a string, as in local / "a.png", ready
    // for the client and the file helpers.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// A fixed seed gives the same bytes on every run, so a failing comparison repeats. Each byte is
// the low eight bits of one 32-bit draw. The tests use a different seed each, so their files
// differ.
std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Binary mode stops any line-end translation. Opening truncates, so writing capture.jpg a second
// time replaces its content instead of leaving old bytes behind.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Reads the whole file through its buffer in binary mode, so CR, LF and NUL bytes come back
// unchanged for byte-for-byte comparison.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The client as the upload form sets it up.
void SetUpLikeTheForm(TIdFTP& ftp, int port, const std::string& user, const std::string& password) {
    ftp.Host = "127.0.0.1";
    ftp.Port = port;
    ftp.Username = user;
    ftp.Password = password;
    // With PassiveUseControlHost the data connection goes to the host of the control connection,
    // whatever address the PASV reply names. TheDataConnectionGoesToTheControlConnectionsHost
    // depends on this.
    ftp.Passive = true;
    ftp.PassiveUseControlHost = true;
    ftp.TransferType = ftBinary;
    ftp.ConnectTimeout = 0;
    ftp.ReadTimeout = 20000;
    ftp.TransferTimeout = 10000;
    // The 10 s idle time is what KeepAliveIsOnWhileATransferRuns reads back from the kernel's
    // table.
    ftp.NATKeepAlive.UseKeepAlive = true;
    ftp.NATKeepAlive.IdleTimeMS = 10000;
    ftp.NATKeepAlive.IntervalMS = 2000;
}

// What the banner events gave.
struct Banners {
    // Each event appends its message, so the sizes count how often each event fired. The handlers
    // capture this, so a Banners must stay alive as long as the client can raise the events.
    std::vector<std::string> before, after;
    void Attach(TIdFTP& ftp) {
        ftp.OnBannerBeforeLogin = [this](TObject*, const std::string& m) { before.push_back(m); };
        ftp.OnBannerAfterLogin = [this](TObject*, const std::string& m) { after.push_back(m); };
    }
};

// Runs an operation in a thread of its own, so that the test can abort it and bound the wait.
class Background {
public:
    // Joining here makes a test that returns early still wait for its operation. An operation that
    // is never aborted or ended therefore holds up the end of the test.
    ~Background() {
        if (thread_.joinable()) thread_.join();
    }
    // The exception is caught and stored because one escaping a std::thread would end the program.
    // error_ is set before done_, so once WaitFor sees the promise ready, Error() sees the
    // exception. A Background takes one Start only, since its promise can be set once.
    void Start(std::function<void()> operation) {
        thread_ = std::thread([this, operation = std::move(operation)] {
            try {
                operation();
            } catch (...) {
                error_ = std::current_exception();
            }
            done_.set_value();
        });
    }
    // Whether it ended within the time.
    bool WaitFor(std::chrono::milliseconds limit) {
        // get_future may be called only once per promise, so WaitFor may be called once. The join
        // after a ready future returns at once, because the thread has finished its work.
        if (done_.get_future().wait_for(limit) != std::future_status::ready) return false;
        thread_.join();
        return true;
    }
    // Meaningful only after WaitFor returned true. It is null when the operation returned
    // normally.
    std::exception_ptr Error() const { return error_; }

private:
    std::thread thread_;
    std::promise<void> done_;
    std::exception_ptr error_;
};

// Rethrows the stored exception to test its type. A null pointer or an exception of another type
// gives false. The text is copied only when a place for it is given.
template <class E> bool Throws(std::exception_ptr error, std::string* message = nullptr) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const E& e) {
        if (message) *message = e.what();
        return true;
    } catch (...) {
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Against a real server

class IndyFtp : public ::testing::Test {
protected:
    // Gives the fixture's client the form's settings with the server's own port and login, then
    // connects.
    void Connect(TIdFTP& ftp, const TFtpServer& server) {
        SetUpLikeTheForm(ftp, server.Port(), server.User(), server.Password());
        ftp.Connect();
    }
    // gtest builds a new fixture for each test, so each test has an empty folder of its own.
    TempFolder local;
};

TEST_F(IndyFtp, AnUploadArrivesByteForByteAndReplacesTheFileBefore) {
    TFtpServer server;
    TIdFTP ftp;
    Banners banners;
    banners.Attach(ftp);
    Connect(ftp, server);
    ASSERT_TRUE(ftp.Connected());
    // The banner events pass the server's whole line, code included, once before and once after
    // the login.
    EXPECT_EQ(banners.before, std::vector<std::string>{"220 Tovi test FTP server ready."});
    EXPECT_EQ(banners.after, std::vector<std::string>{"230 Login successful."});

    // Every byte value, CR LF and lone LF among them: a text-mode transfer would change them.
    const std::string first = RandomBytes(3 * 1024 * 1024 + 17, 1) + "\r\n\n\r";
    // The same local name is written again below, so each Put must read the file as it is at that
    // moment.
    WriteFile(local / "capture.jpg", first);
    ftp.Put(local / "capture.jpg", "tovi.jpg");
    EXPECT_EQ(ReadFile(server.Home() + "/tovi.jpg"), first);

    const std::string second = RandomBytes(1000, 2);
    WriteFile(local / "capture.jpg", second);
    // The second content is shorter than the first, so equality shows the stored file was
    // replaced, not overwritten in part.
    ftp.Put(local / "capture.jpg", "tovi.jpg", false);
    EXPECT_EQ(ReadFile(server.Home() + "/tovi.jpg"), second);

    // An empty file still gives a STOR and an empty file on the server, not an error or no file.
    WriteFile(local / "empty.jpg", "");
    ftp.Put(local / "empty.jpg", "empty.jpg");
    EXPECT_TRUE(fs::exists(server.Home() + "/empty.jpg"));
    EXPECT_EQ(fs::file_size(server.Home() + "/empty.jpg"), 0u);

    // Disconnect(true) ends with QUIT, and the 221 answer stays readable in LastCmdResult after
    // the connection is gone.
    ftp.Disconnect(true);
    EXPECT_FALSE(ftp.Connected());
    EXPECT_EQ(ftp.LastCmdResult().Code, 221) << "QUIT was not answered";
}

// ChangeDir moves relative to the current folder, so two steps reach grabs/today. "/" goes back to
// the top of the server's home.
TEST_F(IndyFtp, ChangeDirMovesTheUploadsIntoTheFolder) {
    TFtpServer server;
    fs::create_directories(server.Home() + "/grabs/today");
    TIdFTP ftp;
    Connect(ftp, server);
    ftp.ChangeDir("grabs");
    ftp.ChangeDir("today");
    WriteFile(local / "a.png", "picture");
    ftp.Put(local / "a.png", "a.png");
    EXPECT_EQ(ReadFile(server.Home() + "/grabs/today/a.png"), "picture");
    ftp.ChangeDir("/");
    ftp.Put(local / "a.png", "top.png");
    EXPECT_EQ(ReadFile(server.Home() + "/top.png"), "picture");
}

// The failed login must raise the server's 530 as a reply error without the password in its text.
// It must leave no connection, so the same client can log in afterwards with the right password.
TEST_F(IndyFtp, AWrongPasswordIsAnErrorReplyAndLeavesNoConnection) {
    TFtpServer server;
    TIdFTP ftp;
    Banners banners;
    banners.Attach(ftp);
    SetUpLikeTheForm(ftp, server.Port(), server.User(), "not-the-secret");
    try {
        ftp.Connect();
        FAIL() << "logged in with a wrong password";
    } catch (const EIdReplyRFCError& e) {
        // 530 comes from the server's answer to PASS, not from the client.
        EXPECT_EQ(e.ErrorCode, 530);
        EXPECT_EQ(std::string(e.what()).find("not-the-secret"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(ftp.Connected());
    EXPECT_EQ(banners.before.size(), 1u) << "the greeting comes before the login";
    EXPECT_TRUE(banners.after.empty());

    ftp.Password = server.Password();
    ftp.Connect();
    EXPECT_TRUE(ftp.Connected());
    EXPECT_EQ(banners.after.size(), 1u);
}

TEST_F(IndyFtp, ARefusedConnectionIsNoErrorReply) {
    int port = 0;
    {
        // The fake server ends with this scope, so nothing listens on its port afterwards and the
        // connection is refused.
        FakeFtpServer closed([](FakeFtpServer&) {});
        port = closed.Port();
    }
    TIdFTP ftp;
    SetUpLikeTheForm(ftp, port, "u", "p");
    try {
        ftp.Connect();
        FAIL() << "connected to a closed port";
    } catch (const EIdReplyError&) {
        FAIL() << "a refused connection reported as the server's answer";
    } catch (const EIdSocketError& e) {
        // The socket error keeps the system error and names the address it tried, host:port.
        EXPECT_EQ(e.LastError, ECONNREFUSED);
        EXPECT_NE(std::string(e.what()).find("127.0.0.1:" + std::to_string(port)),
                  std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(ftp.Connected());

    // The .invalid top-level domain is reserved never to resolve, so a failed lookup must also be
    // a socket error, not a reply.
    ftp.Host = "no-such-host.invalid";
    EXPECT_THROW(ftp.Connect(), EIdSocketError);
    EXPECT_FALSE(ftp.Connected());
}

// A refused CWD is a reply error whose text is the server's own reply text. The connection stays
// usable for the next upload.
TEST_F(IndyFtp, AMissingDirectoryGivesTheServersTextAndKeepsTheConnection) {
    TFtpServer server;
    TIdFTP ftp;
    Connect(ftp, server);
    try {
        ftp.ChangeDir("no-such-folder");
        FAIL() << "changed into a missing folder";
    } catch (const EIdReplyError& e) {
        EXPECT_EQ(std::string(e.what()), ftp.LastCmdResult().Text());
        EXPECT_EQ(ftp.LastCmdResult().Code, 550);
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos)
            << e.what();
    }
    EXPECT_TRUE(ftp.Connected());
    WriteFile(local / "x.gif", "gif");
    ftp.Put(local / "x.gif", "x.gif");
    EXPECT_EQ(ReadFile(server.Home() + "/x.gif"), "gif");
}

// Without write permission the server answers STOR with 550. The error's text is that answer
// without the code, and no file appears.
TEST_F(IndyFtp, AStoreTheServerRefusesIsAnErrorReply) {
    TFtpServerOptions options;
    options.Permissions = "elr"; // may list and read, not write
    TFtpServer server(options);
    TIdFTP ftp;
    Connect(ftp, server);
    WriteFile(local / "x.bmp", "bitmap");
    try {
        ftp.Put(local / "x.bmp", "x.bmp");
        FAIL() << "stored without permission";
    } catch (const EIdReplyRFCError& e) {
        EXPECT_EQ(e.ErrorCode, 550);
        EXPECT_EQ(std::string(e.what()), "Not enough privileges.");
    }
    EXPECT_FALSE(fs::exists(server.Home() + "/x.bmp"));
    EXPECT_TRUE(ftp.Connected());
}

// A local file that cannot be read must fail with an error naming it, before any STOR. The control
// connection stays up.
TEST_F(IndyFtp, ALocalFileThatCannotBeReadFailsBeforeAnythingIsSent) {
    TFtpServer server;
    TIdFTP ftp;
    Connect(ftp, server);
    try {
        ftp.Put(local / "missing.jpg", "missing.jpg");
        FAIL() << "uploaded a missing file";
    } catch (const EIdReplyError&) {
        FAIL() << "reported as the server's answer";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("missing.jpg"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(server.Home() + "/missing.jpg"));
    EXPECT_TRUE(ftp.Connected());
}

// A CR, LF or NUL in a path would end the command early and let the rest run as a second command.
// Each refusal is followed by a new Connect, so every attempt is made on a live connection.
// keep.jpg unchanged shows no DELE was ever sent.
TEST_F(IndyFtp, ALineEndInAnArgumentIsNeverSent) {
    TFtpServer server;
    WriteFile(server.Home() + "/keep.jpg", "keep");
    TIdFTP ftp;
    Connect(ftp, server);
    EXPECT_THROW(ftp.ChangeDir("x\r\nDELE keep.jpg"), EIdException);
    WriteFile(local / "a.jpg", "a");
    ftp.Connect();
    EXPECT_THROW(ftp.Put(local / "a.jpg", std::string("a.jpg\nDELE keep.jpg")), EIdException);
    ftp.Connect();
    // The explicit length 19 (5 for "a.jpg", 1 for the NUL, 13 for "DELE keep.jpg") keeps the NUL,
    // where the const char* constructor would stop at it.
    EXPECT_THROW(ftp.Put(local / "a.jpg", std::string("a.jpg\0DELE keep.jpg", 19)), EIdException);
    EXPECT_EQ(ReadFile(server.Home() + "/keep.jpg"), "keep");
}

TEST_F(IndyFtp, TheDataConnectionGoesToTheControlConnectionsHost) {
    // The server's replies to PASV name an address that is not its own (as behind NAT).
    TFtpServerOptions options;
    options.PassiveAddress = "192.0.2.1"; // TEST-NET-1: nothing answers there
    TFtpServer server(options);
    TIdFTP ftp;
    Connect(ftp, server);
    WriteFile(local / "n.jpg", "through NAT");
    ftp.Put(local / "n.jpg", "n.jpg");
    EXPECT_EQ(ReadFile(server.Home() + "/n.jpg"), "through NAT");

    // Without PassiveUseControlHost the client goes to the address in the PASV reply. The 300 ms
    // connect time-out bounds that attempt, and no m.jpg may be stored.
    ftp.PassiveUseControlHost = false;
    ftp.ConnectTimeout = 300;
    EXPECT_THROW(ftp.Put(local / "n.jpg", "m.jpg"), EIdException);
    EXPECT_FALSE(fs::exists(server.Home() + "/m.jpg"));
}

// ASCII mode is refused at Connect, and active mode at Put before anything is stored, so only
// passive binary transfers ever run.
TEST_F(IndyFtp, OnlyPassiveBinaryTransfersAreMade) {
    TFtpServer server;
    TIdFTP ftp;
    SetUpLikeTheForm(ftp, server.Port(), server.User(), server.Password());
    ftp.TransferType = ftASCII;
    EXPECT_THROW(ftp.Connect(), EIdException);
    ftp.TransferType = ftBinary;
    ftp.Connect();
    ftp.Passive = false;
    WriteFile(local / "a.jpg", "a");
    EXPECT_THROW(ftp.Put(local / "a.jpg", "a.jpg"), EIdException);
    EXPECT_FALSE(fs::exists(server.Home() + "/a.jpg"));
}

TEST_F(IndyFtp, KeepAliveIsOnWhileATransferRuns) {
    // The kernel's table shows the keep-alive timer (2) of the control connection and when it
    // fires next, in clock ticks.
    const auto timerOf = [](int localPort) -> std::pair<int, long> {
        // Each line of /proc/net/tcp holds the slot, local and remote address as hex "IP:PORT",
        // the state, "tx:rx" queues and a "kind:ticks" timer field. Only the IPv4 table is read,
        // which fits the client's 127.0.0.1.
        std::ifstream table("/proc/net/tcp");
        std::string line;
        char port[8];
        // The port is matched in the kernel's form, four upper-case hex digits after a colon: port
        // 50000 gives ":C350".
        std::snprintf(port, sizeof port, ":%04X", localPort);
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer;
            fields >> slot >> local >> remote >> state >> queues >> timer;
            // The timer field looks like "02:000003E8". Its first two hex digits are the timer
            // kind and the digits after the colon are the ticks, so 0x3E8 gives 1000 ticks. {-1,
            // 0} means the port was not found.
            if (local.size() > 5 && local.substr(local.size() - 5) == port)
                return {std::stoi(timer.substr(0, 2), nullptr, 16),
                        std::stol(timer.substr(3), nullptr, 16)};
        }
        return {-1, 0};
    };
    std::atomic<bool> storing{false};
    TIdFTP ftp;
    Background put;
    // The fake leaves STOR unanswered, so the transfer is still running while the table is read.
    FakeFtpServer fake([&](FakeFtpServer& f) {
        f.Login();
        f.Passive();
        f.AcceptData();
        f.ReadLine(); // STOR: no answer until the test has looked
        storing = true;
        f.WaitForStop();
    });
    SetUpLikeTheForm(ftp, fake.Port(), "u", "p");
    ftp.Connect();
    const int clientPort = fake.ClientPort();
    // Kind 0 means no timer, so keep-alive is off while the connection is idle between transfers.
    EXPECT_EQ(timerOf(clientPort).first, 0) << "keep-alive before the transfer";
    WriteFile(local / "k.jpg", "k");
    put.Start([&] { ftp.Put(local / "k.jpg", "k.jpg"); });
    ASSERT_TRUE(fake.WaitForCommand("STOR"));
    // Until the server's kernel acknowledges the command, the retransmit timer (1) shows.
    auto [timer, ticks] = timerOf(clientPort);
    // Polls every 5 ms for at most 2 s while the retransmit timer shows, so the keep-alive timer
    // can be seen once the command is acknowledged.
    for (const auto end = Clock::now() + 2s; timer == 1 && Clock::now() < end;) {
        std::this_thread::sleep_for(5ms);
        std::tie(timer, ticks) = timerOf(clientPort);
    }
    EXPECT_EQ(timer, 2);
    // With a 10 s idle time the next keep-alive is at most 10 s of clock ticks away.
    EXPECT_LE(ticks, 10 * ::sysconf(_SC_CLK_TCK)) << "the idle time is not 10 s";
    // Abort ends the waiting Put in its own thread. 5 s bounds that, far less than the 20 s read
    // time-out.
    ftp.Abort();
    EXPECT_TRUE(put.WaitFor(5s));

    // A transfer that ended turns it off again.
    FakeFtpServer second([&](FakeFtpServer& f) {
        f.Login();
        f.Passive();
        f.AcceptData();
        f.ReadLine();
        // A 150, the end of the data and a 226 make a complete transfer, after which the timer
        // must be off again.
        f.Send("150 go on");
        f.DataEnd();
        f.Send("226 done");
        f.WaitForStop();
    });
    ftp.Port = second.Port();
    // An abort stays in force until ResetAbort, as AnAbortEndsTheNextOperationsUntilItIsReset
    // shows, so the new connection needs it cleared first.
    ftp.ResetAbort();
    ftp.Connect();
    ftp.Put(local / "k.jpg", "k.jpg");
    EXPECT_EQ(timerOf(second.ClientPort()).first, 0) << "keep-alive after the transfer";
}

// ---------------------------------------------------------------------------------------------
// Servers that stall: Abort from another thread ends the wait at once.

// Long enough that only Abort (never a time-out) can end a wait within the tests' bounds.
void SetLongTimeouts(TIdFTP& ftp) {
    // Each of the three waits is 60 s, far beyond the 3 s bounds below.
    ftp.ConnectTimeout = 60000;
    ftp.ReadTimeout = 60000;
    ftp.TransferTimeout = 60000;
}

// The fake accepts but never greets. The 200 ms sleep lets Connect reach its wait for the greeting
// before Abort.
TEST(IndyFtpStall, AbortEndsAConnectToASilentServer) {
    TIdFTP ftp;
    Background connect;
    FakeFtpServer fake([](FakeFtpServer& f) {
        f.Accept();
        f.WaitForStop(); // never a greeting
    });
    SetUpLikeTheForm(ftp, fake.Port(), "u", "p");
    SetLongTimeouts(ftp);
    connect.Start([&] { ftp.Connect(); });
    std::this_thread::sleep_for(200ms);
    ftp.Abort();
    ASSERT_TRUE(connect.WaitFor(3s)) << "Abort did not end the wait for the greeting";
    EXPECT_TRUE(Throws<EIdOperationAborted>(connect.Error()));
    EXPECT_FALSE(ftp.Connected());
}

TEST(IndyFtpStall, AbortEndsAConnectionAttemptThatHangs) {
    // A listener whose queue is full lets the next connection attempt hang.
    FakeFtpServer full([](FakeFtpServer& f) { f.WaitForStop(); }, 0);
    TIdHandle filler(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address = IdResolveIPv4("127.0.0.1", static_cast<uint16_t>(full.Port()));
    ASSERT_EQ(::connect(filler.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    TIdFTP ftp;
    SetUpLikeTheForm(ftp, full.Port(), "u", "p");
    ftp.ConnectTimeout = 300;
    std::string message;
    try {
        ftp.Connect();
    } catch (const EIdConnectTimeout& e) {
        message = e.what();
    }
    // The connect time-out's message names its limit in milliseconds.
    EXPECT_NE(message.find("300 ms"), std::string::npos) << "no connect time-out: " << message;

    // The same hanging attempt, now with long limits, must end by Abort alone, within 3 s.
    SetLongTimeouts(ftp);
    Background connect;
    connect.Start([&] { ftp.Connect(); });
    std::this_thread::sleep_for(200ms);
    ftp.Abort();
    ASSERT_TRUE(connect.WaitFor(3s));
    EXPECT_TRUE(Throws<EIdOperationAborted>(connect.Error()));
}

// After an Abort during STOR the client must send ABOR and drop the connection. It must report the
// store as aborted, not as done.
TEST(IndyFtpStall, AbortEndsAStoreTheServerNeverAnswers) {
    TempFolder local;
    WriteFile(local / "s.jpg", RandomBytes(100000, 3));
    TIdFTP ftp;
    Background put;
    FakeFtpServer fake([](FakeFtpServer& f) {
        f.Login();
        f.Passive();
        f.AcceptData();
        f.ReadLine(); // STOR, never answered
        f.ReadLine(); // ABOR
        f.WaitForStop();
    });
    SetUpLikeTheForm(ftp, fake.Port(), "u", "p");
    SetLongTimeouts(ftp);
    ftp.Connect();
    put.Start([&] { ftp.Put(local / "s.jpg", "s.jpg"); });
    ASSERT_TRUE(fake.WaitForCommand("STOR s.jpg"));
    // The 100 ms sleep lets Put reach its wait for the reply to STOR.
    std::this_thread::sleep_for(100ms);
    ftp.Abort();
    ASSERT_TRUE(put.WaitFor(3s)) << "Abort did not end the wait for the reply to STOR";
    EXPECT_TRUE(Throws<EIdOperationAborted>(put.Error())) << "an aborted store passed as stored";
    EXPECT_TRUE(fake.WaitForCommand("ABOR"));
    EXPECT_FALSE(ftp.Connected());
}

TEST(IndyFtpStall, AbortEndsAnUploadTheServerStoppedReadingAndResetsItsData) {
    TempFolder local;
    // 32 MiB is more than the socket buffers take, so once the fake stops reading, the client's
    // writes block.
    WriteFile(local / "big.png", RandomBytes(32 * 1024 * 1024, 4));
    TIdFTP ftp;
    Background put;
    std::promise<std::string> dataEnd;
    FakeFtpServer fake([&](FakeFtpServer& f) {
        f.Login();
        f.Passive();
        f.AcceptData();
        f.ReadLine();
        f.Send("150 go on"); // and read nothing
        f.ReadLine();        // ABOR
        // DataEnd reports how the client ended the data connection. It is read after ABOR, when
        // the client has given up.
        dataEnd.set_value(f.DataEnd());
        f.WaitForStop();
    });
    SetUpLikeTheForm(ftp, fake.Port(), "u", "p");
    SetLongTimeouts(ftp);
    ftp.Connect();
    put.Start([&] { ftp.Put(local / "big.png", "big.png"); });
    ASSERT_TRUE(fake.WaitForCommand("STOR"));
    std::this_thread::sleep_for(300ms); // the buffers fill, the writes block
    ftp.Abort();
    ASSERT_TRUE(put.WaitFor(3s)) << "Abort did not end the blocked transfer";
    EXPECT_TRUE(Throws<EIdOperationAborted>(put.Error())) << "an aborted upload passed as stored";
    EXPECT_TRUE(fake.WaitForCommand("ABOR"));
    auto end = dataEnd.get_future();
    ASSERT_EQ(end.wait_for(10s), std::future_status::ready);
    // A plain close would tell the server the file is complete.
    EXPECT_EQ(end.get(), "reset");
}

// The fake accepts the data but never reads it, so after 300 ms without progress the transfer
// time-out ends the upload and drops the connection.
TEST(IndyFtpStall, ATransferThatMakesNoProgressEndsAfterTheTransferTimeout) {
    TempFolder local;
    WriteFile(local / "big.png", RandomBytes(32 * 1024 * 1024, 5));
    TIdFTP ftp;
    FakeFtpServer fake([](FakeFtpServer& f) {
        f.Login();
        f.Passive();
        f.AcceptData();
        f.ReadLine();
        f.Send("150 go on");
        f.WaitForStop();
    });
    SetUpLikeTheForm(ftp, fake.Port(), "u", "p");
    ftp.TransferTimeout = 300;
    ftp.Connect();
    std::string message;
    try {
        ftp.Put(local / "big.png", "big.png");
    } catch (const EIdReadTimeout& e) {
        message = e.what();
    }
    EXPECT_NE(message.find("300 ms"), std::string::npos) << message;
    EXPECT_FALSE(ftp.Connected());
}

// A server that accepts but never greets is ended by the 300 ms read time-out.
TEST(IndyFtpStall, AServerThatSaysNothingEndsTheWaitAfterTheReadTimeout) {
    TIdFTP ftp;
    FakeFtpServer fake([](FakeFtpServer& f) {
        f.Accept();
        f.WaitForStop();
    });
    SetUpLikeTheForm(ftp, fake.Port(), "u", "p");
    ftp.ReadTimeout = 300;
    EXPECT_THROW(ftp.Connect(), EIdReadTimeout);
    EXPECT_FALSE(ftp.Connected());
}

TEST(IndyFtpStall, PreliminaryRepliesDoNotStretchTheReadTimeout) {
    // "120" lines now and then, each well within the time-out: they count against the wait for
    // the greeting, so that the time-out ends it before the ninth comes (which the client would
    // refuse as endless preliminary replies).
    struct Case {
        // Each case names itself in the failure messages.
        const char* name;
        bool greets; // the greeting follows the second "120"
    };
    for (const Case c : {Case{"a server that only says wait", false},
                         Case{"a server that greets after two waits", true}}) {
        TIdFTP ftp;
        Banners banners;
        banners.Attach(ftp);
        FakeFtpServer fake([greets = c.greets](FakeFtpServer& f) {
            f.Accept();
            // Pause returning false ends the loop early, so the fake stops sending when the test
            // ends.
            for (int i = 0; i < 20; ++i) {
                f.Send("120 wait a moment");
                if (greets && i == 1) {
                    f.Send("220 ready");
                    break;
                }
                if (!f.Pause(300ms)) break;
            }
            f.WaitForStop();
        });
        SetUpLikeTheForm(ftp, fake.Port(), "u", "p");
        // Without AutoLogin, Connect ends after the greeting, since the fake never answers USER.
        ftp.AutoLogin = false;
        // With "120" every 300 ms and a 1000 ms time-out, the silent case times out after about
        // four lines, long before the ninth at 2400 ms. The greeting case sends "220" at about 300
        // ms.
        ftp.ReadTimeout = 1000;
        if (c.greets) {
            EXPECT_NO_THROW(ftp.Connect()) << c.name;
            EXPECT_EQ(banners.before, std::vector<std::string>{"220 ready"}) << c.name;
        } else {
            EXPECT_THROW(ftp.Connect(), EIdReadTimeout) << c.name;
            EXPECT_FALSE(ftp.Connected()) << c.name;
        }
    }
}

// An Abort holds until ResetAbort. Connect, ChangeDir and Put each fail with EIdOperationAborted,
// and a connected client is dropped. Only after ResetAbort does work succeed again.
TEST(IndyFtpStall, AnAbortEndsTheNextOperationsUntilItIsReset) {
    TempFolder local;
    TFtpServer server;
    WriteFile(local / "a.jpg", "a");
    TIdFTP ftp;
    SetUpLikeTheForm(ftp, server.Port(), server.User(), server.Password());
    ftp.Abort(); // before the connection: the work it was given for has begun
    EXPECT_THROW(ftp.Connect(), EIdOperationAborted);
    EXPECT_FALSE(ftp.Connected());
    ftp.ResetAbort();
    ftp.Connect();
    ftp.Abort();
    EXPECT_THROW(ftp.ChangeDir("/"), EIdOperationAborted);
    EXPECT_FALSE(ftp.Connected());
    EXPECT_THROW(ftp.Connect(), EIdOperationAborted);
    ftp.ResetAbort();
    ftp.Connect();
    ftp.Abort();
    EXPECT_THROW(ftp.Put(local / "a.jpg", "a.jpg"), EIdOperationAborted);
    EXPECT_FALSE(ftp.Connected());
    EXPECT_FALSE(fs::exists(server.Home() + "/a.jpg"));
    ftp.ResetAbort();
    ftp.Connect();
    ftp.Put(local / "a.jpg", "a.jpg");
    EXPECT_EQ(ReadFile(server.Home() + "/a.jpg"), "a");
}

// ---------------------------------------------------------------------------------------------
// Servers that break the protocol

TEST(IndyFtpHostile, EndlessRepliesAreRefused) {
    // The first flood is one line that never ends. The second is well-formed "220-" continuation
    // lines that never reach a final line. The client must refuse both as protocol errors.
    const std::vector<std::pair<const char*, std::string>> floods = {
        {"endless line", "220 " + std::string(1000, 'x')},
        {"endless continuation lines", "220-more\r\n"},
    };
    for (const auto& [name, chunk] : floods) {
        TIdFTP ftp;
        FakeFtpServer fake([chunk = chunk](FakeFtpServer& f) {
            f.Accept();
            // rfind with position 0 tests whether the chunk starts with "220 ".
            if (chunk.rfind("220 ", 0) == 0)
                f.Send(chunk.substr(0, 4) + chunk.substr(4)); // the line has no end
            for (int i = 0; i < 100000; ++i) {
                // For the endless line, only the x's are repeated, so the line keeps growing
                // without a new code.
                const std::string more = chunk.rfind("220 ", 0) == 0 ? chunk.substr(4) : chunk;
                // MSG_NOSIGNAL turns a send to a closed client into an error instead of SIGPIPE.
                // The first failure ends the loop once the client has given up.
                if (::send(f.Control(), more.data(), more.size(), MSG_NOSIGNAL) < 0) break;
            }
            f.WaitForStop();
        });
        SetUpLikeTheForm(ftp, fake.Port(), "u", "p");
        EXPECT_THROW(ftp.Connect(), EIdProtocolError) << name;
        EXPECT_FALSE(ftp.Connected()) << name;
    }
}

TEST(IndyFtpHostile, APasswordInTheServersReplyIsMasked) {
    TIdFTP ftp;
    Banners banners;
    banners.Attach(ftp);
    FakeFtpServer fake([](FakeFtpServer& f) {
        f.Accept();
        f.Send("220 hi");
        f.ReadLine();
        f.Send("331 pass");
        const std::string pass = f.ReadLine();
        // pass.substr(5) strips "PASS ", so the reply repeats the real password twice.
        f.Send("530 wrong password '" + pass.substr(5) + "', '" + pass.substr(5) + "'");
        f.WaitForStop();
    });
    SetUpLikeTheForm(ftp, fake.Port(), "u", "hunter2");
    try {
        ftp.Connect();
        FAIL();
    } catch (const EIdReplyRFCError& e) {
        // Each occurrence becomes eight asterisks, while "hunter2" has seven characters, so the
        // mask does not give away the length.
        EXPECT_EQ(std::string(e.what()), "wrong password '********', '********'");
    }
    EXPECT_EQ(ftp.LastCmdResult().FormattedReply().find("hunter2"), std::string::npos);
    // The fake saw the real password, so the masking applies only to what the client reports.
    EXPECT_TRUE(fake.WaitForCommand("PASS hunter2")) << "the password was not sent";
}

TEST(IndyFtpHostile, AServerThatDropsTheUploadNeitherKillsTheProcessNorPassesForSuccess) {
    // The default action, so that a send without MSG_NOSIGNAL to a dropped connection ends
    // this test program.
    std::signal(SIGPIPE, SIG_DFL);
    TempFolder local;
    // 16 MiB is still being sent when the fake resets the data connection after 100 ms.
    WriteFile(local / "big.jpg", RandomBytes(16 * 1024 * 1024, 6));
    struct Case {
        const char* name;
        bool reply; // the server says why on the control connection
    };
    for (const Case c : {Case{"with a reply", true}, Case{"without a word", false}}) {
        TIdFTP ftp;
        FakeFtpServer fake([&](FakeFtpServer& f) {
            f.Login();
            f.Passive();
            f.AcceptData();
            f.ReadLine();
            f.Send("150 go on");
            std::this_thread::sleep_for(100ms);
            // The data connection is reset mid-upload. The control connection then either carries
            // a 426, or is reset too.
            f.ResetData();
            if (c.reply) {
                f.Send("426 Connection closed; transfer aborted.");
                // Reads the client's next command after the 426 and answers it with 221.
                f.ReadLine();
                f.Send("221 bye");
            } else {
                f.ResetControl();
            }
            f.WaitForStop();
        });
        SetUpLikeTheForm(ftp, fake.Port(), "u", "p");
        ftp.Connect();
        if (c.reply) {
            try {
                ftp.Put(local / "big.jpg", "big.jpg");
                ADD_FAILURE() << c.name << ": a dropped upload passed";
            } catch (const EIdReplyRFCError& e) {
                // The server's 426 must be reported as its reply, not swallowed as success.
                EXPECT_EQ(e.ErrorCode, 426) << c.name;
            }
        } else {
            EXPECT_THROW(ftp.Put(local / "big.jpg", "big.jpg"), EIdException) << c.name;
            EXPECT_FALSE(ftp.Connected());
        }
        // Disconnect(true) after the drop must not send to a broken socket without MSG_NOSIGNAL,
        // or the default SIGPIPE action ends this program.
        ftp.Disconnect(true); // QUIT to a dropped connection: no signal either
    }
}

} // namespace
