/*
 * Tests for a VCL-style control layer built on Qt widgets, checked through what the controls
 * record and what lands in their surfaces. Probe, KeyProbe and PaintCounter are controls that log
 * their input or count their paints. The Window fixture shows a 100 by 80 blue form holding one
 * Probe and feeds it mouse events through the form's widget, as a real pointer would arrive. Pixel
 * checks read a form's or control's Surface with InkBox and PixelAt. Repaint paints at once, while
 * Invalidate, showing and hiding take effect only when Application->ProcessMessages runs the loop.
 */
#include "Controls.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "PixelTestUtil.h"
#include "StdCtrls.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A graphic control that fills itself and records what reaches it.
class Probe : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    // The colour Paint uses; a test changes it before a repaint so that the pixels show whether
    // that paint happened.
    TColor Fill = clRed;
    // Counts calls to Paint, so a test can tell a skipped paint from one that drew the same colour
    // again.
    int Paints = 0;
    // One entry per input call in the order they arrived; tests compare it whole, by its tail or
    // by counting "click".
    std::vector<std::string> Log;

    // The fill reaches far past any probe, so the ink it leaves equals the control's bounds only
    // because the canvas clips to them; InkBox tests depend on this.
    void Paint() override {
        ++Paints;
        Canvas->Brush->Color = Fill;
        Canvas->FillRect(Rect(-5, -5, 1000, 1000)); // clipped to the control
    }
    // Each override logs first and then calls the base, so handlers the tests set (OnClick,
    // OnMouseDown, OnDblClick) are still reached.
    void Click() override {
        Log.push_back("click");
        TGraphicControl::Click();
    }
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
        // Logged as "down <button> x,y", with the button as a number (0 left, 1 right in these
        // tests), coordinates relative to the control, and " shift" when Shift was held.
        Log.push_back("down " + std::to_string(b) + " " + std::to_string(x) + "," +
                      std::to_string(y) + (s.Contains(ssShift) ? " shift" : ""));
        TGraphicControl::MouseDown(b, s, x, y);
    }
    void MouseUp(TMouseButton b, TShiftState s, int x, int y) override {
        Log.push_back("up " + std::to_string(b) + " " + std::to_string(x) + "," +
                      std::to_string(y));
        TGraphicControl::MouseUp(b, s, x, y);
    }
    void MouseMove(TShiftState s, int x, int y) override {
        Log.push_back("move " + std::to_string(x) + "," + std::to_string(y));
        TGraphicControl::MouseMove(s, x, y);
    }
    // Enter and leave call no base and carry no position; they only mark when the pointer crossed
    // the control's edge.
    void MouseEnter() override { Log.push_back("enter"); }
    void MouseLeave() override { Log.push_back("leave"); }
};

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 100, 80);
        form->Color = clBlue;
        // Both bounds and colour are set before Show, so the first paint of the window already has
        // them.
        form->Show(); // a window that does not show is not painted
        // Owned by the form and on it as parent, so the form frees it; no test deletes it except
        // the one whose click handler does.
        probe = new Probe(form.get());
        // Covers form pixels x 10 to 39 and y 20 to 34, so form point (15,25) is (5,5) inside the
        // probe.
        probe->SetBounds(10, 20, 30, 15);
        probe->Parent = form.get();
    }
    // Sends one mouse event at form coordinates, the same point given as local and window
    // position.
    void Send(QEvent::Type type, int x, int y, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Held buttons are empty only on a release; a move or press reports the given button as
        // held, so a move after a press is a drag.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, QPointF(x, y), QPointF(x, y),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, mods);
        // sendEvent delivers synchronously, so every handler has run when Send returns and the
        // logs can be checked at once.
        QCoreApplication::sendEvent(form->Widget(), &e);
    }
    const QImage& surface() { return form->Surface(); }
    // A further probe on the form, above the others.
    Probe* AddProbe(TColor fill, const TRect& bounds) {
        auto* p = new Probe(form.get());
        p->Fill = fill;
        // SetBounds takes left, top, width and height, so the rectangle is turned into its size:
        // Bounds(5,15,50,30) stays 50 by 30.
        p->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        p->Parent = form.get();
        return p;
    }
    std::unique_ptr<TForm> form;
    Probe* probe = nullptr;
};

