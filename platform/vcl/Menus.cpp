/*
 * Presents class-library menus on Qt: each TMenuItem drives one QAction, and the root item of a
 * TMainMenu places its sub-items' actions on the menu bar, while any other item with sub-items
 * creates a QMenu for them. Item state lives in the item's own fields, and SyncAction copies it to
 * the action after every change. Inserting and deleting keep items_, parent_ and the container's
 * actions in the same order. Radio groups are kept by TurnSiblingsOff, not by Qt. Changes that
 * reach the root report to the owning menu, which tells its form.
 */
#include "Menus.h"

#include "Forms.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <algorithm>

// ---- short cuts ----------------------------------------------------------------------------

TShortCut ShortCut(WORD Key, TShiftState Shift) {
    // The key is masked to its low byte so that it cannot set a modifier bit; for example 'S' with
    // ssCtrl gives 0x53 | 0x4000 = 0x4053.
    TShortCut s = Key & 0xFF;
    if (Shift.Contains(ssShift)) s |= scShift;
    if (Shift.Contains(ssCtrl)) s |= scCtrl;
    if (Shift.Contains(ssAlt)) s |= scAlt;
    return s;
}

namespace {

// Returns an empty sequence, meaning no shortcut on the action, for scNone and for any virtual key
// not mapped here.
QKeySequence keySequenceOf(TShortCut s) {
    if (s == scNone) return {};
    const WORD vk = s & 0xFF;
    int key = 0;
    // Letters and digits map directly, because Qt's codes for these keys equal their upper-case
    // character codes.
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        key = vk;
    else if (vk >= VK_F1 && vk < VK_F1 + 24)
        key = Qt::Key_F1 + (vk - VK_F1);
    else
        switch (vk) {
        case VK_RETURN:
            key = Qt::Key_Return;
            break;
        case VK_ESCAPE:
            key = Qt::Key_Escape;
            break;
        case VK_SPACE:
            key = Qt::Key_Space;
            break;
        case VK_DELETE:
            key = Qt::Key_Delete;
            break;
        case VK_INSERT:
            key = Qt::Key_Insert;
            break;
        default:
            // An unlisted key gives no shortcut at all, not a sequence made of its modifiers
            // alone.
            return {};
        }
    int mods = 0;
    if (s & scShift) mods |= Qt::ShiftModifier;
    if (s & scCtrl) mods |= Qt::ControlModifier;
    if (s & scAlt) mods |= Qt::AltModifier;
    // For example, 0x4053 gives key 'S' with ControlModifier, which is Ctrl+S.
    return QKeySequence(key | mods);
}

} // namespace

// ---- TMenuItem -----------------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* AOwner)
    : TComponent(AOwner), action_(std::make_unique<QAction>()) {
    QObject::connect(action_.get(), &QAction::triggered, action_.get(), [this] {
        // Qt has already flipped a checkable action; the item's own state decides. The
        // handler may free the item (and its action).
        const QPointer<QAction> alive = action_.get();
        GuardHandler([this] { Click(); });
        // SyncAction puts back the item's checked_ state, so a mark that Qt toggled is undone
        // unless Click changed Checked (AutoCheck or OnClick).
        if (alive) SyncAction();
    });
    SyncAction();
}

TMenuItem::~TMenuItem() {
    // Sub-items go first: they take their actions out of this item's menu.
    while (!items_.empty())
        delete items_.back();
    if (parent_) parent_->Remove(this);
}

TMenuItem* TMenuItem::GetItem(int i) const {
    if (i < 0 || i >= GetCount())
        throw std::out_of_range("Menu index out of range (" + std::to_string(i) + ")");
    return items_[size_t(i)];
}

int TMenuItem::IndexOf(const TMenuItem* Item) const {
    auto it = std::find(items_.begin(), items_.end(), Item);
    return it == items_.end() ? -1 : int(it - items_.begin());
}

int TMenuItem::GetMenuIndex() const {
    return parent_ ? parent_->IndexOf(this) : -1;
}

// The index is clamped. With three items, SetMenuIndex(5) on the first gives 2; after Remove two
// are left, and Insert at 2 appends it as the last.
void TMenuItem::SetMenuIndex(int i) {
    if (!parent_) return;
    TMenuItem* p = parent_;
    i = std::clamp(i, 0, p->GetCount() - 1);
    if (i == GetMenuIndex()) return;
    p->Remove(this);
    p->Insert(i, this);
}

QWidget* TMenuItem::Container() {
    // The main menu's root item shows its sub-items on the bar. Any other item creates its QMenu
    // on first use and attaches it to its action, which turns the item into a submenu opener.
    if (menu_) return menu_->Bar();
    if (!subMenu_) {
        subMenu_ = std::make_unique<QMenu>();
        action_->setMenu(subMenu_.get());
    }
    return subMenu_.get();
}

// Returns null unless the topmost ancestor is a main menu's root, so changes in a detached tree
// report nowhere.
TMainMenu* TMenuItem::RootMenu() const {
    const TMenuItem* i = this;
    while (i->parent_)
        i = i->parent_;
    return i->menu_;
}

void TMenuItem::Changed() {
    if (TMainMenu* m = RootMenu()) m->Changed();
}

void TMenuItem::Insert(int Index, TMenuItem* Item) {
    if (!Item) return;
    // An item belongs to one parent only, and a main menu's root can never become a sub-item.
    if (Item->parent_) throw EInvalidOperation("Menu inserted twice");
    if (Item == this || Item->menu_) throw EInvalidOperation("A menu cannot hold itself");
    if (Index < 0 || Index > GetCount())
        throw std::out_of_range("Menu index out of range (" + std::to_string(Index) + ")");
    QWidget* container = Container();
    // The action now at Index is read before the vector insert; the new action goes in front of
    // it, or is appended when Index equals the count.
    QAction* before = Index < GetCount() ? items_[size_t(Index)]->action_.get() : nullptr;
    items_.insert(items_.begin() + Index, Item);
    Item->parent_ = this;
    container->insertAction(before, Item->action_.get());
    // A checked radio item joining a parent unchecks the radio items of its group there.
    if (Item->checked_ && Item->radioItem_) Item->TurnSiblingsOff();
    Changed();
}

