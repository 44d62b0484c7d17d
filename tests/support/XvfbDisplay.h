#pragma once
// A real X display for the tests that look at the windows as a user's screen shows them: an Xvfb
// server of the test's own, on a display number the server picks itself (so tests running side
// by side never meet). The destructor stops the server's whole process group; the server also
// dies with the test process, so a crashed test leaves nothing running.

#include <string>
#include <sys/types.h>

class TXvfbDisplay {
public:
    // Starts the server with one screen of that size. Without Xvfb installed, Available() is
    // false and Missing() says why; throws std::runtime_error (with the server's log) when an
    // installed server does not come up within 10 s.
    TXvfbDisplay(int width, int height);
    ~TXvfbDisplay();
    TXvfbDisplay(const TXvfbDisplay&) = delete;
    TXvfbDisplay& operator=(const TXvfbDisplay&) = delete;

    bool Available() const { return server_ > 0; }
    const std::string& Missing() const { return missing_; }
    // The DISPLAY value, ":N".
    const std::string& Name() const { return name_; }
    std::string Log() const;

private:
    std::string folder_; // the log
    std::string name_;
    std::string missing_;
    pid_t server_ = -1;
};