TEST_F(Window, AGraphicControlPaintsOnItsParentWithinItsRectangle) {
    form->Repaint();
    // The ink is exactly the probe: 10+30 = 40 on the right and 20+15 = 35 at the bottom.
    EXPECT_EQ(InkBox(surface(), clBlue), Rect(10, 20, 40, 35));
    EXPECT_EQ(PixelAt(surface(), 10, 20), clRed);
}

TEST_F(Window, InvalidatePaintsAtTheNextTurnOfTheLoopAndRepaintAtOnce) {
    form->Repaint();
    const int before = probe->Paints;
    probe->Fill = clLime;
    probe->Invalidate();
    probe->Invalidate();
    // Invalidate only marks; nothing is painted until the loop turns.
    EXPECT_EQ(probe->Paints, before);
    Application->ProcessMessages();
    EXPECT_EQ(probe->Paints, before + 1) << "two invalidations, one paint";
    // Two marks of the same control merged into one paint, which already used the new Fill.
    EXPECT_EQ(PixelAt(surface(), 15, 25), clLime);
    probe->Fill = clYellow;
    probe->Repaint();
    EXPECT_EQ(PixelAt(surface(), 15, 25), clYellow);
}

TEST_F(Window, HidingOrMovingAControlRepaintsTheUncoveredBackground) {
    form->Repaint();
    probe->Visible = false;
    Application->ProcessMessages();
    // The probe's old place is repainted in the form's blue, so no ink is left.
    EXPECT_EQ(InkBox(surface(), clBlue), TRect{});
    probe->Visible = true;
    probe->Left = 50;
    Application->ProcessMessages();
    // Showing and moving before one turn of the loop give a single picture at the new place, 50 to
    // 80 across.
    EXPECT_EQ(InkBox(surface(), clBlue), Rect(50, 20, 80, 35));
}

TEST_F(Window, ControlsOverlapInTheirOrderAndBringToFrontChangesIt) {
    auto* top = new Probe(form.get());
    top->Fill = clLime;
    top->SetBounds(20, 25, 10, 5);
    top->Parent = form.get();
    form->Repaint();
    // (22,27) lies in both probes; the one added later is above.
    EXPECT_EQ(PixelAt(surface(), 22, 27), clLime);
    probe->BringToFront();
    form->Repaint();
    EXPECT_EQ(PixelAt(surface(), 22, 27), clRed);
    // Hit testing follows the same order as painting, so the control on top is the one found.
    EXPECT_EQ(form->ControlAtPos({22, 27}), probe);
}

TEST_F(Window, AnOpaqueControlRepaintedAloneStaysUnderTheControlsAboveIt) {
    // Under the probe, one lying across it, and one beside it that it does not meet.
    Probe* below = AddProbe(clMaroon, Bounds(5, 15, 50, 30));
    below->SendToBack();
    AddProbe(clLime, Bounds(20, 25, 30, 5)); // reaches out of the probe on the right (x 40 to 49)
    Probe* apart = AddProbe(clRed, Bounds(70, 60, 10, 10));
    // With csOpaque the probe is taken to cover everything under it, so repainting it alone need
    // not repaint what is below.
    probe->ControlStyle |= csOpaque;
    form->Repaint();
    const int belowPaints = below->Paints, apartPaints = apart->Paints;

    probe->Fill = clYellow;
    probe->Repaint();
    // (12,22) is inside the probe only.
    EXPECT_EQ(PixelAt(surface(), 12, 22), clYellow) << "the opaque control painted itself";
    // (25,27) is where the lime control lies across the probe; it is painted again after the
    // probe.
    EXPECT_EQ(PixelAt(surface(), 25, 27), clLime) << "the control above it stays on top";
    EXPECT_EQ(PixelAt(surface(), 45, 27), clLime);
    // (7,17) belongs only to the maroon control below, which was not repainted and keeps its last
    // picture.
    EXPECT_EQ(PixelAt(surface(), 7, 17), clMaroon);
    EXPECT_EQ(below->Paints, belowPaints) << "nothing under an opaque control is painted";
    EXPECT_EQ(apart->Paints, apartPaints) << "nor what it does not meet";

    // Painting the controls over a part drawn afresh on the window's own canvas.
    form->Canvas->Brush->Color = clNavy;
    form->Canvas->FillRect(Rect(0, 0, 100, 80));
    // Paints the probe and every control above it, limited to x 0 to 29; controls under the probe
    // are left out.
    form->PaintControls(probe, Rect(0, 0, 30, 80));
    EXPECT_EQ(PixelAt(surface(), 12, 22), clYellow);
    EXPECT_EQ(PixelAt(surface(), 25, 27), clLime);
    // (35,22) is in the probe but outside the part, so the navy fill stays.
    EXPECT_EQ(PixelAt(surface(), 35, 22), clNavy) << "only within the part";
    EXPECT_EQ(PixelAt(surface(), 7, 17), clNavy) << "from the probe up in their order";
}

