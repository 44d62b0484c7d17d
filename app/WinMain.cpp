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

#include <exception>
#include <filesystem>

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

} // namespace

int WinMain(int argc, char** argv) {
    GiveLargeBlocksPagesOfTheirOwn();
    UseMeasuredFftPlans();
    int status = 0;
    try {
        // Qt takes its own options (-platform, -display ...) out of argv here.
        TApplication application(argc, argv);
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
        HandleTerminationSignals([mainForm] {
            if (!mainForm->ExitFinished()) mainForm->TForm::Close();
        });
        Application->Run();
        status = mainForm->EndWorkers();
    } catch (const std::exception& e) {
        MessageBox(nullptr, "Unexpected error.. please restart Tovi", "Tovi V2", MB_OK);
        MessageBox(nullptr, e.what(), "Tovi V2", MB_OK | MB_ICONERROR);
        status = 1;
    } catch (...) {
        MessageBox(nullptr, "Unexpected error.. please restart Tovi", "Tovi V2", MB_OK);
        MessageBox(nullptr, "", "Tovi V2", MB_OK | MB_ICONERROR);
        status = 1;
    }
    return status;
}
