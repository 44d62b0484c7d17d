// Forms under a window manager (openbox on an Xvfb of the test's own): a form's Left, Top,
// Width and Height are those of its whole window, the frame the window manager draws
// included, and ClientWidth and ClientHeight those of its inside, as the class library has it,
// from before the window is first shown. A form put at a place shows its title bar there,
// whether it was put before or after it was first shown, and a form the user dragged reports
// where it is now. A form of one size keeps it; a dialog or box stands above the window it is
// shown over, also when that window is kept on top.

#include "Dialogs.h"
#include "Forms.h"
#include "Menus.h"
#include "StdCtrls.h"
#include "support/RealDisplay.h"
#include "support/WindowFrames.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

struct FormKind {
    const char* what;
    TFormBorderStyle border;
    bool withMenu;
};

// The kinds of window the program shows. A tool window (a utility window to the window manager)
// is left out: the program shows none, and openbox was seen, now and then, to place one shown
// again where it chose rather than where it was put.
const FormKind Kinds[] = {
    {"main window with a menu bar", bsSizeable, true},
    {"dialog", bsDialog, false},
    {"fixed single border", bsSingle, false},
};

// A form of the kind, 300 x 200 inside, not shown yet.
class Frames : public ::testing::TestWithParam<FormKind> {
protected:
    void SetUp() override {
        SKIP_WITHOUT_WINDOW_MANAGER();
        form.BorderStyle = GetParam().border;
        form.Caption = GetParam().what;
        if (GetParam().withMenu) {
            auto* item = new TMenuItem(&menu);
            item->Caption = "&File";
            menu.Items->Add(item);
            form.Menu = &menu;
        }
        form.ClientWidth = 300;
        form.ClientHeight = 200;
    }

    TMainMenu menu{nullptr}; // outlives the form that shows it
    TForm form{nullptr};
};

TEST_P(Frames, APlaceGivenBeforeTheFirstShowIsTheTitleBarsPlace) {
    // The top-left corner of the screen: the frame's corner there, the title bar on the screen.
    form.SetBounds(0, 0, form.Width, form.Height);
    form.Show();
    ASSERT_TRUE(FramedAt(form, QPoint(0, 0)));

    const QRect frame = FrameOnScreen(form), inside = InsideOnScreen(form);
    EXPECT_TRUE(frame.contains(inside)) << "the frame surrounds the window";
    EXPECT_GT(inside.top(), frame.top()) << "a title bar above the inside";
    // The class library's terms: the whole window, and its inside below the menu bar.
    EXPECT_EQ(int(form.Left), 0);
    EXPECT_EQ(int(form.Top), 0);
    EXPECT_EQ(int(form.Width), frame.width());
    EXPECT_EQ(int(form.Height), frame.height());
    EXPECT_EQ(int(form.ClientWidth), 300);
    EXPECT_EQ(int(form.ClientHeight), 200);
    EXPECT_EQ(inside.height(), 200 + form.ClientTopInWidget());
    EXPECT_EQ(GetParam().withMenu, form.ClientTopInWidget() > 0);
}

// The program shows a window and places it at once, before the window manager has framed it
// (the spectrum window is shown as it is made, and placed by the main window's first show).
TEST_P(Frames, APlaceGivenBeforeTheWindowManagerFramedTheWindowIsTheTitleBarsPlace) {
    form.Show();
    form.SetBounds(60, 300, form.Width, form.Height);
    ASSERT_TRUE(FramedAt(form, QPoint(60, 300)));
    EXPECT_EQ(int(form.Left), 60);
    EXPECT_EQ(int(form.Top), 300);
    EXPECT_EQ(int(form.ClientWidth), 300);
    EXPECT_EQ(int(form.ClientHeight), 200);
    // The window system agrees with the window: the inside lies where the frame leaves it.
    EXPECT_EQ(InsideOnScreen(form).top(),
              FrameOnScreen(form).top() + form.Widget()->windowHandle()->frameMargins().top());
}

