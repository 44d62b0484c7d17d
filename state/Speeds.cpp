/*
 * Maps each QRS mode and speed (0 to SpeedCount-1) to a cell giving an FFT interval and an
 * automatic tick interval, with a separate row for the band view. SpeedCell and BandViewSpeedCell
 * return nullopt for an unknown mode or speed. ChooseSpeed and ChoosePriv update the form's speed
 * fields and then call ApplyModeSpeed. ApplyModeSpeed works out the interval, the label and the
 * tick interval and, while capturing, may reset the capture interval to one screenful.
 */
#include "Speeds.h"

#include "Dialogs.h"
#include "Modes.h"

#include <array>
#include <cmath>

namespace {

using TSpeedRow = std::array<TSpeedCell, SpeedCount>;

// The rows are not regular: QRSS 20 ticks every 120 s at Normal against 360 s at Slow, QRSS 30
// shares QRSS 20's ticks at Extra Slow and Slow, QRSS 600 and 1200 share the Res row.
constexpr TSpeedRow ResRow{
    {{96000, 19200}, {48000, 9600}, {24000, 4800}, {12000, 2400}, {6000, 1200}}};
constexpr TSpeedRow CWRow{{{80, 10}, {40, 5}, {20, 2}, {4, 1}, {1, 1}}};
constexpr TSpeedRow Qrss3Row{{{1200, 80}, {600, 40}, {300, 20}, {120, 10}, {50, 5}}};
constexpr TSpeedRow Qrss10Row{{{3600, 240}, {1800, 120}, {900, 60}, {400, 30}, {180, 15}}};
constexpr TSpeedRow Qrss20Row{{{7200, 720}, {3600, 360}, {1800, 120}, {800, 60}, {380, 30}}};
constexpr TSpeedRow Qrss30Row{{{12000, 720}, {6000, 360}, {3000, 180}, {1200, 90}, {680, 45}}};
constexpr TSpeedRow Qrss60Row{{{24000, 1440}, {12000, 720}, {6000, 360}, {3000, 180}, {1500, 90}}};
constexpr TSpeedRow Qrss120Row{
    {{48000, 2400}, {24000, 1200}, {12000, 720}, {6000, 360}, {3000, 180}}};
constexpr TSpeedRow BandViewRow{{{400, 40}, {200, 20}, {100, 10}, {50, 5}, {25, 2}}};

// Modes 0, 1, 2, 11 and 12 share the Res row. Mode 3 and any unlisted value have no row, so
// SpeedCell gives nullopt for them.
const TSpeedRow* RowOf(int qrsMode) {
    switch (qrsMode) {
    case 0:
    case 1:
    case 2:
    case 11:
    case 12:
        return &ResRow;
    case 4:
        return &CWRow;
    case 5:
        return &Qrss3Row;
    case 6:
        return &Qrss10Row;
    case 7:
        return &Qrss20Row;
    case 8:
        return &Qrss30Row;
    case 9:
        return &Qrss60Row;
    case 10:
        return &Qrss120Row;
    default:
        return nullptr;
    }
}

bool ValidSpeed(int speed) {
    return speed >= 0 && speed < SpeedCount;
}

} // namespace

std::optional<TSpeedCell> SpeedCell(int qrsMode, int speed) {
    const TSpeedRow* row = RowOf(qrsMode);
    if (!row || !ValidSpeed(speed)) return std::nullopt;
    return (*row)[speed];
}

std::optional<TSpeedCell> BandViewSpeedCell(int speed) {
    if (!ValidSpeed(speed)) return std::nullopt;
    return BandViewRow[speed];
}

std::string SpeedWord(int speed) {
    static constexpr const char* words[SpeedCount] = {"Xslow", "Slow", "normal", "fast", "Xfast"};
    return ValidSpeed(speed) ? words[speed] : "";
}

// Priv 0 shows "(T)" and any other value shows "(F)". For example, speed 2 with priv 0 gives
// "normal  (T)". An out-of-range speed leaves only the suffix.
std::string SpeedTextFor(int speed, int priv) {
    return SpeedWord(speed) + (priv == 0 ? "  (T)" : "  (F)");
}

// Subtracts 50 ms and then rounds to the nearest second. For example, 1000 ms times 600 lines
// gives (600000-50)/1000+0.5 = 600.45, which truncates to 600.
int ScreenfulSeconds(int intervalMs, int lines) {
    return static_cast<int>(
        std::trunc((static_cast<double>(intervalMs) * lines - 50) / 1000 + 0.5));
}

bool AskScreenful(const std::string& whatChanged) {
    const std::string text =
        whatChanged + " has changed\nDo you want to re-set the capture rate to one screenful?";
    return MessageBox(MsgOwner, text, "   Tovi", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

TSpeedView ApplyModeSpeed(TMainFormState& form, int currentInterval) {
    // The window gives FFT_Timer a Stop before the new Interval, so that it applies at once
    // instead of after the rest of a wait of up to 96 s.
    TSpeedView view;
    view.FFTInterval = currentInterval;
    // A mode or speed with no cell keeps the interval passed in and leaves AutoTickInterval
    // unchanged.
    if (const auto cell = SpeedCell(form.QRSMode, form.Speed)) {
        view.FFTInterval = cell->Interval;
        form.AutoTickInterval = cell->AutoTickInterval;
    } else if (const TSpeedRow* row = RowOf(form.QRSMode); row == &ResRow || row == &CWRow) {
        // A speed out of range in these rows sets the alignment flag, as it always has.
        form.TickAligned = true;
    }
    // An unknown mode leaves ModeLabel empty. SpeedText must already be current, which ChooseSpeed
    // ensures.
    if (const TModeRow* mode = FindMode(form.QRSMode))
        view.ModeLabel = std::string(mode->Label) + form.SpeedText;
    // The band-view row overrides the mode's interval and auto tick, while the label still names
    // the mode.
    if (form.BandView) {
        if (const auto cell = BandViewSpeedCell(form.Speed)) {
            view.FFTInterval = cell->Interval;
            form.AutoTickInterval = cell->AutoTickInterval;
        }
    }
    // The question is asked only when the speed differs from the last applied one. LastSpeed is
    // updated below, so a repeat call does not ask again. Layout 'H' counts GramWidth lines; any
    // other layout counts GramHeight.
    if (form.Capturing && form.Speed != form.LastSpeed && AskScreenful("The speed")) {
        const int lines = form.HVStyle == 'H' ? form.GramWidth : form.GramHeight;
        form.CaptInt = ScreenfulSeconds(view.FFTInterval, lines);
    }
    form.LastSpeed = form.Speed;
    // TickInt 0 selects the row's automatic interval; any other value selects the user's.
    form.TickInterval = form.TickInt == 0 ? form.AutoTickInterval : form.UserTickInt;
    return view;
}

TSpeedView ChooseSpeed(TMainFormState& form, int speed, int currentInterval) {
    form.Speed = speed;
    form.SpeedText = SpeedTextFor(speed, form.Priv);
    // Both tick values are cleared before ApplyModeSpeed, which may set TickAligned again for the
    // Res and CW rows.
    TickSeconds = 0;
    form.TickAligned = false;
    return ApplyModeSpeed(form, currentInterval);
}

std::optional<TSpeedView> ChoosePriv(TMainFormState& form, int priv, int currentInterval) {
    // Returns nullopt when priv is unchanged. When the stored speed is out of range, Priv is still
    // stored but nothing is applied.
    if (form.Priv == priv) return std::nullopt;
    form.Priv = priv;
    if (!ValidSpeed(form.Speed)) return std::nullopt;
    return ChooseSpeed(form, form.Speed, currentInterval);
}
