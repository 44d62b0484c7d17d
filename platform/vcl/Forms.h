#pragma once
// Forms (top-level windows), the screen and the application object. The application owns the
// Qt application; its idle handler runs each time the event queue has emptied.

#include "Controls.h"

#include <QPointer>

#include <map>
#include <memory>
#include <string>

class QApplication;
class QEventLoop;

using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                       mrYes = 6, mrNo = 7, mrClose = 8;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    std::string GetCaption() const { return caption_; }
    void SetCaption(std::string c);
    TModalResult GetModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult r);
    TWindowState GetWindowState() const;
    void SetWindowState(TWindowState s);
    TFormStyle GetFormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle s);

    Property<std::string, &TForm::GetCaption, &TForm::SetCaption> Caption{this};
    Property<TModalResult, &TForm::GetModalResult, &TForm::SetModalResult> ModalResult{this};
    Property<TWindowState, &TForm::GetWindowState, &TForm::SetWindowState> WindowState{this};
    Property<TFormStyle, &TForm::GetFormStyle, &TForm::SetFormStyle> FormStyle{this};
    bool KeyPreview = false;

    TCanvas* const Canvas;

    void SetVisible(bool v) override;
    void Show();
    void Hide() { SetVisible(false); }
    // Asks OnCloseQuery, then OnClose; hides (or frees) the form as the action says. Closing
    // the application's main form ends the application.
    void Close();
    // Shows the form and runs a nested event loop until ModalResult is set or the form is
    // closed; returns ModalResult.
    TModalResult ShowModal();
    bool Modal() const { return modalLoop_ != nullptr; }
    void BringToFront();

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnCreate;
    TNotifyEvent OnPaint;
    TNotifyEvent OnActivate;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

protected:
    void PaintWindow() override;
    QWidget* ParentWidget() const override { return nullptr; }

private:
    bool CloseQuery();
    std::string caption_;
    TModalResult modalResult_ = mrNone;
    TFormStyle formStyle_ = fsNormal;
    QEventLoop* modalLoop_ = nullptr;
    std::unique_ptr<TCanvas> canvas_;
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
