#include "Forms.h"

#include "Classes.h"
#include "Dialogs.h"
#include "WinHost.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

// ---- TForm ---------------------------------------------------------------------------------

TForm::TForm(TComponent* AOwner)
    : TWinControl(AOwner), Canvas(new TControlCanvas(this)), canvas_(Canvas) {
    TControl::SetVisible(false);
    Font->Name = "Tahoma";
    Font->Size = 8;
    QWidget* w = Widget();
    w->setWindowFlag(Qt::Window, true);
    if (auto* host = dynamic_cast<TWinHost*>(w)) {
        host->closeQuery = [this] {
            Close();
            return false; // Close has hidden (or kept) the window itself
        };
    }
    SetBounds(0, 0, 320, 240);
}

TForm::~TForm() {
    if (modalLoop_) modalLoop_->quit();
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

TWindowState TForm::GetWindowState() const {
    const Qt::WindowStates s = Widget()->windowState();
    if (s & Qt::WindowMinimized) return wsMinimized;
    if (s & Qt::WindowMaximized) return wsMaximized;
    return wsNormal;
}

void TForm::SetWindowState(TWindowState s) {
    Qt::WindowStates q = Widget()->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (s == wsMinimized) q |= Qt::WindowMinimized;
    if (s == wsMaximized) q |= Qt::WindowMaximized;
    Widget()->setWindowState(q);
}

void TForm::SetFormStyle(TFormStyle s) {
    if (s == formStyle_) return;
    formStyle_ = s;
    const bool shown = Widget()->isVisible();
    Widget()->setWindowFlag(Qt::WindowStaysOnTopHint, s == fsStayOnTop);
    if (shown) Widget()->show(); // changing window flags hides a window
}

void TForm::SetVisible(bool v) {
    if (v == GetVisible() && v == Widget()->isVisible()) return;
    if (v) {
        if (OnShow) OnShow(this);
        TControl::SetVisible(true);
        Invalidate();
        Widget()->show();
    } else {
        TControl::SetVisible(false);
        Widget()->hide();
        if (OnHide) OnHide(this);
    }
}

void TForm::Show() {
    SetVisible(true);
    BringToFront();
}

void TForm::BringToFront() {
    Widget()->raise();
    Widget()->activateWindow();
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

TModalResult TForm::ShowModal() {
    if (modalLoop_ || GetVisible()) throw EInvalidOperation("Cannot make a visible window modal");
    modalResult_ = mrNone;
    Widget()->setWindowModality(Qt::ApplicationModal);
    Show();
    QEventLoop loop;
    modalLoop_ = &loop;
    for (;;) {
        if (modalResult_ == mrNone) loop.exec();
        if (Application && Application->Terminated()) break;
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

namespace {

int showQtMessageBox(const MessageBoxRequest& r) {
    // Without a screen nobody can press a button: an unattended run must not hang on a box.
    if (QGuiApplication::platformName() == "offscreen") {
        std::fprintf(stderr, "[%s] %s\n", r.caption.c_str(), r.text.c_str());
        return DefaultMessageBoxAnswer(r.type);
    }
    QMessageBox box;
    box.setWindowTitle(QString::fromStdString(r.caption));
    box.setText(QString::fromStdString(r.text));
    switch (r.type & MB_ICONMASK) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    switch (r.type & MB_BUTTONMASK) {
    case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    case QMessageBox::Cancel:
        return IDCANCEL;
    default:
        // Closed without a button: Cancel where there is one, else the first button.
        return (r.type & MB_BUTTONMASK) == MB_YESNO ? IDNO
               : (r.type & MB_BUTTONMASK) == MB_OK  ? IDOK
                                                    : IDCANCEL;
    }
}

} // namespace

TApplication::TApplication(int& argc, char** argv) : TComponent(nullptr) {
    if (Application) throw EInvalidOperation("The application exists already");
    // Qt's own dispatcher emits aboutToBlock only when the queue is empty (glib's on every pass).
    if (!std::getenv("QT_NO_GLIB")) setenv("QT_NO_GLIB", "1", 1);
    app_ = std::make_unique<QApplication>(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    Application = this;
    Screen = new TScreen(this);
    SetMainThread();
    QObject* target = app_.get();
    SetWakeMainThread([target] {
        QMetaObject::invokeMethod(
            target, [] { CheckSynchronize(); }, Qt::QueuedConnection);
    });
    SetMessageBoxHandler(showQtMessageBox);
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
    // Forms and other components go before the Qt application they live in.
    while (ComponentCount() > 0)
        delete Components(ComponentCount() - 1);
    Screen = nullptr;
    Application = nullptr;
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
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    CheckSynchronize();
}

void TApplication::Terminate() {
    terminated_ = true;
    QCoreApplication::exit(0);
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
