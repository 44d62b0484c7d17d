// The standard controls the program's forms use: check boxes, radio buttons, group boxes,
// edits, memos, combo boxes, shapes, images, bevels and speed buttons, and the parent colour.

#include "Buttons.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Menus.h"
#include "PixelTestUtil.h"
#include "StdCtrls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Creates the control owned by parent, sets Parent so its widget lives inside the parent's, then
// sets its bounds in the parent's client coordinates.
template <class T> T* Place(TWinControl* parent, int left, int top, int width, int height) {
    auto* c = new T(parent);
    c->Parent = parent;
    c->SetBounds(left, top, width, height);
    return c;
}

// Sends one KeyPress per character and no release; letters and digits carry the Qt key code of
// their upper case (Qt::Key_A equals 'A'), any other character key code 0 and only its text.
void Type(QWidget* to, const std::string& text) {
    for (char c : text) {
        const QString s(QChar::fromLatin1(c));
        const int key = QChar(c).isLetterOrNumber() ? QChar(c).toUpper().unicode() : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, s);
        QApplication::sendEvent(to, &press);
    }
}

QImage Grab(QWidget* w) {
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

class OnAForm : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 320, 240);
        form->Show(); // only a showing window paints
    }
    std::unique_ptr<TForm> form;
    std::vector<std::string> log;
    // Returns a handler that appends name to log on each call, so a test can check the order of
    // events.
    TNotifyEvent Logger(const std::string& name) {
        return [this, name](TObject*) { log.push_back(name); };
    }
};

// ---- list boxes and anchors ----------------------------------------------------------------

using ListBoxInput = OnAForm;

TEST_F(ListBoxInput, TheMouseEventsComeAfterTheListHasSelectedTheItem) {
    // The settings list: a release loads the item under the pointer, Ctrl held deletes it.
    auto* list = Place<TListBox>(form.get(), 10, 10, 120, 200);
    for (const char* name : {"LastUsed", "Wine", "Beacon"})
        list->Items->Add(name);
    form->Show();
    std::vector<std::string> seen;
    list->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState, int, int) {
        seen.push_back("down " + std::to_string(int(b)) + " " + std::to_string(list->ItemIndex));
    };
    list->OnMouseUp = [&](TObject* sender, TMouseButton b, TShiftState shift, int x, int y) {
        EXPECT_EQ(sender, list);
        seen.push_back("up " + std::to_string(int(b)) + " " + std::to_string(list->ItemIndex) +
                       (shift.Contains(ssCtrl) ? " ctrl" : "") + " at " + std::to_string(x) + "," +
                       std::to_string(y));
    };
    list->OnClick = [&](TObject*) { seen.push_back("click " + std::to_string(list->ItemIndex)); };
    // A QListWidget receives its mouse events on its scroll-area viewport, so the press and
    // release are sent there.
    QWidget* area = list->Widget()->findChild<QWidget*>("qt_scrollarea_viewport");
    ASSERT_NE(area, nullptr);
    const QRect row = static_cast<QListWidget*>(list->Widget())
                          ->visualItemRect(static_cast<QListWidget*>(list->Widget())->item(1));
    // Centre of the second row, "Wine", in viewport coordinates.
    const QPoint at = row.center();
    // OnMouseUp must report the point in the list widget's own coordinates, which can differ from
    // the viewport's.
    const QPoint inList = area->mapTo(list->Widget(), at);
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton,
                      Qt::ControlModifier);
    QApplication::sendEvent(area, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton,
                        Qt::ControlModifier);
    QApplication::sendEvent(area, &release);
    // Press and release give exactly three events, down, click, up; the left button prints as 0.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "down 0 1") << "the item is selected before OnMouseDown";
    EXPECT_EQ(seen[1], "click 1");
    EXPECT_EQ(seen[2],
              "up 0 1 ctrl at " + std::to_string(inList.x()) + "," + std::to_string(inList.y()))
        << "in the list's own coordinates";
}

TEST_F(ListBoxInput, AKeyPressHandlerSeesTheListsKeys) {
    auto* list = Place<TListBox>(form.get(), 10, 10, 120, 200);
    list->Items->Add("LastUsed");
    std::string keys;
    list->OnKeyPress = [&](TObject*, char& key) {
        // Escape (27) is logged as E and Return (13) as R; setting key to 0 swallows it so the
        // list does nothing more with it.
        keys += key == 27 ? 'E' : key == 13 ? 'R' : key;
        key = 0;
    };
    for (const auto& [key, text] : std::vector<std::pair<int, QString>>{
             {Qt::Key_Escape, "\x1b"}, {Qt::Key_Return, "\r"}, {Qt::Key_W, "w"}}) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(list->Widget(), &e);
    }
    EXPECT_EQ(keys, "ERw");
}

TEST_F(ListBoxInput, TabStopsDecideWhetherTabReachesAControl) {
    auto* list = Place<TListBox>(form.get(), 10, 10, 120, 200);
    auto* memo = Place<TMemo>(form.get(), 140, 10, 120, 100);
    // A list takes focus both by Tab and by click unless told otherwise.
    EXPECT_EQ(list->Widget()->focusPolicy(), Qt::StrongFocus);
    memo->TabStop = false; // a help text: clicked into, never tabbed to
    EXPECT_EQ(memo->Widget()->focusPolicy(), Qt::ClickFocus);
}

