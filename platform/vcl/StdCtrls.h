#pragma once
// Standard controls: the label and the group box (drawn on their parent's or their own surface
// like the class library's), and Qt-backed list box, push button, check box, radio button,
// edit, memo and combo box. The Qt-backed ones take the class library's events: setting a
// check box's or radio button's state from code runs OnClick as a user's click does; an edit's
// OnChange runs for every change of its text, also from code; a combo box reports only the
// user's choices.

#include "Controls.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QProxyStyle;
class QPushButton;
class QRadioButton;
class QTextEdit;

enum TTextLayout { tlTop, tlCenter, tlBottom };

class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* AOwner);

    std::string GetCaption() const { return caption_; }
    void SetCaption(std::string c);
    TAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    bool GetTransparent() const { return transparent_; }
    void SetTransparent(bool t);
    bool GetAutoSize() const { return autoSize_; }
    void SetAutoSize(bool a);
    bool GetWordWrap() const { return wordWrap_; }
    void SetWordWrap(bool w);
    bool GetShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool s);
    TTextLayout GetLayout() const { return layout_; }
    void SetLayout(TTextLayout l);

    Property<std::string, &TLabel::GetCaption, &TLabel::SetCaption> Caption{this};
    Property<TAlignment, &TLabel::GetAlignment, &TLabel::SetAlignment> Alignment{this};
    Property<bool, &TLabel::GetTransparent, &TLabel::SetTransparent> Transparent{this};
    Property<bool, &TLabel::GetAutoSize, &TLabel::SetAutoSize> AutoSize{this};
    Property<bool, &TLabel::GetWordWrap, &TLabel::SetWordWrap> WordWrap{this};
    Property<bool, &TLabel::GetShowAccelChar, &TLabel::SetShowAccelChar> ShowAccelChar{this};
    Property<TTextLayout, &TLabel::GetLayout, &TLabel::SetLayout> Layout{this};

    void Paint() override;

protected:
    // Writes the caption in r with the DrawText format; a disabled label is embossed.
    virtual void DoDrawText(TRect& r, unsigned format);
    unsigned TextFormat() const;
    // With AutoSize: fits the label to its caption, keeping the edge its alignment holds.
    virtual void AdjustBounds();
    void FontChanged() override;

private:
    std::string caption_;
    TAlignment alignment_ = taLeftJustify;
    bool transparent_ = false;
    bool autoSize_ = true;
    bool wordWrap_ = false;
    bool showAccelChar_ = true;
    TTextLayout layout_ = tlTop;
};

class TListBox : public TWinControl {
public:
    explicit TListBox(TComponent* AOwner);
    ~TListBox() override;

    int GetItemIndex() const;
    void SetItemIndex(int i);
    Property<int, &TListBox::GetItemIndex, &TListBox::SetItemIndex> ItemIndex{this};

    // The lines shown; changes show at once.
    TStrings* const Items;

    void Clear() { Items->Clear(); }

protected:
    void FontChanged() override;
    void ColorChanged() override;

private:
    void SyncItems();
    QListWidget* list_;
    bool settingRow_ = false; // the program, not the user, moves the selection
    std::unique_ptr<TStrings> items_;
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* AOwner);

    std::string GetCaption() const { return caption_; }
    void SetCaption(std::string c);
    Property<std::string, &TButton::GetCaption, &TButton::SetCaption> Caption{this};
    // Clicking sets the form's ModalResult to this when not mrNone.
    int ModalResult = 0;
    bool GetDefault() const;
    void SetDefault(bool d);
    // Enter on the form clicks the default button (unless another button has the focus).
    Property<bool, &TButton::GetDefault, &TButton::SetDefault> Default{this};
    // Esc on the form clicks the cancel button.
    bool Cancel = false;

    void Click() override;

protected:
    void FontChanged() override;

private:
    QPushButton* button_;
    std::string caption_;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent* AOwner);

    std::string GetCaption() const { return caption_; }
    void SetCaption(std::string c);
    bool GetChecked() const { return state_ == cbChecked; }
    void SetChecked(bool c) { SetState(c ? cbChecked : cbUnchecked); }
    TCheckBoxState GetState() const { return state_; }
    // A change of state (by the user or from code) runs OnClick.
    void SetState(TCheckBoxState s);

    Property<std::string, &TCheckBox::GetCaption, &TCheckBox::SetCaption> Caption{this};
    Property<bool, &TCheckBox::GetChecked, &TCheckBox::SetChecked> Checked{this};
    Property<TCheckBoxState, &TCheckBox::GetState, &TCheckBox::SetState> State{this};
    // A click goes unchecked, checked, grayed (with AllowGrayed), unchecked.
    bool AllowGrayed = false;

    QCheckBox* Box() const { return box_; }

protected:
    void FontChanged() override;
    void ColorChanged() override;

private:
    void SyncWidget();
    QCheckBox* box_;
    std::string caption_;
    TCheckBoxState state_ = cbUnchecked;
};

// Radio buttons with the same parent are one group: checking one (by the user or from code)
// unchecks the others and runs its OnClick; a button being unchecked runs nothing.
class TRadioButton : public TWinControl {
public:
    explicit TRadioButton(TComponent* AOwner);

    std::string GetCaption() const { return caption_; }
    void SetCaption(std::string c);
    bool GetChecked() const { return checked_; }
    void SetChecked(bool c);