TEST_F(Window, MouseInputReachesTheControlUnderThePointerInItsOwnCoordinates) {
    Send(QEvent::MouseMove, 15, 25);
    Send(QEvent::MouseButtonPress, 15, 25, Qt::LeftButton, Qt::ShiftModifier);
    Send(QEvent::MouseButtonRelease, 16, 26);
    Send(QEvent::MouseMove, 90, 70);
    // Click comes before MouseUp; the last move at (90,70) is outside the probe, so it brings only
    // "leave" and no move.
    const std::vector<std::string> expect{"enter", "move 5,5", "down 0 5,5 shift",
                                          "click", "up 0 6,6", "leave"};
    EXPECT_EQ(probe->Log, expect);
}

TEST_F(Window, AReleaseOutsideTheControlGoesToItButIsNoClick) {
    Send(QEvent::MouseButtonPress, 15, 25);
    Send(QEvent::MouseMove, 80, 70);
    Send(QEvent::MouseButtonRelease, 80, 70);
    // Only the last two entries are checked, the drag and the release.
    const std::vector<std::string> tail(probe->Log.end() - 2, probe->Log.end());
    // (80,70) minus the probe's corner (10,20) gives (70,50): the pressed probe gets positions
    // outside itself in its own coordinates.
    EXPECT_EQ(tail, (std::vector<std::string>{"move 70,50", "up 0 70,50"}))
        << "the pressed control keeps the mouse until release";
    EXPECT_EQ(std::count(probe->Log.begin(), probe->Log.end(), "click"), 0);
}

TEST_F(Window, ARightButtonIsNoClickAndDisabledControlsGetNothing) {
    Send(QEvent::MouseButtonPress, 15, 25, Qt::RightButton);
    Send(QEvent::MouseButtonRelease, 15, 25, Qt::RightButton);
    EXPECT_EQ(std::count(probe->Log.begin(), probe->Log.end(), "click"), 0);
    // Right button is logged as 1; the release still reaches the control though it makes no click.
    EXPECT_EQ(probe->Log.back(), "up 1 5,5");
    probe->Log.clear();
    probe->Enabled = false;
    Send(QEvent::MouseButtonPress, 15, 25);
    Send(QEvent::MouseButtonRelease, 15, 25);
    // A disabled control receives neither presses nor releases, so nothing is logged.
    EXPECT_TRUE(probe->Log.empty());
}

TEST_F(Window, TheClickHandlerMayFreeTheControl) {
    int clicks = 0;
    probe->OnClick = [&](TObject* sender) {
        ++clicks;
        // The control is freed inside its own click; the framework must not touch it afterwards,
        // and the form loses it as a child.
        delete sender;
    };
    Send(QEvent::MouseButtonPress, 15, 25);
    Send(QEvent::MouseButtonRelease, 15, 25);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(form->ControlCount(), 0);
    // Cleared because the object no longer exists.
    probe = nullptr;
}