TEST_P(Frames, AShownFormMovesByItsFrameAndKeepsItsInside) {
    form.SetBounds(40, 30, form.Width, form.Height);
    form.Show();
    ASSERT_TRUE(FramedAt(form, QPoint(40, 30)));
    const QSize whole(form.Width, form.Height);

    // What the program reads it writes back: the window stays the same size.
    form.SetBounds(500, 250, form.Width, form.Height);
    ASSERT_TRUE(FramedAt(form, QPoint(500, 250)));
    EXPECT_EQ(QSize(form.Width, form.Height), whole);
    EXPECT_EQ(int(form.ClientWidth), 300);
    EXPECT_EQ(int(form.ClientHeight), 200);

    form.Left = 120;
    ASSERT_TRUE(FramedAt(form, QPoint(120, 250)));
    form.Top = 80;
    ASSERT_TRUE(FramedAt(form, QPoint(120, 80)));

    // A new inside size keeps the frame where it is; the whole window grows by as much.
    form.ClientWidth = 340;
    ASSERT_TRUE(ServeUntil([&] { return InsideOnScreen(form).width() == 340; }));
    EXPECT_TRUE(FramedAt(form, QPoint(120, 80)));
    EXPECT_EQ(int(form.Width), whole.width() + 40);
}

TEST_P(Frames, ACentredFormCentresItsWholeWindow) {
    form.Position = poScreenCenter;
    // Shown once, so that its frame is known when it is centred at the next show.
    form.Show();
    ASSERT_TRUE(ServeUntil([&] { return Framed(form); }));
    form.Hide();
    // Shown again at a person's pace: after the window manager has let the window go.
    ASSERT_TRUE(LetGoOnScreen(form));
    form.Show();
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    ASSERT_TRUE(ServeUntil([&] {
        return Framed(form) && (FrameOnScreen(form).center() - screenCentre).manhattanLength() <= 1;
    })) << "the frame is "
        << FrameOnScreen(form).x() << "," << FrameOnScreen(form).y() << " "
        << FrameOnScreen(form).width() << "x" << FrameOnScreen(form).height() << ", its centre at "
        << FrameOnScreen(form).center().x() << "," << FrameOnScreen(form).center().y();
}

// The whole window is known before the window manager has framed it: a form put at the right
// edge of the screen by its width stands there whole once it is framed.
TEST_P(Frames, TheWholeWindowIsKnownBeforeTheFirstShow) {
    const QSize whole(form.Width, form.Height);
    EXPECT_GT(whole.width(), int(form.ClientWidth)) << "the frame's borders";
    EXPECT_GT(whole.height(), int(form.ClientHeight) + form.ClientTopInWidget()) << "the title bar";
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    form.SetBounds(screen.right() + 1 - whole.width(), 0, whole.width(), whole.height());
    form.Show();
    ASSERT_TRUE(FramedAt(form, QPoint(screen.right() + 1 - whole.width(), 0)));
    EXPECT_EQ(FrameOnScreen(form).size(), whole);
    EXPECT_EQ(FrameOnScreen(form).right(), screen.right()) << "the whole frame on the screen";
    EXPECT_EQ(int(form.ClientWidth), 300);
    EXPECT_EQ(int(form.ClientHeight), 200);
}

TEST_P(Frames, AFormDraggedByItsTitleBarTellsItsNewPlace) {
    form.SetBounds(100, 100, form.Width, form.Height);
    form.Show();
    ASSERT_TRUE(FramedAt(form, QPoint(100, 100)));
    ASSERT_TRUE(DragByTitleBar(form, 150, 70));
    ASSERT_TRUE(FramedAt(form, QPoint(250, 170)));
    EXPECT_EQ(int(form.Left), 250);
    EXPECT_EQ(int(form.Top), 170);
}

// "Stay on top" switched on and off while the window shows: the window stays up on the X
// server all along (it does not blink, nor wait for a window manager to map it again, which
// one that comes late to it may never do), and the window manager keeps it above the others
// or not as asked.
TEST_P(Frames, AShownFormPutOnTopAndBackStaysUp) {
    form.SetBounds(200, 150, form.Width, form.Height);
    form.Show();
    ASSERT_TRUE(FramedAt(form, QPoint(200, 150)));
    for (const TFormStyle style : {fsStayOnTop, fsNormal, fsStayOnTop, fsNormal}) {
        const bool onTop = style == fsStayOnTop;
        SCOPED_TRACE(onTop ? "put on top" : "put back among the others");
        {
            // A busy machine: the window manager comes to what was asked only later.
            const TWindowManagerHeld busy;
            form.FormStyle = style;
            EXPECT_TRUE(ViewableOnServer(form)) << "the window stays up";
        }
        EXPECT_TRUE(ServeUntil([&] { return KeptAbove(form.Widget()) == onTop; }));
        ASSERT_TRUE(ShownOnScreen(form));
        EXPECT_TRUE(FramedAt(form, QPoint(200, 150)));
    }
}