TEST(Anchors, ControlsKeepTheirDistanceToTheEdgesTheyAreAnchoredTo) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    auto* messages = Place<TMemo>(&form, 10, 50, 280, 140);
    messages->Anchors = TAnchors() << akLeft << akTop << akRight << akBottom;
    auto* close = Place<TButton>(&form, 215, 10, 75, 25);
    close->Anchors = TAnchors() << akTop << akRight;
    auto* label = Place<TLabel>(&form, 10, 10, 60, 17);
    label->AutoSize = false;
    // The form grows by 100 in width and 60 in height: the fully anchored memo grows by the same,
    // 280 x 140 to 380 x 200, and the top-right button moves right, 215 to 315.
    form.SetBounds(0, 0, 400, 260);
    EXPECT_EQ(messages->BoundsRect(), Bounds(10, 50, 380, 200));
    EXPECT_EQ(close->BoundsRect(), Bounds(315, 10, 75, 25));
    EXPECT_EQ(label->BoundsRect(), Bounds(10, 10, 60, 17)) << "left and top: stays";
    // The Qt widget follows the new bounds as well.
    EXPECT_EQ(messages->Widget()->geometry(), QRect(10, 50, 380, 200));
}

// ---- check boxes ---------------------------------------------------------------------------

using CheckBoxes = OnAForm;

TEST_F(CheckBoxes, CheckedFromCodeRunsOnClickOnlyWhenTheStateChanges) {
    auto* box = Place<TCheckBox>(form.get(), 10, 10, 150, 17);
    box->Caption = "Auto start";
    box->OnClick = [&](TObject* sender) {
        EXPECT_EQ(sender, box);
        log.push_back(box->Checked() ? "on" : "off");
    };
    // The sequence logs on, nothing (no change), off, and nothing (State already unchecked).
    box->Checked = true;
    box->Checked = true;
    box->Checked = false;
    box->State = cbUnchecked;
    EXPECT_EQ(log, (std::vector<std::string>{"on", "off"}));
    box->Checked = true;
    EXPECT_EQ(box->Box()->checkState(), Qt::Checked) << "the box shows the state";
}

TEST_F(CheckBoxes, AUsersClickCyclesTheStateAndRunsOnClick) {
    auto* box = Place<TCheckBox>(form.get(), 10, 10, 150, 17);
    box->OnClick = [&](TObject*) { log.push_back(std::to_string(int(box->State()))); };
    // Without AllowGrayed a click toggles between unchecked (0) and checked (1).
    box->Box()->click();
    box->Box()->click();
    EXPECT_EQ(log, (std::vector<std::string>{"1", "0"}));
    box->AllowGrayed = true;
    log.clear();
    // With AllowGrayed a click goes unchecked, checked, grayed, unchecked, logged as 1, 2, 0.
    for (int i = 0; i < 3; ++i)
        box->Box()->click();
    EXPECT_EQ(log, (std::vector<std::string>{"1", "2", "0"})) << "checked, grayed, unchecked";
    // Two more clicks from unchecked land on grayed, which Qt shows as PartiallyChecked.
    box->Box()->click();
    box->Box()->click();
    EXPECT_EQ(box->Box()->checkState(), Qt::PartiallyChecked);
}

TEST_F(CheckBoxes, AClickHandlerMayFreeItsControl) {
    auto* box = Place<TCheckBox>(form.get(), 10, 10, 150, 17);
    auto* radio = Place<TRadioButton>(form.get(), 10, 30, 150, 17);
    // Each handler frees its own control during its click; afterwards the form holds no controls.
    box->OnClick = [&](TObject*) { delete box; };
    radio->OnClick = [&](TObject*) { delete radio; };
    box->Box()->click();
    radio->Button()->click();
    EXPECT_EQ(form->ControlCount(), 0);
}

// ---- radio buttons -------------------------------------------------------------------------

class RadioButtons : public OnAForm {
protected:
    // Three radio buttons inside a group box at y 20, 40 and 60, plus one directly on the form as
    // a separate group; each OnClick logs its caption.
    void SetUp() override {
        OnAForm::SetUp();
        group = Place<TGroupBox>(form.get(), 10, 10, 200, 100);
        group->Caption = "File Format";
        for (const char* name : {"JPEG", "BMP", "PNG"}) {
            auto* b = Place<TRadioButton>(group, 10, 20 + 20 * int(formats.size()), 80, 17);
            b->Caption = name;
            b->OnClick = Logger(name);
            formats.push_back(b);
        }
        elsewhere = Place<TRadioButton>(form.get(), 10, 150, 80, 17);
        elsewhere->OnClick = Logger("elsewhere");
    }
    // The Checked state of the three format buttons, in order.
    std::vector<bool> States() const {
        std::vector<bool> s;
        for (auto* b : formats)
            s.push_back(b->Checked);
        return s;
    }
    TGroupBox* group = nullptr;
    std::vector<TRadioButton*> formats;
    TRadioButton* elsewhere = nullptr;
};