TEST_F(Window, AnExceptionInAHandlerIsShownAndTheProgramGoesOn) {
    // Records the boxes that would be shown, so the test can read them.
    MessageBoxScript boxes;
    probe->OnMouseDown = [](TObject*, TMouseButton, TShiftState, int, int) {
        // The exception leaves the handler during Send; the box shows its text and the
        // application's title.
        throw Exception("handler failed");
    };
    Send(QEvent::MouseButtonPress, 15, 25);
    Send(QEvent::MouseButtonRelease, 15, 25);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "handler failed");
    EXPECT_EQ(boxes.Shown()[0].caption, Application->Title);
}

TEST(Ownership, AWindowFreesItsControlsAndAFreedControlLeavesItsOwnerAndParent) {
    auto form = std::make_unique<TForm>(nullptr);
    auto* a = new Probe(form.get());
    a->Parent = form.get();
    auto* b = new TLabel(form.get());
    b->Parent = form.get();
    EXPECT_EQ(form->ComponentCount(), 2);
    delete a;
    // Freeing a control takes it out of its owner's components and its parent's controls.
    EXPECT_EQ(form->ComponentCount(), 1);
    EXPECT_EQ(form->ControlCount(), 1);
    // An owner that is not the parent: the window still frees it, the owner forgets it.
    TComponent owner(nullptr);
    auto* c = new Probe(&owner);
    c->Parent = form.get();
    // Freeing the form frees c through the parent; c then leaves its owner, which therefore counts
    // none.
    form.reset();
    EXPECT_EQ(owner.ComponentCount(), 0);
}

TEST(Ownership, WindowedChildrenLiveInTheirParentsWidget) {
    TForm form(nullptr);
    form.Show();
    auto* panel = new TPanel(&form);
    panel->SetBounds(5, 6, 50, 20);
    panel->Parent = &form;
    // A windowed control gets a Qt widget inside its parent's widget, placed at its bounds.
    EXPECT_EQ(panel->Widget()->parentWidget(), form.Widget());
    EXPECT_EQ(panel->Widget()->geometry(), QRect(5, 6, 50, 20));
    auto* box = new Probe(&form);
    box->Parent = panel;
    box->SetBounds(1, 1, 4, 4);
    panel->Repaint();
    // (2,2) of the panel is inside the box at (1,1) sized 4 by 4, in the panel's coordinates.
    EXPECT_EQ(PixelAt(panel->Surface(), 2, 2), clRed) << "graphic controls paint on the panel";
}

TEST(Properties, WriteThroughTheSetter) {
    TForm form(nullptr);
    auto* l = new TLabel(&form);
    l->AutoSize = false;
    l->Width = 40;
    // Width is a property, so += reads through the getter and writes the sum through the setter.
    l->Width += 5;
    EXPECT_EQ(l->Width, 45);
    // Only the width changed; the label's height, not set here, is 17.
    EXPECT_EQ(l->BoundsRect(), Rect(0, 0, 45, 17));
    l->Caption = "abc";
    EXPECT_TRUE(l->Caption == "abc");
    // The caption property compares with a string and can also be called for its value.
    EXPECT_EQ(l->Caption(), "abc");
    l->Parent = &form;
    EXPECT_EQ(l->Parent, &form);
}

TEST(Labels, AutoSizeFitsTheCaptionAndPaintDrawsIt) {
    TForm form(nullptr);
    form.Show();
    form.Color = clWhite;
    auto* l = new TLabel(&form);
    l->Parent = &form;
    l->Font->Color = clBlack;
    l->Transparent = true;
    l->SetBounds(10, 10, 5, 5);
    l->Caption = "Level";
    // With AutoSize on, setting the caption sets the width to the text's width, overriding the 5
    // given before.
    EXPECT_EQ(l->Width, l->Canvas->TextWidth("Level"));
    form.Repaint();
    const TRect ink = InkBox(form.Surface(), clWhite);
    EXPECT_FALSE(ink.IsEmpty());
    EXPECT_GE(ink.Left, 10);
    // The drawn text stays inside the label's area, starting no further left than its left edge.
    EXPECT_LE(ink.Right, 10 + l->Width);
    // Right-justified, the right edge stays where it was.
    const int right = l->Left + l->Width;
    l->Alignment = taRightJustify;
    l->Caption = "Level meter";
    // A longer caption grows the label leftwards when right justified, so Left moves and Left +
    // Width stays.
    EXPECT_EQ(l->Left + l->Width, right);
}

