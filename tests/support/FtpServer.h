#pragma once
// A real FTP server (pyftpdlib) for tests: one user and a home folder, on 127.0.0.1. Port 0
// (the default) takes a free port, read back with Port(); a fixed port is for a test that runs
// in a network namespace of its own. The destructor stops the server's whole process group;
// the server also dies with the test process, so a crashed test leaves nothing running.

#include <string>
#include <sys/types.h>

struct TFtpServerOptions {
    std::string User = "tovi";
    std::string Password = "secret";
    // Empty: a new temporary folder, removed with the server.
    std::string Home;
    // pyftpdlib's permission letters; "elr" gives a user who may not store files.
    std::string Permissions = "elradfmwMT";
    int Port = 0;
    // Not empty: the address the replies to PASV give instead of the server's own (a server
    // behind NAT).
    std::string PassiveAddress;
};

class TFtpServer {
public:
    // Throws std::runtime_error, with the server's log, when it does not come up within 10 s.
    explicit TFtpServer(TFtpServerOptions options = {});
    ~TFtpServer();
    TFtpServer(const TFtpServer&) = delete;
    TFtpServer& operator=(const TFtpServer&) = delete;

    int Port() const { return port_; }
    const std::string& Home() const { return home_; }
    const std::string& User() const { return options_.User; }
    const std::string& Password() const { return options_.Password; }
    // What the server logged so far (its commands and replies).
    std::string Log() const;
    // Stops the server now (the destructor does it too); returns once it has ended.
    void Stop();

private:
    void WaitForPort(int output);

    TFtpServerOptions options_;
    std::string folder_; // our temporary folder: the log, and the home when none was given
    std::string home_;
    pid_t server_ = -1;
    int port_ = 0;
};