// ---- sizes ----

struct SizeKind {
    const char* what;
    TFormBorderStyle border;
    bool oneSize; // the user cannot change it
};

void PrintTo(const SizeKind& k, std::ostream* os) {
    *os << k.what;
}

class Sizes : public ::testing::TestWithParam<SizeKind> {
protected:
    void SetUp() override { SKIP_WITHOUT_WINDOW_MANAGER(); }
    TForm form{nullptr};
};

// A form of one size tells the window manager so (its least and largest size are its size), and
// a size asked of the window manager (as a person drags the frame's corner) leaves it as it is;
// a sizeable form takes the size asked.
TEST_P(Sizes, AFormOfOneSizeKeepsItWhateverTheWindowManagerIsAsked) {
    form.BorderStyle = GetParam().border;
    form.Caption = GetParam().what;
    form.ClientWidth = 300;
    form.ClientHeight = 200;
    form.SetBounds(150, 120, form.Width, form.Height);
    form.Show();
    ASSERT_TRUE(ShownOnScreen(form));
    const QSize inside = form.Widget()->size();
    const auto hints = SizeHintsOnServer(form.Widget());
    ASSERT_TRUE(hints);
    if (GetParam().oneSize) {
        EXPECT_EQ(hints->least, inside);
        EXPECT_EQ(hints->largest, inside);
    } else {
        EXPECT_TRUE(hints->largest.isEmpty()) << "no largest size";
    }

    for (const QSize asked : {inside + QSize(180, 120), inside - QSize(150, 100)}) {
        SCOPED_TRACE("asked for " + std::to_string(asked.width()) + "x" +
                     std::to_string(asked.height()));
        // Moved as well in the same request: once the window stands at the new place, the
        // window manager has done all it will do with it.
        const QPoint place = FrameOnScreen(form).topLeft() + QPoint(20, 10);
        AskMoveAndResize(form.Widget(), place, asked);
        ASSERT_TRUE(ServeUntil([&] { return FrameOnScreen(form).topLeft() == place; }))
            << "the window manager moved the window";
        const QSize expected = GetParam().oneSize ? inside : asked;
        EXPECT_TRUE(ServeUntil([&] {
            return InsideSizeOnServer(form.Widget()) == expected &&
                   form.Widget()->size() == expected;
        })) << "the inside is "
            << InsideSizeOnServer(form.Widget()).width() << "x"
            << InsideSizeOnServer(form.Widget()).height();
    }
}

INSTANTIATE_TEST_SUITE_P(Vcl, Sizes,
                         ::testing::Values(SizeKind{"dialog", bsDialog, true},
                                           SizeKind{"single", bsSingle, true},
                                           SizeKind{"borderless", bsNone, true},
                                           SizeKind{"sizeable", bsSizeable, false}),
                         [](const ::testing::TestParamInfo<SizeKind>& info) {
                             return std::string(info.param.what);
                         });

// A form of one size given another by the program tells the window manager its new size.
TEST_F(Sizes, AFormOfOneSizeResizedByTheProgramTellsItsNewSize) {
    form.BorderStyle = bsSingle;
    form.ClientWidth = 300;
    form.ClientHeight = 200;
    form.Show();
    ASSERT_TRUE(ShownOnScreen(form));
    form.ClientHeight = 250;
    const QSize inside(300, 250);
    ASSERT_TRUE(ServeUntil([&] { return InsideSizeOnServer(form.Widget()) == inside; }));
    const auto hints = SizeHintsOnServer(form.Widget());
    ASSERT_TRUE(hints);
    EXPECT_EQ(hints->least, inside);
    EXPECT_EQ(hints->largest, inside);
}

// ---- what is shown over a window kept on top ----