void TMenuItem::Add(TMenuItem* Item) {
    Insert(GetCount(), Item);
}

void TMenuItem::Remove(TMenuItem* Item) {
    const int i = IndexOf(Item);
    if (i >= 0) Delete(i);
}

void TMenuItem::Delete(int Index) {
    TMenuItem* item = GetItem(Index);
    items_.erase(items_.begin() + Index);
    item->parent_ = nullptr;
    // Container() is not used here because it would create a submenu. The cast gives both branches
    // of the conditional one type.
    if (QWidget* c = menu_ ? static_cast<QWidget*>(menu_->Bar()) : subMenu_.get())
        c->removeAction(item->action_.get());
    if (items_.empty() && subMenu_) {
        // Without sub-items the item is a command again.
        action_->setMenu(static_cast<QMenu*>(nullptr));
        subMenu_.reset();
    }
    Changed();
}

void TMenuItem::Clear() {
    while (!items_.empty())
        delete items_.back();
}

void TMenuItem::SyncAction() {
    QAction* a = action_.get();
    // A separator is a line only: Qt's styles write an action's text beside its line.
    const bool separator = caption_ == "-";
    a->setText(separator ? QString() : QString::fromStdString(caption_));
    a->setSeparator(separator);
    a->setEnabled(enabled_);
    a->setVisible(visible_);
    QFont font = a->font();
    font.setBold(default_);
    a->setFont(font);
    a->setShortcut(keySequenceOf(shortCut_));
    if (radioItem_) {
        if (!radioLook_) {
            // Each item gets its own group, so Qt's exclusion never spans items; it only gives the
            // radio look, and TurnSiblingsOff keeps the group.
            radioLook_ = std::make_unique<QActionGroup>(nullptr);
            radioLook_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        }
        a->setActionGroup(radioLook_.get());
    } else if (a->actionGroup()) {
        a->setActionGroup(nullptr);
    }
    // Only a checked item shows a mark, as the platform's menus do; an unchecked one keeps no
    // empty box.
    a->setCheckable(checked_);
    a->setChecked(checked_);
}

void TMenuItem::SetCaption(std::string c) {
    if (c == caption_) return;
    caption_ = std::move(c);
    SyncAction();
    Changed();
}

// A radio item that becomes checked unchecks its siblings through their SetChecked(false), which
// stops there because false never turns siblings off.
void TMenuItem::SetChecked(bool c) {
    if (c == checked_) return;
    checked_ = c;
    SyncAction();
    if (c && radioItem_) TurnSiblingsOff();
}

// Only radio items of the same parent with the same GroupIndex are unchecked; checked non-radio
// items and other groups stay as they are.
void TMenuItem::TurnSiblingsOff() {
    if (!parent_) return;
    for (TMenuItem* sibling : parent_->items_)
        if (sibling != this && sibling->radioItem_ && sibling->groupIndex_ == groupIndex_)
            sibling->SetChecked(false);
}

void TMenuItem::SetRadioItem(bool r) {
    if (r == radioItem_) return;
    radioItem_ = r;
    SyncAction();
    if (r && checked_) TurnSiblingsOff();
}

void TMenuItem::SetGroupIndex(int g) {
    if (g == groupIndex_) return;
    groupIndex_ = g;
    if (radioItem_ && checked_) TurnSiblingsOff();
}

void TMenuItem::SetEnabled(bool e) {
    if (e == enabled_) return;
    enabled_ = e;
    SyncAction();
}

void TMenuItem::SetVisible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    SyncAction();
    Changed();
}

void TMenuItem::SetDefault(bool d) {
    if (d == default_) return;
    default_ = d;
    SyncAction();
}

void TMenuItem::SetShortCut(TShortCut s) {
    if (s == shortCut_) return;
    shortCut_ = s;
    SyncAction();
}

void TMenuItem::Click() {
    if (!enabled_) return;
    // With AutoCheck, a plain item toggles and a radio item is always set to checked, so clicking
    // a checked radio item leaves it checked.
    if (AutoCheck) SetChecked(radioItem_ ? true : !checked_);
    if (OnClick) OnClick(this);
}

// ---- TMainMenu -----------------------------------------------------------------------------

TMainMenu::TMainMenu(TComponent* AOwner)
    : TComponent(AOwner), Items(new TMenuItem(nullptr)), bar_(std::make_unique<QMenuBar>()),
      root_(Items) {
    // The bar stays in the window (a desktop's global menu would take it out of a capture).
    bar_->setNativeMenuBar(false);
    bar_->hide();
    // Linking the root to this menu makes Container() return the bar and lets RootMenu() find this
    // menu.
    root_->menu_ = this;
}

TMainMenu::~TMainMenu() {
    // The form is detached first, so that it drops its reference before the bar and root go.
    if (form_) form_->SetMenu(nullptr);
    // The root item frees the entries; none may report back to a menu being destroyed.
    root_->menu_ = nullptr;
    // Each entry is unlinked before it is deleted, so its destructor does not call Remove on the
    // root.
    while (root_->GetCount() > 0) {
        TMenuItem* item = root_->items_.back();
        root_->items_.pop_back();
        item->parent_ = nullptr;
        delete item;
    }
}

void TMainMenu::Changed() {
    if (form_) form_->MenuChanged();
}
