#pragma once
// Forms (top-level windows), the screen and the application object. The application owns the
// Qt application; its idle handler runs each time the event queue has emptied.

#include "Controls.h"
#include "X11Windows.h"

#include <QMargins>
#include <QPointer>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QApplication;
class QEventLoop;
class QTimer;

using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                       mrYes = 6, mrNo = 7, mrClose = 8;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
// pmAuto: the form is a dialog of the window it is shown over (the active one).
enum TPopupMode { pmNone, pmAuto };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon>;

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TMainMenu;
class TButton;

// A top-level window. As in the class library, its Left, Top, Width and Height are those of the
// whole window, the window manager's frame (title bar and borders) and the menu bar included,
// and ClientWidth and ClientHeight those of its inside below the menu bar. The frame is the
// window manager's: before the window is first shown it is the frame the window manager says
// it will give it (none where it does not say), and a place given meanwhile is the frame's.
class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    // Where the frame is now, also after the user has moved the window.
    int GetLeft() const;
    void SetLeft(int v) { SetBounds(v, GetTop(), GetWidth(), GetHeight()); }
    int GetTop() const;
    void SetTop(int v) { SetBounds(GetLeft(), v, GetWidth(), GetHeight()); }
    int GetWidth() const;
    void SetWidth(int v) { SetBounds(GetLeft(), GetTop(), v, GetHeight()); }
    int GetHeight() const;
    void SetHeight(int v) { SetBounds(GetLeft(), GetTop(), GetWidth(), v); }
    int GetClientWidth() const { return TWinControl::GetWidth(); }
    void SetClientWidth(int v) { SetClientSize(v, GetClientHeight()); }
    int GetClientHeight() const { return TWinControl::GetHeight(); }
    void SetClientHeight(int v) { SetClientSize(GetClientWidth(), v); }
    // The frame's place and size.
    Property<int, &TForm::GetLeft, &TForm::SetLeft> Left{this};
    Property<int, &TForm::GetTop, &TForm::SetTop> Top{this};
    Property<int, &TForm::GetWidth, &TForm::SetWidth> Width{this};
    Property<int, &TForm::GetHeight, &TForm::SetHeight> Height{this};
    Property<int, &TForm::GetClientWidth, &TForm::SetClientWidth> ClientWidth{this};
    Property<int, &TForm::GetClientHeight, &TForm::SetClientHeight> ClientHeight{this};

    std::string GetCaption() const { return caption_; }
    void SetCaption(std::string c);
    TModalResult GetModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult r);
    // As the window manager shows the window once it has taken it up (a minimise it did not
    // carry out leaves the window normal, on the screen); until then, as asked. A state asked
    // before the window manager took the window up is carried out once it has.
    TWindowState GetWindowState() const;
    void SetWindowState(TWindowState s);
    TFormStyle GetFormStyle() const { return formStyle_; }
    // Applied once when it changes: changing a shown window's flags makes X11 re-create it.
    void SetFormStyle(TFormStyle s);
    TPosition GetPosition() const { return position_; }
    void SetPosition(TPosition p) { position_ = p; }
    TFormBorderStyle GetBorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle b);
    TBorderIcons GetBorderIcons() const { return borderIcons_; }
    void SetBorderIcons(TBorderIcons i);
    TPopupMode GetPopupMode() const { return popupMode_; }
    void SetPopupMode(TPopupMode m);
    TMainMenu* GetMenu() const { return menu_; }
    void SetMenu(TMainMenu* m);

    Property<std::string, &TForm::GetCaption, &TForm::SetCaption> Caption{this};
    Property<TModalResult, &TForm::GetModalResult, &TForm::SetModalResult> ModalResult{this};
    Property<TWindowState, &TForm::GetWindowState, &TForm::SetWindowState> WindowState{this};
    Property<TFormStyle, &TForm::GetFormStyle, &TForm::SetFormStyle> FormStyle{this};
    // Where the form appears each time it is shown: where it was put (poDesigned), or centred
    // on the screen, on the application's main form or on its owner form.
    Property<TPosition, &TForm::GetPosition, &TForm::SetPosition> Position{this};
    // Only bsSizeable and bsSizeToolWin let the user change the size; bsNone has no frame.
    Property<TFormBorderStyle, &TForm::GetBorderStyle, &TForm::SetBorderStyle> BorderStyle{this};
    Property<TBorderIcons, &TForm::GetBorderIcons, &TForm::SetBorderIcons> BorderIcons{this};
    Property<TMainMenu*, &TForm::GetMenu, &TForm::SetMenu> Menu{this};
    // pmAuto makes the form a dialog of the window it is shown over, as a dialog border and a
    // modal show (ShowModal) do.
    Property<TPopupMode, &TForm::GetPopupMode, &TForm::SetPopupMode> PopupMode{this};
    // The form's OnKeyDown and OnKeyPress see every key before the control that has the focus;
    // a handler that sets the key to 0 keeps it from the control.
    bool KeyPreview = false;

    TCanvas* const Canvas;

    // The frame's place and size (see above): the frame's top-left corner goes to ALeft, ATop.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetVisible(bool v) override;
    void Show();
    void Hide() { SetVisible(false); }
    // Asks OnCloseQuery, then OnClose; hides (or frees) the form as the action says. Closing
    // the application's main form ends the application.
    void Close();
    // Shows the form and runs a nested event loop until ModalResult is set or the form is
    // closed; returns ModalResult. Never waits for a person who cannot be there: without a
    // screen (and under a ModalScript without a queued action) it returns the form's default
    // answer at once, without showing the form.
    TModalResult ShowModal();
    bool Modal() const { return modalLoop_ != nullptr; }
    void BringToFront();
    // The form's picture as the screen shows it inside its frame: the menu bar (when it has
    // one) above the client area, ClientTopInWidget rows high. The title bar and the frame are
    // the window manager's and not in it. Painted afresh, also offscreen and when minimised.
    QImage Picture() const;
    // The answer of a modal show that nobody sees: the ModalResult of the default button (a
    // visible TButton with Default set), or mrCancel when there is none or it has none.
    TModalResult DefaultModalResult() const;

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnCreate;
    TNotifyEvent OnPaint;
    TNotifyEvent OnActivate;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

    // Enter clicks the default button (or the focused button), Esc the cancel button.
    void DialogKey(WORD& Key, TShiftState Shift) override;

