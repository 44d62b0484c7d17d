// Forms: modal shows that never wait for a person, the scripted modal show, the dialog keys,
// key preview, placement, border styles and window states.

#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Creates a button with the given owner and also makes it a child of that owner's window, so a
// button on a panel is found through the panel. ModalResult is the answer a click gives the form;
// the tests never delete the button themselves.
TButton* AddButton(TWinControl* parent, const std::string& caption, TModalResult result) {
    auto* b = new TButton(parent);
    b->Parent = parent;
    b->Caption = caption;
    b->ModalResult = result;
    return b;
}

// Press and release go through sendEvent, so every handler has run by the time it returns. Text
// carries the character, which is how the key-press tests pass a plain character with
// Qt::Key_unknown.
void SendKey(QWidget* to, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(to, &release);
}

TEST(HeadlessModal, AnUnscriptedModalShowAnswersWithTheDefaultButtonAtOnce) {
    // The expectations below hold only when there is no screen, so on any other platform the test
    // stops here instead of waiting for a person.
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    struct Case {
        const char* what;
        std::function<void(TForm&)> build;
        TModalResult answer;
    };
    // The answer is the default button's ModalResult only when that button is visible, enabled and
    // not mrNone; in every other case it is mrCancel. In "a default OK button", the Cancel button
    // is skipped even though Cancel is set, and the answer is mrOk.
    const Case cases[] = {
        {"no buttons", [](TForm&) {}, mrCancel},
        {"a default OK button",
         [](TForm& f) {
             AddButton(&f, "Cancel", mrCancel)->Cancel = true;
             AddButton(&f, "OK", mrOk)->Default = true;
         },
         mrOk},
        {"a default button on a panel",
         [](TForm& f) {
             auto* panel = new TPanel(&f);
             panel->Parent = &f;
             AddButton(panel, "Yes", mrYes)->Default = true;
         },
         mrYes},
        {"buttons, none of them default", [](TForm& f) { AddButton(&f, "OK", mrOk); }, mrCancel},
        {"a hidden default button",
         [](TForm& f) {
             TButton* b = AddButton(&f, "OK", mrOk);
             b->Default = true;
             b->Visible = false;
         },
         mrCancel},
        {"a disabled default button",
         [](TForm& f) {
             TButton* b = AddButton(&f, "OK", mrOk);
             b->Default = true;
             b->Enabled = false;
         },
         mrCancel},
        {"a default button that closes nothing",
         [](TForm& f) { AddButton(&f, "Apply", mrNone)->Default = true; }, mrCancel},
    };
    // Each case builds a new form, so no button or result carries over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TForm form(nullptr);
        c.build(form);
        int shows = 0, closes = 0;
        // The counters show that the headless answer skips both OnShow and OnClose, not only the
        // visible window.
        form.OnShow = [&](TObject*) { ++shows; };
        form.OnClose = [&](TObject*, TCloseAction&) { ++closes; };
        EXPECT_EQ(form.ShowModal(), c.answer);
        EXPECT_EQ(form.ModalResult(), c.answer);
        EXPECT_EQ(shows, 0) << "nobody sees the form: it is never shown";
        EXPECT_EQ(closes, 0);
        EXPECT_FALSE(form.Widget()->isVisible());
    }
}

