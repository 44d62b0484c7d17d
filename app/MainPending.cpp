// Handlers of the parts still to come, one block per file that will hold them. Each does
// nothing yet; its own part moves it out of here.

#include "Main.h"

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
