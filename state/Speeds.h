#pragma once
// Speeds and timer intervals: how often FFT_Timer draws a waterfall line for each mode and
// speed, the automatic time between two time ticks, the speed and privilege items.

#include "Choices.h"
#include "MainState.h"

#include <optional>
#include <string>

// One cell of the interval table.
struct TSpeedCell {
    int Interval;         // FFT_Timer, ms
    int AutoTickInterval; // s
};

constexpr int SpeedCount = 5; // 0 Extra Slow, 1 Slow, 2 Normal, 3 Fast, 4 Xfast

// The cell of a mode (QRSMode) and speed; none for mode 3 and for a speed outside 0..4.
std::optional<TSpeedCell> SpeedCell(int qrsMode, int speed);
// The band view's row, the same for every mode; none for a speed outside 0..4.
std::optional<TSpeedCell> BandViewSpeedCell(int speed);

// "Xslow", "Slow", "normal", "fast", "Xfast"; empty outside 0..4.
std::string SpeedWord(int speed);
// The speed word followed by "  (T)" (Priv 0) or "  (F)" (Priv 1).
std::string SpeedTextFor(int speed, int priv);

// Seconds that `lines` waterfall lines take at the interval: the capture interval of one
// screenful, trunc((interval x lines - 50) / 1000 + 0.5).
int ScreenfulSeconds(int intervalMs, int lines);

// The question both the mode and the speed changes ask while capturing; true on Yes.
bool AskScreenful(const std::string& whatChanged);

// ApplyModeSpeed: the cell of QRSMode and Speed (the band view's row in band view) into
// AutoTickInterval, the capture question when Speed differs from LastSpeed, LastSpeed, and
// TickInterval. Reads QRSMode, Speed, BandView, SpeedText, Capturing, HVStyle, GramWidth,
// GramHeight, TickInt, UserTickInt; may set TickAligned (Res and CW rows, speed out of range)
// and CaptInt. `currentInterval` is FFT_Timer's Interval now.
TSpeedView ApplyModeSpeed(TMainFormState& form, int currentInterval);

// A speed item (SpeedXSlowClick .. SpeedXFastClick with n = 0..4): the window marks item n.
// Sets Speed, SpeedText, TickSeconds = 0, TickAligned = false, then ApplyModeSpeed.
TSpeedView ChooseSpeed(TMainFormState& form, int speed, int currentInterval);

// A privilege item (PrivTimeClick 0, PrivFreqClick 1): the window marks it first. Nothing more
// when Priv already holds the value; otherwise Priv is set and the current speed chosen again
// (none for a speed outside 0..4).
std::optional<TSpeedView> ChoosePriv(TMainFormState& form, int priv, int currentInterval);