TEST(Timers, FireWhileEnabledAndStopWhenDisabled) {
    TTimer t(nullptr);
    int ticks = 0;
    t.Interval = 5;
    t.OnTimer = [&](TObject*) {
        // Disabling from inside the third tick has to stop further ticks.
        if (++ticks == 3) t.Enabled = false;
    };
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Bounded to five seconds so a timer that never fires fails the test instead of hanging it.
    while (ticks < 3 && std::chrono::steady_clock::now() < end)
        Application->ProcessMessages();
    EXPECT_EQ(ticks, 3);
    const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    // At a 5 ms interval, 50 ms of running the loop gives about ten more chances to tick; none may
    // come.
    while (std::chrono::steady_clock::now() < later)
        Application->ProcessMessages();
    EXPECT_EQ(ticks, 3);
}

TEST(ListBoxes, ShowTheirItemsAndKeepTheChosenOne) {
    TForm form(nullptr);
    auto* lb = new TListBox(&form);
    lb->Parent = &form;
    EXPECT_EQ(lb->ItemIndex, -1);
    lb->Items->Add("hw:0");
    lb->Items->Add("hw:1");
    lb->ItemIndex = 1;
    EXPECT_EQ(lb->ItemIndex, 1);
    lb->ItemIndex = 5;
    // An index outside the items is not kept; it becomes -1, meaning no choice.
    EXPECT_EQ(lb->ItemIndex, -1);
    lb->ItemIndex = 0;
    lb->Items->Add("hw:2");
    EXPECT_EQ(lb->ItemIndex, 0) << "adding keeps the choice";
    int dbl = 0;
    lb->OnDblClick = [&](TObject*) { ++dbl; };
    // Called directly, with no mouse, to show that DblClick fires OnDblClick.
    lb->DblClick();
    EXPECT_EQ(dbl, 1);
}

// What the Qt list shows, row by row.
std::vector<std::string> Rows(TListBox& lb) {
    // The cast relies on a list box's widget being a QListWidget.
    auto* list = static_cast<QListWidget*>(lb.Widget());
    std::vector<std::string> rows;
    for (int i = 0; i < list->count(); ++i)
        rows.push_back(list->item(i)->text().toStdString());
    return rows;
}

std::vector<std::string> Lines(const TStrings& items) {
    std::vector<std::string> lines;
    // Reads the lines through TStrings, so Rows and Lines compare what the Qt list shows with what
    // the program holds.
    for (int i = 0; i < items.Count(); ++i)
        lines.push_back(items[i]);
    return lines;
}

