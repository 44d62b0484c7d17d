#include "WinMain.h"

#include "About.h"
#include "CSetup.h"
#include "CalibForm.h"
#include "Dialogs.h"
#include "FTPUpload.h"
#include "FileLogDlg.h"
#include "Main.h"
#include "Msg.h"
#include "ProcessMemory.h"
#include "SelWasapiCard.h"
#include "Spectr.h"
#include "TerminationSignals.h"

#include <exception>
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

int WinMain(int argc, char** argv) {
    GiveLargeBlocksPagesOfTheirOwn();
    return RunApplication(argc, argv, [&] {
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
        return mainForm->EndWorkers();
    });
}
