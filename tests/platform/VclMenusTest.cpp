// Main menus and their items: the bar above the client area, captions, check marks, radio
// groups, clicks, and the item tree.

#include "Forms.h"
#include "Menus.h"
#include "PixelTestUtil.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Creates an item owned by owner, so the owner frees it unless something frees it first; a null
// parent leaves the item unattached.
TMenuItem* MakeItem(TComponent* owner, TMenuItem* parent, const std::string& caption) {
    auto* item = new TMenuItem(owner);
    item->Caption = caption;
    if (parent) parent->Add(item);
    return item;
}

// Grabs the whole top-level widget, bar included, in one 32-bit RGB format so every picture suits
// the colour helpers.
QImage Grab(TForm& form) {
    return form.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A form with a main menu: File (Open, -, Exit) and Mode (three radio items).
class MainMenu : public ::testing::Test {
protected:
    // The red form colour tells client pixels apart from bar pixels. The three Mode items share
    // group index 1, so checking one unchecks the others, and each click appends its sender to
    // clicks. The menu is given to the form last, after its tree is complete.
    void SetUp() override {
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 300, 200);
        form->Color = clRed;
        menu = new TMainMenu(form.get());
        file = MakeItem(form.get(), menu->Items, "&File");
        open = MakeItem(form.get(), file, "&Open...");
        separator = MakeItem(form.get(), file, "-");
        exitItem = MakeItem(form.get(), file, "E&xit");
        mode = MakeItem(form.get(), menu->Items, "&Mode");
        for (const char* caption : {"QRSS &3", "QRSS &10", "&CW (NDB)"}) {
            TMenuItem* item = MakeItem(form.get(), mode, caption);
            item->RadioItem = true;
            item->GroupIndex = 1;
            item->OnClick = [this](TObject* sender) { clicks.push_back(sender); };
            modes.push_back(item);
        }
        form->Menu = menu;
    }

    // Distance from the widget's top to the client area: the bar height while a bar is shown, 0
    // otherwise.
    int BarHeight() const { return form->ClientTopInWidget(); }

    std::unique_ptr<TForm> form;
    TMainMenu* menu = nullptr;
    TMenuItem *file = nullptr, *open = nullptr, *separator = nullptr, *exitItem = nullptr,
              *mode = nullptr;
    std::vector<TMenuItem*> modes;
    std::vector<TObject*> clicks;
};

TEST_F(MainMenu, TheBarSitsAboveTheClientAreaAndIsPartOfTheWindowsPicture) {
    form->Show();
    const int bar = BarHeight();
    // More than 10 pixels, so a real bar is being measured and not a stray border.
    ASSERT_GT(bar, 10);
    // The client area keeps its size; the window grows by the bar.
    EXPECT_EQ(form->ClientHeight(), 200);
    EXPECT_EQ(form->Widget()->height(), 200 + bar);
    // The bar spans the full 300-pixel width at the very top of the widget.
    EXPECT_EQ(menu->Bar()->geometry(), QRect(0, 0, 300, bar));

    form->Repaint();
    const QImage picture = Grab(*form);
    SaveForInspection(picture, "menu-bar");
    // The picture covers bar and client area, e.g. 224 rows for a 24-pixel bar.
    ASSERT_EQ(picture.height(), 200 + bar);
    // Below the bar, the client area in the form's colour; in the bar, not one red pixel, and
    // the captions drawn in dark ink.
    EXPECT_EQ(ColoursIn(picture, Rect(0, bar, 300, 200 + bar)), std::set<TColor>{clRed});
    const std::set<TColor> inBar = ColoursIn(picture, Rect(0, 0, 300, bar));
    EXPECT_EQ(inBar.count(clRed), 0u);
    bool ink = false;
    // A colour counts as ink when R+G+B is below 200, e.g. black (0) passes and mid grey (3 x 128
    // = 384) does not.
    for (TColor c : inBar)
        ink = ink || (GetRValue(c) + GetGValue(c) + GetBValue(c) < 200);
    EXPECT_TRUE(ink) << "the captions are written in the bar";
}

