// The entry's frame, in processes of their own: it makes the one application itself.

#include "WinMain.h"

#include "Dialogs.h"
#include "Forms.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct ShownBox {
    std::string text;
    UINT type = 0;
    bool applicationAlive = false;
};

// Runs a body that throws in the frame; the boxes shown, as the application's box handler gets
// them (the recorder stands in for the real box it installed).
std::vector<ShownBox> BoxesAfter(void (*raise)(), int& status) {
    std::vector<ShownBox> shown;
    int argc = 1;
    char name[] = "ToviV2";
    char* argv[] = {name, nullptr};
    status = RunApplication(argc, argv, [&]() -> int {
        SetMessageBoxHandler([&](const MessageBoxRequest& r) {
            shown.push_back({r.text, r.type, Application != nullptr});
            return IDOK;
        });
        raise();
        return 0;
    });
    return shown;
}

TEST(WinMain, AnExceptionThatLeavesTheProgramIsShownInTheApplicationsBoxes) {
    int status = 0;
    const auto shown = BoxesAfter([] { throw std::runtime_error("The sound library went away"); },
                                  status);
    EXPECT_EQ(status, 1);
    ASSERT_EQ(shown.size(), 2u) << "the boxes fell back to the standard error stream";
    EXPECT_EQ(shown[0].text, "Unexpected error.. please restart Tovi");
    EXPECT_EQ(shown[0].type, UINT(MB_OK));
    EXPECT_EQ(shown[1].text, "The sound library went away");
    EXPECT_EQ(shown[1].type, UINT(MB_OK | MB_ICONERROR));
    EXPECT_TRUE(shown[0].applicationAlive && shown[1].applicationAlive);
}

TEST(WinMain, AnExceptionOfAnyOtherKindIsShownWithAnEmptyMessage) {
    int status = 0;
    const auto shown = BoxesAfter([] { throw 42; }, status);
    EXPECT_EQ(status, 1);
    ASSERT_EQ(shown.size(), 2u) << "the boxes fell back to the standard error stream";
    EXPECT_EQ(shown[0].text, "Unexpected error.. please restart Tovi");
    EXPECT_EQ(shown[1].text, "");
}

} // namespace
