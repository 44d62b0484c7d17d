// The main window's frame on a desktop with a window manager (xcb, an Xvfb and openbox of the
// test's own): at the first start the whole frame is on the screen, its title bar where it can
// be taken and dragged, and the place the exit saves is the frame's, so that the next start
// puts the window where it stood; its layout's one size is the only size the window manager
// lets it have; and the spectrum window, which the first idle turn minimises, ends as an icon
// however late the window manager comes to it. Leaves its screen grabs in the build folder
// (real-display-frame-*.png).

#include "support/MainWindowFixture.h"
#include "support/RealDisplay.h"
#include "support/ScreenGrabs.h"
#include "support/SoundRig.h"
#include "support/WindowFrames.h"

#include "IniFiles.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <memory>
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

// ---- the spectrum window at the start ----

// The first idle turn minimises the spectrum window, which was shown as it was made and placed by
// the main window's first show. The program's start, from the spectrum window's making to the
// end of the first idle turn, as the entry point runs it.
class SpectrumWindowAtTheStart : public MainWindowFrame {
protected:
    void SetUp() override {
        MainWindowFrame::SetUp();
        if (IsSkipped()) return;
        // The first idle turn readies the sound library: it finds no card here, nor a server
        // of anyone else's, and the program ends, as it does without a card.
        TRigOptions options;
        options.StartServer = false;
        noCards = std::make_unique<TSoundRig>(options);
    }

    // The forms, up to the main window's first show. The spectrum window is made afresh, as at
    // a start (an earlier case of the process may have made one).
    void MakeForms() {
        delete FSpectrum;
        FSpectrum = nullptr;
        Make(true);
    }

    void Start() {
        MakeForms();
        Application->DoIdle();
        ASSERT_TRUE(form->FirstIdleDone);
    }

    void TearDown() override {
        if (form && form->ExitFinished()) Application->CancelTerminate();
        MainWindowFrame::TearDown();
        EndPortAudio();
        noCards.reset();
    }

    // A waterfall line as the processing step draws it, which updates the spectrum window
    // while it shows.
    void DrawALine() {
        form->DrawWaterfallLine();
        Application->ProcessMessages();
    }

    std::unique_ptr<TSoundRig> noCards;
};

// The first idle turn minimises the spectrum window before the program has heard of it showing:
// the window manager comes to it only after the first idle turn, on a busy machine or on a
// desktop whose window manager comes up after the program, or it has shown it and the program
// has not heard so yet. The window ends as an icon, also once its place has fallen due (the
// window manager has framed it), and the waterfall's lines leave it be.
enum class TWindowManagerAtTheStart { Busy, ComesUpAfter, ShowsBeforeTheProgramHears };

struct StartCase {
    const char* name;
    TWindowManagerAtTheStart windowManager;
};

class SpectrumWindowMinimisedAtTheStart : public SpectrumWindowAtTheStart,
                                          public ::testing::WithParamInterface<StartCase> {};

TEST_P(SpectrumWindowMinimisedAtTheStart, EndsAsAnIcon) {
    switch (GetParam().windowManager) {
    case TWindowManagerAtTheStart::Busy: {
        const TWindowManagerHeld busy;
        Start();
        break;
    }
    case TWindowManagerAtTheStart::ComesUpAfter: {
        const TWindowManagerAway away;
        Start();
        break;
    }
    case TWindowManagerAtTheStart::ShowsBeforeTheProgramHears: {
        {
            const TWindowManagerHeld busy;
            MakeForms();
        }
        ASSERT_TRUE(WindowManagerCaughtUp());
        ASSERT_EQ(WindowManagerMark(*FSpectrum), NormalMark);
        Application->DoIdle();
        ASSERT_TRUE(form->FirstIdleDone);
        break;
    }
    }
    ASSERT_TRUE(ServeUntil([] { return WindowManagerMark(*FSpectrum) == IconicMark; }))
        << "the window manager marks it " << WindowManagerMark(*FSpectrum);
    ASSERT_TRUE(ServeUntil([] {
        const QWindow* window = FSpectrum->Widget()->windowHandle();
        return window && !window->frameMargins().isNull();
    }));
    EXPECT_EQ(int(FSpectrum->Left), form->SpLeftPos) << "its place, for its restore";
    for (int look = 0; look < 2; ++look) {
        // What the program does as it hears of the window has reached the window manager.
        ASSERT_TRUE(WindowManagerCaughtUp());
        Application->ProcessMessages();
    }
    SaveScreen(std::string("spectrum-minimised-at-the-start-") + GetParam().name);
    EXPECT_EQ(WindowManagerMark(*FSpectrum), IconicMark) << "still an icon";
    EXPECT_FALSE(ViewableOnServer(*FSpectrum));
    EXPECT_EQ(FSpectrum->WindowState(), wsMinimized);
    DrawALine();
    EXPECT_TRUE(FSpectrum->Wait->Visible()) << "not drawn while minimised";
}

INSTANTIATE_TEST_SUITE_P(
    MainWindowFrame, SpectrumWindowMinimisedAtTheStart,
    ::testing::Values(StartCase{"WindowManagerBusy", TWindowManagerAtTheStart::Busy},
                      StartCase{"WindowManagerComesUpAfter",
                                TWindowManagerAtTheStart::ComesUpAfter},
                      StartCase{"ShownBeforeTheProgramHeard",
                                TWindowManagerAtTheStart::ShowsBeforeTheProgramHears}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// The first idle turn minimises the spectrum window, and the user restores it at once at the
// task bar, both while the window manager is busy: the window manager leaves it on the screen,
// and the waterfall's lines update it; the "Spectrum" button then minimises it.
TEST_F(SpectrumWindowAtTheStart, AWindowTheWindowManagerLeftOnTheScreenIsUpdated) {
    MakeForms();
    ASSERT_TRUE(ShownOnScreen(*FSpectrum));
    ASSERT_TRUE(ServeUntil([] { return WindowManagerMark(*FSpectrum) == NormalMark; }));
    {
        const TWindowManagerHeld busy;
        Application->DoIdle();
        ASSERT_TRUE(form->FirstIdleDone);
        ActivateByWindowManager(*FSpectrum);
    }
    ASSERT_TRUE(WindowManagerCaughtUp());
    Application->ProcessMessages();
    ASSERT_EQ(WindowManagerMark(*FSpectrum), NormalMark);
    EXPECT_TRUE(ServeUntil([] { return FSpectrum->WindowState() == wsNormal; }));
    ASSERT_TRUE(FSpectrum->Wait->Visible());
    DrawALine();
    EXPECT_FALSE(FSpectrum->Wait->Visible()) << "the line is shown";
    screen_grabs::SaveGrab(screen_grabs::SettledScreen(), TOVI_BUILD_DIR,
                           "frame-spectrum-left-on-the-screen");

    form->BSpectrumClick(form->BSpectrum);
    EXPECT_TRUE(ServeUntil([] { return WindowManagerMark(*FSpectrum) == IconicMark; }));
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
