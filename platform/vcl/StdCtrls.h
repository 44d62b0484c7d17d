#pragma once
// Standard controls: the label (drawn on its parent like the class library's), and plain
// Qt-backed list box and push button.

#include "Controls.h"

class QListWidget;
class QPushButton;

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
    Property<bool, &TButton::GetDefault, &TButton::SetDefault> Default{this};

    void Click() override;

protected:
    void FontChanged() override;

private:
    QPushButton* button_;
    std::string caption_;
};