TEST_F(RadioButtons, CheckingOneFromCodeUnchecksItsSiblingsAndRunsItsOnClick) {
    // elsewhere sits on the form, not in the group box, so it does not touch the formats.
    elsewhere->Checked = true;
    formats[0]->Checked = true;
    formats[2]->Checked = true;
    formats[2]->Checked = true; // no change: no click
    EXPECT_EQ(States(), (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(elsewhere->Checked) << "another parent is another group";
    // Checking from code runs OnClick of each newly checked button, once per change.
    EXPECT_EQ(log, (std::vector<std::string>{"elsewhere", "JPEG", "PNG"}));
    EXPECT_FALSE(formats[0]->Button()->isChecked());
    EXPECT_TRUE(formats[2]->Button()->isChecked());

    formats[2]->Checked = false; // unchecking runs nothing
    EXPECT_EQ(log.size(), 3u);
    // All three stay unchecked; nothing checks another button in their place.
    EXPECT_EQ(States(), (std::vector<bool>{false, false, false}));
}

TEST_F(RadioButtons, AUsersClickChecksAndAClickOnTheCheckedOneDoesNothing) {
    formats[1]->Checked = true;
    log.clear();
    // A user's click on JPEG checks it and unchecks BMP; a second click on the already checked
    // JPEG changes nothing and logs nothing.
    formats[0]->Button()->click();
    EXPECT_EQ(States(), (std::vector<bool>{true, false, false}));
    formats[0]->Button()->click();
    EXPECT_TRUE(formats[0]->Button()->isChecked()) << "it stays checked";
    EXPECT_EQ(log, std::vector<std::string>{"JPEG"});
}

// ---- group boxes ---------------------------------------------------------------------------

TEST_F(RadioButtons, AGroupBoxDrawsItsEtchedFrameAndCaptionAndHoldsItsControls) {
    // A white fill separates the box's own pixels from the frame colours.
    group->Color = clWhite;
    group->Repaint();
    const QImage& s = group->Surface();
    TCanvas measure;
    measure.Font->Assign(*group->Font);
    // The frame's top line sits at half the caption font's text height, e.g. rows 7 and 8 for a
    // height of 16.
    const int h = measure.TextHeight("0");
    const TColor shadow = ColorToRGB(clBtnShadow), light = ColorToRGB(clBtnHighlight);
    // Away from the caption: the shadow line with the light one a pixel below and right.
    EXPECT_EQ(PixelAt(s, 150, h / 2 - 1), shadow);
    EXPECT_EQ(PixelAt(s, 150, h / 2), light);
    // Left edge: column 0 shadow, 1 light; right edge of the 200-pixel box: column 198 shadow, 199
    // light.
    EXPECT_EQ(PixelAt(s, 0, 60), shadow);
    EXPECT_EQ(PixelAt(s, 1, 60), light);
    EXPECT_EQ(PixelAt(s, 198, 60), shadow);
    EXPECT_EQ(PixelAt(s, 199, 60), light);
    EXPECT_EQ(PixelAt(s, 100, 50), clWhite);
    // The caption, from x 8, on the box's colour where the frame line would be.
    const TRect caption = InkBox(s, clWhite, Rect(0, 0, 200, h / 2 - 1));
    EXPECT_GE(caption.Left, 8);
    EXPECT_LT(caption.Left, 12);
    bool lineCovered = true;
    // Columns 9 to 29 on the frame's shadow row must not be shadow, because the caption's
    // background covers the line there.
    for (int x = 9; x < 30; ++x)
        lineCovered = lineCovered && PixelAt(s, x, h / 2 - 1) != shadow;
    EXPECT_TRUE(lineCovered);
    // Its radio buttons live in its window.
    EXPECT_EQ(formats[0]->Widget()->parentWidget(), group->Widget());
}

// ---- edits ---------------------------------------------------------------------------------

using Edits = OnAForm;

TEST_F(Edits, OnChangeRunsForEveryChangeOfTheTextAlsoFromCode) {
    auto* edit = Place<TEdit>(form.get(), 10, 10, 120, 21);
    // Logs the text each time OnChange runs.
    edit->OnChange = [&](TObject*) { log.push_back(edit->Text); };
    edit->Text = "1000";
    // Assigning the same text again is no change and runs nothing.
    edit->Text = "1000";
    // Typing one character is a change, giving "10005".
    Type(edit->Widget(), "5");
    EXPECT_EQ(log, (std::vector<std::string>{"1000", "10005"}));
}

TEST_F(Edits, AKeyPressHandlerFiltersTheKeysTyped) {
    auto* edit = Place<TEdit>(form.get(), 10, 10, 120, 21);
    // The interval fields' filter: digits and backspace only.
    edit->OnKeyPress = [](TObject*, char& key) {
        // Any key other than a digit or backspace (8) becomes 0, which the edit then does not
        // insert.
        if (!((key >= '0' && key <= '9') || key == 8)) key = 0;
    };
    // Of "1a2.-3" only 1, 2 and 3 pass the filter.
    Type(edit->Widget(), "1a2.-3");
    EXPECT_EQ(edit->Text(), "123");
    // Backspace passes the filter and deletes the last character.
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QString(QChar(8)));
    QApplication::sendEvent(edit->Widget(), &back);
    EXPECT_EQ(edit->Text(), "12");
}

TEST_F(Edits, OnKeyDownSeesVirtualKeys) {
    auto* edit = Place<TEdit>(form.get(), 10, 10, 120, 21);
    std::vector<WORD> keys;
    edit->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { keys.push_back(key); };
    // Qt's Key_Return arrives in OnKeyDown as VK_RETURN.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(edit->Widget(), &enter);
    EXPECT_EQ(keys, std::vector<WORD>{VK_RETURN});
}

TEST_F(Edits, MaxLengthReadOnlyAndPasswordCharacter) {
    auto* edit = Place<TEdit>(form.get(), 10, 10, 120, 21);
    edit->MaxLength = 4;
    // Only four characters fit; the last two are dropped.
    Type(edit->Widget(), "123456");
    EXPECT_EQ(edit->Text(), "1234");
    edit->ReadOnly = true;
    // ReadOnly refuses typed input.
    Type(edit->Widget(), "9");
    EXPECT_EQ(edit->Text(), "1234");

    auto* password = Place<TEdit>(form.get(), 10, 40, 120, 21);
    password->PasswordChar = '*';
    // Text returns the real characters; only the Qt line's display shows the mask, one * per
    // character.
    password->Text = "secret";
    EXPECT_EQ(password->Text(), "secret");
    EXPECT_EQ(password->Line()->displayText().toStdString(), "******");
    // PasswordChar 0 turns the mask off.
    password->PasswordChar = 0;
    EXPECT_EQ(password->Line()->displayText().toStdString(), "secret");
}

TEST_F(Edits, SelectAllSelectsTheText) {
    auto* edit = Place<TEdit>(form.get(), 10, 10, 120, 21);
    edit->Text = "prefix";
    // The selection is read back from the Qt line edit.
    edit->SelectAll();
    EXPECT_EQ(edit->Line()->selectedText().toStdString(), "prefix");
}

TEST_F(Edits, OnEnterAndOnExitFollowTheFocus) {
    auto* server = Place<TEdit>(form.get(), 10, 10, 120, 21);
    auto* user = Place<TEdit>(form.get(), 10, 40, 120, 21);
    server->OnEnter = Logger("server enter");
    server->OnExit = Logger("server exit");
    user->OnEnter = Logger("user enter");
    form->Show();
    // Qt gives focus events only to widgets of the active window, so the form is made active
    // first.
    QApplication::setActiveWindow(form->Widget());
    server->SetFocus();
    // Moving the focus logs the old edit's exit before the new edit's enter.
    user->SetFocus();
    EXPECT_EQ(log, (std::vector<std::string>{"server enter", "server exit", "user enter"}));
}

// ---- memos ---------------------------------------------------------------------------------

using Memos = OnAForm;

TEST_F(Memos, LinesShowLiveAndAnAddedLineIsScrolledTo) {
    auto* memo = Place<TRichEdit>(form.get(), 10, 10, 200, 60);
    memo->ReadOnly = true;
    memo->ScrollBars = ssVertical;
    form->Show();
    int changes = 0;
    memo->OnChange = [&](TObject*) { ++changes; };
    // Each added line shows at once in the editor, and OnChange runs at least once per Add.
    memo->Lines->Add("220 Welcome");
    memo->Lines->Add("230 Logged in");
    EXPECT_EQ(memo->Editor()->toPlainText().toStdString(), "220 Welcome\n230 Logged in");
    EXPECT_GE(changes, 2);
    // Forty more lines overflow the 60-pixel height, so the scroll bar gets a range.
    for (int i = 0; i < 40; ++i)
        memo->Lines->Add("Line " + std::to_string(i));
    // Lets pending layout and scrolling run before the scroll bar is read.
    QApplication::processEvents();
    QScrollBar* bar = memo->Editor()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum()) << "the last line is in view";

    // Deleting the first line leaves 41 of the 42, and SetString(0) replaces the new first one;
    // the document keeps one block per line.
    memo->Lines->Delete(0);
    memo->Lines->SetString(0, "first");
    EXPECT_EQ(memo->Editor()->document()->firstBlock().text().toStdString(), "first");
    EXPECT_EQ(memo->Editor()->document()->blockCount(), 41);
    memo->Lines->Clear();
    EXPECT_TRUE(memo->Editor()->toPlainText().isEmpty());
}

