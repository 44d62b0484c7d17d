/*
 * Wraps Qt widgets as class-library controls (list box, button, check box, radio button, edit,
 * memo, combo box), and paints the label and group box on a Canvas. Each windowed control keeps
 * its own state and pushes it to its widget. Qt signals reach Click or OnChange through
 * GuardHandler, while flags such as settingRow_, fromCode_ and showing_ keep changes that code
 * makes from being reported as user actions. The string lists behind Items and Lines call OnChange
 * to rebuild or extend their widget, and each destructor clears that handler before the control
 * goes.
 */
#include "StdCtrls.h"

#include "Forms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

// ---- TLabel --------------------------------------------------------------------------------

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
    // A label starts non-transparent, so it is opaque, matching the flag that SetTransparent keeps
    // in step with transparent_.
    SetBounds(0, 0, 65, 17);
    ControlStyle |= csOpaque;
}

void TLabel::SetCaption(std::string c) {
    if (c == caption_) return;
    caption_ = std::move(c);
    // The size is adjusted before the repaint so that the repaint covers the new bounds.
    AdjustBounds();
    Invalidate();
}

void TLabel::SetAlignment(TAlignment a) {
    if (a == alignment_) return;
    alignment_ = a;
    Invalidate();
}

void TLabel::SetTransparent(bool t) {
    if (t == transparent_) return;
    transparent_ = t;
    if (t)
        ControlStyle &= ~csOpaque;
    else
        ControlStyle |= csOpaque;
    Invalidate();
}

void TLabel::SetAutoSize(bool a) {
    if (a == autoSize_) return;
    autoSize_ = a;
    AdjustBounds();
}

void TLabel::SetWordWrap(bool w) {
    if (w == wordWrap_) return;
    wordWrap_ = w;
    AdjustBounds();
    Invalidate();
}

void TLabel::SetShowAccelChar(bool s) {
    if (s == showAccelChar_) return;
    showAccelChar_ = s;
    AdjustBounds();
    Invalidate();
}

void TLabel::SetLayout(TTextLayout l) {
    if (l == layout_) return;
    layout_ = l;
    Invalidate();
}

void TLabel::FontChanged() {
    AdjustBounds();
    Invalidate();
}

// Left alignment adds no flag. For example, WordWrap on, taCenter and ShowAccelChar off give
// DT_EXPANDTABS | DT_WORDBREAK | DT_NOPREFIX | DT_CENTER.
unsigned TLabel::TextFormat() const {
    unsigned f = DT_EXPANDTABS;
    if (wordWrap_) f |= DT_WORDBREAK;
    if (!showAccelChar_) f |= DT_NOPREFIX;
    if (alignment_ == taCenter) f |= DT_CENTER;
    if (alignment_ == taRightJustify) f |= DT_RIGHT;
    return f;
}

void TLabel::DoDrawText(TRect& r, unsigned format) {
    Canvas->Font->Assign(*Font);
    // An empty caption is measured as one space, so an auto-sized label keeps a height.
    const std::string text =
        caption_.empty() && (format & DT_CALCRECT) ? std::string(1, ' ') : caption_;
    // A disabled caption is drawn twice: in highlight one pixel down and right, then in shadow at
    // r. A measuring pass with DT_CALCRECT draws it only once.
    if (!GetEnabled() && !(format & DT_CALCRECT)) {
        TRect shifted{r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1};
        Canvas->Font->Color = clBtnHighlight;
        Canvas->DrawText(text, shifted, format);
        Canvas->Font->Color = clBtnShadow;
        Canvas->DrawText(text, r, format);
        return;
    }
    Canvas->DrawText(text, r, format);
}

