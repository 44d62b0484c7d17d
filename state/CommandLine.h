#pragma once
// The program's command line: switches that begin with "-" or "/", in any case: "center",
// "nocenter" and "minimized". Other words with a prefix are ignored silently; a word without
// one is reported and ignored.

#include <array>
#include <string>
#include <vector>

struct TCommandLine {
    // Parameter i (counted from 1) lower-cased in entry i; entry 0 holds none. Parameters past
    // the 63rd are not kept.
    std::array<std::string, 64> CmdParams;
    int Centering = 0; // 0 neither switch, 1 "center", 2 "nocenter"
    bool StartMinimized = false;
    // The message for each parameter without a prefix, in order.
    std::vector<std::string> Invalid;
};

TCommandLine ReadCommandLine(const std::vector<std::string>& parameters);