TEST_F(Memos, TypedTextReachesTheLinesAndReadOnlyRefusesIt) {
    auto* memo = Place<TMemo>(form.get(), 10, 10, 200, 60);
    // The trailing newline ends the second line instead of starting a third, so there are two
    // lines and End lies after "cd".
    memo->Lines->SetText("ab\ncd\n");
    memo->Editor()->moveCursor(QTextCursor::End);
    Type(memo->Editor(), "e");
    ASSERT_EQ(memo->Lines->Count(), 2);
    EXPECT_EQ((*memo->Lines)[1], "cde");
    memo->ReadOnly = true;
    // ReadOnly leaves the line as it was.
    Type(memo->Editor(), "f");
    EXPECT_EQ((*memo->Lines)[1], "cde");
}

TEST_F(Memos, AKeyPressHandlerCanSwallowEveryKey) {
    auto* memo = Place<TMemo>(form.get(), 10, 10, 200, 60);
    memo->Lines->Add("help text");
    // Setting key to 0 in OnKeyPress discards every typed character.
    memo->OnKeyPress = [](TObject*, char& key) { key = 0; };
    memo->Editor()->moveCursor(QTextCursor::End);
    Type(memo->Editor(), "xyz");
    // Text ends with a line break after the last line.
    EXPECT_EQ(memo->Text(), "help text\n");
}

TEST_F(Memos, CentredLinesAreDrawnInTheMiddle) {
    auto* memo = Place<TMemo>(form.get(), 0, 0, 300, 60);
    memo->Lines->Add("mid");
    memo->Alignment = taCenter;
    form->Show();
    const QImage img = Grab(memo->Editor()->viewport());
    // The pixel at (2, 2) gives the background, so the ink box is the drawn text.
    const TRect ink = InkBox(img, QRgbToColor(img.pixel(2, 2)));
    ASSERT_FALSE(ink.IsEmpty());
    const int centre = (ink.Left + ink.Right) / 2;
    // The text's centre must lie within 6 pixels of the viewport's horizontal middle.
    EXPECT_NEAR(centre, img.width() / 2, 6);
}

// ---- combo boxes ---------------------------------------------------------------------------

class ComboBoxes : public OnAForm {
protected:
    // Five items, a text that is none of them, and OnClick and OnChange logging the text each one
    // sees.
    void SetUp() override {
        OnAForm::SetUp();
        combo = Place<TComboBox>(form.get(), 10, 10, 100, 21);
        for (const char* item : {"1", "2", "4", "8", "16"})
            combo->Items->Add(item);
        combo->Text = "Averaging Factor";
        combo->OnClick = [this](TObject*) { log.push_back("click " + combo->Text()); };
        combo->OnChange = [this](TObject*) { log.push_back("change " + combo->Text()); };
    }
    // Sends a single KeyPress to the Qt combo box, as a user's key would arrive.
    void Key(int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(combo->Combo(), &e);
    }
    TComboBox* combo = nullptr;
};