TEST_F(MainMenu, ClientCoordinatesStartBelowTheBar) {
    form->Show();
    const int bar = BarHeight();
    std::vector<std::pair<int, int>> downs;
    form->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
        downs.emplace_back(x, y);
    };
    // The press is placed in widget coordinates, 30 pixels below the bar; the form must subtract
    // the bar so that OnMouseDown sees (20, 30).
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, bar + 30), QPointF(20, bar + 30),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form->Widget(), &press);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0], std::make_pair(20, 30));

    // A windowed control at client (10, 40) sits 40 pixels below the bar in the window.
    auto* child = new TWinControl(form.get());
    child->SetBounds(10, 40, 50, 20);
    child->Parent = form.get();
    // The child's Qt geometry is in the form widget, so its top adds the bar: 40 + bar.
    EXPECT_EQ(child->Widget()->geometry(), QRect(10, 40 + bar, 50, 20));

    // A point of the screen (where the pointer is) in client coordinates: below the bar too.
    const QPoint onScreen = form->Widget()->mapToGlobal(QPoint(20, bar + 30));
    // mapToGlobal turns a widget point into screen coordinates; ScreenToClient must undo both the
    // window's position and the bar offset.
    EXPECT_EQ(form->ScreenToClient({onScreen.x(), onScreen.y()}), TPoint(20, 30));
    const QPoint onChild = child->Widget()->mapToGlobal(QPoint(5, 6));
    // A child control has no bar, so its own point comes back unchanged.
    EXPECT_EQ(child->ScreenToClient({onChild.x(), onChild.y()}), TPoint(5, 6));
}

TEST_F(MainMenu, HidingEveryEntryRemovesTheBarAndTheClientAreaMovesUp) {
    form->Show();
    ASSERT_GT(BarHeight(), 0);
    // With every top-level entry hidden there is nothing to show, so the bar goes and the widget
    // shrinks back to the 200-pixel client height.
    file->Visible = false;
    mode->Visible = false;
    EXPECT_EQ(BarHeight(), 0);
    EXPECT_EQ(form->Widget()->height(), 200);
    // Showing one entry again is enough to bring the bar back.
    mode->Visible = true;
    EXPECT_GT(BarHeight(), 0);
    // Detaching the menu takes its bar out of the form's widget, not just out of sight.
    form->Menu = nullptr;
    EXPECT_EQ(BarHeight(), 0);
    EXPECT_EQ(menu->Bar()->parentWidget(), nullptr);
}

TEST_F(MainMenu, CaptionsKeepTheirAcceleratorsAsQtMnemonics) {
    // The & in the caption is passed on unchanged; Qt reads it as the mnemonic marker, giving
    // Alt+F.
    EXPECT_EQ(file->Action()->text().toStdString(), "&File");
    EXPECT_EQ(QKeySequence::mnemonic(file->Action()->text()), QKeySequence(Qt::ALT | Qt::Key_F));
    EXPECT_EQ(QKeySequence::mnemonic(exitItem->Action()->text()),
              QKeySequence(Qt::ALT | Qt::Key_X));
    // A caption of "-" makes the item's action a separator.
    EXPECT_TRUE(separator->Action()->isSeparator());
    EXPECT_FALSE(open->Action()->isSeparator());
    // The entries of the bar and of the File menu, in order.
    ASSERT_EQ(menu->Bar()->actions().size(), 2);
    EXPECT_EQ(menu->Bar()->actions()[0], file->Action());
    ASSERT_NE(file->SubMenu(), nullptr);
    EXPECT_EQ(file->SubMenu()->actions(),
              (QList<QAction*>{open->Action(), separator->Action(), exitItem->Action()}));
}