// Nobody sees a form shown without a screen: what it asked and what it was answered go to
// stderr, as a message box's text does, so that the log of a headless run says it.
TEST(HeadlessModal, AnUnscriptedModalShowSaysWhatItAskedOnStderr) {
    struct Case {
        const char* what;
        std::string caption;
        std::vector<std::string> labels; // the first on the form, the others on a panel
        std::string said;
    };
    const Case cases[] = {
        {"a captioned form",
         "Audio devices",
         {"Choose the input", "", "Nothing chosen"},
         "[Audio devices] Choose the input / Nothing chosen: answered Cancel without a screen\n"},
        {"a form without a caption",
         "",
         {"Tovi V2 - Audio Devices selection", "Input Audio Device"},
         "Tovi V2 - Audio Devices selection / Input Audio Device: answered Cancel without a "
         "screen\n"},
        {"a form without a text", "", {}, "a form: answered Cancel without a screen\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TForm form(nullptr);
        form.Caption = c.caption;
        TPanel* panel = nullptr;
        // The first label goes on the form, then the panel is made, and every later label goes on
        // the panel. In the first case "Choose the input" is on the form and "" and "Nothing
        // chosen" are on the panel. The empty caption is left out of the expected text, and the
        // others are joined by " / ".
        for (size_t i = 0; i < c.labels.size(); ++i) {
            auto* label = new TLabel(&form);
            // Once the panel exists, every later label is parented to the panel rather than the
            // form.
            label->Parent = panel ? static_cast<TWinControl*>(panel) : &form;
            label->Caption = c.labels[i];
            if (!panel) {
                panel = new TPanel(&form);
                panel->Parent = &form;
            }
        }
        ::testing::internal::CaptureStderr();
        // Capture starts just before ShowModal, so the compared text holds only this show's line.
        // A non-empty caption comes first in brackets; a form with no text at all is called "a
        // form".
        EXPECT_EQ(form.ShowModal(), mrCancel);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said);
    }
}

TEST(ModalScripts, AFormShownWithAnEmptyQueueTakesItsDefaultAnswer) {
    // With nothing queued, the default button still answers. Shown still records the caption, so
    // the log lists every modal show.
    ModalScript modal;
    TForm form(nullptr);
    form.Caption = "Setup";
    AddButton(&form, "OK", mrOk)->Default = true;
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(modal.Shown(), std::vector<std::string>{"Setup"});
}

TEST(ModalScripts, EachModalShowTakesOneEntryAlsoWhenNested) {
    TForm outer(nullptr), inner(nullptr);
    outer.Caption = "Outer";
    inner.Caption = "Inner";
    TButton* ok = AddButton(&outer, "OK", mrOk);
    TModalResult innerResult = mrNone;
    // The click opens a second modal show inside the first one's script entry.
    ok->OnClick = [&](TObject*) { innerResult = inner.ShowModal(); };
    ModalScript modal;
    // The first entry belongs to the outer form. The click runs inner.ShowModal, which takes the
    // second entry and returns before this action goes on. The outer show then ends with mrOk, the
    // value that the OK button's click left.
    modal.Then([&](TForm& f) {
        EXPECT_EQ(&f, &outer);
        ok->Click(); // opens the inner form, which takes the next entry
        EXPECT_FALSE(inner.Visible);
    });
    modal.Then([&](TForm& f) {
        EXPECT_EQ(&f, &inner);
        // The outer form stays visible while the nested show runs.
        EXPECT_TRUE(outer.Visible);
        f.ModalResult = mrRetry;
    });
    EXPECT_EQ(outer.ShowModal(), mrOk);
    EXPECT_EQ(innerResult, mrRetry);
    // Captions are recorded as each show starts, so the outer form comes before the inner one.
    EXPECT_EQ(modal.Shown(), (std::vector<std::string>{"Outer", "Inner"}));
    EXPECT_EQ(modal.TimedOut(), 0);
}

TEST(ModalScripts, AFormThatClosesItselfWhenShownUsesUpItsEntry) {
    TForm form(nullptr);
    // OnShow ends the show before any scripted action can run. The first entry is still used up,
    // which is why one entry remains pending.
    form.OnShow = [&](TObject*) { form.ModalResult = mrCancel; };
    ModalScript modal;
    bool ran = false;
    modal.Then([&](TForm&) { ran = true; });
    modal.Then([&](TForm& f) { f.ModalResult = mrOk; });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_FALSE(ran);
    EXPECT_EQ(modal.Pending(), 1);
    // Without the handler, the next show runs the remaining entry and is answered mrOk.
    form.OnShow = nullptr;
    EXPECT_EQ(form.ShowModal(), mrOk);
}

