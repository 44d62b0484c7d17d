/*
 * Runs a pyftpdlib server as a child process group with its own temporary folder, and stops it and
 * removes the folder on destruction. The constructor builds the command line, hands the child a
 * log file and the write end of a pipe, then blocks until the child writes one line "PORT n" on
 * that pipe. Every error thrown during start-up includes the server's log.
 */
#include "FtpServer.h"

#include "ProcessGroup.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TFtpServer::TFtpServer(TFtpServerOptions options) : options_(std::move(options)) {
    std::string pattern = (fs::temp_directory_path() / "tovi-ftp-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    folder_ = pattern;
    home_ = options_.Home.empty() ? (fs::path(folder_) / "home").string() : options_.Home;
    fs::create_directories(home_);

    std::vector<std::string> args = {
        "/usr/bin/python3", TOVI_FTP_SERVER_SCRIPT, "--user", options_.User,
        "--password",       options_.Password,      "--home", home_,
        "--perm",           options_.Permissions,   "--port", std::to_string(options_.Port)};
    if (!options_.PassiveAddress.empty()) {
        args.push_back("--masquerade");
        args.push_back(options_.PassiveAddress);
    }
    const std::string log = (fs::path(folder_) / "server.log").string();

    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    try {
        server_ = StartProcessGroup(args, {log, output[1]});
        ::close(output[1]);
        // Our copy of the write end must be closed so that a child which exits makes the read
        // report Ended instead of waiting out the 10 s; -1 keeps the catch from closing it twice.
        output[1] = -1;
        WaitForPort(output[0]);
    } catch (...) {
        // Closes whichever pipe ends are still open, stops the group and removes the folder before
        // rethrowing.
        for (const int fd : output)
            if (fd >= 0) ::close(fd);
        Stop();
        fs::remove_all(folder_);
        throw;
    }
    ::close(output[0]);
}

TFtpServer::~TFtpServer() {
    Stop();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

void TFtpServer::WaitForPort(int output) {
    const TChildLine line = ReadChildLine(output, 10s);
    if (line.TimedOut)
        throw std::runtime_error("the FTP server gave no port within 10 s:\n" + Log());
    if (line.Ended) throw std::runtime_error("the FTP server ended at start:\n" + Log());
    const std::string& text = line.Text;
    // Only "PORT " followed by a positive number is accepted: "PORT 2121" gives 2121, while "PORT
    // 0" or any other text throws.
    if (text.rfind("PORT ", 0) != 0 || (port_ = std::atoi(text.c_str() + 5)) <= 0)
        throw std::runtime_error("the FTP server said \"" + text + "\":\n" + Log());
}

void TFtpServer::Stop() {
    StopProcessGroup(server_);
}

std::string TFtpServer::Log() const {
    return ReadTextFile((fs::path(folder_) / "server.log").string());
}
