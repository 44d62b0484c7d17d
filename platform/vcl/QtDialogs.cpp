#include "QtDialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

#include <algorithm>
#include <vector>

bool HaveScreen() {
    const QString platform = QGuiApplication::platformName();
    return platform != "offscreen" && platform != "minimal";
}

namespace {

// The windows the user met, the last one first.
std::vector<QPointer<QWindow>>& metWindows() {
    static std::vector<QPointer<QWindow>> windows;
    return windows;
}

// A window the window manager manages (not a menu or a tip) that shows.
bool isUp(const QWindow* window) {
    if (!window || !window->isVisible() || (window->windowStates() & Qt::WindowMinimized))
        return false;
    const Qt::WindowType type = window->type();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

// A window that is up and that the dialog may be transient for: not the dialog itself, nor one
// that is (through others) transient for the dialog.
bool mayShowOver(const QWindow* window, const QWindow* dialog) {
    if (!isUp(window)) return false;
    for (const QWindow* w = window; w; w = w->transientParent())
        if (w == dialog) return false;
    return true;
}

} // namespace

void NoteWindowMet(QWindow* window) {
    if (!window) return;
    auto& windows = metWindows();
    windows.erase(
        std::remove_if(windows.begin(), windows.end(),
                       [window](const QPointer<QWindow>& w) { return !w || w == window; }),
        windows.end());
    windows.insert(windows.begin(), window);
}

QWindow* WindowToShowOver(const QWidget* dialog, HWND owner) {
    const QWindow* self = dialog ? dialog->windowHandle() : nullptr;
    // An owner is a window's handle (TWinControl::Handle), of a window that may be gone by now.
    const QWidgetList windows = QApplication::topLevelWidgets();
    auto* named = reinterpret_cast<QWidget*>(owner);
    if (named && windows.contains(named) && mayShowOver(named->window()->windowHandle(), self))
        return named->window()->windowHandle();
    if (const QWidget* modal = QApplication::activeModalWidget();
        modal && modal != dialog && mayShowOver(modal->windowHandle(), self))
        return modal->windowHandle();
    for (const QPointer<QWindow>& window : metWindows())
        if (mayShowOver(window, self)) return window;
    return nullptr;
}

void ShowOver(QWidget* dialog, QWindow* over) {
    dialog->winId(); // the window to make transient
    if (QWindow* window = dialog->windowHandle()) window->setTransientParent(over);
}

int ShowQtMessageBox(const MessageBoxRequest& r) {
    // Without a screen nobody can press a button: an unattended run must not hang on a box.
    if (!HaveScreen()) {
        LinesWithoutScreen().Print("[" + r.caption + "] " + r.text);
        return DefaultMessageBoxAnswer(r.type);
    }
    QMessageBox box;
    ShowOver(&box, WindowToShowOver(&box, r.owner));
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

QStringList QtNameFilters(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        QString patterns = parts[i + 1].trimmed();
        patterns.replace(';', ' ');
        // Qt reads the patterns from the parentheses at the end of the name.
        if (description.endsWith(')') && description.contains('('))
            filters << description;
        else
            filters << description + " (" + patterns + ")";
    }
    return filters;
}

namespace {

DialogAnswer askFile(const DialogRequest& r) {
    const bool saving = r.kind == TDialogKind::SaveFile;
    QFileDialog dialog;
    ShowOver(&dialog, WindowToShowOver(&dialog));
    dialog.setWindowTitle(
        QString::fromStdString(r.caption.empty() ? (saving ? "Save As" : "Open") : r.caption));
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(!saving && r.options.Contains(ofFileMustExist) ? QFileDialog::ExistingFile
                                                                      : QFileDialog::AnyFile);
    if (saving && !r.options.Contains(ofOverwritePrompt))
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = QtNameFilters(r.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        if (r.filterIndex >= 1 && r.filterIndex <= filters.size())
            dialog.selectNameFilter(filters[r.filterIndex - 1]);
    }
    if (!r.defaultExt.empty()) dialog.setDefaultSuffix(QString::fromStdString(r.defaultExt));
    const QFileInfo proposed(QString::fromStdString(r.value));
    if (!r.initialDir.empty())
        dialog.setDirectory(QString::fromStdString(r.initialDir));
    else if (!r.value.empty() && proposed.path() != ".")
        dialog.setDirectory(proposed.path());
    if (!r.value.empty()) dialog.selectFile(proposed.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return {true, dialog.selectedFiles().first().toStdString(),
            int(filters.indexOf(dialog.selectedNameFilter())) + 1};
}

// The folder chooser. Qt's own greys its Choose button for a folder that does not exist and
// answers Enter with "Directory not found"; where the caller may create the folder, a missing
// one is an answer like any other (the caller asks before it creates it). Always Qt's own
// dialog, so that this holds on every desktop.
class FolderDialog : public QFileDialog {
public:
    explicit FolderDialog(const DialogRequest& r)
        : QFileDialog(nullptr, QString::fromStdString(r.caption), QString::fromStdString(r.value)),
          mayCreate_(r.mayCreate) {
        setOption(QFileDialog::DontUseNativeDialog);
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::ShowDirsOnly);
        auto* edit = findChild<QLineEdit*>("fileNameEdit");
        auto* buttons = findChild<QDialogButtonBox*>("buttonBox");
        choose_ = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        // Runs after the dialog's own update of the button on each change of the typed text.
        if (mayCreate_ && edit && choose_)
            connect(edit, &QLineEdit::textChanged, this, [this] {
                if (TypedFolderIsMissing()) choose_->setEnabled(true);
            });
    }

    void accept() override {
        if (mayCreate_ && TypedFolderIsMissing())
            QDialog::accept();
        else
            QFileDialog::accept();
    }

private:
    bool TypedFolderIsMissing() const {
        const QStringList chosen = selectedFiles();
        return !chosen.isEmpty() && !chosen.first().isEmpty() && !QFileInfo::exists(chosen.first());
    }

    bool mayCreate_;
    QPushButton* choose_ = nullptr;
};

} // namespace

DialogAnswer ShowQtDialog(const DialogRequest& r) {
    if (!HaveScreen()) {
        const DialogAnswer answer = DefaultDialogAnswer(r);
        LinesWithoutScreen().Print("[" + r.caption + "] " + r.prompt + ": answered " +
                                   (answer.accepted ? "OK" : "Cancel") + " without a screen");
        return answer;
    }
    switch (r.kind) {
    case TDialogKind::Input: {
        QInputDialog dialog;
        ShowOver(&dialog, WindowToShowOver(&dialog));
        dialog.setWindowTitle(QString::fromStdString(r.caption));
        dialog.setLabelText(QString::fromStdString(r.prompt));
        dialog.setTextValue(QString::fromStdString(r.value));
        if (dialog.exec() != QDialog::Accepted) return {};
        return {true, dialog.textValue().toStdString(), 0};
    }
    case TDialogKind::Folder: {
        FolderDialog dialog(r);
        ShowOver(&dialog, WindowToShowOver(&dialog));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return {true, dialog.selectedFiles().first().toStdString(), 0};
    }
    case TDialogKind::OpenFile:
    case TDialogKind::SaveFile:
        return askFile(r);
    }
    return {};
}