TEST(ModalScripts, AButtonHandlerThatTakesTheResultBackKeepsTheFormOpen) {
    TForm form(nullptr);
    TButton* ok = AddButton(&form, "OK", mrOk);
    bool valid = false;
    ok->OnClick = [&](TObject*) {
        // The handler's mrNone outlasts the button's mrOk, so the show goes on to the next action.
        if (!valid) form.ModalResult = mrNone; // a field is wrong: the dialog stays
    };
    ModalScript modal;
    int turns = 0;
    // A single entry holds both actions. The second action runs only because the first one left
    // the form open.
    modal.Then(std::vector<ModalScript::Action>{
        [&](TForm&) {
            ++turns;
            ok->Click();
        },
        [&](TForm&) {
            ++turns; // still up after the refused OK
            EXPECT_TRUE(form.Visible);
            valid = true;
            ok->Click();
        },
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(turns, 2);
    EXPECT_EQ(modal.TimedOut(), 0);
}

TEST(ModalScripts, AFormLeftOpenIsEndedWithAbortAfterTheTimeLimit) {
    TForm form(nullptr);
    ModalScript modal;
    // After the entry's action leaves the form open, the show is ended after 50 ms with mrAbort
    // and counted in TimedOut.
    modal.TimeLimitMs = 50;
    modal.Then([](TForm&) {}); // does nothing that closes it
    EXPECT_EQ(form.ShowModal(), mrAbort);
    EXPECT_EQ(modal.TimedOut(), 1);
    EXPECT_FALSE(form.Visible);
}

// The form has an edit, a default OK and a Cancel button. Both handlers append to clicked, so the
// order of key presses can be checked.
class DialogKeys : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TForm>(nullptr);
        edit = new TEdit(form.get());
        edit->Parent = form.get();
        ok = AddButton(form.get(), "OK", mrOk);
        ok->Default = true;
        ok->OnClick = [this](TObject*) { clicked.push_back("OK"); };
        cancel = AddButton(form.get(), "Cancel", mrCancel);
        cancel->Cancel = true;
        cancel->OnClick = [this](TObject*) { clicked.push_back("Cancel"); };
    }
    TModalResult ShowAndPress(QWidget* to, int key) {
        // The key and target are captured by value. The action runs later, inside ShowModal, and
        // sends the key while the form is up.
        modal.Then([=](TForm&) { SendKey(to, key); });
        return form->ShowModal();
    }
    std::unique_ptr<TForm> form;
    TEdit* edit = nullptr;
    TButton *ok = nullptr, *cancel = nullptr;
    std::vector<std::string> clicked;
    ModalScript modal;
};

TEST_F(DialogKeys, EnterClicksTheDefaultButtonAndEscTheCancelButton) {
    // Return on the form clicks OK, so the OK handler runs before the form closes with mrOk.
    EXPECT_EQ(ShowAndPress(form->Widget(), Qt::Key_Return), mrOk);
    EXPECT_EQ(ShowAndPress(form->Widget(), Qt::Key_Escape), mrCancel);
    // From the edit line too: it leaves Enter and Esc to the form.
    EXPECT_EQ(ShowAndPress(edit->Widget(), Qt::Key_Enter), mrOk);
    EXPECT_EQ(ShowAndPress(edit->Widget(), Qt::Key_Escape), mrCancel);
    EXPECT_EQ(clicked, (std::vector<std::string>{"OK", "Cancel", "OK", "Cancel"}));
}

TEST_F(DialogKeys, WithoutADefaultOrCancelButtonTheKeysDoNothing) {
    ok->Default = false;
    cancel->Cancel = false;
    // A short limit, because with no default or cancel button the keys leave the form open and
    // each show can end only by timing out.
    modal.TimeLimitMs = 50;
    EXPECT_EQ(ShowAndPress(form->Widget(), Qt::Key_Return), mrAbort);
    EXPECT_EQ(ShowAndPress(form->Widget(), Qt::Key_Escape), mrAbort);
    // Neither key ran a click handler.
    EXPECT_TRUE(clicked.empty());
}

