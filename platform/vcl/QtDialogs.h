#pragma once
// The real message boxes and dialogs on Qt, installed by the application object. Internal to
// the layer.

#include "Dialogs.h"

#include <QString>
#include <QStringList>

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