void TLabel::Paint() {
    TRect r = ClientRect();
    if (!transparent_) {
        Canvas->Brush->Color = GetColor();
        Canvas->Brush->Style = bsSolid;
        Canvas->FillRect(r);
    }
    Canvas->Brush->Style = bsClear;
    // The text height is measured first. For example, with a 40-pixel client and 16-pixel text,
    // tlBottom moves the top down 24 and tlCenter moves it down 12.
    if (layout_ != tlTop) {
        TRect calc = r;
        DoDrawText(calc, TextFormat() | DT_CALCRECT);
        const int h = calc.Height();
        const int offset = layout_ == tlBottom ? r.Height() - h : (r.Height() - h) / 2;
        r.Top += offset;
        r.Bottom = r.Top + h;
    }
    DoDrawText(r, TextFormat());
}

void TLabel::AdjustBounds() {
    if (!autoSize_) return;
    TRect r = ClientRect();
    // Without word wrap the measuring width is made very large, so the caption is measured as one
    // unbroken line whatever the current width.
    if (!wordWrap_) r.Right = r.Left + 10000;
    DoDrawText(r, TextFormat() | DT_CALCRECT);
    int left = GetLeft();
    // The anchored edge stays put. For example, with left 10, width 100 and a new text width of
    // 60, right justification gives left 50 (right edge still 110) and centring gives 30.
    if (alignment_ == taRightJustify)
        left = GetLeft() + GetWidth() - r.Width();
    else if (alignment_ == taCenter)
        left = GetLeft() + (GetWidth() - r.Width()) / 2;
    // A word-wrapped label keeps its left edge and width and takes only the measured height.
    SetBounds(wordWrap_ ? GetLeft() : left, GetTop(), wordWrap_ ? GetWidth() : r.Width(),
              r.Height());
}

// ---- TListBox ------------------------------------------------------------------------------

namespace {

// The colours of a ready-made widget: its background role in the control's colour, its text
// in the font's.
void applyColours(QWidget* w, TColor back, TColor text, QPalette::ColorRole backRole,
                  QPalette::ColorRole textRole) {
    QPalette p = w->palette();
    p.setColor(backRole, QColor::fromRgb(ColorToQRgb(back)));
    p.setColor(textRole, QColor::fromRgb(ColorToQRgb(text)));
    w->setPalette(p);
}

// Check boxes, radio buttons: their rectangle in their colour, the caption in the font's.
void applyButtonColours(QWidget* w, const TControl& c) {
    w->setBackgroundRole(QPalette::Window);
    w->setAutoFillBackground(true);
    applyColours(w, c.GetColor(), c.Font->Color, QPalette::Window, QPalette::WindowText);
    w->setFont(c.Font->ToQFont());
}

// Edits, memos, lists, combo boxes: the text area in their colour.
void applyTextColours(QWidget* w, const TControl& c) {
    applyColours(w, c.GetColor(), c.Font->Color, QPalette::Base, QPalette::Text);
    w->setFont(c.Font->ToQFont());
}

} // namespace

TListBox::TListBox(TComponent* AOwner)
    : TWinControl(AOwner, new QListWidget), Items(new TStringList), items_(Items) {
    list_ = static_cast<QListWidget*>(Widget());
    HandleInputOf(list_->viewport()); // the items' area gets the mouse
    TabStop = true;
    Color = clWindow;
    SetBounds(0, 0, 121, 97);
    // Every change to Items rebuilds the widget or, after an append, adds one row.
    items_->OnChange = [this](TObject*) { SyncItems(); };
    QObject::connect(list_, &QListWidget::itemClicked, list_,
                     [this](QListWidgetItem*) { GuardHandler([this] { Click(); }); });
    // The class library reports a selection moved with the keyboard as a click too; a mouse
    // press is reported by its click, and a selection the program makes is not reported.
    QObject::connect(list_, &QListWidget::currentRowChanged, list_, [this](int row) {
        // Rows set from code, a cleared row (-1) and changes made while a mouse button is down are
        // ignored; a mouse selection is reported by itemClicked.
        if (settingRow_ || row < 0 || HandlingMouse() ||
            QGuiApplication::mouseButtons() != Qt::NoButton)
            return;
        GuardHandler([this] { Click(); });
    });
    QObject::connect(list_, &QListWidget::itemDoubleClicked, list_,
                     [this](QListWidgetItem*) { GuardHandler([this] { DblClick(); }); });
}

