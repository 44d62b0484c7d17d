// The test thread is the GUI thread: the workers' hand-over runs when the tests pump it.
#include "Classes.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    SetMainThread();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
