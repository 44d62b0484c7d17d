#include "StdCtrls.h"

#include "Forms.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>

// ---- TLabel --------------------------------------------------------------------------------

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, 65, 17);
    ControlStyle |= csOpaque;
}

void TLabel::SetCaption(std::string c) {
    if (c == caption_) return;
    caption_ = std::move(c);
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
    if (!wordWrap_) r.Right = r.Left + 10000;
    DoDrawText(r, TextFormat() | DT_CALCRECT);
    int left = GetLeft();
    if (alignment_ == taRightJustify)
        left = GetLeft() + GetWidth() - r.Width();
    else if (alignment_ == taCenter)
        left = GetLeft() + (GetWidth() - r.Width()) / 2;
    SetBounds(wordWrap_ ? GetLeft() : left, GetTop(), wordWrap_ ? GetWidth() : r.Width(),
              r.Height());
}

// ---- TListBox ------------------------------------------------------------------------------

namespace {
QListWidget* makeList() {
    return new QListWidget;
}
QPushButton* makeButton() {
    return new QPushButton;
}
} // namespace

TListBox::TListBox(TComponent* AOwner)
    : TWinControl(AOwner, makeList()), Items(new TStringList), items_(Items) {
    list_ = static_cast<QListWidget*>(Widget());
    Color = clWindow;
    SetBounds(0, 0, 121, 97);
    items_->OnChange = [this](TObject*) { SyncItems(); };
    QObject::connect(list_, &QListWidget::itemClicked, list_,
                     [this](QListWidgetItem*) { GuardHandler([this] { Click(); }); });
    // The class library reports a selection moved with the keyboard as a click too; a mouse
    // press is reported by its click, and a selection the program makes is not reported.
    QObject::connect(list_, &QListWidget::currentRowChanged, list_, [this](int row) {
        if (settingRow_ || row < 0 || QGuiApplication::mouseButtons() != Qt::NoButton) return;
        GuardHandler([this] { Click(); });
    });
    QObject::connect(list_, &QListWidget::itemDoubleClicked, list_,
                     [this](QListWidgetItem*) { GuardHandler([this] { DblClick(); }); });
}

TListBox::~TListBox() {
    items_->OnChange = nullptr;
}

void TListBox::SyncItems() {
    const QScopedValueRollback<bool> fromCode(settingRow_, true);
    const int keep = list_->currentRow();
    list_->clear();
    for (int i = 0; i < items_->Count(); ++i)
        list_->addItem(QString::fromStdString((*items_)[i]));
    list_->setCurrentRow(keep < items_->Count() ? keep : -1);
}

int TListBox::GetItemIndex() const {
    return list_->currentRow();
}

void TListBox::SetItemIndex(int i) {
    const QScopedValueRollback<bool> fromCode(settingRow_, true);
    list_->setCurrentRow(i >= 0 && i < items_->Count() ? i : -1);
}

void TListBox::FontChanged() {
    list_->setFont(Font->ToQFont());
}

// ---- TButton -------------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner, makeButton()) {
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
