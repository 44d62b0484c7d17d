#pragma once
// The spectrum line: the newest waterfall line as one line of text, the same for the CSV file
// log and the UDP output. Date, time, start frequency, bin width, point count and one level in
// dB per point, separated by commas, ended by CR LF:
//   07/03/2026 ,14:05:09:250,1000.000,0.366211,3, -95.125,-96.500,-140.000
// Numbers are written as the C locale writes them whatever the process's locale (a decimal
// comma would break every field of the CSV file and of the datagrams).

#include "ComputeSpectrum.h"
#include "Windows.h"

#include <functional>
#include <string>

class TMainFormState;

// Appends the value as printf's "%.<digits>f" writes it in the C locale.
void AppendFixed(std::string& text, double value, int digits);

// Appends a level as printf's "%.3f" writes the float (widened to double), by a shorter road
// than AppendFixed: a line holds up to 2048 of them and is made inside the FFT step.
void AppendLevel(std::string& text, float level);

// The level of one power value: 20 log10 of its quotient by the 0 dB reference, held as a
// 32-bit float. A quotient below 1e-8, or one that is not a number, gives the floor -160.
float LineLevel(double power, double fullScaleRef);

// Appends the whole line (CR LF included) of the given line and clock reading.
void AppendSpectrumLine(std::string& text, const SYSTEMTIME& time, const TNewestLine& line);

// The clock of the line: UTC when asked, else local time.
using TLineClock = std::function<SYSTEMTIME(bool utc)>;
SYSTEMTIME ReadLineClock(bool utc);

// Makes lines with a memory of the last line it gave, so that an output sends a line only once:
// each output (the file log, the UDP output) keeps its own builder.
class TSpectrumLineBuilder {
public:
    explicit TSpectrumLineBuilder(TLineClock clock = ReadLineClock);

    // Makes the line of the newest spectrum (NewestLine, read under SpectrumLock) with the clock
    // read now (UTC when the form's Utime is set). When it differs from the last line given,
    // it becomes the last line, `out` receives it and the result is true. A line equal to the
    // last one (same time to the millisecond, same values) gives false, as does the time before
    // the first spectrum; `out` is then left alone.
    bool Build(TMainFormState& form, std::string& out);
    // The same from a given line and clock reading.
    bool Build(const TNewestLine& line, const SYSTEMTIME& time, std::string& out);

private:
    TLineClock clock_;
    std::string line_;
    std::string previous_;
    std::size_t points_ = 0; // the point count the memory is for
};
