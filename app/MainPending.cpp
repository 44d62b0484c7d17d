// Handlers of the parts still to come, one block per file that will hold them. Each does
// nothing yet; its own part moves it out of here.

#include "Main.h"

// ---- MainModes.cpp ----
void TMainForm::RES44Click(TObject*) {}
void TMainForm::RES179Click(TObject*) {}
void TMainForm::RES357Click(TObject*) {}
void TMainForm::FastCWClick(TObject*) {}
void TMainForm::N03secdots1Click(TObject*) {}
void TMainForm::N10secdots1Click(TObject*) {}
void TMainForm::N20secdots1Click(TObject*) {}
void TMainForm::N30secdots1Click(TObject*) {}
void TMainForm::N60secdots1Click(TObject*) {}
void TMainForm::N120secdots1Click(TObject*) {}
void TMainForm::N480secdots1Click(TObject*) {}
void TMainForm::N960secdots1Click(TObject*) {}
void TMainForm::CallModeHandler(int) {}
void TMainForm::BandView1Click(TObject*) {}
void TMainForm::PolyOnClick(TObject*) {}
void TMainForm::PolyOffClick(TObject*) {}
void TMainForm::SpeedXSlowClick(TObject*) {}
void TMainForm::SpeedSlowClick(TObject*) {}
void TMainForm::SpeedNormalClick(TObject*) {}
void TMainForm::SpeedFastClick(TObject*) {}
void TMainForm::SpeedXFastClick(TObject*) {}
void TMainForm::PrivTimeClick(TObject*) {}
void TMainForm::PrivFreqClick(TObject*) {}
void TMainForm::BBandClick(TObject*) {}
void TMainForm::VLF5170Click(TObject*) {}
void TMainForm::VLF8270Click(TObject*) {}
void TMainForm::SAQClick(TObject*) {}
void TMainForm::JAP40Click(TObject*) {}
void TMainForm::MSF60Click(TObject*) {}
void TMainForm::RBUClick(TObject*) {}
void TMainForm::DCF77Click(TObject*) {}
void TMainForm::UserFreqClick(TObject*) {}
void TMainForm::Auto_rateClick(TObject*) {}
void TMainForm::Userchosensamplingrate1Click(TObject*) {}

// ---- MainOptions.cpp ----

// ---- MainSettings.cpp ----
void TMainForm::ApplySettings() {}
void TMainForm::SaveAsClick(TObject*) {}
void TMainForm::LoadFromClick(TObject*) {}
void TMainForm::LoadDefaultClick(TObject*) {}
void TMainForm::ConfigsKeyPress(TObject*, char&) {}
void TMainForm::ConfigsMouseUp(TObject*, TMouseButton, TShiftState, int, int) {}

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
void TMainForm::FileLogSetupClick(TObject*) {}
void TMainForm::FileLogStartClick(TObject*) {}
void TMainForm::FileLogStopClick(TObject*) {}
void TMainForm::StartUDPlogClick(TObject*) {}
void TMainForm::StopUDPlogClick(TObject*) {}
void TMainForm::UDPaddrClick(TObject*) {}
void TMainForm::UDPportOutClick(TObject*) {}
void TMainForm::UDPportInClick(TObject*) {}
void TMainForm::StartUdpListener() {}
void TMainForm::StopUdpListener() {}

// ---- MainCapture.cpp ----
void TMainForm::CapSetupClick(TObject*) {}
void TMainForm::CaptStartClick(TObject*) {}
void TMainForm::CaptStopClick(TObject*) {}
void TMainForm::CaptureNowClick(TObject*) {}
void TMainForm::CaptLedClick(TObject*) {}
bool TMainForm::CaptureScreen() { return false; }
void TMainForm::ResizeCaptBitmap() {}
void TMainForm::FTPSetupClick(TObject*) {}
void TMainForm::FTPport21Click(TObject*) {}
void TMainForm::FTPport22Click(TObject*) {}
void TMainForm::FTPport23Click(TObject*) {}
void TMainForm::EnableUploadAtStart() {}
void TMainForm::AbortUpload() {}