// A window kept on top, framed and active, as a user has it after "Stay on top": every dialog
// and box shown over it stands above it and is transient for it.
class OverAWindowKeptOnTop : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_WINDOW_MANAGER();
        below.Caption = "kept on top";
        below.ClientWidth = 900;
        below.ClientHeight = 600;
        below.FormStyle = fsStayOnTop;
        below.SetBounds(100, 80, below.Width, below.Height);
        below.Show();
        ASSERT_TRUE(FramedAt(below, QPoint(100, 80)));
        ASSERT_TRUE(ServeUntil([&] { return KeptAbove(below.Widget()); }));
        ASSERT_TRUE(ServeUntil([&] { return QApplication::activeWindow() == below.Widget(); }));
    }

    TForm below{nullptr};
};

struct ModalKind {
    const char* what;
    TFormBorderStyle border;
    bool held; // the window manager comes to the dialog only after it is up
};

void PrintTo(const ModalKind& k, std::ostream* os) {
    *os << k.what;
}

class ModalOverAWindowKeptOnTop : public OverAWindowKeptOnTop,
                                  public ::testing::WithParamInterface<ModalKind> {};

TEST_P(ModalOverAWindowKeptOnTop, StandsAboveIt) {
    TForm dialog(nullptr);
    dialog.BorderStyle = GetParam().border;
    dialog.Caption = GetParam().what;
    dialog.ClientWidth = 300;
    dialog.ClientHeight = 200;
    dialog.Position = poScreenCenter;
    // A busy machine: what the dialog asks of the window manager waits until it is up.
    std::optional<TWindowManagerHeld> busy;
    if (GetParam().held) busy.emplace();
    ModalScript modals;
    bool checked = false;
    modals.Then([&](TForm& shown) {
        busy.reset();
        EXPECT_TRUE(StandsOver(shown.Widget(), below.Widget()));
        checked = true;
        shown.ModalResult = mrOk;
    });
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_TRUE(checked);
}

INSTANTIATE_TEST_SUITE_P(Vcl, ModalOverAWindowKeptOnTop,
                         ::testing::Values(ModalKind{"dialog", bsDialog, false},
                                           ModalKind{"borderless", bsNone, false},
                                           ModalKind{"sizeable", bsSizeable, false},
                                           ModalKind{"dialogOnABusyMachine", bsDialog, true}),
                         [](const ::testing::TestParamInfo<ModalKind>& info) {
                             return std::string(info.param.what);
                         });

// A form shown as a dialog, not modally (the program's upload form).
TEST_F(OverAWindowKeptOnTop, AFormShownAsADialogStandsAboveIt) {
    TForm dialog(nullptr);
    dialog.Caption = "shown, not modal";
    dialog.PopupMode = pmAuto;
    dialog.ClientWidth = 300;
    dialog.ClientHeight = 200;
    dialog.Show();
    EXPECT_TRUE(StandsOver(dialog.Widget(), below.Widget()));
}

TEST_F(OverAWindowKeptOnTop, AMessageBoxStandsAboveIt) {
    for (const HWND owner : {HWND(nullptr), below.Handle()}) {
        SCOPED_TRACE(owner ? "owned by it" : "without an owner");
        const TNextBox box([&](QWidget* shown) { EXPECT_TRUE(StandsOver(shown, below.Widget())); });
        MessageBox(owner, "Over the window kept on top", "Tovi V2", MB_OK | MB_ICONWARNING);
        EXPECT_TRUE(box.Checked());
    }
}

TEST_F(OverAWindowKeptOnTop, AnInputBoxStandsAboveIt) {
    const TNextBox box([&](QWidget* shown) { EXPECT_TRUE(StandsOver(shown, below.Widget())); });
    std::string value = "12";
    EXPECT_TRUE(InputQuery("Over the window kept on top", "A value", value));
    EXPECT_TRUE(box.Checked());
}