TEST_F(MainMenu, CheckedFromCodeRunsNoHandlerAndChecksOneRadioItemOfTheGroup) {
    // Setting modes[2] after modes[0] leaves only modes[2] checked, both in the item and in its
    // QAction.
    modes[0]->Checked = true;
    modes[2]->Checked = true;
    EXPECT_TRUE(clicks.empty()) << "setting a check mark from code runs no handler";
    EXPECT_FALSE(modes[0]->Checked);
    EXPECT_FALSE(modes[1]->Checked);
    EXPECT_TRUE(modes[2]->Checked);
    EXPECT_TRUE(modes[2]->Action()->isChecked());
    EXPECT_FALSE(modes[0]->Action()->isChecked());

    // Another group under the same parent, and a plain check item, are left alone.
    TMenuItem* other = MakeItem(form.get(), mode, "Other group");
    // Same parent as the Mode items but group index 2.
    other->RadioItem = true;
    other->GroupIndex = 2;
    other->Checked = true;
    TMenuItem* plain = MakeItem(form.get(), mode, "Plain");
    plain->Checked = true;
    // Checking modes[1] unchecks modes[2] of group 1 but leaves other (group 2) and plain (not a
    // radio item) checked.
    modes[1]->Checked = true;
    EXPECT_TRUE(modes[1]->Checked);
    EXPECT_FALSE(modes[2]->Checked);
    EXPECT_TRUE(other->Checked);
    EXPECT_TRUE(plain->Checked);

    // The same group index under another parent is another group.
    TMenuItem* elsewhere = MakeItem(form.get(), file, "Elsewhere");
    // Group index 1 again, but under File; checking it leaves modes[1] checked, so a group is
    // defined by parent and index together.
    elsewhere->RadioItem = true;
    elsewhere->GroupIndex = 1;
    elsewhere->Checked = true;
    EXPECT_TRUE(modes[1]->Checked);
}

TEST_F(MainMenu, AUsersClickRunsOnClickAndAutoCheckChecksFirst) {
    struct Case {
        const char* what;
        bool radio, autoCheck, checkedBefore, enabled;
        bool checkedAfter;
        int clicks;
    };
    // Each row: description, RadioItem, AutoCheck, Checked before, Enabled, expected Checked after
    // and expected OnClick runs. AutoCheck toggles a plain item (false to true, true to false), a
    // checked radio item stays checked, and a disabled item neither toggles nor runs.
    const Case cases[] = {
        {"plain item", false, false, false, true, false, 1},
        {"auto-check item, unchecked", false, true, false, true, true, 1},
        {"auto-check item, checked", false, true, true, true, false, 1},
        {"auto-check radio item stays checked", true, true, true, true, true, 1},
        {"radio item without auto-check", true, false, false, true, false, 1},
        {"disabled item", false, true, false, false, false, 0},
    };
    for (const Case& c : cases) {
        // Each case runs twice, once through TMenuItem::Click and once through the QAction, and
        // both paths must give the same result.
        for (const bool byQt : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (byQt ? ", through the Qt action" : ", Click()"));
            TMenuItem* item = MakeItem(form.get(), mode, "Case");
            item->RadioItem = c.radio;
            // Group 7 keeps the case items out of the Mode items' group 1, so checking them
            // unchecks nothing there.
            item->GroupIndex = 7;
            item->AutoCheck = c.autoCheck;
            item->Checked = c.checkedBefore;
            item->Enabled = c.enabled;
            // Starts at the opposite of the expected value, so the later check fails unless the
            // handler really saw the expected mark.
            bool checkedInHandler = !c.checkedAfter;
            int runs = 0;
            item->OnClick = [&](TObject* sender) {
                EXPECT_EQ(sender, item);
                checkedInHandler = item->Checked;
                ++runs;
            };
            if (byQt)
                item->Action()->trigger(); // what a click on the entry does
            else
                item->Click();
            EXPECT_EQ(runs, c.clicks);
            EXPECT_EQ(bool(item->Checked), c.checkedAfter);
            EXPECT_EQ(item->Action()->isChecked(), c.checkedAfter) << "the mark shown";
            // Only a handler that ran recorded anything; the disabled case runs none.
            if (runs) {
                EXPECT_EQ(checkedInHandler, c.checkedAfter) << "AutoCheck before OnClick";
            }
            // Deleting the item takes it out of Mode before the next case adds another.
            delete item;
        }
    }
}

