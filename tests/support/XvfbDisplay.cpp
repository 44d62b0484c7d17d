/*
 * Starts Xvfb in a process group of its own and has it choose a free display number, which it
 * writes through -displayfd to a pipe whose write end is handed to the child. ReadDisplayNumber
 * waits up to 10 s for that line and turns a time-out, an early end or text that is not a number
 * into an exception carrying the server's log. The constructor stores the result as ":N" in name_.
 * On any failure it closes the pipe ends still open, stops the group, removes the temporary folder
 * and rethrows. The destructor does the same cleanup without throwing.
 */
#include "XvfbDisplay.h"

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

namespace {

// Reads the display number the server writes once it accepts clients (-displayfd).
int ReadDisplayNumber(int fd, const TXvfbDisplay& display) {
    const TChildLine line = ReadChildLine(fd, 10s);
    if (line.TimedOut)
        throw std::runtime_error("Xvfb named no display within 10 s:\n" + display.Log());
    if (line.Ended) throw std::runtime_error("Xvfb ended at start:\n" + display.Log());
    const std::string& text = line.Text;
    char* end = nullptr;
    // strtol reads leading digits and stops at the first other character, so "12" gives 12. An end
    // pointer still at the start means no digits were read, and a negative number is refused.
    const long number = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || number < 0)
        throw std::runtime_error("Xvfb said \"" + text + "\":\n" + display.Log());
    return int(number);
}

} // namespace

TXvfbDisplay::TXvfbDisplay(int width, int height) {
    const std::string xvfb = FindInPath("Xvfb");
    if (xvfb.empty()) {
        missing_ = "Xvfb is not installed (scripts/setup installs xvfb)";
        return;
    }
    std::string pattern = (fs::temp_directory_path() / "tovi-xvfb-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    folder_ = pattern;

    int output[2];
    // O_CLOEXEC keeps both pipe ends out of any program started later; the write end reaches Xvfb
    // through the StartProcessGroup call.
    if (::pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // Local connections only, no reset when the last client leaves, 24-bit colour as a
    // desktop has; the server picks a free display number and writes it to its output.
    const std::vector<std::string> args = {
        xvfb,        "-displayfd", "1",
        "-screen",   "0",          std::to_string(width) + "x" + std::to_string(height) + "x24",
        "-nolisten", "tcp",        "-noreset"};
    try {
        server_ = StartProcessGroup(args, {(fs::path(folder_) / "xvfb.log").string(), output[1]});
        ::close(output[1]);
        // The parent's copy of the write end must be closed, or the pipe would stay open after the
        // server exits. Marking it -1 keeps the catch block from closing it a second time.
        output[1] = -1;
        name_ = ":" + std::to_string(ReadDisplayNumber(output[0], *this));
    } catch (...) {
        for (const int fd : output)
            if (fd >= 0) ::close(fd);
        StopProcessGroup(server_);
        fs::remove_all(folder_);
        throw;
    }
    ::close(output[0]);
}

TXvfbDisplay::~TXvfbDisplay() {
    StopProcessGroup(server_);
    // folder_ is empty only when Xvfb was not found; the error_code overload keeps a failed
    // removal from throwing in the destructor.
    if (folder_.empty()) return;
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

std::string TXvfbDisplay::Log() const {
    return folder_.empty() ? std::string()
                           : ReadTextFile((fs::path(folder_) / "xvfb.log").string());
}