TEST_F(DialogKeys, AButtonHandlerThatTakesTheResultBackKeepsTheFormUp) {
    // An OK whose handler refuses the input (ModalResult back to mrNone).
    int refusals = 0;
    ok->OnClick = [&](TObject*) {
        // The first click resets the result to mrNone and keeps the form up. The second click
        // leaves mrOk, so refusals ends at 2.
        if (refusals++ == 0) form->ModalResult = mrNone;
    };
    std::vector<bool> visible;
    modal.Then({[&](TForm&) { ok->Click(); },
                [&](TForm& f) {
                    // Only the second action records anything, so one true in the vector means the
                    // form was still visible after the refused click.
                    visible.push_back(f.Visible());
                    ok->Click();
                }});
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(visible, std::vector<bool>{true});
    EXPECT_EQ(refusals, 2);
}

TEST(KeyPreview, TheFormSeesTheKeysOfItsControlsFirstAndMaySwallowThem) {
    TForm form(nullptr);
    auto* edit = new TEdit(&form);
    edit->Parent = &form;
    std::string formKeys, editKeys;
    // With preview on, the form's handler sees each character first. Setting the key to 0 drops
    // the character, and changing it replaces it for the edit. For "1", "x", "a" the edit sees
    // "1b".
    form.OnKeyPress = [&](TObject*, char& key) {
        formKeys += key;
        if (key == 'x') key = 0; // kept from the edit
        if (key == 'a') key = 'b';
    };
    edit->OnKeyPress = [&](TObject*, char& key) { editKeys += key; };
    for (const char* c : {"1", "x", "a"})
        SendKey(edit->Widget(), Qt::Key_unknown, c);
    // formKeys is never cleared. It is still empty here, so the second round's "1xa" comes only
    // from the preview.
    EXPECT_EQ(formKeys, "");
    EXPECT_EQ(editKeys, "1xa") << "without key preview the form sees nothing";
    EXPECT_EQ(edit->Text(), "1xa");

    form.KeyPreview = true;
    editKeys.clear();
    // The edit is emptied so that the text check after the second round sees only that round's
    // characters.
    edit->Text = "";
    for (const char* c : {"1", "x", "a"})
        SendKey(edit->Widget(), Qt::Key_unknown, c);
    EXPECT_EQ(formKeys, "1xa");
    EXPECT_EQ(editKeys, "1b");
    EXPECT_EQ(edit->Text(), "1b") << "x swallowed, a replaced by b";
}

TEST(KeyPreview, AKeyForTheFormItselfReachesItsHandlersOnce) {
    TForm form(nullptr);
    form.KeyPreview = true;
    std::vector<WORD> downs;
    form.OnKeyDown = [&](TObject*, WORD& key, TShiftState) { downs.push_back(key); };
    // F1 is sent before the form has any child control, so it goes straight to the form.
    SendKey(form.Widget(), Qt::Key_F1);
    auto* edit = new TEdit(&form);
    edit->Parent = &form;
    SendKey(edit->Widget(), Qt::Key_Return); // previewed, then handed on to the form
    // Each key appears once, as a Windows virtual-key code, even though Return was both previewed
    // and handed on to the form.
    EXPECT_EQ(downs, (std::vector<WORD>{VK_F1, VK_RETURN}));
}

class Placement : public ::testing::Test {
protected:
    // Tests point MainForm at a local form. Restoring the saved value keeps a later test from
    // finding a destroyed form there.
    void TearDown() override { Application->MainForm = keptMain; }
    static QRect ScreenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // The whole window's: the frame (the offscreen platform's too) is part of the form.
    static QPoint CentreOf(const TForm& f) { return f.Widget()->frameGeometry().center(); }
    // Where a form whose frame is not known yet (never shown) is centred: by its inside, the
    // frame's top-left corner where the inside's would be.
    static QPoint CentreBeforeFramed(const TForm& f, QSize inside) {
        // An inside of 100 x 60 with the frame's corner at (450, 300) gives a centre of (499,
        // 329), because QRect::center rounds down.
        return QRect(f.Widget()->frameGeometry().topLeft(), inside).center();
    }
    TForm* keptMain = Application->MainForm;
};

