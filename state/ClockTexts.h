#pragma once
// The texts the clock tick makes (the clock and date read-outs and the time stamp that file
// names take), the elapsed-time rule between two ticks, and the level bar's scale.

#include "MainState.h"

#include <string>

struct TClockTexts {
    std::string ClockText; // "15:05:09 UTC", or "03:05:09 PM " with the 12-hour display hour
    std::string DateText;  // "Mar 7, 2026"
    std::string TimeStamp; // "2026-03-07_140509", 24-hour
};

// The clock fields of a time record.
TClock ClockFromSystemTime(const SYSTEMTIME& time);

// The three texts for the clock's time; utc selects the 24-hour form with the "UTC" suffix.
// Also sets the clock's 12-hour display hour.
TClockTexts MakeClockTexts(TClock& clock, bool utc);

// Seconds from the previous tick to this one. Only hour, minute and second count; an hour
// difference below -12 is a day boundary (+24), one still negative a 12-hour shift (+12).
int ElapsedSeconds(const TClock& previous, const TClock& now);

// The level bar's position (0 to 1000, logarithmic) for the smoothed input level, and the
// position from which the bar is drawn red.
int LevelBarPosition(double smoothedLevel);
constexpr int LevelBarRedFrom = 900;
