#pragma once
// One offscreen application for the drawing benchmarks (fonts and windows need it), made at
// the first call and kept until the process ends: the class library's, so that its forms can be
// made too.

#include "Forms.h"

#include <QApplication>

#include <cstdlib>

inline void NeedApplication() {
    static int argc = 1;
    static char name[] = "tovi_bench";
    static char* argv[] = {name, nullptr};
    static const bool made = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        if (!QCoreApplication::instance()) new TApplication(argc, argv);
        return true;
    }();
    (void)made;
}