protected:
    void PaintWindow() override;
    QWidget* ParentWidget() const override { return nullptr; }
    void PlaceWidget() override;
    void WidgetResized(int width, int clientHeight) override;

private:
    friend class TMainMenu;
    // The frame's borders around the widget (its menu bar and client area) as the window
    // manager has them now: none until it has framed the window, and none again while the
    // window is hidden.
    QMargins LiveFrame() const;
    // The borders the window has, or had when it was last framed (a hidden window gets the same
    // frame back when it shows again); for a window never framed, those the window manager
    // says it will give it (none where it does not say).
    QMargins FrameMargins() const;
    // What the window manager says it will frame the window with, asked once for each kind of
    // window while the window is hidden.
    QMargins ExpectedFrame() const;
    mutable QMargins expectedFrame_;
    mutable bool expectedFrameKnown_ = false;
    bool fixedSize_ = false;
    // Takes the frame's place and borders from the window manager while it frames the window.
    void LearnFrame() const;
    // Sizes the client area; the frame stays where it is.
    void SetClientSize(int width, int height);
    // Puts the frame's top-left corner at the point.
    void PlaceFrame(QPoint place);
    mutable QMargins frame_;
    mutable QPoint place_;              // the frame's, as last set or seen
    mutable bool placePending_ = false; // given while shown but not framed yet
    // Carries out a pending place once the window manager has framed the window (it is given
    // up after 10 s without a frame: a screen without a window manager frames nothing).
    void WatchForFrame();
    static constexpr int FrameWatchIntervalMs = 10, FrameWatchTurns = 1000;
    QTimer* frameWatch_ = nullptr;
    int frameWatchTurns_ = 0;
    bool CloseQuery();

    // ---- the window's state ----
    // What the window manager shows of the window (cached until it marks the window anew).
    x11::TManagedState Managed() const;
    mutable x11::TManagedState managed_ = x11::TManagedState::Unmanaged;
    mutable WId managedWindow_ = 0;
    mutable unsigned managedMarks_ = 0; // x11::MarksHeard when read
    mutable bool managedKnown_ = false;
    // The state the program asked for last (a request made before the window manager took
    // the window up is made again once it has).
    TWindowState wanted_ = wsNormal;
    // Asked while the window showed but before the window manager had taken it up: asked again
    // once it has, should it show the window otherwise.
    bool statePending_ = false;
    TWindowState reported_ = wsNormal; // as OnResize was last told
    // On X11 a window given a new place or size is mapped again by Qt, which shows a minimised
    // window: a window that is minimised, or is to be once a window manager takes it up, keeps
    // what it is given for its restore, as the class library's window does.
    bool GeometryKept() const;
    bool sizePending_ = false;
    void ApplyKeptGeometry();
    // The window manager marked the window with a state.
    void ManagedStateChanged();
    // Runs OnResize when the state the window shows has changed since it last ran (Qt changed
    // its copy of the state, or the window manager marked the window).
    void ReportState();
    static void WatchWindowManager();

    void ApplyWindowFlags();
    void ApplySizeLimits();
    void PlaceOnShow();
    // The menu bar's entries changed: places the bar and the client area below it.
    void MenuChanged();
    std::string caption_;
    TModalResult modalResult_ = mrNone;
    TFormStyle formStyle_ = fsNormal;
    TPosition position_ = poDesigned;
    TFormBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_ = TBorderIcons() << biSystemMenu << biMinimize << biMaximize;
    TPopupMode popupMode_ = pmNone;
    bool shownModally_ = false;
    bool ShownAsDialog() const;
    TMainMenu* menu_ = nullptr;
    QEventLoop* modalLoop_ = nullptr;
    std::unique_ptr<TCanvas> canvas_;
};

