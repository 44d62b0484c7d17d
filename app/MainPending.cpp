// Handlers of the parts still to come: settings, modes, the waterfall line, captures, the log,
// UDP and the upload. Each does nothing yet; its own part replaces it here.

#include "Main.h"

void TMainForm::LoadSettings(const std::string& name) { TMainFormState::SetName = name; }
void TMainForm::SaveSettings(const std::string& name) { TMainFormState::SetName = name; }
void TMainForm::ApplySettings() {}
void TMainForm::ApplyRulerBiases() {}
void TMainForm::CallModeHandler(int) {}
void TMainForm::CaptStartClick(TObject*) {}
void TMainForm::CaptStopClick(TObject*) {}
void TMainForm::CaptLedClick(TObject*) {}
bool TMainForm::CaptureScreen() { return false; }
void TMainForm::ResizeCaptBitmap() {}
void TMainForm::FileLogStartClick(TObject*) {}
void TMainForm::StartUdpListener() {}
void TMainForm::StopUdpListener() {}
void TMainForm::EnableUploadAtStart() {}
void TMainForm::AbortUpload() {}
void TMainForm::BStopClick(TObject*) {}
void TMainForm::BuildWavRecNameSync() {}
