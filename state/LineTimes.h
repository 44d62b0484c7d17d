#pragma once
// The times written on the waterfall: each line's label (shown by the mouse read-out), the
// label of a time tick, and where a tick's marks and label go.

#include "MainState.h"

#include <array>
#include <string>
#include <vector>

// A line's time label: at most 11 characters and a terminating zero.
using TLineLabel = std::array<char, 12>;

// "02:05:09 PM" in local time (12-hour display hour), "14:05:09 Z " in UTC: the line's own
// hour, minute and second.
std::string LineLabelText(const TLineTime& time, bool utc);
TLineLabel MakeLineLabel(const std::string& text);

// "14:05:09" with seconds, else "14:05": the 24-hour time of the line the tick falls on.
std::string TickLabelText(const TLineTime& time, bool showSeconds);

// The clock as a line drawn in CW (NDB) reads it: Clock's time fields from the record, the
// display hour reduced by 12 past noon in local time.
void SetClockFromTime(TClock& clock, TLineTime& lineTime, const SYSTEMTIME& time, bool utc);

// A tick: the label's reference point (for the upright font in layout "V", the rotated one
// in "H") and the marks, each from (x1, y1) up to but not including (x2, y2).
struct TTickMark {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const TTickMark&) const = default;
};
struct TTickGeometry {
    int LabelX = 0, LabelY = 0;
    std::vector<TTickMark> Marks;
};

// longTicks: Ticks 1 (a dotted line across the picture) or 0 (short red marks); tickPos: 1
// labels at the bottom, 0 at the top (layout "H" only).
TTickGeometry TickGeometry(char hvStyle, bool longTicks, int tickPos, int width, int height);