TEST_F(Placement, ACentredFormIsPlacedEachTimeItIsShown) {
    TForm main(nullptr);
    main.SetBounds(40, 30, 200, 100);
    main.Show();
    Application->MainForm = &main;
    TForm owner(nullptr);
    owner.SetBounds(300, 200, 300, 200);
    owner.Show();

    struct Case {
        const char* what;
        TPosition position;
        TComponent* owner;
        QPoint centre; // -1, -1: stays where it was put
    };
    // Application is not a form, so "owner form centre" falls back to the main form's centre.
    const Case cases[] = {
        {"designed", poDesigned, nullptr, {-1, -1}},
        {"screen centre", poScreenCenter, nullptr, ScreenArea().center()},
        {"main form centre", poMainFormCenter, nullptr, CentreOf(main)},
        {"owner form centre", poOwnerFormCenter, &owner, CentreOf(owner)},
        {"owner that is no form: main form", poOwnerFormCenter, Application, CentreOf(main)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TForm dialog(c.owner);
        dialog.SetBounds(5, 7, 100, 60);
        dialog.Position = c.position;
        dialog.Show();
        // A designed form keeps its frame's corner at the 5, 7 it was given.
        if (c.centre.x() < 0)
            EXPECT_EQ(dialog.Widget()->frameGeometry().topLeft(), QPoint(5, 7));
        else
            EXPECT_LE((CentreBeforeFramed(dialog, {100, 60}) - c.centre).manhattanLength(), 1);
        // Moved away and shown again: placed again, its whole window now that its frame is known.
        dialog.Hide();
        // The form is moved to the corner so that a correct second check must come from placing it
        // again, not from its old position.
        dialog.SetBounds(0, 0, 100, 60);
        dialog.Show();
        if (c.centre.x() >= 0) {
            EXPECT_LE((CentreOf(dialog) - c.centre).manhattanLength(), 1);
        }
        dialog.Hide();
    }
}

TEST_F(Placement, AMainFormCentredDialogWithoutAShownMainFormGoesToTheScreenCentre) {
    TForm main(nullptr);
    // The main form is set but never shown, so it has no place to centre on. The dialog goes to
    // the centre of the screen's available area instead.
    Application->MainForm = &main; // not shown
    TForm dialog(nullptr);
    dialog.SetBounds(0, 0, 120, 80);
    dialog.Position = poMainFormCenter;
    dialog.Show();
    EXPECT_LE((CentreBeforeFramed(dialog, {120, 80}) - ScreenArea().center()).manhattanLength(), 1);
}

// As in the class library, only a sizeable border lets the user change the size (a window
// without a border has no edge to drag).
TEST(BorderStyles, DialogBordersKeepTheSizeAndSizeableOnesDoNot) {
    struct Case {
        TFormBorderStyle style;
        bool fixed;
        Qt::WindowType type;
    };
    const Case cases[] = {
        {bsDialog, true, Qt::Dialog},     {bsSingle, true, Qt::Window},
        {bsToolWindow, true, Qt::Tool},   {bsSizeable, false, Qt::Window},
        {bsSizeToolWin, false, Qt::Tool}, {bsNone, true, Qt::Window},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.style));
        TForm form(nullptr);
        form.BorderStyle = bsDialog; // from another style, so that every case is a change
        form.BorderStyle = c.style;
        form.SetBounds(10, 10, 250, 150);
        QWidget* w = form.Widget();
        EXPECT_EQ(w->windowType(), c.type);
        // A fixed border pins both the minimum and maximum to the size just set.
        if (c.fixed) {
            EXPECT_EQ(w->minimumSize(), QSize(250, 150));
            EXPECT_EQ(w->maximumSize(), QSize(250, 150));
        } else {
            EXPECT_EQ(w->minimumSize(), QSize(0, 0));
            // A sizeable border leaves the maximum at a very large value, meaning there is no
            // limit.
            EXPECT_GT(w->maximumWidth(), 10000);
        }
        EXPECT_EQ(bool(w->windowFlags() & Qt::FramelessWindowHint), c.style == bsNone);
        // A size set from code still applies.
        form.ClientWidth = 260;
        // There is no menu bar, so the widget's width equals the client width. Fixed limits must
        // therefore follow the new size.
        EXPECT_EQ(w->width(), 260);
    }
}