TListBox::~TListBox() {
    // The handler captures this, so it is cleared before the box goes, in case the list outlives
    // it.
    items_->OnChange = nullptr;
}

void TListBox::SyncItems() {
    // The flag stays set for the whole resync, so the row changes caused by clear() and
    // setCurrentRow() are never reported as clicks.
    const QScopedValueRollback<bool> fromCode(settingRow_, true);
    const int n = items_->Count();
    // Appending to a list whose widget already has n-1 rows adds one row. For example, 99 rows
    // followed by an Add gives a single addItem.
    if (items_->LastChangeAppended() && list_->count() == n - 1) {
        // A list filled line by line shows each line as it comes, without making the rows
        // before it again: filling it takes time in proportion to its length.
        list_->addItem(QString::fromStdString((*items_)[n - 1]));
        return;
    }
    const int keep = list_->currentRow();
    list_->clear();
    for (int i = 0; i < n; ++i)
        list_->addItem(QString::fromStdString((*items_)[i]));
    // The selected row is kept by position. If the list got shorter than it, the selection is
    // cleared: a kept row 5 with three items gives -1.
    list_->setCurrentRow(keep < n ? keep : -1);
}

int TListBox::GetItemIndex() const {
    return list_->currentRow();
}

void TListBox::SetItemIndex(int i) {
    const QScopedValueRollback<bool> fromCode(settingRow_, true);
    // An index outside the items clears the selection rather than raising an error.
    list_->setCurrentRow(i >= 0 && i < items_->Count() ? i : -1);
}

void TListBox::FontChanged() {
    applyTextColours(list_, *this);
}

void TListBox::ColorChanged() {
    applyTextColours(list_, *this);
}

// ---- TButton -------------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner, new QPushButton) {
    button_ = static_cast<QPushButton*>(Widget());
    TabStop = true;
    SetBounds(0, 0, 75, 25);
    QObject::connect(button_, &QPushButton::clicked, button_,
                     [this] { GuardHandler([this] { Click(); }); });
}

void TButton::SetCaption(std::string c) {
    caption_ = std::move(c);
    QString text = QString::fromStdString(caption_);
    button_->setText(text);
}

bool TButton::GetDefault() const {
    return button_->isDefault();
}
void TButton::SetDefault(bool d) {
    button_->setDefault(d);
}

void TButton::Click() {
    // A button with a ModalResult hands it to the nearest enclosing form before the base Click
    // runs the handler.
    if (ModalResult != mrNone) {
        // The form the button is on takes its result.
        for (TWinControl* p = GetParent(); p; p = p->GetParent())
            if (auto* form = dynamic_cast<TForm*>(p)) {
                form->ModalResult = ModalResult;
                break;
            }
    }
    TWinControl::Click();
}

void TButton::FontChanged() {
    button_->setFont(Font->ToQFont());
}

// ---- TCheckBox -----------------------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner, new QCheckBox) {
    box_ = static_cast<QCheckBox*>(Widget());
    TabStop = true;
    SetBounds(0, 0, 97, 17);
    // Qt has already moved the box on; the state cycle is the class library's.
    QObject::connect(box_, &QCheckBox::clicked, box_, [this] {
        const QPointer<QCheckBox> alive = box_; // the handler may free the box
        GuardHandler([this] {
            // Qt has already toggled the box. The cycle used here is: unchecked to checked,
            // checked to grayed (only with AllowGrayed) or else unchecked, grayed to unchecked.
            switch (state_) {
            case cbUnchecked:
                SetState(cbChecked);
                break;
            case cbChecked:
                SetState(AllowGrayed ? cbGrayed : cbUnchecked);
                break;
            case cbGrayed:
                SetState(cbUnchecked);
                break;
            }
        });
        if (alive) SyncWidget();
    });
    applyButtonColours(box_, *this);
}

