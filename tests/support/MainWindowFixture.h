#pragma once
// The program's forms as the entry point makes them, for tests of the main window: the
// spectrum window, the card-choice dialog and the message form once per process, then one main
// window per case (its construction shows it and runs the first show). Message boxes are
// scripted; the clock the tick reads is the test's.

#include "About.h"
#include "CSetup.h"
#include "CalibForm.h"
#include "Dialogs.h"
#include "FTPUpload.h"
#include "FileLogDlg.h"
#include "Main.h"
#include "Msg.h"
#include "SelWasapiCard.h"
#include "SettingsFile.h"
#include "Spectr.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetSettingsFolder(settings.path().string() + "/");
        // Cases run in parallel processes: each window's command listener on a port of its own.
        TMainForm::ListenerPortOverride = 0;
    }
    void TearDown() override {
        if (form) {
            form->EndWorkers();
            delete form;
            form = nullptr;
        }
        CommandLineParameters.clear();
        SetSettingsFolder("");
        // A case that ran the exit leaves the workers of the next case in the same process
        // nothing to do.
        Exiting = false;
    }

    // Makes the forms the main window needs, then the main window. Unless asked for, the first
    // idle turn's start-up work (the sound device, auto-run) is taken as done.
    void Make(bool withFirstIdleTurn = false) {
        if (!FSpectrum) Application->CreateForm(FSpectrum);
        if (!SelWasapiCardForm) Application->CreateForm(SelWasapiCardForm);
        if (!MsgForm) Application->CreateForm(MsgForm);
        form = new TMainForm(Application);
        if (!AboutBox) Application->CreateForm(AboutBox);
        if (!CalibDlg) Application->CreateForm(CalibDlg);
        if (!CaptSetup) Application->CreateForm(CaptSetup);
        if (!FileLogSetupDlg) Application->CreateForm(FileLogSetupDlg);
        if (!FTPForm) Application->CreateForm(FTPForm);
        form->TimeSource = [this](SYSTEMTIME& t, bool) { t = clock; };
        form->FirstIdleDone = !withFirstIdleTurn;
    }

    void SetClock(const SYSTEMTIME& t) { clock = t; }
    void Tick() { form->TickTimerTimer(form->TickTimer); }

    TempFolder settings{"tovi-settings"}; // the settings sets live here, not beside the tests
    MessageBoxScript boxes;
    TMainForm* form = nullptr;
    SYSTEMTIME clock{};
};