// A list of a few thousand settings sets fills in time in proportion to its length: each line
// added becomes one new row at the end, and the rows before it are left as they are.
TEST(ListBoxes, ALineAddedBecomesOneRowAtTheEndAndTheRowsBeforeItStay) {
    // Made before the form: the list reports its last reset while the form destroys it.
    std::vector<std::string> changes;
    TForm form(nullptr);
    auto* lb = new TListBox(&form);
    lb->Parent = &form;
    form.Show();
    // These three are added before the signals are connected, so they are not counted.
    for (const char* name : {"Beacon", "LastUsed", "Wine"})
        lb->Items->Add(name);
    lb->ItemIndex = 1;
    auto* list = static_cast<QListWidget*>(lb->Widget());
    // The row objects themselves are kept to check later that additions did not rebuild them.
    const QListWidgetItem* before[] = {list->item(0), list->item(1), list->item(2)};
    QAbstractItemModel* model = list->model();
    QObject::connect(model, &QAbstractItemModel::rowsInserted, list,
                     [&](const QModelIndex&, int first, int last) {
                         changes.push_back("rows " + std::to_string(first) + ".." +
                                           std::to_string(last) + " inserted");
                     });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, list,
                     [&](const QModelIndex&, int first, int last) {
                         changes.push_back("rows " + std::to_string(first) + ".." +
                                           std::to_string(last) + " removed");
                     });
    QObject::connect(model, &QAbstractItemModel::modelReset, list,
                     [&] { changes.push_back("reset"); });
    for (int i = 0; i < 500; ++i)
        lb->Items->Add("set " + std::to_string(i));
    // One insertion per Add, and no removal or reset: 500 changes for 500 lines.
    ASSERT_EQ(changes.size(), 500u);
    EXPECT_EQ(changes.front(), "rows 3..3 inserted");
    // First new row is 3, after the three old ones; the last is 3 + 499 = 502.
    EXPECT_EQ(changes.back(), "rows 502..502 inserted");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(list->item(i), before[i]) << "row " << i << " is the same row as before";
    EXPECT_EQ(lb->ItemIndex, 1) << "adding keeps the choice";
    EXPECT_EQ(Rows(*lb), Lines(*lb->Items));
}

// Every other change of the lines shows the lines exactly, the additions after it too.
TEST(ListBoxes, EveryChangeOfTheLinesShowsThemAsTheyAre) {
    TForm form(nullptr);
    auto* lb = new TListBox(&form);
    lb->Parent = &form;
    TStringList other;
    other.Add("Night");
    other.Add("Day");
    // Applied in order to the same list, starting from "a" and "b"; each change builds on the one
    // before it.
    const std::pair<const char*, std::function<void(TStrings&)>> changes[] = {
        {"add", [](TStrings& s) { s.Add("c"); }},
        {"insert at the start", [](TStrings& s) { s.Insert(0, "first"); }},
        {"add after an insert", [](TStrings& s) { s.Add("last"); }},
        {"delete", [](TStrings& s) { s.Delete(1); }},
        {"replace a line", [](TStrings& s) { s.SetString(0, "renamed"); }},
        {"set the text", [](TStrings& s) { s.SetText("p\nq\nr\n"); }},
        {"assign", [&](TStrings& s) { s.Assign(other); }},
        {"add after an assign", [](TStrings& s) { s.Add("Dusk"); }},
        {"clear", [](TStrings& s) { s.Clear(); }},
        {"add to an empty list", [](TStrings& s) { s.Add("only"); }},
    };
    lb->Items->Add("a");
    lb->Items->Add("b");
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        change(*lb->Items);
        // After every step the Qt rows must equal the lines, whatever kind of change it was.
        EXPECT_EQ(Rows(*lb), Lines(*lb->Items));
    }
}

} // namespace

namespace {

// A windowed control that paints itself and records its keys.
class KeyProbe : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    // Holds one entry per key call, in order.
    std::vector<std::string> Log;
    void Paint() override {
        Canvas->Brush->Color = clAqua;
        Canvas->FillRect(Rect(0, 0, 3, 3));
    }
    // Logs the virtual key code, so Qt keys must arrive translated: PageUp as 33, A as 65, Left as
    // 37.
    void KeyDown(WORD& key, TShiftState shift) override {
        Log.push_back("down " + std::to_string(key) + (shift.Contains(ssCtrl) ? " ctrl" : ""));
    }
    // Only called for keys that bring text; PageUp and Left log no "press".
    void KeyPress(char& key) override { Log.push_back(std::string("press ") + key); }
    void KeyUp(WORD& key, TShiftState) override { Log.push_back("up " + std::to_string(key)); }
};

