#include "Classes.h"

#include <gtest/gtest.h>

// The test thread is the GUI thread: the message boxes the choices show are answered in it.
int main(int argc, char** argv) {
    SetMainThread();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
