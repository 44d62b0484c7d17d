// The main window's frame on a desktop with a window manager (xcb, an Xvfb and openbox of the
// test's own): at the first start the whole frame is on the screen, its title bar where it can
// be taken and dragged, and the place the exit saves is the frame's, so that the next start
// puts the window where it stood; its layout's one size is the only size the window manager
// lets it have. Leaves its screen grabs in the build folder (real-display-frame-*.png).

#include "support/MainWindowFixture.h"
#include "support/RealDisplay.h"
#include "support/WindowFrames.h"

#include "IniFiles.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <string>

namespace {

void SaveScreen(const std::string& name) {
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromStdString(
        std::string(TOVI_BUILD_DIR) + "/real-display-frame-" + name + ".png"));
}

class MainWindowFrame : public MainWindowFixture {
protected:
    void SetUp() override {
        SKIP_WITHOUT_WINDOW_MANAGER();
        MainWindowFixture::SetUp();
    }

    // Ends the run as the Exit button does, then lets the window go as the program's end does.
    void ExitProgram() {
        form->BExitClick(form->BExit);
        form->EndWorkers();
        delete form;
        form = nullptr;
        Exiting = false;
        Application->CancelTerminate();
    }

    // Forms shown modally (the note on a missing settings file) answer at once.
    ModalScript modals;
};

TEST_F(MainWindowFrame, AtTheFirstStartTheWholeFrameIsOnTheScreen) {
    Make(); // no settings yet: the default place, at the top right corner of the screen
    ASSERT_TRUE(ServeUntil([&] { return Framed(*form); }));
    SaveScreen("first-start");
    const QRect frame = FrameOnScreen(*form), inside = InsideOnScreen(*form);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(frame.top(), 0) << "the frame's top at the screen's top";
    EXPECT_EQ(frame.right(), screen.right()) << "the frame's right border at the screen's edge";
    EXPECT_GE(frame.left(), 0);
    EXPECT_LE(frame.bottom(), screen.bottom());
    EXPECT_GT(inside.top(), frame.top()) << "the title bar above the window, on the screen";
    EXPECT_EQ(int(form->Top), 0);
    EXPECT_EQ(int(form->Left), frame.left());

    // A user can take it by its title bar.
    ASSERT_TRUE(DragByTitleBar(*form, -200, 100));
    EXPECT_TRUE(FramedAt(*form, frame.topLeft() + QPoint(-200, 100)));
}

// The window manager is told the main window's one size, so that no frame corner offers a size
// its layout cannot follow; the height keys change it, and the window manager is told again.
TEST_F(MainWindowFrame, TheWindowManagerKeepsTheMainWindowAtItsOneSize) {
    Make();
    ASSERT_TRUE(ServeUntil([&] { return Framed(*form); }));
    QWidget* window = form->Widget();
    for (const bool higher : {false, true}) {
        SCOPED_TRACE(higher ? "after the key +" : "as started");
        if (higher) {
            const QSize before = window->size();
            char key = '+';
            form->FormKeyPress(form, key);
            ASSERT_TRUE(ServeUntil([&] {
                return InsideSizeOnServer(window) == before + QSize(0, TMainForm::HeightStep);
            }));
        }
        const QSize inside = window->size();
        const auto hints = SizeHintsOnServer(window);
        ASSERT_TRUE(hints);
        EXPECT_EQ(hints->least, inside);
        EXPECT_EQ(hints->largest, inside);
        // A person dragging the frame's corner out, then in (the sizes users tried).
        for (const QSize asked : {QSize(1480, 775), QSize(780, 375)}) {
            SCOPED_TRACE("asked for " + std::to_string(asked.width()) + "x" +
                         std::to_string(asked.height()));
            // Moved in the same request: once it stands at the new place, the window manager
            // has done all it will do with the request.
            const QPoint place = FrameOnScreen(*form).topLeft() + QPoint(-30, 20);
            AskMoveAndResize(window, place, asked);
            ASSERT_TRUE(ServeUntil([&] { return FrameOnScreen(*form).topLeft() == place; }));
            EXPECT_EQ(InsideSizeOnServer(window), inside);
            EXPECT_EQ(window->size(), inside);
        }
    }
    SaveScreen("one-size");
}

struct PlaceCase {
    const char* name;
    QPoint drag; // by the title bar before the exit; none: where the first start put it
};

class MainWindowFramePlace : public MainWindowFrame,
                             public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(MainWindowFramePlace, TheNextStartPutsTheFrameWhereItStoodAtTheExit) {
    Make();
    ASSERT_TRUE(ServeUntil([&] { return Framed(*form); }));
    const QPoint place = FrameOnScreen(*form).topLeft() + GetParam().drag;
    if (!GetParam().drag.isNull()) {
        ASSERT_TRUE(DragByTitleBar(*form, GetParam().drag.x(), GetParam().drag.y()));
        ASSERT_TRUE(FramedAt(*form, place));
    }
    ExitProgram();
    TIniFile saved(SettingsFileName("LastUsed"));
    EXPECT_EQ(saved.ReadInteger("GenParms", "TopPos", -1), place.y());
    EXPECT_EQ(saved.ReadInteger("GenParms", "LeftPos", -1), place.x());

    Make();
    EXPECT_TRUE(FramedAt(*form, place));
    SaveScreen(std::string("next-start-") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(MainWindowFrame, MainWindowFramePlace,
                         ::testing::Values(PlaceCase{"AsFirstPlaced", {0, 0}},
                                           PlaceCase{"DraggedByItsTitleBar", {-400, 150}}),
                         [](const ::testing::TestParamInfo<PlaceCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
