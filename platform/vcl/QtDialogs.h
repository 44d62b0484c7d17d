#pragma once
// The real message boxes and dialogs on Qt, installed by the application object. Internal to
// the layer.

#include "Dialogs.h"

#include <QString>
#include <QStringList>

class QWidget;
class QWindow;

// Whether a person can see the program's windows (false with QT_QPA_PLATFORM=offscreen): only
// then does a question wait for an answer.
bool HaveScreen();

// Shows a message box; without a screen it is written to the error stream and answered with
// its first button.
int ShowQtMessageBox(const MessageBoxRequest& r);

// Shows an input box or a file or folder chooser; without a screen it takes its default answer
// (DefaultDialogAnswer) and notes it on the error stream.
DialogAnswer ShowQtDialog(const DialogRequest& r);

// The class library's filter ("GIF files|*.gif|All|*.*") as Qt's name filters
// ("GIF files (*.gif)", "All (*.*)"); a description that already ends with its patterns in
// parentheses is kept as it is.
QStringList QtNameFilters(const std::string& filter);

// The window a dialog, box or chooser is shown over: the owner when it names a window that is up,
// else the modal dialog that is up, else the window the user met last (made active, or shown)
// that is still up and not minimised; none when no window is up.
QWindow* WindowToShowOver(const QWidget* dialog, HWND owner = nullptr);

// Makes the dialog transient for the window (none: for no window): the window manager keeps it
// above that window, also when that window is kept on top. Only a dialog's window type carries
// it to the window manager.
void ShowOver(QWidget* dialog, QWindow* over);

// Notes that the user has met the window (it was made active or shown).
void NoteWindowMet(QWindow* window);