// For tests: while it lives, each form shown modally takes the next entry of its queue and
// runs the entry's actions with the form once it is up, inside ShowModal's loop, one action
// per turn of the loop (so that what one action started, such as a refused close, has been
// handled before the next). The actions may set fields and click buttons. A form that is still
// up when its actions have run is ended with mrAbort after TimeLimitMs (counted in TimedOut),
// so a test never hangs. A form shown while the queue is empty takes its default answer at
// once, as without a screen.
class ModalScript {
public:
    using Action = std::function<void(TForm& Form)>;
    ModalScript();
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    // The next form shown modally runs these actions.
    void Then(Action action) { Then(std::vector<Action>{std::move(action)}); }
    void Then(std::vector<Action> actions);
    // The caption of each form shown modally, in order.
    std::vector<std::string> Shown() const { return shown_; }
    int TimedOut() const { return timedOut_; }
    // Entries not taken yet.
    int Pending() const { return int(queue_.size()); }
    int TimeLimitMs = 10000;

    // The script in force, or null.
    static ModalScript* Active();

private:
    friend class TForm;
    // Records the form; false when no entry is queued.
    bool Take(TForm& form, std::vector<Action>& actions);
    std::deque<std::vector<Action>> queue_;
    std::vector<std::string> shown_;
    int timedOut_ = 0;
    ModalScript* previous_ = nullptr;
};

class TScreen : public TComponent {
public:
    explicit TScreen(TComponent* AOwner) : TComponent(AOwner) {}

    int Width() const;
    int Height() const;
    int PixelsPerInch = TFont::PixelsPerInch;

    // Screen->Cursors[n] = LoadCursor(HInstance, "HandPointer");
    class CursorSlot {
    public:
        explicit CursorSlot(TCursor index) : index_(index) {}
        CursorSlot& operator=(HCURSOR c) {
            RegisterCursor(index_, c);
            return *this;
        }

    private:
        TCursor index_;
    };
    class CursorTable {
    public:
        CursorSlot operator[](TCursor index) const { return CursorSlot(index); }
    };
    CursorTable Cursors;
    // The cursor shown over every window while not crDefault (busy cursor).
    void SetCursor(TCursor c);
    TCursor GetCursor() const { return cursor_; }

private:
    TCursor cursor_ = crDefault;
};

extern TScreen* Screen;

using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;
using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;

class TApplication : public TComponent {
public:
    // Creates the Qt application (with Qt's own event dispatcher, so that "about to block"
    // means the queue is empty), makes this thread the GUI thread, lets worker threads wake it
    // for handed-over calls and installs the real message box. Sets the global Application.
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    void Initialize() {}
    // Creates a form owned by the application; the first one becomes MainForm.
    template <class T> void CreateForm(T*& reference) {
        reference = new T(this);
        if (!MainForm) MainForm = reference;
    }
    // Runs the event loop until Terminate.
    void Run();
    // Handles every pending event (and hand-over call), then returns.
    void ProcessMessages();
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Takes a Terminate back, outside every event loop: a process that runs the program's start
    // and end more than once (a test's) begins each with an application that has not ended.
    void CancelTerminate();
    void Minimize();
    void Restore();
    // Shows an exception's message in an error box captioned with Title.
    void ShowException(const std::exception& e);
    HWND Handle() const { return nullptr; }
    std::string ExeName() const;

    TForm* MainForm = nullptr;
    std::string Title = "Tovi V2";
    TIdleEvent OnIdle;
    TExceptionEvent OnException;

    // Runs OnIdle once, as the loop does when its queue has emptied (for tests).
    void DoIdle();

private:
    void AboutToBlock();
    std::unique_ptr<QApplication> app_;
    bool terminated_ = false;
    bool inIdle_ = false;
    QPointer<QObject> wakeTarget_;
};

extern TApplication* Application;