void TCheckBox::SetCaption(std::string c) {
    caption_ = std::move(c);
    box_->setText(QString::fromStdString(caption_));
}

void TCheckBox::SyncWidget() {
    // The widget is made tristate when the state is grayed, so a grayed state set from code shows
    // even when AllowGrayed is off.
    box_->setTristate(state_ == cbGrayed || AllowGrayed);
    box_->setCheckState(state_ == cbChecked  ? Qt::Checked
                        : state_ == cbGrayed ? Qt::PartiallyChecked
                                             : Qt::Unchecked);
}

void TCheckBox::SetState(TCheckBoxState s) {
    // An unchanged state only resyncs the widget. A change, whether from code or from the click
    // cycle, runs Click.
    if (s == state_) {
        SyncWidget();
        return;
    }
    state_ = s;
    SyncWidget();
    Click();
}

void TCheckBox::FontChanged() {
    applyButtonColours(box_, *this);
}

void TCheckBox::ColorChanged() {
    applyButtonColours(box_, *this);
}

// ---- TRadioButton --------------------------------------------------------------------------

TRadioButton::TRadioButton(TComponent* AOwner) : TWinControl(AOwner, new QRadioButton) {
    button_ = static_cast<QRadioButton*>(Widget());
    // The group is the parent's radio buttons, kept here, not Qt's.
    button_->setAutoExclusive(false);
    SetBounds(0, 0, 113, 17);
    QObject::connect(button_, &QRadioButton::clicked, button_, [this] {
        const QPointer<QRadioButton> alive = button_; // the handler may free the button
        GuardHandler([this] { SetChecked(true); });
        // A click that Qt used to uncheck a checked button is undone here, because the control's
        // checked_ stays true.
        if (alive) button_->setChecked(checked_);
    });
    applyButtonColours(button_, *this);
}

void TRadioButton::SetCaption(std::string c) {
    caption_ = std::move(c);
    button_->setText(QString::fromStdString(caption_));
}

void TRadioButton::SetChecked(bool c) {
    // The widget is set before the equality test, so it matches even when the state is unchanged.
    button_->setChecked(c);
    if (c == checked_) return;
    checked_ = c;
    // Only the checked button is a tab stop, so Tab enters the group at its checked button.
    TabStop = c;
    if (!c) return;
    // Every other radio button under the same parent is cleared directly, not through SetChecked,
    // so only this button runs Click.
    if (TWinControl* p = GetParent())
        for (int i = 0; i < p->ControlCount(); ++i)
            if (auto* sibling = dynamic_cast<TRadioButton*>(p->Controls(i));
                sibling && sibling != this) {
                sibling->checked_ = false;
                sibling->button_->setChecked(false);
                sibling->TabStop = false;
            }
    Click();
}

void TRadioButton::FontChanged() {
    applyButtonColours(button_, *this);
}

void TRadioButton::ColorChanged() {
    applyButtonColours(button_, *this);
}

// ---- TGroupBox -----------------------------------------------------------------------------

TGroupBox::TGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
    SetBounds(0, 0, 185, 105);
    ControlStyle |= csAcceptsControls;
}

void TGroupBox::SetCaption(std::string c) {
    if (c == caption_) return;
    caption_ = std::move(c);
    Invalidate();
}

void TGroupBox::Paint() {
    Canvas->Font->Assign(*Font);
    // The frame's top runs at half the text height, through the middle of the caption line.
    const int h = Canvas->TextHeight("0");
    // An etched frame: a light one a pixel down and right, the shadow over it.
    TRect r = Rect(1, h / 2, GetWidth(), GetHeight());
    Canvas->Brush->Style = bsSolid;
    Canvas->Brush->Color = clBtnHighlight;
    Canvas->FrameRect(r);
    r = Rect(0, h / 2 - 1, GetWidth() - 1, GetHeight() - 1);
    Canvas->Brush->Color = clBtnShadow;
    Canvas->FrameRect(r);
    if (caption_.empty()) return;
    TRect text = Rect(8, 0, 8, h);
    // The caption rectangle starts empty at x 8; it is measured to fit the caption, then drawn
    // with the brush set to the control's colour.
    Canvas->DrawText(caption_, text, DT_SINGLELINE | DT_CALCRECT);
    Canvas->Brush->Color = GetColor();
    Canvas->DrawText(caption_, text, DT_SINGLELINE);
}

