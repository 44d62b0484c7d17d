#include "Forms.h"

#include "Classes.h"
#include "Dialogs.h"
#include "Menus.h"
#include "QtDialogs.h"
#include "StdCtrls.h"
#include "WinHost.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

// ---- TForm ---------------------------------------------------------------------------------

namespace {

// Whether the control and its parents up to the form are visible (the form itself may not be).
bool visibleOnForm(const TControl* c, const TForm* form) {
    for (; c && c != form; c = c->GetParent())
        if (!c->GetVisible()) return false;
    return c == form;
}

// The first enabled, visible button on the form that `wanted` accepts, in tab-less order.
template <class Pred> TButton* findButton(const TWinControl* w, const TForm* form, Pred wanted) {
    for (int i = 0; i < w->ControlCount(); ++i) {
        TControl* c = w->Controls(i);
        if (auto* b = dynamic_cast<TButton*>(c);
            b && wanted(*b) && b->GetEnabled() && visibleOnForm(b, form))
            return b;
        if (auto* inner = dynamic_cast<TWinControl*>(c))
            if (TButton* found = findButton(inner, form, wanted)) return found;
    }
    return nullptr;
}

ModalScript* activeModalScript = nullptr;

// The texts of the form's labels, in the order of its controls.
void collectLabelTexts(const TWinControl* w, std::string& text) {
    for (int i = 0; i < w->ControlCount(); ++i) {
        TControl* c = w->Controls(i);
        if (auto* label = dynamic_cast<TLabel*>(c); label && !label->GetCaption().empty())
            text += (text.empty() ? "" : " / ") + label->GetCaption();
        if (auto* inner = dynamic_cast<TWinControl*>(c)) collectLabelTexts(inner, text);
    }
}

const char* modalResultName(TModalResult result) {
    static const char* const names[] = {"none",   "OK",  "Cancel", "Abort", "Retry",
                                        "Ignore", "Yes", "No",     "Close"};
    return result >= mrNone && result <= mrClose ? names[result] : "another result";
}

} // namespace

TForm::TForm(TComponent* AOwner)
    : TWinControl(AOwner), Canvas(new TControlCanvas(this)), canvas_(Canvas) {
    TControl::SetVisible(false);
    SetParentColor(false);
    Font->Name = "Tahoma";
    Font->Size = 8;
    QWidget* w = Widget();
    w->setWindowFlag(Qt::Window, true);
    if (auto* host = dynamic_cast<TWinHost*>(w)) {
        host->closeQuery = [this] {
            Close();
            return false; // Close has hidden (or kept) the window itself
        };
        host->stateChanged = [this] { ReportState(); };
    }
    WatchWindowManager();
    // Sized by its inside: what the window manager frames a window with is asked only once
    // the form is what it will be shown as.
    SetClientSize(320, 240);
    TControl::SetBounds(0, 0, GetClientWidth(), GetClientHeight());
    PlaceFrame({0, 0});
}

TForm::~TForm() {
    if (modalLoop_) {
        modalResult_ = mrAbort; // the loop must not wait on for a result
        modalLoop_->quit();
    }
    // The menu bar belongs to the menu, which may outlive the form's window.
    if (menu_) SetMenu(nullptr);
    if (Application && Application->MainForm == this) Application->MainForm = nullptr;
}

void TForm::SetCaption(std::string c) {
    caption_ = std::move(c);
    Widget()->setWindowTitle(QString::fromStdString(caption_));
}

void TForm::SetModalResult(TModalResult r) {
    modalResult_ = r;
    if (modalLoop_ && r != mrNone) modalLoop_->quit();
}

namespace {

TWindowState StateOf(Qt::WindowStates s) {
    if (s & Qt::WindowMinimized) return wsMinimized;
    if (s & Qt::WindowMaximized) return wsMaximized;
    return wsNormal;
}

} // namespace

x11::TManagedState TForm::Managed() const {
    const WId window = Widget()->internalWinId();
    const unsigned marks = x11::MarksHeard();
    if (!managedKnown_ || window != managedWindow_ || marks != managedMarks_) {
        managed_ = x11::ManagedState(Widget());
        managedWindow_ = window;
        managedMarks_ = marks;
        managedKnown_ = true;
    }
    return managed_;
}

