// Handlers of the parts still to come, one block per file that will hold them. Each does
// nothing yet; its own part moves it out of here.

#include "Main.h"

// ---- MainOptions.cpp ----

// ---- MainView.cpp ----

// ---- MainWav.cpp ----
void TMainForm::WavSaveClick(TObject*) {}
void TMainForm::SaveWavSyncClick(TObject*) {}
void TMainForm::BPauseResumeClick(TObject*) {}
void TMainForm::BStopClick(TObject*) {}
void TMainForm::BNormalClick(TObject*) {}
void TMainForm::BFullClick(TObject*) {}
void TMainForm::BReplayClick(TObject*) {}
void TMainForm::WavFileClick(TObject*) {}
void TMainForm::RealTimeInputClick(TObject*) {}
void TMainForm::BuildWavRecNameSync() {}

// ---- MainLog.cpp ----

// ---- MainCapture.cpp ----