// ---- TEdit ---------------------------------------------------------------------------------

namespace {

// Shows a chosen character in place of each one typed in a password field.
class PasswordStyle : public QProxyStyle {
public:
    explicit PasswordStyle(char c) : character_(c) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return character_;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

private:
    char character_;
};

} // namespace

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner, new QLineEdit) {
    line_ = static_cast<QLineEdit*>(Widget());
    TabStop = true;
    Color = clWindow;
    SetBounds(0, 0, 121, 21);
    // Qt reports setText as well as typing here, so OnChange also runs when Text is set from code.
    QObject::connect(line_, &QLineEdit::textChanged, line_, [this] {
        GuardHandler([this] {
            if (OnChange) OnChange(this);
        });
    });
    applyTextColours(line_, *this);
}

TEdit::~TEdit() {
    // The widget goes with the window; it must not keep a style that goes first.
    if (passwordStyle_ && line_) line_->setStyle(nullptr);
}

std::string TEdit::GetText() const {
    return line_->text().toStdString();
}

void TEdit::SetText(std::string t) {
    line_->setText(QString::fromStdString(t));
}

int TEdit::GetMaxLength() const {
    // 32767 is Qt's default limit and stands for no limit, which reads back as 0; SetMaxLength(0)
    // stores 32767.
    return line_->maxLength() == 32767 ? 0 : line_->maxLength();
}

void TEdit::SetMaxLength(int n) {
    line_->setMaxLength(n > 0 ? n : 32767);
}

bool TEdit::GetReadOnly() const {
    return line_->isReadOnly();
}

void TEdit::SetReadOnly(bool r) {
    line_->setReadOnly(r);
}

void TEdit::SetPasswordChar(char c) {
    if (c == passwordChar_) return;
    passwordChar_ = c;
    if (c == 0) {
        line_->setEchoMode(QLineEdit::Normal);
        // The widget is detached from the style before the style is freed, so it never refers to a
        // freed style.
        line_->setStyle(nullptr);
        passwordStyle_.reset();
        return;
    }
    auto style = std::make_unique<PasswordStyle>(c);
    // The widget takes the new style before the old one is released by the assignment below.
    line_->setStyle(style.get());
    passwordStyle_ = std::move(style);
    line_->setEchoMode(QLineEdit::Password);
}

void TEdit::SelectAll() {
    line_->selectAll();
}

void TEdit::FontChanged() {
    applyTextColours(line_, *this);
}

void TEdit::ColorChanged() {
    applyTextColours(line_, *this);
}

// ---- TMemo ---------------------------------------------------------------------------------

TMemo::TMemo(TComponent* AOwner)
    : TWinControl(AOwner, new QTextEdit), Lines(new TStringList), lines_(Lines) {
    edit_ = static_cast<QTextEdit*>(Widget());
    HandleInputOf(edit_->viewport());
    edit_->setAcceptRichText(false);
    TabStop = true;
    Color = clWindow;
    SetBounds(0, 0, 185, 89);
    lines_->OnChange = [this](TObject*) { ShowLines(); };
    QObject::connect(edit_, &QTextEdit::textChanged, edit_, [this] {
        GuardHandler([this] {
            // Text written by ShowLines is not read back into Lines, but OnChange still runs for
            // it.
            if (!showing_) TakeTypedText();
            if (OnChange) OnChange(this);
        });
    });
    // A memo that has just been given a line at its end keeps its end in view while the text
    // is laid out, until the user scrolls elsewhere.
    QScrollBar* bar = edit_->verticalScrollBar();
    QObject::connect(bar, &QScrollBar::rangeChanged, edit_, [this, bar](int, int max) {
        // While the memo follows its end, every growth of the range scrolls to the bottom; any
        // user scroll action stops this.
        if (followEnd_) bar->setValue(max);
    });
    QObject::connect(bar, &QScrollBar::actionTriggered, edit_, [this](int) { followEnd_ = false; });
    SetScrollBars(ssNone);
    ApplyWrap();
    applyTextColours(edit_, *this);
}