TEST_F(MainMenu, AnAutoCheckedRadioClickUnchecksTheOthersOfItsGroup) {
    // With AutoCheck, a click on an unchecked radio item checks it, which unchecks the rest of
    // group 1.
    for (TMenuItem* m : modes)
        m->AutoCheck = true;
    modes[0]->Checked = true;
    modes[1]->Action()->trigger();
    EXPECT_FALSE(modes[0]->Checked);
    EXPECT_TRUE(modes[1]->Checked);
    // Only the clicked item's OnClick runs; the item unchecked as a side effect runs none.
    EXPECT_EQ(clicks, std::vector<TObject*>{modes[1]});
}

TEST_F(MainMenu, OnlyACheckedItemShowsAMark) {
    // The popup of the Mode menu, drawn with the second item checked and then with none.
    QMenu* popup = mode->SubMenu();
    ASSERT_NE(popup, nullptr);
    // adjustSize lays out the popup so actionGeometry returns the row's real rectangle without the
    // popup being shown.
    popup->adjustSize();
    const QRect row = popup->actionGeometry(modes[1]->Action());
    auto markArea = [&] {
        const QImage img = popup->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Crops a square as tall as the row from its left end, where the check indicator is drawn.
        return img.copy(row.left(), row.top(), row.height(), row.height());
    };
    const QImage none = markArea();
    modes[1]->Checked = true;
    const QImage checked = markArea();
    modes[1]->Checked = false;
    // Unchecking again must give exactly the pixels of the never-checked state.
    const QImage again = markArea();
    SaveForInspection(checked, "menu-radio-mark");
    EXPECT_NE(checked, none) << "a checked radio item shows its mark";
    EXPECT_EQ(again, none) << "an unchecked one shows none";
}

TEST_F(MainMenu, TheDefaultItemIsBold) {
    EXPECT_FALSE(open->Action()->font().bold());
    // Default is shown as a bold font on the item's action.
    open->Default = true;
    EXPECT_TRUE(open->Action()->font().bold());
}

TEST_F(MainMenu, EnabledAndVisibleReachTheEntries) {
    exitItem->Enabled = false;
    open->Visible = false;
    EXPECT_FALSE(exitItem->Action()->isEnabled());
    EXPECT_FALSE(open->Action()->isVisible());
}

TEST_F(MainMenu, ItemsAreAddedInsertedMovedAndDeleted) {
    // The call and the subscript forms of Items and Count are both used here and must agree.
    EXPECT_EQ(menu->Items->Count(), 2);
    EXPECT_EQ(file->Count, 3);
    EXPECT_EQ(file->Items[2], exitItem);
    EXPECT_EQ(file->Items(0), open);
    EXPECT_EQ(exitItem->Parent(), file);
    EXPECT_EQ(exitItem->MenuIndex(), 2);
    // Top-level items hang under menu->Items, the menu's root item.
    EXPECT_EQ(file->Parent(), menu->Items);

    TMenuItem* save = new TMenuItem(form.get());
    save->Caption = "&Save";
    // Insert at 1 shifts the rest: open, save, separator, exit; the submenu's actions follow the
    // same order.
    file->Insert(1, save);
    EXPECT_EQ(save->MenuIndex(), 1);
    EXPECT_EQ(file->SubMenu()->actions().indexOf(save->Action()), 1);

    // Assigning MenuIndex moves the item, giving exit, open, save, separator.
    exitItem->MenuIndex = 0;
    EXPECT_EQ(file->Items[0], exitItem);
    EXPECT_EQ(file->SubMenu()->actions().indexOf(exitItem->Action()), 0);

    // Removing exit leaves open, save, separator, so Count is 3 again while the item still exists
    // for the next Add.
    file->Delete(0); // removed, not freed
    EXPECT_EQ(exitItem->Parent(), nullptr);
    EXPECT_EQ(file->Count(), 3);
    EXPECT_FALSE(file->SubMenu()->actions().contains(exitItem->Action()));
    mode->Add(exitItem);
    EXPECT_EQ(exitItem->Parent(), mode);

    // Adding an item that already has a parent throws instead of moving it.
    EXPECT_THROW(mode->Add(exitItem), EInvalidOperation) << "an item has one parent";
    // Items[] checks its index; 9 is past the end of File's three items.
    EXPECT_THROW(file->Items[9], std::out_of_range);
}

