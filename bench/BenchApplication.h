#pragma once
// One offscreen application for the drawing and window benchmarks (fonts and windows need it),
// made at the first call and kept until the process ends. It is the class library's
// application, so the program's own forms can be made too.

#include "Forms.h"

#include <cstdlib>

inline void NeedApplication() {
    static int argc = 1;
    static char name[] = "tovi_bench";
    static char* argv[] = {name, nullptr};
    static const bool made = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        if (!Application) new TApplication(argc, argv);
        return true;
    }();
    (void)made;
}