TMemo::~TMemo() {
    lines_->OnChange = nullptr;
}

void TMemo::ShowLines() {
    const QScopedValueRollback<bool> fromCode(showing_, true);
    const int n = lines_->Count();
    // The append path needs at least two lines: for the first line a new block would leave an
    // empty line before it, so a single line is rebuilt in full.
    if (lines_->LastChangeAppended() && n > 1) {
        QTextCursor end(edit_->document());
        end.movePosition(QTextCursor::End);
        end.insertBlock();
        end.insertText(QString::fromStdString((*lines_)[n - 1]));
    } else {
        QStringList text;
        for (int i = 0; i < n; ++i)
            text << QString::fromStdString((*lines_)[i]);
        edit_->setPlainText(text.join('\n'));
        ApplyWrap();
    }
    followEnd_ = lines_->LastChangeAppended();
    if (followEnd_) {
        // The line just added is the one to see.
        edit_->moveCursor(QTextCursor::End);
        edit_->verticalScrollBar()->setValue(edit_->verticalScrollBar()->maximum());
    }
}

void TMemo::TakeTypedText() {
    // The user typed: the lines follow the text without showing it again.
    const TNotifyEvent keep = lines_->OnChange;
    lines_->OnChange = nullptr;
    lines_->SetText(edit_->toPlainText().toStdString());
    lines_->OnChange = keep;
}

bool TMemo::GetReadOnly() const {
    return edit_->isReadOnly();
}

void TMemo::SetReadOnly(bool r) {
    edit_->setReadOnly(r);
}

void TMemo::SetScrollBars(TScrollStyle s) {
    scrollBars_ = s;
    const bool h = s == ssHorizontal || s == ssBoth, v = s == ssVertical || s == ssBoth;
    edit_->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    edit_->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    ApplyWrap();
}

void TMemo::SetWordWrap(bool w) {
    wordWrap_ = w;
    ApplyWrap();
}

void TMemo::SetAlignment(TAlignment a) {
    alignment_ = a;
    ApplyWrap();
}