TEST(BorderStyles, TheBorderIconsChooseTheCaptionButtons) {
    struct Case {
        const char* what;
        TFormBorderStyle style;
        TBorderIcons icons;
        bool close, minimize, maximize;
    };
    // The cases show that a dialog border drops minimise and maximise even when they are asked
    // for. Without biSystemMenu there are no caption buttons at all, not even minimise.
    const TBorderIcons all = TBorderIcons() << biSystemMenu << biMinimize << biMaximize;
    const Case cases[] = {
        {"sizeable, all", bsSizeable, all, true, true, true},
        {"single, system menu and minimise", bsSingle, TBorderIcons() << biSystemMenu << biMinimize,
         true, true, false},
        {"dialog: close box only", bsDialog, all, true, false, false},
        {"no system menu: no buttons", bsSingle, TBorderIcons() << biMinimize, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TForm form(nullptr);
        form.BorderStyle = c.style;
        form.BorderIcons = c.icons;
        const Qt::WindowFlags f = form.Widget()->windowFlags();
        EXPECT_EQ(bool(f & Qt::WindowCloseButtonHint), c.close);
        EXPECT_EQ(bool(f & Qt::WindowMinimizeButtonHint), c.minimize);
        EXPECT_EQ(bool(f & Qt::WindowMaximizeButtonHint), c.maximize);
    }
}

// Counts the times a window is hidden.
class HideCounter : public QObject {
public:
    int Hides = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide) ++Hides;
        // Returning false lets the Hide event go on to the window; the filter only counts it.
        return false;
    }
};

TEST(WindowStates, MinimisingAndRestoringRunOnResizeWhoeverDoesIt) {
    TForm form(nullptr);
    form.Show();
    std::vector<TWindowState> seen;
    // OnResize records the state that the form reports at each change, so the order of states can
    // be checked.
    form.OnResize = [&](TObject*) { seen.push_back(form.WindowState); };
    const std::function<void()> changes[] = {
        [&] { form.WindowState = wsMinimized; },
        [&] { form.WindowState = wsNormal; },
        [&] { form.WindowState = wsMinimized; },
        // The window system restores a window (a click in the task bar).
        [&] { form.Widget()->windowHandle()->setWindowState(Qt::WindowNoState); },
    };
    for (const auto& change : changes) {
        // processEvents delivers the queued state changes. The last change is made on the QWindow
        // directly, the way a window system would make it.
        change();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(seen, (std::vector<TWindowState>{wsMinimized, wsNormal, wsMinimized, wsNormal}));
}

TEST(FormStyles, StayOnTopReachesTheShownWindowWithoutTakingItDown) {
    TForm form(nullptr);
    form.Show();
    HideCounter counter;
    // The counter is installed after the first show, so any Hide it counts comes from the style
    // changes below.
    form.Widget()->installEventFilter(&counter);
    form.FormStyle = fsStayOnTop;
    EXPECT_TRUE(form.Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
    // The flag must reach the QWindow that is already shown, not only the widget's flags.
    EXPECT_TRUE(form.Widget()->windowHandle()->flags() & Qt::WindowStaysOnTopHint)
        << "the window is told";
    for (int i = 0; i < 5; ++i)
        form.FormStyle = fsStayOnTop; // as an idle handler might
    form.FormStyle = fsNormal;
    EXPECT_FALSE(form.Widget()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(form.Widget()->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form.Widget()->isVisible());
    EXPECT_EQ(counter.Hides, 0) << "a shown window stays up through every change";
    form.Widget()->removeEventFilter(&counter);
}

} // namespace