TEST(WindowedControls, KeysArriveAsVirtualKeysAndCharacters) {
    TForm form(nullptr);
    auto* k = new KeyProbe(&form);
    k->Parent = &form;
    auto send = [&](QEvent::Type type, int key, const QString& text, Qt::KeyboardModifiers mods) {
        QKeyEvent e(type, key, mods, text);
        QCoreApplication::sendEvent(k->Widget(), &e);
    };
    send(QEvent::KeyPress, Qt::Key_PageUp, "", Qt::NoModifier);
    send(QEvent::KeyRelease, Qt::Key_PageUp, "", Qt::NoModifier);
    send(QEvent::KeyPress, Qt::Key_A, "a", Qt::ControlModifier);
    send(QEvent::KeyPress, Qt::Key_Left, "", Qt::NoModifier);
    // Ctrl+A gives both its key and its character; no release of it was sent, so no "up 65".
    const std::vector<std::string> expect{"down 33", "up 33", "down 65 ctrl", "press a", "down 37"};
    EXPECT_EQ(k->Log, expect);
}

TEST(WindowedControls, ACustomControlPaintsItsOwnSurfaceOverItsColour) {
    TForm form(nullptr);
    form.Show();
    auto* k = new KeyProbe(&form);
    k->Parent = &form;
    k->SetBounds(10, 10, 20, 20);
    k->Color = clMaroon;
    k->Repaint();
    // Paint fills only the 3 by 3 corner in aqua; the rest of the surface keeps the control's
    // colour.
    EXPECT_EQ(PixelAt(k->Surface(), 1, 1), clAqua);
    EXPECT_EQ(PixelAt(k->Surface(), 10, 10), clMaroon);
    // The surface is the size of the control, not of the form.
    EXPECT_EQ(k->Surface().size(), QSize(20, 20));
    k->TabStop = true;
    // TabStop maps to Qt's tab focus policy.
    EXPECT_EQ(k->Widget()->focusPolicy(), Qt::TabFocus);
}

// A windowed control that counts its paints and paints in the colour it has at the time.
class PaintCounter : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    int Paints = 0;
    TColor Fill = clRed;
    // Fills the whole client area with Fill as it is at paint time, so the pixels show which state
    // the paint saw.
    void Paint() override {
        ++Paints;
        Canvas->Brush->Color = Fill;
        Canvas->FillRect(ClientRect());
    }
};

TEST(WindowedControls, AreOnlyPaintedWhileTheyShow) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 100, 80);
    auto* windowed = new PaintCounter(&form);
    windowed->Parent = &form;
    windowed->SetBounds(5, 5, 20, 20);
    auto* graphic = new Probe(&form);
    graphic->Parent = &form;
    graphic->SetBounds(40, 5, 20, 20);
    // Set up while the form is hidden: marked, asked to paint at once, nothing painted.
    windowed->Repaint();
    form.Repaint();
    Application->ProcessMessages();
    // Neither kind of control is painted while the form is hidden, even when asked at once.
    EXPECT_EQ(windowed->Paints, 0);
    EXPECT_EQ(graphic->Paints, 0);

    // The first paint comes once the form shows, with the state of that moment.
    windowed->Fill = clLime;
    form.Show();
    Application->ProcessMessages();
    // The paint requested while hidden happens once on show, not once per request, and uses lime,
    // set after the request.
    EXPECT_EQ(windowed->Paints, 1);
    EXPECT_EQ(graphic->Paints, 1);
    EXPECT_EQ(PixelAt(windowed->Surface(), 10, 10), clLime);

    // Hidden again: a repaint waits for the next show; the surface keeps the last picture.
    form.Hide();
    windowed->Fill = clYellow;
    windowed->Repaint();
    // While hidden, Repaint does not paint, and the surface still has lime.
    EXPECT_EQ(windowed->Paints, 1);
    EXPECT_EQ(PixelAt(windowed->Surface(), 10, 10), clLime);
    form.Show();
    Application->ProcessMessages();
    EXPECT_EQ(windowed->Paints, 2);
    EXPECT_EQ(PixelAt(windowed->Surface(), 10, 10), clYellow);

    // A hidden control on a showing form waits for its own show as well.
    windowed->Visible = false;
    windowed->Fill = clBlue;
    windowed->Repaint();
    Application->ProcessMessages();
    // The form shows but the control does not, so the repaint waits.
    EXPECT_EQ(windowed->Paints, 2);
    windowed->Visible = true;
    Application->ProcessMessages();
    EXPECT_EQ(windowed->Paints, 3);
    EXPECT_EQ(PixelAt(windowed->Surface(), 10, 10), clBlue);
}