TWindowState TForm::GetWindowState() const {
    switch (Managed()) {
    case x11::TManagedState::Iconic:
        return wsMinimized;
    case x11::TManagedState::Normal:
        return Widget()->windowState() & Qt::WindowMaximized ? wsMaximized : wsNormal;
    default:
        // Offscreen, the platform's own account; on X11 before a window manager has taken the
        // window up (or after it has let it go), what will be asked of it when it does.
        return StateOf(Widget()->windowState());
    }
}

void TForm::SetWindowState(TWindowState s) {
    wanted_ = s;
    const Qt::WindowStates states = Qt::WindowMinimized | Qt::WindowMaximized;
    const Qt::WindowStates before = Widget()->windowState();
    Qt::WindowStates q = before & ~states;
    if (s == wsMinimized) q |= Qt::WindowMinimized;
    if (s == wsMaximized) q |= Qt::WindowMaximized;
    Widget()->setWindowState(q);
    // Asked now: the event loop may not have heard yet that a window manager has let the
    // window go (a window hidden and shown again in one turn) or taken it up.
    managedKnown_ = false;
    const x11::TManagedState shown = Managed();
    if (shown != x11::TManagedState::NotOnX11) {
        if (shown == x11::TManagedState::Unmanaged) {
            statePending_ = Widget()->isVisible();
        } else if ((before & states) == (q & states) &&
                   (shown == x11::TManagedState::Iconic) != (s == wsMinimized)) {
            // Qt asks only for a change of its own copy of the state, which misses a change
            // and its undoing read as one.
            x11::AskWindowManager(Widget(), s == wsMinimized);
        }
    }
    ApplyKeptGeometry();
    ReportState();
}

void TForm::ManagedStateChanged() {
    const x11::TManagedState shown = Managed();
    if (statePending_ &&
        (shown == x11::TManagedState::Normal || shown == x11::TManagedState::Iconic)) {
        // Just taken up: what was asked before stands, whatever the window manager made of it
        // (one that came up after the request never had it).
        statePending_ = false;
        if ((shown == x11::TManagedState::Iconic) != (wanted_ == wsMinimized))
            x11::AskWindowManager(Widget(), wanted_ == wsMinimized);
    }
    ApplyKeptGeometry();
    ReportState();
}

void TForm::ReportState() {
    const TWindowState now = GetWindowState();
    if (now == reported_) return;
    reported_ = now;
    Resize();
}

void TForm::WatchWindowManager() {
    const auto form = [](QWidget* w) {
        auto* host = dynamic_cast<TWinHost*>(w);
        return host ? dynamic_cast<TForm*>(host->Owner()) : nullptr;
    };
    x11::WatchManagedStates([form](QWidget* w) {
        if (TForm* f = form(w)) f->ManagedStateChanged();
    });
}

bool TForm::GeometryKept() const {
    if (Widget()->internalWinId() == 0) return false;
    // Asked now: the window manager may have iconified the window since the event loop last
    // heard from it.
    const x11::TManagedState shown = x11::ManagedState(Widget());
    if (shown == x11::TManagedState::NotOnX11) return false;
    if (shown == x11::TManagedState::Iconic) return true;
    // On the screen, a window takes a place or size as it is (the map Qt asks with it changes
    // nothing); hidden, or shown but not taken up yet by a window manager that runs, one that
    // Qt holds minimised keeps them.
    return (Widget()->windowState() & Qt::WindowMinimized) &&
           shown == x11::TManagedState::Unmanaged &&
           (!Widget()->isVisible() || x11::WindowManagerRuns());
}

void TForm::ApplyKeptGeometry() {
    if (GeometryKept()) return;
    if (sizePending_) {
        sizePending_ = false;
        PlaceWidget();
        ApplySizeLimits();
    }
    if (placePending_) {
        LearnFrame();
        if (placePending_ && Widget()->isVisible()) WatchForFrame();
    }
}

void TForm::SetFormStyle(TFormStyle s) {
    if (s == formStyle_) return;
    formStyle_ = s;
    QWidget* w = Widget();
    Qt::WindowFlags flags = w->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, s == fsStayOnTop);
    if (QWindow* window = w->windowHandle(); window && w->isVisible()) {
        // A shown window is told as it stays up. Changing the widget's flags would take it down
        // and up again: the window would blink, and a window manager that comes late to the
        // two (a busy machine) can leave it down for good.
        w->overrideWindowFlags(flags);
        window->setFlags(flags);
    } else {
        w->setWindowFlags(flags);
    }
}

