#pragma once
// Menus in the manner of the class library: a form's main menu (a bar above its client area)
// and its items. Each item is a Qt action; an item with sub-items also has a Qt menu that pops
// up from it. Captions use "&" for the accelerator, which Qt shows as its mnemonic; "-" makes a
// separator.
//
// The rule of this program: setting Checked from code runs no handler; only a user's click (or
// Click()) runs OnClick.

#include "Controls.h"

#include <memory>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class QWidget;
class TForm;
class TMainMenu;

// A key with Ctrl, Shift or Alt, as the class library packs it: the virtual key in the low
// byte, scShift, scCtrl and scAlt above it.
using TShortCut = WORD;
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0;
TShortCut ShortCut(WORD Key, TShiftState Shift);

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    // Frees the sub-items too, as the class library does.
    ~TMenuItem() override;

    std::string GetCaption() const { return caption_; }
    void SetCaption(std::string c);
    bool GetChecked() const { return checked_; }
    // Runs no handler. Checking a radio item unchecks the radio items of its group (same
    // GroupIndex) under the same parent.
    void SetChecked(bool c);
    bool GetRadioItem() const { return radioItem_; }
    void SetRadioItem(bool r);
    int GetGroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int g);
    bool GetEnabled() const { return enabled_; }
    void SetEnabled(bool e);
    bool GetVisible() const { return visible_; }
    void SetVisible(bool v);
    bool GetDefault() const { return default_; }
    void SetDefault(bool d);
    TShortCut GetShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut s);
    int GetCount() const { return int(items_.size()); }
    TMenuItem* GetItem(int i) const;
    TMenuItem* GetParent() const { return parent_; }
    int GetMenuIndex() const;
    // Moves the item among its parent's items.
    void SetMenuIndex(int i);

    Property<std::string, &TMenuItem::GetCaption, &TMenuItem::SetCaption> Caption{this};
    Property<bool, &TMenuItem::GetChecked, &TMenuItem::SetChecked> Checked{this};
    Property<bool, &TMenuItem::GetRadioItem, &TMenuItem::SetRadioItem> RadioItem{this};
    Property<int, &TMenuItem::GetGroupIndex, &TMenuItem::SetGroupIndex> GroupIndex{this};
    Property<bool, &TMenuItem::GetEnabled, &TMenuItem::SetEnabled> Enabled{this};
    Property<bool, &TMenuItem::GetVisible, &TMenuItem::SetVisible> Visible{this};
    // The default item of its menu is shown in bold.
    Property<bool, &TMenuItem::GetDefault, &TMenuItem::SetDefault> Default{this};
    Property<TShortCut, &TMenuItem::GetShortCut, &TMenuItem::SetShortCut> ShortCut{this};
    ReadOnlyProperty<int, &TMenuItem::GetCount> Count{this};
    ReadOnlyProperty<TMenuItem*, &TMenuItem::GetParent> Parent{this};
    Property<int, &TMenuItem::GetMenuIndex, &TMenuItem::SetMenuIndex> MenuIndex{this};
    // A click toggles Checked (a radio item: checks it) before OnClick runs.
    bool AutoCheck = false;
    std::string Hint;

    // The sub-items: Items[i] or Items(i).
    class ItemList {
    public:
        explicit ItemList(const TMenuItem* self) : self_(self) {}
        TMenuItem* operator[](int i) const { return self_->GetItem(i); }
        TMenuItem* operator()(int i) const { return self_->GetItem(i); }

    private:
        const TMenuItem* self_;
    };
    const ItemList Items{this};

    // Appends, inserts before position Index, removes (without freeing) sub-items.
    void Add(TMenuItem* Item);
    void Insert(int Index, TMenuItem* Item);
    void Delete(int Index);
    void Remove(TMenuItem* Item);
    int IndexOf(const TMenuItem* Item) const;
    // Frees every sub-item.
    void Clear();

    TNotifyEvent OnClick;
    // What a user's click does: nothing while disabled; otherwise AutoCheck, then OnClick.
    virtual void Click();

    // The Qt action that stands for the item, and the menu of its sub-items (null without).
    QAction* Action() const { return action_.get(); }
    QMenu* SubMenu() const { return subMenu_.get(); }

private:
    friend class TMainMenu;
    // The widget that shows the sub-items: the menu bar for a main menu's root item.
    QWidget* Container();
    void SyncAction();
    void Changed();
    void TurnSiblingsOff();
    TMainMenu* RootMenu() const;

    std::string caption_;
    bool checked_ = false;
    bool radioItem_ = false;
    int groupIndex_ = 0;
    bool enabled_ = true;
    bool visible_ = true;
    bool default_ = false;
    TShortCut shortCut_ = scNone;
    TMenuItem* parent_ = nullptr;
    TMainMenu* menu_ = nullptr; // set on a main menu's root item
    std::vector<TMenuItem*> items_;
    std::unique_ptr<QAction> action_;
    std::unique_ptr<QActionGroup> radioLook_; // draws the check mark as a radio dot
    std::unique_ptr<QMenu> subMenu_;
};

// A form's main menu (TForm::Menu): a bar above the form's client area, part of its window.
class TMainMenu : public TComponent {
public:
    explicit TMainMenu(TComponent* AOwner);
    ~TMainMenu() override;

    // The root item: its sub-items are the entries of the bar.
    TMenuItem* const Items;

    QMenuBar* Bar() const { return bar_.get(); }

private:
    friend class TForm;
    friend class TMenuItem;
    // The bar's entries changed: the form places its client area again.
    void Changed();

    std::unique_ptr<QMenuBar> bar_;
    std::unique_ptr<TMenuItem> root_;
    TForm* form_ = nullptr;
};