TEST(WindowedControls, APanelDrawsItsBevelAndCaption) {
    TForm form(nullptr);
    form.Show();
    auto* p = new TPanel(&form);
    p->Parent = &form;
    p->SetBounds(0, 0, 60, 20);
    p->Color = clSilver;
    p->Caption = "Go";
    p->Repaint();
    // The bevel's left edge is the highlight colour and its right edge the shadow colour.
    EXPECT_EQ(PixelAt(p->Surface(), 0, 10), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(PixelAt(p->Surface(), 59, 10), ColorToRGB(clBtnShadow));
    // Searching only within the bevel finds the caption's ink.
    const TRect ink = InkBox(p->Surface(), clSilver, Rect(2, 2, 58, 18));
    EXPECT_FALSE(ink.IsEmpty());
    // The caption's ink centre lies within 3 pixels of the panel's middle at 30.
    EXPECT_NEAR((ink.Left + ink.Right) / 2.0, 30, 3) << "caption centred";
}

TEST(PaintBoxes, TheOwnerPaintsThemInOnPaint) {
    TForm form(nullptr);
    form.Show();
    form.Color = clWhite;
    auto* box = new TPaintBox(&form);
    box->Parent = &form;
    box->SetBounds(5, 5, 10, 10);
    int paints = 0;
    box->OnPaint = [&](TObject* sender) {
        ++paints;
        auto* b = static_cast<TPaintBox*>(sender);
        b->Canvas->Pen->Color = clRed;
        b->Canvas->MoveTo(0, 0);
        // A 100-pixel line across the box's top row is cut to the 10 pixels of the box.
        b->Canvas->LineTo(100, 0); // clipped to the box
    };
    form.Repaint();
    EXPECT_EQ(paints, 1);
    // One pixel row, x 5 to 14 at y 5: the line in the box's coordinates shifted by its place.
    EXPECT_EQ(InkBox(form.Surface(), clWhite), Rect(5, 5, 15, 6));
}

TEST_F(Window, ADoubleClickReachesTheControlBeforeItsMouseDown) {
    int dbl = 0;
    probe->OnDblClick = [&](TObject*) { ++dbl; };
    Send(QEvent::MouseButtonPress, 15, 25);
    Send(QEvent::MouseButtonRelease, 15, 25);
    // The second press arrives as a double click; the release after it must not make a second
    // click.
    Send(QEvent::MouseButtonDblClick, 15, 25);
    Send(QEvent::MouseButtonRelease, 15, 25);
    EXPECT_EQ(dbl, 1);
    EXPECT_EQ(std::count(probe->Log.begin(), probe->Log.end(), "click"), 1)
        << "the release after the double click is no second click";
}

TEST_F(Window, TheCursorOverAControlIsTheControlsOwn) {
    probe->Cursor = crSizeWE;
    form->Cursor = crDefault;
    Send(QEvent::MouseMove, 15, 25);
    // Over the probe the form's widget takes the probe's cursor, crSizeWE showing as Qt's
    // horizontal size cursor.
    EXPECT_EQ(form->Widget()->cursor().shape(), Qt::SizeHorCursor);
    Send(QEvent::MouseMove, 80, 70);
    // Outside the probe the form's own crDefault shows as the arrow.
    EXPECT_EQ(form->Widget()->cursor().shape(), Qt::ArrowCursor);
    // A cursor loaded into slot 5 of Screen->Cursors is used by a control whose Cursor is 5, shown
    // as a bitmap cursor.
    Screen->Cursors[5] = LoadCursor(HInstance, "HandPointer");
    probe->Cursor = 5;
    Send(QEvent::MouseMove, 15, 25);
    EXPECT_EQ(form->Widget()->cursor().shape(), Qt::BitmapCursor);
}

} // namespace
