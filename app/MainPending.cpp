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
void TMainForm::AutoIntvClick(TObject*) {}
void TMainForm::UserIntvClick(TObject*) {}
void TMainForm::TopTicksClick(TObject*) {}
void TMainForm::BottomTicksClick(TObject*) {}
void TMainForm::AvgClick(TObject*) {}
void TMainForm::AvgSpecClick(TObject*) {}
void TMainForm::AvgBothClick(TObject*) {}
void TMainForm::AvgComboClick(TObject*) {}
void TMainForm::OnTopClick(TObject*) {}
void TMainForm::SensitivityMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}
void TMainForm::SensitivityMouseUp(TObject*, TMouseButton, TShiftState, int, int) {}
void TMainForm::SensitivityMouseMove(TObject*, TShiftState, int, int) {}
void TMainForm::ContrastMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}
void TMainForm::ContrastMouseUp(TObject*, TMouseButton, TShiftState, int, int) {}
void TMainForm::ContrastMouseMove(TObject*, TShiftState, int, int) {}

// ---- MainSettings.cpp ----
void TMainForm::ApplySettings() {}
void TMainForm::SaveAsClick(TObject*) {}
void TMainForm::LoadFromClick(TObject*) {}
void TMainForm::LoadDefaultClick(TObject*) {}
void TMainForm::ConfigsKeyPress(TObject*, char&) {}
void TMainForm::ConfigsMouseUp(TObject*, TMouseButton, TShiftState, int, int) {}

// ---- MainView.cpp ----
void TMainForm::GramMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}
void TMainForm::HFreqMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}
void TMainForm::HFreqMouseUp(TObject*, TMouseButton, TShiftState, int, int) {}
void TMainForm::HFreqMouseMove(TObject*, TShiftState, int, int) {}
void TMainForm::VFreqMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}
void TMainForm::VFreqMouseUp(TObject*, TMouseButton, TShiftState, int, int) {}
void TMainForm::VFreqMouseMove(TObject*, TShiftState, int, int) {}
void TMainForm::FSliderChange(TObject*) {}
void TMainForm::FullBandClick(TObject*) {}
void TMainForm::RBAgcClick(TObject*) {}
void TMainForm::RBLowClick(TObject*) {}
void TMainForm::RBHighClick(TObject*) {}
void TMainForm::ADCRefClick(TObject*) {}
void TMainForm::MyRefClick(TObject*) {}
void TMainForm::UseRefClick(TObject*) {}
void TMainForm::ShortTicksClick(TObject*) {}
void TMainForm::LongTicksClick(TObject*) {}
void TMainForm::ShowSecondsClick(TObject*) {}
void TMainForm::OmitSecondsClick(TObject*) {}
void TMainForm::LocalTimeClick(TObject*) {}
void TMainForm::UTCTimeClick(TObject*) {}
void TMainForm::GSAbsentClick(TObject*) {}
void TMainForm::GSOnClick(TObject*) {}
void TMainForm::GSOffClick(TObject*) {}
void TMainForm::AutoRunClick(TObject*) {}
void TMainForm::LCallLocClick(TObject*) {}
void TMainForm::SelMixerClick(TObject*) {}
void TMainForm::About1Click(TObject*) {}
void TMainForm::CalibClick(TObject*) {}
void TMainForm::ApplyRulerBiases() {}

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
