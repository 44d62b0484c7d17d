#include "WinMain.h"

#include "About.h"
#include "CSetup.h"
#include "CalibForm.h"
#include "Dialogs.h"
#include "FTPUpload.h"
#include "FftWisdom.h"
#include "FileLogDlg.h"
#include "Main.h"
#include "Msg.h"
#include "ProcessMemory.h"
#include "SelWasapiCard.h"
#include "Spectr.h"
#include "TerminationSignals.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>

int RunApplication(int& argc, char** argv, const std::function<int()>& body) {
    // Outside the try: the boxes of the handler need it.
    std::optional<TApplication> application;
    try {
        // Qt takes its own options (-platform, -display ...) out of argv here.
        application.emplace(argc, argv);
        return body();
    } catch (const std::exception& e) {
        MessageBox(nullptr, "Unexpected error.. please restart Tovi", "Tovi V2", MB_OK);
        MessageBox(nullptr, e.what(), "Tovi V2", MB_OK | MB_ICONERROR);
    } catch (...) {
        MessageBox(nullptr, "Unexpected error.. please restart Tovi", "Tovi V2", MB_OK);
        MessageBox(nullptr, "", "Tovi V2", MB_OK | MB_ICONERROR);
    }
    return 1;
}

namespace {

// The long transforms' measured plans are kept in the user's cache folder, made by the helper
// that is built beside the program.
void UseMeasuredFftPlans() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return;
    UseFftWisdom(UserFftWisdomFile("ToviV2"),
                 (program.parent_path() / "tovi_fftw_wisdom").string());
}

// SIGTERM and SIGINT close the main window as its close box does. One that comes while the
// forms are still being made (a box of the start-up runs the event loop) is kept until they
// are, so that the exit saves only a settings set the window has loaded.
struct TEndRequest {
    TMainForm* mainForm = nullptr; // once every form is made
    bool kept = false;

    void Ask() {
        if (!mainForm) {
            kept = true;
            return;
        }
        if (mainForm->SettingsLoaded && !mainForm->ExitFinished()) mainForm->TForm::Close();
    }
};

} // namespace

int WinMain(int argc, char** argv) {
    // First of all: from here on a signal asks the program to end instead of killing it, and a
    // file-size limit fails a write instead of killing it.
    CatchTerminationSignals();
    GiveLargeBlocksPagesOfTheirOwn();
    UseMeasuredFftPlans();
    return RunApplication(argc, argv, [&] {
        auto request = std::make_shared<TEndRequest>();
        HandleTerminationSignals([request] { request->Ask(); });
        CommandLineParameters.assign(argv + 1, argv + argc);
        Application->Initialize();
        Application->CreateForm(FSpectrum);
        Application->CreateForm(SelWasapiCardForm);
        Application->CreateForm(MsgForm);
        TMainForm* mainForm = nullptr;
        Application->CreateForm(mainForm);
        Application->CreateForm(AboutBox);
        Application->CreateForm(CalibDlg);
        Application->CreateForm(CaptSetup);
        Application->CreateForm(FileLogSetupDlg);
        Application->CreateForm(FTPForm);
        request->mainForm = mainForm;
        if (request->kept) request->Ask();
        Application->Run();
        const int status = mainForm->EndWorkers();
        request->mainForm = nullptr;
        // The one line a service manager shows of an end that was not asked for.
        if (status != ExitStatusAsked)
            std::fprintf(stderr, "ToviV2: %s\n", mainForm->EndReason().c_str());
        if (mainForm->WorkersLeftBehind()) {
            // A thread stuck in a write or a connect may wake up while the forms it uses are
            // destroyed: the process ends here, with its settings saved by the exit. Only the
            // program's own streams are flushed: flushing every stream would wait for the lock of
            // a WAV file that a stuck read or write holds.
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(status);
        }
        return status;
    });
}
