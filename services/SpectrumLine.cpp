#include "SpectrumLine.h"

#include "MainState.h"

#include <charconv>
#include <cmath>
#include <mutex>
#include <system_error>

namespace {

// Appends the number in decimal, zero-padded to at least `width` digits ("%0<width>d").
void AppendPadded(std::string& text, int value, int width) {
    char digits[16];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    const int length = static_cast<int>(end - digits);
    if (length < width) text.append(width - length, '0');
    text.append(digits, end);
}

} // namespace

void AppendFixed(std::string& text, double value, int digits) {
    // Enough for any double in fixed notation: 309 integer digits, a sign, a point, the digits.
    char buffer[330];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
    if (ec == std::errc()) text.append(buffer, end);
}

void AppendLevel(std::string& text, float level) {
    // A float has 24 significant bits and 1000 needs 10, so the product is exact in a double:
    // rounding it to an integer, exact halves to even, rounds as printf rounds the exact value.
    const double scaled = static_cast<double>(level) * 1000;
    if (!(std::fabs(scaled) < 1e15)) { // infinite, not a number, or beyond the digits below
        AppendFixed(text, level, 3);
        return;
    }
    auto n = static_cast<unsigned long long>(std::fabs(std::nearbyint(scaled)));
    char buffer[24];
    char* const end = buffer + sizeof buffer;
    char* p = end;
    for (int i = 0; i < 3; ++i, n /= 10)
        *--p = static_cast<char>('0' + n % 10);
    *--p = '.';
    do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    if (std::signbit(level)) *--p = '-'; // printf keeps the sign of a value that rounds to 0
    text.append(p, end);
}

float LineLevel(double power, double fullScaleRef) {
    double quotient = power / fullScaleRef;
    if (!(quotient >= 1e-8)) quotient = 1e-8; // also a quotient that is not a number
    return static_cast<float>(20 * std::log10(quotient));
}

void AppendSpectrumLine(std::string& text, const SYSTEMTIME& time, const TNewestLine& line) {
    // "%02d/%02d/%04d ,%02d:%02d:%02d:%03d,": each number with its width and what follows it.
    const struct {
        int value, width;
        const char* after;
    } stamp[] = {{time.wDay, 2, "/"},         {time.wMonth, 2, "/"},  {time.wYear, 4, " ,"},
                 {time.wHour, 2, ":"},        {time.wMinute, 2, ":"}, {time.wSecond, 2, ":"},
                 {time.wMilliseconds, 3, ","}};
    for (const auto& part : stamp) {
        AppendPadded(text, part.value, part.width);
        text += part.after;
    }
    AppendFixed(text, line.DisplayStart, 3);
    text += ',';
    AppendFixed(text, line.BinWidth, 6);
    text += ',';
    AppendPadded(text, static_cast<int>(line.Power.size()), 1);
    text += ", ";
    for (const double power : line.Power) {
        AppendLevel(text, LineLevel(power, line.FullScaleRef));
        text += ',';
    }
    // The last separator goes: the final comma, or with no points the blank after the count.
    text.back() = '\r';
    text += '\n';
}

SYSTEMTIME ReadLineClock(bool utc) {
    SYSTEMTIME time;
    if (utc)
        GetSystemTime(&time);
    else
        GetLocalTime(&time);
    return time;
}

TSpectrumLineBuilder::TSpectrumLineBuilder(TLineClock clock) : clock_(std::move(clock)) {}

bool TSpectrumLineBuilder::Build(TMainFormState& form, std::string& out) {
    const SYSTEMTIME time = clock_(form.Utime);
    // The line is written under the lock (the step may be replacing it); the text is made
    // there too, which is shorter than copying the values out first.
    std::lock_guard lock(form.SpectrumLock);
    if (!NewestLine.Made) return false;
    return Build(NewestLine, time, out);
}

bool TSpectrumLineBuilder::Build(const TNewestLine& line, const SYSTEMTIME& time,
                                 std::string& out) {
    // A new point count (window resized, layout switched) starts a fresh memory, so the next
    // line is always given.
    if (line.Power.size() != points_ || line_.capacity() == 0) {
        points_ = line.Power.size();
        line_.reserve(points_ * 16 + 200);
        previous_.clear();
        previous_.reserve(points_ * 16 + 200);
    }
    line_.clear();
    AppendSpectrumLine(line_, time, line);
    if (line_ == previous_) return false;
    previous_ = line_;
    out = line_;
    return true;
}