TEST_F(ComboBoxes, ItemsShowAndTheTextStaysUntilSomethingIsChosen) {
    EXPECT_EQ(combo->Combo()->count(), 5);
    // Adding items leaves ItemIndex at -1 and the free text untouched.
    EXPECT_EQ(combo->ItemIndex(), -1) << "adding items chooses none";
    EXPECT_EQ(combo->Text(), "Averaging Factor");
    combo->Items->Add("32");
    EXPECT_EQ(combo->Text(), "Averaging Factor");
    EXPECT_TRUE(log.empty());
}

TEST_F(ComboBoxes, CodeChangesRunNoHandlerAndAUsersChoiceRunsClickThenChange) {
    // Setting ItemIndex sets the text, and setting Text to an item's text selects that item, both
    // without running a handler.
    combo->ItemIndex = 2;
    EXPECT_EQ(combo->Text(), "4");
    combo->Text = "16";
    EXPECT_EQ(combo->ItemIndex(), 4);
    EXPECT_TRUE(log.empty());
    combo->ItemIndex = 1;
    // From item 1 ("2") Down moves to item 2 ("4"); OnClick runs before OnChange and both already
    // see "4".
    Key(Qt::Key_Down); // the user moves to the next item
    EXPECT_EQ(log, (std::vector<std::string>{"click 4", "change 4"}));
}

TEST_F(ComboBoxes, TypingInTheEditLineRunsOnChange) {
    // Starting from an empty line, each typed character runs OnChange with the text so far.
    combo->Text = "";
    Type(combo->Combo()->lineEdit(), "12");
    EXPECT_EQ(log, (std::vector<std::string>{"change 1", "change 12"}));
    EXPECT_EQ(combo->Text(), "12");
}

TEST_F(ComboBoxes, AListStyleComboTakesOnlyItsItems) {
    // In list style only an item's text can be assigned: "8" selects index 3, any other text
    // clears both selection and text, and there is no line edit.
    combo->Style = csDropDownList;
    combo->Text = "8";
    EXPECT_EQ(combo->ItemIndex(), 3);
    combo->Text = "Averaging Factor";
    EXPECT_EQ(combo->ItemIndex(), -1);
    EXPECT_EQ(combo->Text(), "");
    EXPECT_EQ(combo->Combo()->lineEdit(), nullptr);
}

// ---- parent colour -------------------------------------------------------------------------

using ParentColours = OnAForm;

TEST_F(ParentColours, ControlsTakeTheirParentsColourUnlessGivenTheirOwn) {
    // Navy on the form, so a control following its parent's colour shows navy where it fills.
    form->Color = clNavy;
    auto* label = Place<TLabel>(form.get(), 10, 10, 60, 17);
    label->AutoSize = false;
    auto* panel = Place<TPanel>(form.get(), 100, 10, 100, 100);
    panel->BevelOuter = bvNone;
    EXPECT_FALSE(panel->ParentColor) << "a panel has its own colour, as in the class library";
    // Switched on so the panel follows the form.
    panel->ParentColor = true;
    auto* group = Place<TGroupBox>(form.get(), 210, 10, 100, 100);
    // Placed on the panel, so its colour comes from the panel and through it from the form.
    auto* inner = Place<TLabel>(panel, 10, 10, 40, 17);
    inner->AutoSize = false;
    auto* box = Place<TCheckBox>(panel, 10, 50, 80, 17);
    auto* edit = Place<TEdit>(form.get(), 10, 150, 80, 21);
    form->Repaint();
    panel->Repaint();
    // Pixel (12, 12) lies inside the label placed at (10, 10).
    EXPECT_EQ(PixelAt(form->Surface(), 12, 12), clNavy) << "a label on the form";
    EXPECT_EQ(PixelAt(panel->Surface(), 50, 80), clNavy) << "a panel";
    EXPECT_EQ(PixelAt(panel->Surface(), 12, 12), clNavy) << "a label on the panel";
    group->Repaint();
    EXPECT_EQ(PixelAt(group->Surface(), 50, 50), clNavy) << "a group box";
    EXPECT_EQ(edit->Color(), clWindow) << "an edit keeps its own";

    // A later change of the parent's colour reaches them; a colour of their own stops that.
    panel->Color = clTeal;
    // Giving the panel a colour turned its ParentColor off, so maroon reaches the form's label but
    // not the panel or its label, which stay teal.
    form->Color = clMaroon;
    form->Repaint();
    panel->Repaint();
    EXPECT_EQ(PixelAt(form->Surface(), 12, 12), clMaroon);
    EXPECT_EQ(PixelAt(panel->Surface(), 50, 80), clTeal);
    EXPECT_EQ(PixelAt(panel->Surface(), 12, 12), clTeal);
    EXPECT_FALSE(panel->ParentColor);
    // Switching ParentColor back on takes the form's current colour.
    panel->ParentColor = true;
    panel->Repaint();
    EXPECT_EQ(PixelAt(panel->Surface(), 50, 80), clMaroon);

    // The check box fills its rectangle in its parent's colour.
    form->Show();
    const QImage boxPicture = Grab(box->Widget());
    // A pixel two columns from the box's right edge, half-way down, must show the panel's colour,
    // now maroon.
    EXPECT_EQ(PixelAt(boxPicture, boxPicture.width() - 2, boxPicture.height() / 2), clMaroon);
}

// ---- shapes --------------------------------------------------------------------------------