void TMemo::ApplyWrap() {
    // A horizontal scroll bar means long lines stay whole, as in the class library's memo.
    const bool wrap = wordWrap_ && scrollBars_ != ssHorizontal && scrollBars_ != ssBoth;
    edit_->setLineWrapMode(wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    QTextOption option = edit_->document()->defaultTextOption();
    option.setAlignment(alignment_ == taCenter         ? Qt::AlignHCenter
                        : alignment_ == taRightJustify ? Qt::AlignRight
                                                       : Qt::AlignLeft);
    edit_->document()->setDefaultTextOption(option);
}

void TMemo::FontChanged() {
    applyTextColours(edit_, *this);
}

void TMemo::ColorChanged() {
    applyTextColours(edit_, *this);
}

// ---- TComboBox -----------------------------------------------------------------------------

TComboBox::TComboBox(TComponent* AOwner)
    : TWinControl(AOwner, new QComboBox), Items(new TStringList), items_(Items) {
    combo_ = static_cast<QComboBox*>(Widget());
    TabStop = true;
    Color = clWindow;
    SetBounds(0, 0, 145, 21);
    // Pressing Enter in the edit line never adds the typed text to the items.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->setMaxVisibleItems(8);
    items_->OnChange = [this](TObject*) { SyncItems(); };
    QObject::connect(combo_, &QComboBox::activated, combo_, [this](int) {
        const QPointer<QComboBox> alive = combo_; // the click handler may free the box
        GuardHandler([this, &alive] {
            Click();
            // The click handler may free the box, so OnChange runs only while it still exists.
            if (alive && OnChange) OnChange(this);
        });
    });
    QObject::connect(combo_, &QComboBox::editTextChanged, combo_, [this] {
        // Changes made by code and changes made while a mouse button is down are not reported as
        // typing.
        if (fromCode_ || QGuiApplication::mouseButtons() != Qt::NoButton) return;
        // Typing in the edit line; a choice from the list is reported by `activated`.
        if (combo_->currentIndex() >= 0 &&
            combo_->currentText() == combo_->itemText(combo_->currentIndex()))
            return;
        GuardHandler([this] {
            if (OnChange) OnChange(this);
        });
    });
    SetStyle(csDropDown);
    applyTextColours(combo_, *this);
}

TComboBox::~TComboBox() {
    items_->OnChange = nullptr;
}

void TComboBox::SyncItems() {
    const QScopedValueRollback<bool> fromCode(fromCode_, true);
    // The index and text are read before clear() discards them.
    const int keep = combo_->currentIndex();
    const QString text = combo_->currentText();
    combo_->clear();
    for (int i = 0; i < items_->Count(); ++i)
        combo_->addItem(QString::fromStdString((*items_)[i]));
    // Adding items selects none, as in the class library; the text typed stays.
    combo_->setCurrentIndex(keep < items_->Count() ? keep : -1);
    // An editable box with no selection gets back the text that was typed before the rebuild.
    if (combo_->isEditable() && combo_->currentIndex() < 0) combo_->setEditText(text);
}

int TComboBox::GetItemIndex() const {
    return combo_->currentIndex();
}

void TComboBox::SetItemIndex(int i) {
    const QScopedValueRollback<bool> fromCode(fromCode_, true);
    combo_->setCurrentIndex(i >= 0 && i < items_->Count() ? i : -1);
}

std::string TComboBox::GetText() const {
    return combo_->currentText().toStdString();
}

void TComboBox::SetText(std::string t) {
    const QScopedValueRollback<bool> fromCode(fromCode_, true);
    const QString text = QString::fromStdString(t);
    // findText gives -1 when no item matches. An editable box still shows the given text, while a
    // drop-down list shows no selection.
    const int found = combo_->findText(text, Qt::MatchExactly);
    if (combo_->isEditable()) {
        combo_->setCurrentIndex(found);
        combo_->setEditText(text);
    } else {
        combo_->setCurrentIndex(found);
    }
}

void TComboBox::SetStyle(TComboBoxStyle s) {
    style_ = s;
    const QScopedValueRollback<bool> fromCode(fromCode_, true);
    const bool editable = s != csDropDownList;
    // Nothing changes when the editability already matches and an editable box already has its
    // line edit.
    if (editable == combo_->isEditable() && (!editable || combo_->lineEdit())) return;
    combo_->setEditable(editable);
    if (editable) {
        combo_->lineEdit()->setPlaceholderText({});
        HandleInputOf(combo_->lineEdit());
    }
}

int TComboBox::GetDropDownCount() const {
    return combo_->maxVisibleItems();
}

void TComboBox::SetDropDownCount(int n) {
    // The count is at least one; zero or a negative value shows one item.
    combo_->setMaxVisibleItems(std::max(1, n));
}

bool TComboBox::GetDroppedDown() const {
    return combo_->view() && combo_->view()->isVisible();
}

void TComboBox::SetDroppedDown(bool d) {
    if (d)
        combo_->showPopup();
    else
        combo_->hidePopup();
}

void TComboBox::Clear() {
    items_->Clear();
    // After the items are cleared, the text is emptied too, since an editable box keeps its typed
    // text through a rebuild.
    SetText("");
}

void TComboBox::FontChanged() {
    applyTextColours(combo_, *this);
}

void TComboBox::ColorChanged() {
    applyTextColours(combo_, *this);
}
