/*
 * Turns a line's recorded time into the texts the waterfall shows, and works out where a tick's
 * marks and label go. SetClockFromTime fills both the clock and the line's own 24-hour time from
 * one SYSTEMTIME. The label functions then format from that line time rather than from Clock's
 * fields.
 */
#include "LineTimes.h"

#include <algorithm>
#include <cstdio>

std::string LineLabelText(const TLineTime& time, bool utc) {
    // The line's own hour: Clock's may already have moved on to the next hour.
    const int hour = !utc && time.Hour > 12 ? time.Hour - 12 : time.Hour;
    // Only hours past 12 are reduced, so hour 12 shows as 12 PM and hour 0 as 00 AM; hour 14 in
    // local time gives "02:…:… PM".
    const char* suffix = utc ? "Z " : time.Hour >= 12 ? "PM" : "AM";
    char text[40];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d %s", hour, int(time.Minute), int(time.Second),
                  suffix);
    return text;
}

TLineLabel MakeLineLabel(const std::string& text) {
    // The label starts zero-filled and at most 11 characters are copied, so the last byte always
    // stays the terminating zero.
    TLineLabel label{};
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), label.size() - 1), label.begin());
    return label;
}

std::string TickLabelText(const TLineTime& time, bool showSeconds) {
    char text[40];
    if (showSeconds)
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(time.Hour), int(time.Minute),
                      int(time.Second));
    else
        std::snprintf(text, sizeof text, "%02d:%02d", int(time.Hour), int(time.Minute));
    return text;
}

void SetClockFromTime(TClock& clock, TLineTime& lineTime, const SYSTEMTIME& time, bool utc) {
    clock.Hour = time.wHour;
    clock.Minute = time.wMinute;
    clock.Second = time.wSecond;
    clock.Millisecond = time.wMilliseconds;
    clock.Year = time.wYear;
    clock.Month = time.wMonth;
    clock.Day = time.wDay;
    // The 12-hour value follows the same rule as the line label: 13 to 23 drop by 12, and 0 and 12
    // stay as they are.
    clock.Hour12 = !utc && time.wHour > 12 ? WORD(time.wHour - 12) : time.wHour;
    lineTime = {time.wHour, time.wMinute, time.wSecond};
}

TTickGeometry TickGeometry(char hvStyle, bool longTicks, int tickPos, int width, int height) {
    TTickGeometry tick;
    if (hvStyle == 'V') {
        tick.LabelX = 0;
        tick.LabelY = 2;
        // In layout "V" the marks are horizontal. A short tick is two rows, 1 and 2, each 8 pixels
        // long, and a long tick is a single row across the width.
        const int end = longTicks ? width - 1 : 8;
        tick.Marks.push_back({0, 1, end, 1});
        if (!longTicks) tick.Marks.push_back({0, 2, end, 2});
        return tick;
    }
    // In layout "H" the marks are vertical at the right edge. Short ones run 15 pixels up from the
    // height when labels are at the bottom (tickPos 1), or from 15 up to 0 at the top. Long ones
    // span the full height.
    const bool bottom = tickPos == 1;
    tick.LabelX = width - 15;
    tick.LabelY = bottom ? height : 45;
    int y1 = height, y2 = 0;
    if (!longTicks) {
        y1 = bottom ? height : 15;
        y2 = bottom ? height - 15 : 0;
    }
    tick.Marks.push_back({width - 1, y1, width - 1, y2});
    if (!longTicks) tick.Marks.push_back({width - 2, y1, width - 2, y2});
    return tick;
}
