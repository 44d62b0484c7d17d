/*
 * Lower-cases each parameter, stores it by position, and matches the prefixed ones against the
 * three switches.
 */
#include "CommandLine.h"

#include <cctype>

TCommandLine ReadCommandLine(const std::vector<std::string>& parameters) {
    TCommandLine result;
    for (size_t i = 0; i < parameters.size(); ++i) {
        std::string p = parameters[i];
        for (char& ch : p)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        // Stored before the prefix test, so words reported as invalid are kept too.
        if (i + 1 < result.CmdParams.size()) result.CmdParams[i + 1] = p;
        if (p.empty() || (p[0] != '-' && p[0] != '/')) {
            result.Invalid.push_back("'" + p +
                                     "' is an invalid parameter (it does not begin with / or - "
                                     ").\n Ignored");
            continue;
        }
        // With the prefix overwritten, "-center" and "/center" match one text. A later switch
        // overrides an earlier one, so "-center -nocenter" leaves Centering at 2.
        p[0] = '*';
        if (p == "*center")
            result.Centering = 1;
        else if (p == "*nocenter")
            result.Centering = 2;
        else if (p == "*minimized")
            result.StartMinimized = true;
    }
    return result;
}
