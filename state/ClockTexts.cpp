/*
 * Turns a clock reading into display texts, measures the seconds between two ticks, and maps the
 * smoothed input level onto the bar.
 */
#include "ClockTexts.h"

#include <cmath>
#include <cstdio>

namespace {

const char* const MonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

template <class... A> std::string Format(const char* format, A... args) {
    char text[64];
    std::snprintf(text, sizeof text, format, args...);
    // snprintf cuts any text at 63 characters.
    return text;
}

} // namespace

TClock ClockFromSystemTime(const SYSTEMTIME& time) {
    TClock c;
    c.Hour = time.wHour;
    c.Minute = time.wMinute;
    c.Second = time.wSecond;
    c.Millisecond = time.wMilliseconds;
    c.Year = time.wYear;
    c.Month = time.wMonth;
    c.Day = time.wDay;
    c.Hour12 = time.wHour;
    return c;
}

TClockTexts MakeClockTexts(TClock& clock, bool utc) {
    const char* suffix = "UTC";
    clock.Hour12 = clock.Hour;
    if (!utc) {
        // Hour 14 shows as 02 with "PM "; hour 12 keeps 12, also with "PM ".
        if (clock.Hour > 12) clock.Hour12 = WORD(clock.Hour - 12);
        suffix = clock.Hour >= 12 ? "PM " : "AM ";
    }
    TClockTexts t;
    t.TimeStamp = Format("%4d-%02d-%02d_%02d%02d%02d", clock.Year, clock.Month, clock.Day,
                         clock.Hour, clock.Minute, clock.Second);
    t.ClockText =
        Format("%02d:%02d:%02d %s", clock.Hour12, clock.Minute, clock.Second, suffix);
    // A month outside 1 to 12 is named Jan rather than read from past the table's end.
    const int month = clock.Month >= 1 && clock.Month <= 12 ? clock.Month - 1 : 0;
    t.DateText = Format("%s %d, %4d", MonthNames[month], clock.Day, clock.Year);
    return t;
}

int ElapsedSeconds(const TClock& previous, const TClock& now) {
    int d = int(now.Hour) - int(previous.Hour);
    // From 23:59:50 to 00:00:10, d is -23 and becomes 1, and 3600 - 3540 - 40 gives 20 seconds.
    if (d < -12) d += 24;
    if (d < 0) d += 12;
    return d * 3600 + (int(now.Minute) - int(previous.Minute)) * 60 +
           (int(now.Second) - int(previous.Second));
}

int LevelBarPosition(double smoothedLevel) {
    // A smoothed level of 1024 gives log10(10) = 1, hence 1000; a level of 0 gives 0.
    const double p = std::trunc(1000 * std::log10(smoothedLevel * 9 / 1024 + 1) + 0.5);
    // A level from outside (a replayed file) can be anything; the bar's range is 0 to 1000.
    if (!(p > 0)) return 0;
    return p > 1000 ? 1000 : int(p);
}
