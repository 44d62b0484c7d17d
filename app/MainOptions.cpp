// The small display options: tick interval and position, the Sensitivity and Contrast gauges,
// the averaging factor and its reach, and keeping the window on top.

#include "Main.h"

#include "Dialogs.h"
#include "NumberText.h"

#include <cmath>

// ---- ticks ----

void TMainForm::AutoIntvClick(TObject*) {
    TickInt = 0;
    TickInterval = AutoTickInterval;
    TickAligned = false;
    TickSeconds = 0;
    AutoIntv->Checked = true;
}

void TMainForm::UserIntvClick(TObject*) {
    std::string answer = std::to_string(UserTickInt);
    if (!InputQuery("Please specify the tick interval value", "Tick interval value in seconds ",
                    answer))
        return;
    std::optional<int> seconds = ParseInt(answer);
    while (!seconds) {
        if (!InputQuery("Invalid value", "Please specify the tick interval in seconds ", answer))
            return;
        seconds = ParseInt(answer);
    }
    UserTickInt = *seconds;
    UserIntv->Checked = true;
    TickInt = 1;
    TickInterval = UserTickInt;
    TickAligned = false;
    TickSeconds = 0;
}

void TMainForm::BottomTicksClick(TObject*) {
    BottomTicks->Checked = true;
    TickPos = 1;
}

void TMainForm::TopTicksClick(TObject*) {
    TopTicks->Checked = true;
    TickPos = 0;
}

// ---- the gauges ----

void TMainForm::SetGaugeFromMouse(Tgradgauge* gauge, int x) {
    // The gauge keeps its position in range; the factors come from that clamped position, so
    // a drag past either edge can never make a negative or oversized gain.
    const int width = std::max(int(gauge->Width), 1);
    gauge->Progress = int(std::trunc(double(x) * gauge->Max / width));
    if (gauge == Sensitivity)
        Waterfall.SetSensitivityPosition(gauge->Progress, gauge->Max);
    else
        Waterfall.SetContrastPosition(gauge->Progress, gauge->Max);
    DrawWaterfallLine();
}

void TMainForm::SensitivityMouseDown(TObject*, TMouseButton, TShiftState, int X, int) {
    SensitivityHeld = true;
    SetGaugeFromMouse(Sensitivity, X);
}

void TMainForm::SensitivityMouseMove(TObject*, TShiftState, int X, int) {
    if (SensitivityHeld) SetGaugeFromMouse(Sensitivity, X);
}

void TMainForm::SensitivityMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    SensitivityHeld = false;
}

void TMainForm::ContrastMouseDown(TObject*, TMouseButton, TShiftState, int X, int) {
    ContrastHeld = true;
    SetGaugeFromMouse(Contrast, X);
}

void TMainForm::ContrastMouseMove(TObject*, TShiftState, int X, int) {
    if (ContrastHeld) SetGaugeFromMouse(Contrast, X);
}

void TMainForm::ContrastMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
    ContrastHeld = false;
}

// ---- averaging ----

void TMainForm::AvgClick(TObject*) {
    AvgCombo->Visible = true;
    AvgCombo->DroppedDown = true;
}

void TMainForm::AvgComboClick(TObject*) {
    const std::string text = AvgCombo->Text;
    const std::optional<double> factor = ParseFloat(text);
    if (!factor) {
        // The factor stays, and so does the combo, for another choice.
        MessageBox(MsgOwner, "'" + text + "' is not a valid floating point value", "Tovi V2",
                   MB_OK | MB_ICONERROR);
        return;
    }
    AverageFactor = float(*factor);
    AvgCombo->Visible = false;
}

void TMainForm::AvgSpecClick(TObject*) {
    AvgSpec->Checked = true;
    AvgBoth = false;
}

void TMainForm::AvgBothClick(TObject*) {
    AvgBothItem->Checked = true;
    AvgBoth = true;
}

// ---- the window ----

void TMainForm::OnTopClick(TObject*) {
    // The window's flags change here, once per click; nothing re-applies them on idle turns
    // (re-applying would make the window system re-create the window each time).
    BringToFront();
    FormStyle = StayOnTop ? fsNormal : fsStayOnTop;
    Show();
    StayOnTop = !StayOnTop;
    OnTop->Checked = StayOnTop;
}