INSTANTIATE_TEST_SUITE_P(Vcl, Frames, ::testing::ValuesIn(Kinds),
                         [](const ::testing::TestParamInfo<FormKind>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

// ---- minimised and restored ----

// A window as the spectrum window is: a fixed single border with a minimise box, 300 x 200
// inside. OnResize notes the state it is told.
class ManagedStates : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_WINDOW_MANAGER();
        form.BorderStyle = bsSingle;
        form.BorderIcons = TBorderIcons() << biSystemMenu << biMinimize;
        form.Caption = "window states";
        form.ClientWidth = 300;
        form.ClientHeight = 200;
        form.OnResize = [this](TObject*) { told.push_back(form.WindowState); };
    }

    // Waits until the window manager marks the window so (WM_STATE).
    bool MarkedAs(int mark) {
        return ServeUntil([&] { return WindowManagerMark(form) == mark; });
    }

    // Waits until OnResize has last been told the state. The form reads the window manager's
    // mark as soon as the event loop has read it; OnResize runs at the loop's next turn.
    bool LastTold(TWindowState state) {
        return ServeUntil([&] { return !told.empty() && told.back() == state; });
    }

    TForm form{nullptr};
    std::vector<TWindowState> told;
};

// The program shows a window, places it and minimises it before the window manager has taken
// it up (the spectrum window at the start): on a busy machine, or on a desktop whose window
// manager comes up only after the program (and takes up the windows it finds as they show), also
// shown again before the program has heard that the last window manager let it go. The window
// ends as an icon, also once its place has fallen due (the window manager has framed it), and
// shows at that place when restored.
TEST_F(ManagedStates, MinimisedBeforeTheWindowManagerTookItUpItEndsAsAnIcon) {
    struct Case {
        const char* what;
        bool comesUpAfter;
        bool letGoHeard; // the program has heard that the last window manager let it go
    };
    const Case cases[] = {
        {"a busy window manager", false, true},
        {"a window manager that comes up after", true, true},
        {"a window manager that comes up after, the last one's letting go unheard", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (form.Visible) {
            form.Hide();
            if (c.letGoHeard) {
                ASSERT_TRUE(LetGoOnScreen(form));
            } else {
                // The program shows the window again in the same turn of its event loop.
                ASSERT_TRUE(WaitWithoutServing(
                    [&] { return !ViewableOnServer(form) && !MarkedByWindowManager(form); }));
            }
        }
        told.clear();
        {
            std::optional<TWindowManagerHeld> busy;
            std::optional<TWindowManagerAway> away;
            if (c.comesUpAfter)
                away.emplace();
            else
                busy.emplace();
            form.Show();
            form.SetBounds(60, 300, form.Width, form.Height);
            form.WindowState = wsMinimized;
            Application->ProcessMessages();
        }
        ASSERT_TRUE(MarkedAs(IconicMark));
        // Framed: the place given before is due now; the window is asked where its frame is
        // (once the program has heard all the window manager did: a window shown again before
        // the program heard it unframed has its old frame's margins until then).
        EXPECT_TRUE(ServeUntil([&] {
            const QWindow* window = form.Widget()->windowHandle();
            return window && !window->frameMargins().isNull() && int(form.Left) == 60 &&
                   int(form.Top) == 300;
        })) << "the form stands at "
            << int(form.Left) << "," << int(form.Top);
        ASSERT_TRUE(WindowManagerCaughtUp());
        Application->ProcessMessages();
        EXPECT_EQ(WindowManagerMark(form), IconicMark) << "still an icon";
        EXPECT_FALSE(ViewableOnServer(form));
        EXPECT_EQ(form.WindowState(), wsMinimized);
        EXPECT_TRUE(LastTold(wsMinimized));

        form.WindowState = wsNormal;
        ASSERT_TRUE(MarkedAs(NormalMark));
        EXPECT_TRUE(FramedAt(form, QPoint(60, 300)));
        EXPECT_TRUE(LastTold(wsNormal));
        EXPECT_EQ(form.WindowState(), wsNormal);
    }
}

// The window manager shows a window, and the program minimises it before it has heard so (the
// spectrum window at the start: shown as it is made, minimised by the first idle turn): the
// window ends as an icon (Qt would activate it once it heard, and the window manager would show
// the icon it activated).
TEST_F(ManagedStates, MinimisedBeforeTheProgramHeardItShowedItEndsAsAnIcon) {
    form.Show();
    ASSERT_TRUE(WindowManagerCaughtUp());
    ASSERT_EQ(WindowManagerMark(form), NormalMark);
    form.WindowState = wsMinimized;
    ASSERT_TRUE(MarkedAs(IconicMark));
    // Whatever the program does when it hears of the window's showing has reached the window
    // manager.
    ASSERT_TRUE(WindowManagerCaughtUp());
    Application->ProcessMessages();
    ASSERT_TRUE(WindowManagerCaughtUp());
    Application->ProcessMessages();
    EXPECT_EQ(WindowManagerMark(form), IconicMark) << "still an icon";
    EXPECT_EQ(form.WindowState(), wsMinimized);
}

// A minimised window given a new place and size (the spectrum window's width follows the
// waterfall's) stays an icon, and shows them when restored, by the program or at the task bar;
// also when they come right after the minimise, before the program has heard that the window
// manager has carried it out (one handler minimises, and then another changes the view).
TEST_F(ManagedStates, AMinimisedWindowKeepsANewPlaceAndSizeForItsRestore) {
    struct Case {
        const char* what;
        bool heardOfTheIcon;
        std::function<void(TForm&)> restore;
    };
    const Case cases[] = {
        {"restored by the program", true, [](TForm& f) { f.WindowState = wsNormal; }},
        {"restored at the task bar", true, [](TForm& f) { ActivateByWindowManager(f); }},
        {"given them before the program heard of the icon", false,
         [](TForm& f) { f.WindowState = wsNormal; }},
    };
    form.SetBounds(40, 30, form.Width, form.Height);
    form.Show();
    ASSERT_TRUE(FramedAt(form, QPoint(40, 30)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form.WindowState = wsMinimized;
        if (c.heardOfTheIcon) {
            ASSERT_TRUE(MarkedAs(IconicMark));
            ASSERT_TRUE(ServeUntil([&] { return form.WindowState() == wsMinimized; }));
        } else {
            ASSERT_TRUE(WindowManagerCaughtUp());
            ASSERT_EQ(WindowManagerMark(form), IconicMark);
        }
        const QPoint place(int(form.Left) == 40 ? 400 : 40, 250);
        const int width = int(form.ClientWidth) == 300 ? 340 : 300;
        form.SetBounds(place.x(), place.y(), form.Width, form.Height);
        form.ClientWidth = width;
        EXPECT_EQ(QPoint(form.Left, form.Top), place) << "where it will show";
        ASSERT_TRUE(WindowManagerCaughtUp());
        Application->ProcessMessages();
        EXPECT_EQ(WindowManagerMark(form), IconicMark) << "still an icon";
        EXPECT_EQ(form.WindowState(), wsMinimized);

        c.restore(form);
        ASSERT_TRUE(MarkedAs(NormalMark));
        EXPECT_TRUE(FramedAt(form, place));
        EXPECT_TRUE(ServeUntil([&] { return InsideOnScreen(form).width() == width; }));
        EXPECT_EQ(int(form.ClientWidth), width);
        EXPECT_TRUE(LastTold(wsNormal));
        EXPECT_EQ(form.WindowState(), wsNormal);
    }
}

// The program minimises a window and the user restores it at once at the task bar, both while
// the window manager is busy: the window is on the screen, and the form says so (Qt, reading
// the two changes as one, would keep it minimised); minimised again, it goes.
TEST_F(ManagedStates, AWindowTheWindowManagerLeftOnTheScreenIsNormal) {
    form.Show();
    ASSERT_TRUE(ShownOnScreen(form));
    ASSERT_TRUE(MarkedAs(NormalMark));
    {
        const TWindowManagerHeld busy;
        form.WindowState = wsMinimized;
        ActivateByWindowManager(form);
    }
    ASSERT_TRUE(WindowManagerCaughtUp());
    Application->ProcessMessages();
    ASSERT_EQ(WindowManagerMark(form), NormalMark);
    EXPECT_TRUE(ViewableOnServer(form));
    EXPECT_EQ(form.WindowState(), wsNormal);
    EXPECT_TRUE(told.empty() || told.back() == wsNormal) << "OnResize was last told minimised";

    form.WindowState = wsMinimized;
    EXPECT_TRUE(MarkedAs(IconicMark));
    EXPECT_TRUE(ServeUntil([&] { return form.WindowState() == wsMinimized; }));
}

} // namespace