TEST_F(MainMenu, FreeingAnItemFreesItsSubItemsAndLeavesItsParent) {
    // ComponentCount counts what the form owns, which includes every item made by MakeItem.
    const int owned = form->ComponentCount();
    // Deleting File frees it and its three children, takes it out of the root and drops its action
    // from the bar.
    delete file;
    EXPECT_EQ(menu->Items->Count(), 1);
    EXPECT_EQ(menu->Items->Items[0], mode);
    EXPECT_EQ(form->ComponentCount(), owned - 4) << "File and its three items";
    EXPECT_EQ(menu->Bar()->actions().size(), 1);
    // Clear frees Mode's three sub-items.
    mode->Clear();
    EXPECT_EQ(mode->Count(), 0);
    EXPECT_EQ(mode->SubMenu(), nullptr) << "without sub-items the entry is a command";
}

TEST_F(MainMenu, AClickHandlerMayFreeItsItem) {
    // With AutoCheck the click changes the check mark before OnClick; the handler's Clear then
    // frees this very item while its own click is still running, and trigger must return and leave
    // Mode empty.
    TMenuItem* item = MakeItem(form.get(), mode, "Rebuild");
    item->AutoCheck = true;
    item->OnClick = [&](TObject*) { mode->Clear(); };
    item->Action()->trigger();
    EXPECT_EQ(mode->Count(), 0);
}

TEST(MainMenus, AFormAndItsMenuMayGoInEitherOrder) {
    {
        // Menu made before the form's items: the form goes first, then the menu and items.
        auto form = std::make_unique<TForm>(nullptr);
        auto* menu = new TMainMenu(form.get());
        MakeItem(form.get(), MakeItem(form.get(), menu->Items, "&File"), "E&xit");
        form->Menu = menu;
        form->Show();
        // Freeing the form frees the menu and items it owns; the block only needs this to finish
        // without failing.
        form.reset();
    }
    {
        // A menu without owner freed before its form.
        TForm form(nullptr);
        // The menu has no owner while its item is owned by the form, so the two teardowns meet.
        auto menu = std::make_unique<TMainMenu>(nullptr);
        auto* item = new TMenuItem(&form);
        item->Caption = "&View";
        menu->Items->Add(item);
        form.Menu = menu.get();
        form.Show();
        EXPECT_GT(form.ClientTopInWidget(), 0);
        // Freeing the menu must clear the form's Menu, remove the bar and free the items, although
        // the form owns them.
        menu.reset();
        EXPECT_EQ(form.GetMenu(), nullptr);
        EXPECT_EQ(form.ClientTopInWidget(), 0);
        EXPECT_EQ(form.ComponentCount(), 0) << "the menu freed its items";
    }
}

TEST(ShortCuts, PackTheKeyAndTheShiftKeysAsTheClassLibraryDoes) {
    // ShortCut ORs the shift flags into the key code, e.g. Ctrl+O gives scCtrl | 'O'.
    EXPECT_EQ(ShortCut('O', TShiftState() << ssCtrl), scCtrl | 'O');
    EXPECT_EQ(ShortCut(VK_F1, TShiftState() << ssShift << ssAlt), scShift | scAlt | VK_F1);
    TMenuItem item(nullptr);
    item.ShortCut = ShortCut('O', TShiftState() << ssCtrl);
    // An item's ShortCut reaches its QAction as the matching QKeySequence.
    EXPECT_EQ(item.Action()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
}

} // namespace