    Property<std::string, &TRadioButton::GetCaption, &TRadioButton::SetCaption> Caption{this};
    Property<bool, &TRadioButton::GetChecked, &TRadioButton::SetChecked> Checked{this};

    QRadioButton* Button() const { return button_; }

protected:
    void FontChanged() override;
    void ColorChanged() override;

private:
    QRadioButton* button_;
    std::string caption_;
    bool checked_ = false;
};

// A frame with a caption that holds other controls; drawn on its own surface as the class
// library draws it (an etched frame, the caption on the box's colour at the top left).
class TGroupBox : public TCustomControl {
public:
    explicit TGroupBox(TComponent* AOwner);

    std::string GetCaption() const { return caption_; }
    void SetCaption(std::string c);
    Property<std::string, &TGroupBox::GetCaption, &TGroupBox::SetCaption> Caption{this};

    void Paint() override;

private:
    std::string caption_;
};

class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* AOwner);
    ~TEdit() override;

    std::string GetText() const;
    // Runs OnChange when the text changes, as a user's typing does.
    void SetText(std::string t);
    int GetMaxLength() const;
    void SetMaxLength(int n);
    bool GetReadOnly() const;
    void SetReadOnly(bool r);
    char GetPasswordChar() const { return passwordChar_; }
    // Shows this character for each one typed ('\0': the text itself), for password fields.
    void SetPasswordChar(char c);

    Property<std::string, &TEdit::GetText, &TEdit::SetText> Text{this};
    Property<int, &TEdit::GetMaxLength, &TEdit::SetMaxLength> MaxLength{this};
    Property<bool, &TEdit::GetReadOnly, &TEdit::SetReadOnly> ReadOnly{this};
    Property<char, &TEdit::GetPasswordChar, &TEdit::SetPasswordChar> PasswordChar{this};

    void SelectAll();
    void Clear() { SetText(""); }
    TNotifyEvent OnChange;

    QLineEdit* Line() const { return line_; }

protected:
    void FontChanged() override;
    void ColorChanged() override;

private:
    QLineEdit* line_;
    char passwordChar_ = 0;
    std::unique_ptr<QProxyStyle> passwordStyle_;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// A multi-line text whose Lines show live; a line added at the end scrolls the memo to it.
class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent* AOwner);
    ~TMemo() override;

    TStrings* const Lines;

    bool GetReadOnly() const;
    void SetReadOnly(bool r);
    TScrollStyle GetScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle s);
    bool GetWordWrap() const { return wordWrap_; }
    void SetWordWrap(bool w);
    TAlignment GetAlignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    std::string GetText() const { return Lines->Text(); }
    void SetText(std::string t) { Lines->SetText(t); }

    Property<bool, &TMemo::GetReadOnly, &TMemo::SetReadOnly> ReadOnly{this};
    Property<TScrollStyle, &TMemo::GetScrollBars, &TMemo::SetScrollBars> ScrollBars{this};
    Property<bool, &TMemo::GetWordWrap, &TMemo::SetWordWrap> WordWrap{this};
    Property<TAlignment, &TMemo::GetAlignment, &TMemo::SetAlignment> Alignment{this};
    Property<std::string, &TMemo::GetText, &TMemo::SetText> Text{this};

    void Clear() { Lines->Clear(); }
    TNotifyEvent OnChange;

    QTextEdit* Editor() const { return edit_; }

protected:
    void FontChanged() override;
    void ColorChanged() override;

private:
    void ShowLines();
    void TakeTypedText();
    void ApplyWrap();
    QTextEdit* edit_;
    std::unique_ptr<TStrings> lines_;
    bool showing_ = false; // the program, not the user, changes the text
    bool followEnd_ = false;
    TScrollStyle scrollBars_ = ssNone;
    bool wordWrap_ = true;
    TAlignment alignment_ = taLeftJustify;
};

// The program's message panes use the memo's plain lines.
class TRichEdit : public TMemo {
public:
    using TMemo::TMemo;
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

// A drop-down list. OnClick and then OnChange run when the user chooses an item, OnChange when
// the user types in the edit line; setting ItemIndex or Text from code runs neither.
class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* AOwner);
    ~TComboBox() override;

    TStrings* const Items;

    int GetItemIndex() const;
    void SetItemIndex(int i);
    std::string GetText() const;
    // With csDropDownList, the item of that text (or none).
    void SetText(std::string t);
    TComboBoxStyle GetStyle() const { return style_; }
    void SetStyle(TComboBoxStyle s);
    int GetDropDownCount() const;
    void SetDropDownCount(int n);
    bool GetDroppedDown() const;
    void SetDroppedDown(bool d);

    Property<int, &TComboBox::GetItemIndex, &TComboBox::SetItemIndex> ItemIndex{this};
    Property<std::string, &TComboBox::GetText, &TComboBox::SetText> Text{this};
    Property<TComboBoxStyle, &TComboBox::GetStyle, &TComboBox::SetStyle> Style{this};
    Property<int, &TComboBox::GetDropDownCount, &TComboBox::SetDropDownCount> DropDownCount{this};
    Property<bool, &TComboBox::GetDroppedDown, &TComboBox::SetDroppedDown> DroppedDown{this};

    void Clear();
    TNotifyEvent OnChange;

    QComboBox* Combo() const { return combo_; }

protected:
    void FontChanged() override;
    void ColorChanged() override;

private:
    void SyncItems();
    QComboBox* combo_;
    std::unique_ptr<TStrings> items_;
    TComboBoxStyle style_ = csDropDown;
    bool fromCode_ = false;
};