void TForm::SetBorderStyle(TFormBorderStyle b) {
    if (b == borderStyle_) return;
    borderStyle_ = b;
    ApplyWindowFlags();
}

void TForm::SetBorderIcons(TBorderIcons i) {
    if (i == borderIcons_) return;
    borderIcons_ = i;
    ApplyWindowFlags();
}

void TForm::SetPopupMode(TPopupMode m) {
    if (m == popupMode_) return;
    popupMode_ = m;
    ApplyWindowFlags();
}

bool TForm::ShownAsDialog() const {
    return popupMode_ == pmAuto || shownModally_ || borderStyle_ == bsDialog;
}

void TForm::ApplyWindowFlags() {
    Qt::WindowFlags f;
    switch (borderStyle_) {
    case bsDialog:
        f = Qt::Dialog;
        break;
    case bsToolWindow:
    case bsSizeToolWin:
        f = Qt::Tool;
        break;
    default:
        // Only a dialog's window is made transient for another (ShowOver).
        f = ShownAsDialog() ? Qt::Dialog : Qt::Window;
        break;
    }
    if (borderStyle_ == bsNone) {
        f |= Qt::FramelessWindowHint;
    } else {
        f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        // As on the platform the class library knows, the boxes come with the system menu.
        const bool systemMenu = borderIcons_.Contains(biSystemMenu);
        const bool boxes = systemMenu && (borderStyle_ == bsSingle || borderStyle_ == bsSizeable);
        if (systemMenu) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (boxes && borderIcons_.Contains(biMinimize)) f |= Qt::WindowMinimizeButtonHint;
        if (boxes && borderIcons_.Contains(biMaximize)) f |= Qt::WindowMaximizeButtonHint;
        if (systemMenu && borderStyle_ == bsDialog && borderIcons_.Contains(biHelp))
            f |= Qt::WindowContextHelpButtonHint;
    }
    if (formStyle_ == fsStayOnTop) f |= Qt::WindowStaysOnTopHint;
    QWidget* w = Widget();
    if (f != w->windowFlags()) {
        frame_ = {}; // another kind of window gets another frame
        expectedFrameKnown_ = false;
        const bool shown = w->isVisible();
        w->setWindowFlags(f);
        if (shown) w->show(); // changing window flags hides a window
    }
    ApplySizeLimits();
}