TEST(Shapes, EachShapeIsPlacedAsTheClassLibraryPlacesIt) {
    struct Case {
        const char* what;
        TShapeType shape;
        int width, height, pen;
        TRect ink; // in the shape's coordinates
    };
    // Ink rectangles are relative to the shape's top-left; square and circle are centred with the
    // shorter side, e.g. in 40 x 20 the 20 x 20 square spans x 10 to 30.
    const Case cases[] = {
        {"rectangle", stRectangle, 40, 20, 1, Rect(0, 0, 40, 20)},
        {"square in a wide box", stSquare, 40, 20, 1, Rect(10, 0, 30, 20)},
        {"square in a tall box", stSquare, 20, 40, 1, Rect(0, 10, 20, 30)},
        {"circle", stCircle, 40, 20, 1, Rect(10, 0, 30, 20)},
        {"ellipse", stEllipse, 40, 20, 1, Rect(0, 0, 40, 20)},
        {"rounded rectangle", stRoundRect, 40, 20, 1, Rect(0, 0, 40, 20)},
        {"wide pen", stRectangle, 40, 20, 3, Rect(0, 0, 40, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TForm form(nullptr);
        form.Color = clWhite;
        form.Show(); // only a showing window paints
        // Each case gets its own form, so no earlier shape is left on the surface.
        form.SetBounds(0, 0, 100, 100);
        auto* shape = Place<TShape>(&form, 10, 20, c.width, c.height);
        shape->Shape = c.shape;
        shape->Pen->Width = c.pen;
        shape->Brush->Color = clLime;
        form.Repaint();
        // The box of non-white pixels must equal the expected rectangle moved by the shape's
        // position (10, 20).
        const TRect ink = InkBox(form.Surface(), clWhite);
        EXPECT_EQ(ink, Bounds(10 + c.ink.Left, 20 + c.ink.Top, c.ink.Width(), c.ink.Height()));
        // Filled with the brush inside, outlined in the pen.
        const int cx = 10 + (c.ink.Left + c.ink.Right) / 2,
                  cy = 20 + (c.ink.Top + c.ink.Bottom) / 2;
        // The centre of the expected rectangle must be the brush colour and the middle of its top
        // edge black, the pen colour no case sets.
        EXPECT_EQ(PixelAt(form.Surface(), cx, cy), clLime);
        EXPECT_EQ(PixelAt(form.Surface(), cx, 20 + c.ink.Top), clBlack);
    }
}

TEST(Shapes, ACircleLeavesTheParentShowingInItsCornersAndRepaintsWhenItsBrushChanges) {
    TForm form(nullptr);
    form.Color = clWhite;
    form.Show(); // only a showing window paints
    auto* cpu = Place<TShape>(&form, 0, 0, 20, 20);
    cpu->Shape = stCircle;
    cpu->Brush->Color = clRed;
    form.Repaint();
    // Pixel (0, 0) lies outside the circle drawn in the 20 x 20 box.
    EXPECT_EQ(PixelAt(form.Surface(), 0, 0), clWhite);
    EXPECT_EQ(PixelAt(form.Surface(), 10, 10), clRed);
    cpu->Brush->Color = clLime;
    // No Repaint here: changing the brush must itself schedule the repaint that processEvents
    // runs.
    QApplication::processEvents();
    EXPECT_EQ(PixelAt(form.Surface(), 10, 10), clLime);
}

// ---- images --------------------------------------------------------------------------------

TEST(Images, ThePictureIsShownAtTheTopLeftOrStretchedAndRepaintsWhenDrawnOn) {
    TForm form(nullptr);
    form.Color = clWhite;
    form.Show(); // only a showing window paints
    form.SetBounds(0, 0, 100, 100);
    auto* image = Place<TImage>(&form, 10, 10, 40, 20);
    // A 10 x 5 blue bitmap inside a 40 x 20 image control.
    image->Picture->Bitmap->SetSize(10, 5);
    image->Picture->Bitmap->Canvas->Brush->Color = clBlue;
    image->Picture->Bitmap->Canvas->FillRect(Rect(0, 0, 10, 5));
    QApplication::processEvents();
    // Unstretched, only the bitmap's own 10 x 5 pixels appear, at the control's top-left.
    EXPECT_EQ(InkBox(form.Surface(), clWhite), Bounds(10, 10, 10, 5));

    image->Stretch = true;
    QApplication::processEvents();
    // Stretched, the picture fills the whole 40 x 20 control.
    EXPECT_EQ(InkBox(form.Surface(), clWhite), Bounds(10, 10, 40, 20));

    // Drawing on the bitmap's canvas must repaint the image without an explicit call.
    image->Picture->Bitmap->Canvas->Pixels[0][0] = clRed;
    QApplication::processEvents();
    EXPECT_EQ(PixelAt(form.Surface(), 10, 10), clRed);
    // The scale is 40 / 10 = 4 across and 20 / 5 = 4 down, so source pixel (0, 0) covers form
    // pixels 10 to 13 both ways.
    EXPECT_EQ(PixelAt(form.Surface(), 13, 13), clRed) << "stretched four times";
}

// ---- bevels --------------------------------------------------------------------------------

TEST(Bevels, LinesAndBoxesInTheThreeDColours) {
    const TColor shadow = ColorToRGB(clBtnShadow), light = ColorToRGB(clBtnHighlight);
    struct Case {
        const char* what;
        TBevelShape shape;
        TBevelStyle style;
        TPoint a;
        TColor colourA;
        TPoint b;
        TColor colourB;
    };
    // Each row gives shape, style and two pixels with their colours: lowered puts shadow first and
    // light just after or at the far edge, raised the reverse, e.g. a box's left column 0 and
    // right column 19 in the 20 x 10 bevel.
    const Case cases[] = {
        {"top line, lowered", bsTopLine, TBevelStyle::bsLowered, {5, 0}, shadow, {5, 1}, light},
        {"top line, raised", bsTopLine, TBevelStyle::bsRaised, {5, 0}, light, {5, 1}, shadow},
        {"box, lowered", bsBox, TBevelStyle::bsLowered, {0, 5}, shadow, {19, 5}, light},
        {"box, raised", bsBox, TBevelStyle::bsRaised, {5, 0}, light, {5, 9}, shadow},
        {"left line", bsLeftLine, TBevelStyle::bsLowered, {0, 5}, shadow, {1, 5}, light},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TForm form(nullptr);
        form.Color = clWhite;
        form.Show(); // only a showing window paints
        auto* bevel = Place<TBevel>(&form, 0, 0, 20, 10);
        bevel->Shape = c.shape;
        bevel->Style = c.style;
        form.Repaint();
        EXPECT_EQ(PixelAt(form.Surface(), c.a.x, c.a.y), c.colourA);
        EXPECT_EQ(PixelAt(form.Surface(), c.b.x, c.b.y), c.colourB);
        EXPECT_EQ(PixelAt(form.Surface(), 10, 5), clWhite) << "the inside is not filled";
    }
}

// ---- speed buttons -------------------------------------------------------------------------

class SpeedButtons : public OnAForm {
protected:
    // Two speed buttons in group 1 with Normal down; each OnClick logs its caption.
    void SetUp() override {
        OnAForm::SetUp();
        normal = Place<TSpeedButton>(form.get(), 10, 10, 60, 20);
        full = Place<TSpeedButton>(form.get(), 80, 10, 60, 20);
        normal->Caption = "Normal";
        full->Caption = "Full";
        normal->GroupIndex = 1;
        full->GroupIndex = 1;
        normal->Down = true;
        normal->OnClick = Logger("normal");
        full->OnClick = Logger("full");
    }
    TSpeedButton *normal = nullptr, *full = nullptr;
};

TEST_F(SpeedButtons, AClickPutsTheButtonDownAndTheOtherOfItsGroupUp) {
    // SimulateClick presses at (5, 5) in the button's own coordinates.
    full->SimulateClick(5, 5);
    EXPECT_TRUE(full->Down);
    EXPECT_FALSE(normal->Down);
    full->SimulateClick(5, 5); // the down one, without all-up: stays down
    EXPECT_TRUE(full->Down);
    // OnClick runs on both clicks, although only the first changed Down.
    EXPECT_EQ(log, (std::vector<std::string>{"full", "full"}));
}

TEST_F(SpeedButtons, AllowAllUpLetsTheDownButtonGoUp) {
    // Setting AllowAllUp on one button of a group sets it on the others too.
    normal->AllowAllUp = true;
    EXPECT_TRUE(full->AllowAllUp) << "the whole group";
    // With all-up allowed, clicking the down button raises it and leaves no button of the group
    // down.
    normal->SimulateClick(5, 5);
    EXPECT_FALSE(normal->Down);
    EXPECT_FALSE(full->Down);
}

TEST_F(SpeedButtons, DownFromCodeRunsNothingAndClickFromCodeOnlyRunsOnClick) {
    // Putting Full down raises Normal but logs nothing.
    full->Down = true;
    EXPECT_FALSE(normal->Down);
    EXPECT_TRUE(log.empty());
    // Click runs OnClick but leaves Down as it is, so Normal stays up.
    normal->Click();
    EXPECT_FALSE(normal->Down);
    EXPECT_EQ(log, std::vector<std::string>{"normal"});
    auto* replay = Place<TSpeedButton>(form.get(), 150, 10, 60, 20);
    // A button with group index 0 is raised again at once.
    replay->Down = true;
    EXPECT_FALSE(replay->Down) << "without a group a button does not stay down";
}

TEST_F(SpeedButtons, ADownButtonLooksPressed) {
    form->Color = clWhite;
    form->Repaint();
    const TColor shadow = ColorToRGB(clBtnShadow), light = ColorToRGB(clBtnHighlight);
    // Column 10 is the down Normal's left edge and column 80 the up Full's; row 15 lies within
    // both.
    EXPECT_EQ(PixelAt(form->Surface(), 10, 15), shadow) << "down: dark top-left edge";
    EXPECT_EQ(PixelAt(form->Surface(), 80, 15), light) << "up: light top-left edge";
    // Caption ink: pixels inside each button's edges other than the face colour.
    const TRect upInk = InkBox(form->Surface(), ColorToRGB(clBtnFace), Rect(81, 11, 139, 29));
    const TRect downInk = InkBox(form->Surface(), ColorToRGB(clBtnFace), Rect(11, 11, 69, 29));
    EXPECT_FALSE(upInk.IsEmpty());
    EXPECT_FALSE(downInk.IsEmpty());
}

// On a dark window (the main window's bar): the buttons keep the button colours, a face of
// their own with the caption in the button-text colour, raised when up, sunken and stippled
// when down. "Normal" (10,10 60 x 20) is down, "Full" (80,10) up.
TEST_F(SpeedButtons, FaceAndEdgesAreTheButtonsOwnOnADarkWindow) {
    const TColor bar = RGB(20, 64, 116);
    form->Color = bar;
    form->Repaint();
    const TColor face = ColorToRGB(clBtnFace), light = ColorToRGB(clBtnHighlight),
                 shadow = ColorToRGB(clBtnShadow), dark = ColorToRGB(cl3DDkShadow);
    struct Pixel {
        const char* what;
        int x, y;
        TColor colour;
    };
    // Coordinates are form client pixels: Full spans x 80 to 139 and y 10 to 29, Normal x 10 to
    // 69; outer edges lie on the border, inner edges one pixel in. The down face alternates light
    // and face pixels in a checker pattern, e.g. (12, 12) light, (13, 12) and (12, 13) face.
    const Pixel pixels[] = {
        {"up: face", 84, 12, face},
        {"up: light outer top", 100, 10, light},
        {"up: light outer left", 80, 20, light},
        {"up: dark outer right", 139, 20, dark},
        {"up: dark outer bottom", 100, 29, dark},
        {"up: shadow inner right", 138, 20, shadow},
        {"up: shadow inner bottom", 100, 28, shadow},
        {"down: shadow outer left", 10, 20, shadow},
        {"down: shadow outer top", 30, 10, shadow},
        {"down: dark inner left", 11, 20, dark},
        {"down: dark inner top", 30, 11, dark},
        {"down: light outer right", 69, 20, light},
        {"down: light outer bottom", 30, 29, light},
        {"down: stipple, light", 12, 12, light},
        {"down: stipple, face", 13, 12, face},
        {"down: stipple, face below", 12, 13, face},
    };
    for (const Pixel& p : pixels)
        EXPECT_EQ(PixelAt(form->Surface(), p.x, p.y), p.colour) << p.what;
    // Every pixel of both buttons must differ from the bar colour, and more than 10 must be in the
    // button-text colour.
    for (const TRect button : {Rect(10, 10, 70, 30), Rect(80, 10, 140, 30)}) {
        int caption = 0;
        for (int y = button.Top; y < button.Bottom; ++y)
            for (int x = button.Left; x < button.Right; ++x) {
                const TColor c = PixelAt(form->Surface(), x, y);
                ASSERT_NE(c, bar) << "the window shows through at " << x << "," << y;
                caption += c == ColorToRGB(clBtnText);
            }
        EXPECT_GT(caption, 10) << "the caption in the button-text colour";
    }
}

// ---- a whole dialog ------------------------------------------------------------------------

// A dialog with a menu and one of each control, written into the build tree
// (vcl-sample-dialog.png) for a person to look at; checks that each control drew something.
TEST(SampleDialog, EveryControlDrawsInTheWindowsPicture) {
    TForm form(nullptr);
    form.Caption = "Sample";
    form.BorderStyle = bsDialog;
    form.SetBounds(0, 0, 420, 300);
    // Three top-level entries give the dialog a bar, which shifts the client area down in the
    // picture.
    auto* menu = new TMainMenu(&form);
    for (const char* caption : {"&File", "&Mode", "&Setup"}) {
        auto* item = new TMenuItem(&form);
        item->Caption = caption;
        menu->Items->Add(item);
    }
    form.Menu = menu;
    auto* group = Place<TGroupBox>(&form, 10, 10, 150, 95);
    group->Caption = "File Format";
    for (int i = 0; i < 3; ++i) {
        auto* b = Place<TRadioButton>(group, 12, 20 + 22 * i, 100, 17);
        b->Caption = std::vector<std::string>{"JPEG", "BMP", "PNG"}[size_t(i)];
        // Only the first of the three is checked.
        b->Checked = i == 0;
    }
    auto* check = Place<TCheckBox>(&form, 10, 115, 200, 17);
    check->Caption = "Auto start capture";
    check->Checked = true;
    auto* edit = Place<TEdit>(&form, 180, 10, 120, 21);
    edit->Text = "12345";
    auto* password = Place<TEdit>(&form, 180, 40, 120, 21);
    password->PasswordChar = '*';
    password->Text = "secret";
    auto* combo = Place<TComboBox>(&form, 180, 70, 120, 21);
    combo->Items->Add("16");
    combo->Text = "Averaging Factor";
    auto* memo = Place<TMemo>(&form, 10, 145, 290, 80);
    memo->ScrollBars = ssVertical;
    for (int i = 0; i < 8; ++i)
        memo->Lines->Add("Server message " + std::to_string(i));
    auto* bevel = Place<TBevel>(&form, 10, 235, 400, 2);
    bevel->Shape = bsTopLine;
    auto* shape = Place<TShape>(&form, 320, 10, 20, 20);
    shape->Shape = stCircle;
    shape->Brush->Color = clLime;
    auto* speed = Place<TSpeedButton>(&form, 320, 40, 60, 22);
    speed->Caption = "Normal";
    speed->GroupIndex = 1;
    speed->Down = true;
    auto* ok = Place<TButton>(&form, 230, 250, 75, 25);
    ok->Caption = "OK";
    ok->Default = true;
    auto* cancel = Place<TButton>(&form, 315, 250, 75, 25);
    cancel->Caption = "Cancel";
    form.Show();
    form.Repaint();
    group->Repaint();
    // Runs pending paints so the grab shows every control.
    QApplication::processEvents();

    const QImage picture = Grab(form.Widget());
    const int top = form.ClientTopInWidget();
    // top is the bar's height, since the menu puts a bar above the client area.
    ASSERT_GT(top, 0);
    ASSERT_EQ(picture.size(), QSize(420, 300 + top));
    const TColor face = ColorToRGB(clBtnFace);
    // Each control's client rectangle is moved down by top into widget coordinates and must hold
    // some pixel other than the button face.
    for (TControl* c : std::vector<TControl*>{group, check, edit, password, combo, memo, bevel,
                                              shape, speed, ok, cancel}) {
        const TRect r = Bounds(c->GetLeft(), c->GetTop() + top, c->GetWidth(), c->GetHeight());
        EXPECT_FALSE(InkBox(picture, face, r).IsEmpty())
            << "control at " << c->GetLeft() << "," << c->GetTop();
    }
    // TOVI_BINARY_DIR names the build tree, where the picture is written for a person to look at.
    const std::string path = std::string(TOVI_BINARY_DIR) + "/vcl-sample-dialog.png";
    EXPECT_TRUE(picture.save(QString::fromStdString(path))) << path;
}

} // namespace