void TForm::ApplySizeLimits() {
    if (GeometryKept()) {
        sizePending_ = true;
        return;
    }
    QWidget* w = Widget();
    // As in the class library, only a sizeable border offers another size; a window of one
    // size tells the window manager so (its least and largest size are the same).
    const bool fixed = borderStyle_ != bsSizeable && borderStyle_ != bsSizeToolWin;
    // A window that can be resized may get a frame of its own (a grip to size it by).
    if (fixed != fixedSize_) expectedFrameKnown_ = false;
    fixedSize_ = fixed;
    if (fixed)
        w->setFixedSize(WidgetGeometry().size());
    else {
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

int TForm::GetLeft() const {
    LearnFrame();
    return place_.x();
}

int TForm::GetTop() const {
    LearnFrame();
    return place_.y();
}

int TForm::GetWidth() const {
    const QMargins frame = FrameMargins();
    return WidgetGeometry().width() + frame.left() + frame.right();
}

int TForm::GetHeight() const {
    const QMargins frame = FrameMargins();
    return WidgetGeometry().height() + frame.top() + frame.bottom();
}

QMargins TForm::LiveFrame() const {
    // The window's own account, asked of the window system each time: the widget's copy of
    // the frame is brought up to date only when the window moves or is resized, which a window
    // framed again around the very place it had does not.
    const QWindow* window = Widget()->windowHandle();
    if (!window || !Widget()->isVisible()) return {};
    return window->frameMargins();
}

void TForm::LearnFrame() const {
    // Only a framed window tells where its frame is: a window the window manager has not
    // framed yet, or that is hidden, stays where it was put or last seen.
    const QMargins live = LiveFrame();
    if (live.isNull()) return;
    frame_ = live;
    if (placePending_) {
        if (GeometryKept()) return; // the place given stands until the window is restored
        placePending_ = false;
        Widget()->setGeometry(QRect(place_ + QPoint(live.left(), live.top()), Widget()->size()));
        return;
    }
    // A minimised window keeps the place it had: its icon's frame is not it (a window manager
    // that draws the minimise leaves the frame, or Qt's account of it, where the drawing was).
    if (Managed() == x11::TManagedState::Iconic) return;
    place_ = Widget()->windowHandle()->framePosition();
}

QMargins TForm::FrameMargins() const {
    LearnFrame();
    return frame_.isNull() ? ExpectedFrame() : frame_;
}

QMargins TForm::ExpectedFrame() const {
    // Asked only of a hidden window: a shown one is framed in a moment, and its frame is then
    // the one it really has.
    if (!expectedFrameKnown_ && !Widget()->isVisible()) {
        expectedFrame_ = Widget()->windowFlags() & Qt::FramelessWindowHint
                             ? QMargins()
                             : x11::AskFrameExtents(Widget());
        expectedFrameKnown_ = true;
    }
    return expectedFrame_;
}

void TForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    const QMargins frame = FrameMargins();
    SetClientSize(AWidth - frame.left() - frame.right(),
                  AHeight - frame.top() - frame.bottom() - ClientTopInWidget());
    TControl::SetBounds(ALeft, ATop, GetClientWidth(), GetClientHeight());
    PlaceFrame({ALeft, ATop});
}

void TForm::PlaceFrame(QPoint place) {
    place_ = place;
    if (GeometryKept()) {
        placePending_ = true;
        return;
    }
    QWidget* w = Widget();
    // Shown, but not framed yet: where the window manager puts a window it has not framed yet
    // is its own choice, so the place is given again once it has framed the window.
    placePending_ = w->isVisible() && LiveFrame().isNull() && frame_.isNull() &&
                    !(w->windowFlags() & Qt::FramelessWindowHint);
    if (placePending_) WatchForFrame();
    if (!frame_.isNull()) {
        // Framed now or before (the window manager frames a window shown again alike): the
        // inside goes where the frame's borders leave it.
        w->setGeometry(QRect(place + QPoint(frame_.left(), frame_.top()), w->size()));
    } else {
        // Never framed yet: Qt places a window moved (rather than given a geometry) by its
        // frame once the window manager frames it.
        w->move(place);
    }
}

void TForm::WatchForFrame() {
    // The window system tells of the frame only when asked (a window the window manager frames
    // where it already was does not move), so it is asked at each turn of a short watch.
    if (!frameWatch_) {
        frameWatch_ = new QTimer(Widget());
        frameWatch_->setInterval(FrameWatchIntervalMs);
        QObject::connect(frameWatch_, &QTimer::timeout, frameWatch_, [this] {
            LearnFrame();
            // A place kept for a minimised window's restore is given at the restore.
            if (!placePending_ || ++frameWatchTurns_ >= FrameWatchTurns || GeometryKept())
                frameWatch_->stop();
        });
    }
    frameWatchTurns_ = 0;
    frameWatch_->start();
}

void TForm::SetClientSize(int width, int height) {
    // A fixed size is lifted for the change and set again after it.
    Widget()->setMinimumSize(0, 0);
    Widget()->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    TWinControl::SetBounds(TControl::GetLeft(), TControl::GetTop(), width, height);
    if (menu_) MenuChanged();
    ApplySizeLimits();
}

void TForm::PlaceWidget() {
    if (GeometryKept()) {
        sizePending_ = true;
        return;
    }
    Widget()->resize(WidgetGeometry().size());
}

void TForm::WidgetResized(int width, int clientHeight) {
    SetClientSize(width, clientHeight);
}

void TForm::SetMenu(TMainMenu* m) {
    if (m == menu_) return;
    if (menu_) {
        QMenuBar* bar = menu_->Bar();
        bar->hide();
        bar->setParent(nullptr);
        menu_->form_ = nullptr;
    }
    if (m && m->form_) m->form_->SetMenu(nullptr);
    menu_ = m;
    if (menu_) {
        menu_->form_ = this;
        menu_->Bar()->setParent(Widget());
    }
    MenuChanged();
}

QImage TForm::Picture() const {
    QWidget* w = Widget();
    if (!w) return {};
    // Rendered through the widget tree at one pixel per unit, whatever the screen's scale.
    QImage picture(w->size(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    w->render(&picture);
    return picture;
}

void TForm::MenuChanged() {
    int height = 0;
    if (menu_) {
        QMenuBar* bar = menu_->Bar();
        bool entries = false;
        for (QAction* a : bar->actions())
            entries = entries || a->isVisible();
        height = entries ? bar->heightForWidth(GetClientWidth()) : 0;
        if (height <= 0 && entries) height = bar->sizeHint().height();
        bar->setGeometry(0, 0, GetClientWidth(), height);
        bar->setVisible(height > 0);
    }
    SetClientTopInWidget(height);
    ApplySizeLimits();
}

void TForm::PlaceOnShow() {
    TForm* reference = nullptr;
    switch (position_) {
    case poScreenCenter:
    case poDesktopCenter:
        break;
    case poMainFormCenter:
        reference = Application ? Application->MainForm : nullptr;
        break;
    case poOwnerFormCenter:
        reference = dynamic_cast<TForm*>(Owner());
        if (!reference && Application) reference = Application->MainForm;
        break;
    default:
        return;
    }
    // A form that is not up (or this one) gives no place: the screen's centre instead.
    if (reference == this || (reference && !reference->Widget()->isVisible())) reference = nullptr;
    QRect area;
    if (reference)
        area = reference->Widget()->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (!area.isValid()) return;
    const int width = GetWidth(), height = GetHeight();
    SetBounds(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2, width,
              height);
}

void TForm::SetVisible(bool v) {
    if (v == GetVisible() && v == Widget()->isVisible()) return;
    if (v) {
        if (OnShow) OnShow(this);
        PlaceOnShow();
        TControl::SetVisible(true);
        Invalidate();
        // A dialog stands above the window it is shown over, also when that one is kept on top.
        if (ShownAsDialog()) ShowOver(Widget(), WindowToShowOver(Widget()));
        Widget()->show();
        NoteWindowMet(Widget()->windowHandle());
    } else {
        TControl::SetVisible(false);
        LearnFrame(); // the window manager lets the frame go with the window
        Widget()->hide();
        if (OnHide) OnHide(this);
    }
}

void TForm::Show() {
    SetVisible(true);
    BringToFront();
}

void TForm::BringToFront() {
    QWidget* w = Widget();
    w->raise();
    // A window shown but not mapped yet is left to the window manager, which gives a new
    // window the focus itself: Qt would activate it once mapped, whatever was asked of it in
    // between, and a window manager shows an icon it activates.
    const QWindow* window = w->windowHandle();
    if (window && w->isVisible() && !window->isExposed()) return;
    w->activateWindow();
}

void TForm::PaintWindow() {
    if (OnPaint) OnPaint(this);
}

bool TForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::Close() {
    if (modalLoop_) {
        // A modal form closes through its result; the loop asks the handlers.
        SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = caHide;
    if (OnClose) OnClose(this, action);
    if (action == caNone) return;
    if (Application && Application->MainForm == this) {
        Application->Terminate();
        return;
    }
    switch (action) {
    case caMinimize:
        SetWindowState(wsMinimized);
        break;
    case caFree:
        Hide();
        QMetaObject::invokeMethod(
            Widget()->parent() ? Widget()->parent() : qApp, [this] { delete this; },
            Qt::QueuedConnection);
        break;
    default:
        Hide();
        break;
    }
}

TModalResult TForm::DefaultModalResult() const {
    const TButton* button = findButton(this, this, [](const TButton& b) { return b.GetDefault(); });
    return button && button->ModalResult != mrNone ? button->ModalResult : mrCancel;
}

void TForm::DialogKey(WORD& Key, TShiftState Shift) {
    TWinControl::DialogKey(Key, Shift);
    TButton* target = nullptr;
    if (Key == VK_RETURN) {
        // A button that has the focus takes Enter itself, as the platform's dialogs do.
        target = findButton(this, this, [](const TButton& b) { return b.Focused(); });
        if (!target)
            target = findButton(this, this, [](const TButton& b) { return b.GetDefault(); });
    } else if (Key == VK_ESCAPE) {
        target = findButton(this, this, [](const TButton& b) { return b.Cancel; });
    }
    if (!target) return;
    Key = 0;
    target->Click();
}

TModalResult TForm::ShowModal() {
    if (modalLoop_ || GetVisible()) throw EInvalidOperation("Cannot make a visible window modal");
    ModalScript* script = ModalScript::Active();
    std::vector<ModalScript::Action> actions;
    const bool scripted = script && script->Take(*this, actions);
    if (script ? !scripted : !HaveScreen()) {
        // Nobody will see the form: it answers as its default button would, at once.
        modalResult_ = DefaultModalResult();
        if (!script) {
            // Said as a box says it: what it asked and what it was answered.
            std::string text;
            collectLabelTexts(this, text);
            std::fprintf(stderr, "%s%s: answered %s without a screen\n",
                         caption_.empty() ? "" : ("[" + caption_ + "] ").c_str(),
                         text.empty() ? "a form" : text.c_str(), modalResultName(modalResult_));
        }
        return modalResult_;
    }
    modalResult_ = mrNone;
    const TServingEvents serving;
    if (!shownModally_) {
        // A form shown modally is a dialog from now on.
        shownModally_ = true;
        ApplyWindowFlags();
    }
    Widget()->setWindowModality(Qt::ApplicationModal);
    Show();
    QEventLoop loop;
    modalLoop_ = &loop;

    // The script's actions, one per turn of the loop; then a bound on the wait.
    QObject scriptTurns;
    QTimer guard;
    guard.setSingleShot(true);
    size_t next = 0;
    bool posted = false;
    std::function<void()> arm = [&] {
        if (!scripted || posted || modalResult_ != mrNone) return;
        if (next >= actions.size()) {
            if (!guard.isActive()) guard.start(script->TimeLimitMs);
            return;
        }
        posted = true;
        QMetaObject::invokeMethod(
            &scriptTurns,
            [&] {
                posted = false;
                const ModalScript::Action action = actions[next++];
                GuardHandler([&] { action(*this); });
                if (modalLoop_ == &loop) arm();
            },
            Qt::QueuedConnection);
    };
    QObject::connect(&guard, &QTimer::timeout, &scriptTurns, [&] {
        ++script->timedOut_;
        SetModalResult(mrAbort);
    });

    for (;;) {
        if (modalResult_ == mrNone) {
            arm();
            loop.exec();
        }
        if (Application && Application->Terminated()) break;
        // A handler took the result back after the button had set it (the class library's
        // way to keep a dialog open when its OK finds a field wrong): the form stays up.
        if (modalResult_ == mrNone) continue;
        // As the class library's modal loop: the handlers may keep the form open.
        if (!CloseQuery()) {
            modalResult_ = mrNone;
            continue;
        }
        TCloseAction action = caHide;
        if (OnClose) OnClose(this, action);
        if (action == caNone) {
            modalResult_ = mrNone;
            continue;
        }
        break;
    }
    modalLoop_ = nullptr;
    Hide();
    Widget()->setWindowModality(Qt::NonModal);
    return modalResult_;
}

// ---- ModalScript ---------------------------------------------------------------------------

ModalScript::ModalScript() : previous_(activeModalScript) {
    activeModalScript = this;
}

ModalScript::~ModalScript() {
    activeModalScript = previous_;
}

ModalScript* ModalScript::Active() {
    return activeModalScript;
}

void ModalScript::Then(std::vector<Action> actions) {
    queue_.push_back(std::move(actions));
}

bool ModalScript::Take(TForm& form, std::vector<Action>& actions) {
    shown_.push_back(form.GetCaption());
    if (queue_.empty()) return false;
    actions = std::move(queue_.front());
    queue_.pop_front();
    return true;
}

// ---- TScreen -------------------------------------------------------------------------------

int TScreen::Width() const {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 0;
}

int TScreen::Height() const {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 0;
}

void TScreen::SetCursor(TCursor c) {
    if (c == cursor_) return;
    if (cursor_ != crDefault) QApplication::restoreOverrideCursor();
    cursor_ = c;
    if (c != crDefault) QApplication::setOverrideCursor(CursorFor(c));
}

// ---- TApplication --------------------------------------------------------------------------

// LeakSanitizer (the AddressSanitizer build): on a real display Qt asks for the desktop's
// message bus, and libdbus, which is not built with the sanitizer, keeps a buffer when there
// is none. A sound card that ALSA reaches through JACK loads the JACK client library, whose
// Berkeley DB (libdb) keeps its allocations when the shared metadata database cannot be
// opened (another JACK server on the machine just removed it). Only those libraries are
// named, as in tests/tsan.supp. The hook lives beside the application that connects, so that
// the program and every test that makes one carry it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\nleak:libdb-\n";
}

namespace {

QtMessageHandler qtHandlerBefore = nullptr;
bool droppingPluginNotices = false;

// Without a screen the platform plugin says, for every raise and every size limit a form is
// given, that it cannot do it. Those lines mean nothing to a grabber run by a service manager
// and would bury the ones that do (the last line on stderr tells why the program ended), so
// they are dropped; every other message of Qt goes where it went.
void DropHeadlessPluginNotices(QtMsgType type, const QMessageLogContext& context,
                               const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (qtHandlerBefore)
        qtHandlerBefore(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

TApplication::TApplication(int& argc, char** argv) : TComponent(nullptr) {
    if (Application) throw EInvalidOperation("The application exists already");
    // Qt's own dispatcher emits aboutToBlock only when the queue is empty (glib's on every pass).
    if (!std::getenv("QT_NO_GLIB")) setenv("QT_NO_GLIB", "1", 1);
    app_ = std::make_unique<QApplication>(argc, argv);
    if (!HaveScreen()) {
        qtHandlerBefore = qInstallMessageHandler(DropHeadlessPluginNotices);
        droppingPluginNotices = true;
    }
    QApplication::setQuitOnLastWindowClosed(false);
    Application = this;
    Screen = new TScreen(this);
    SetMainThread();
    QObject* target = app_.get();
    SetWakeMainThread([target] {
        QMetaObject::invokeMethod(
            target, [] { CheckSynchronize(); }, Qt::QueuedConnection);
    });
    SetMessageBoxHandler(ShowQtMessageBox);
    // What a dialog with no owner is shown over.
    QObject::connect(app_.get(), &QGuiApplication::focusWindowChanged, app_.get(),
                     [](QWindow* window) { NoteWindowMet(window); });
    SetDialogHandler(ShowQtDialog);
    SetHandlerExceptionHook([this](const std::exception& e) { ShowException(e); });
    SetQueuedCallExceptionHandler(
        [](std::exception_ptr e) { GuardHandler([&] { std::rethrow_exception(e); }); });
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, app_.get(),
                         [this] { AboutToBlock(); });
}

TApplication::~TApplication() {
    SetWakeMainThread({});
    SetHandlerExceptionHook({});
    SetQueuedCallExceptionHandler({});
    SetMessageBoxHandler({});
    SetDialogHandler({});
    // Forms and other components go before the Qt application they live in.
    while (ComponentCount() > 0)
        delete Components(ComponentCount() - 1);
    Screen = nullptr;
    Application = nullptr;
    if (droppingPluginNotices) {
        qInstallMessageHandler(qtHandlerBefore);
        droppingPluginNotices = false;
    }
}

void TApplication::AboutToBlock() {
    if (!OnIdle || inIdle_ || terminated_) return;
    DoIdle();
}

void TApplication::DoIdle() {
    if (!OnIdle) return;
    inIdle_ = true;
    bool done = true;
    GuardHandler([&] { OnIdle(this, done); });
    inIdle_ = false;
    // Not done: the loop must not wait, so that the handler runs again at once.
    if (!done)
        QMetaObject::invokeMethod(
            app_.get(), [] {}, Qt::QueuedConnection);
}

void TApplication::Run() {
    if (terminated_) return;
    if (MainForm && !MainForm->GetVisible()) MainForm->Show();
    QApplication::exec();
}

void TApplication::ProcessMessages() {
    const TServingEvents serving;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    CheckSynchronize();
}

void TApplication::Terminate() {
    terminated_ = true;
    QCoreApplication::exit(0);
}

void TApplication::CancelTerminate() {
    terminated_ = false;
    // Qt's own quit state, which ends every event loop (a modal form's too) as it begins, is
    // cleared only by the application's loop: it runs once, up to a quit of its own.
    if (QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app_.get(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        QCoreApplication::exec();
        terminated_ = false;
    }
}

void TApplication::Minimize() {
    if (MainForm) MainForm->WindowState = wsMinimized;
}

void TApplication::Restore() {
    if (MainForm) MainForm->WindowState = wsNormal;
}

void TApplication::ShowException(const std::exception& e) {
    if (OnException) {
        OnException(this, e);
        return;
    }
    MessageBox(nullptr, e.what(), Title, MB_OK | MB_ICONERROR);
}

std::string TApplication::ExeName() const {
    return QCoreApplication::applicationFilePath().toStdString();
}
