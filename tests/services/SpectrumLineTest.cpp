/*
 * Tests the text of one spectrum line and the builder that hands lines out. A line is the date,
 * the time, the start frequency, the bin width, the point count and the dB levels, as
 * comma-separated fields ending in CRLF. The helpers build TNewestLine values from dB levels,
 * render them with AppendSpectrumLine, and check number formatting against snprintf. The builder
 * tests check that a line is given only when it differs from the last one, and that the clock
 * follows Utime. The last test drives real FFT steps through the SpectrumStep fixture and checks
 * that a line keeps the values of the step that made it. Tests that change the locale or TZ
 * restore them before they end.
 */
#include "SpectrumLine.h"
#include "SpectrumStep.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Fields that are not passed, such as wDayOfWeek, stay zero because t is value-initialized.
SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, WORD ms) {
    SYSTEMTIME t{};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    t.wMilliseconds = ms;
    return t;
}

// The shared time of most cases; the expected texts show it with the day first and a space before
// the comma.
const SYSTEMTIME ExampleTime = At(2026, 3, 7, 14, 5, 9, 250);

// A line whose levels are the given dB values against a reference of 1.
TNewestLine LineOfLevels(double start, double binWidth, const std::vector<double>& levels) {
    // Made is set so the line counts as produced by a step, and FullScaleRef 1 makes each level
    // depend only on its own power value.
    TNewestLine line;
    line.Made = true;
    line.DisplayStart = start;
    line.BinWidth = binWidth;
    line.FullScaleRef = 1;
    // Each dB value becomes an amplitude ratio of 10^(dB/20), so -140 gives 1e-7, and 20·log10 of
    // that against the reference 1 gives -140 back.
    for (double db : levels)
        line.Power.push_back(std::pow(10.0, db / 20));
    return line;
}

std::string Text(const SYSTEMTIME& time, const TNewestLine& line) {
    std::string text;
    // AppendSpectrumLine appends, so rendering into a fresh string yields exactly one line.
    AppendSpectrumLine(text, time, line);
    return text;
}

std::string Printf(const char* format, double value) {
    // 400 bytes hold the longest expected text. %.6f of 1e300 is 301 integer digits, a point and
    // six decimals, about 308 characters.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    // The last two characters (the CRLF) are dropped before splitting, so index 0 is the date, 4
    // is the count and 5 is the first level. The date field keeps its trailing space, and the
    // first level keeps its leading space.
    std::stringstream in(line.substr(0, line.size() - 2));
    for (std::string field; std::getline(in, field, ',');)
        fields.push_back(field);
    return fields;
}

// Restores the C library's locale when the test ends.
class LocaleGuard {
public:
    // The locale name is copied into a string because the pointer setlocale returns may be
    // overwritten by the next setlocale call.
    LocaleGuard() : saved_(std::setlocale(LC_ALL, nullptr)) {}
    ~LocaleGuard() { std::setlocale(LC_ALL, saved_.c_str()); }

private:
    std::string saved_;
};

TEST(SpectrumLineText, FixedNumbersAreThoseOfPrintfForManyValues) {
    // The fixed seed makes every run check the same values. ASSERT stops at the first mismatch and
    // streams the value that failed.
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> exponent(-12, 12);
    std::uniform_real_distribution<double> mantissa(-1, 1);
    std::vector<double> values = {0.0,      -0.0,  0.0005,  -0.0005, 0.0015,  2.5e-4,        1.0005,
                                  999.9995, 0.125, -95.125, 1e300,   -1e-300, 123456789.0625};
    for (int i = 0; i < 200000; ++i)
        values.push_back(mantissa(rng) * std::pow(10.0, exponent(rng)));
    // Levels are floats, widened as printf's variadic arguments widen them.
    std::uniform_real_distribution<float> level(-160, 200);
    for (int i = 0; i < 200000; ++i)
        values.push_back(level(rng));
    // Halves of the last digit, where the rounding rule shows.
    for (int i = -20000; i < 20000; ++i)
        values.push_back(i / 1000.0 + 0.0005);
    for (double v : values) {
        std::string three, six;
        AppendFixed(three, v, 3);
        AppendFixed(six, v, 6);
        ASSERT_EQ(three, Printf("%.3f", v)) << v;
        ASSERT_EQ(six, Printf("%.6f", v)) << v;
    }
}

// AppendLevel takes a float, and the reference is printf of that float promoted to double.
// Infinities and NaN must come out exactly as printf writes them.
TEST(SpectrumLineText, LevelsAreThoseOfPrintfForManyFloats) {
    std::vector<float> levels = {0.0f,
                                 -0.0f,
                                 0.0625f,
                                 -0.0625f,
                                 0.1875f,
                                 -160.0f,
                                 1e-30f,
                                 -1e-30f,
                                 0.0004f,
                                 -0.0004f,
                                 0.0005f,
                                 6.0206f,
                                 1e11f,
                                 -3e12f,
                                 1e20f,
                                 3e38f,
                                 -3e38f,
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN()};
    // Every 1999th float from -262144 to 262144, and every multiple of 1/64 in [-200, 200]
    // (exact halves of the last digit among them).
    const auto last = std::bit_cast<std::uint32_t>(262144.0f);
    // Stepping the raw bit pattern by 1999 from zero up to the pattern of 262144.0f samples
    // denormals and every exponent below 2^18, about 608 thousand values, each also negated.
    for (std::uint32_t bits = 0; bits < last; bits += 1999) {
        levels.push_back(std::bit_cast<float>(bits));
        levels.push_back(-std::bit_cast<float>(bits));
    }
    // Multiples of 1/64 are exact floats, and some are exact halves at the third decimal: 0.0625
    // must print 0.062 and 0.1875 must print 0.188.
    for (int i = -200 * 64; i <= 200 * 64; ++i)
        levels.push_back(i / 64.0f);
    for (float level : levels) {
        std::string text;
        AppendLevel(text, level);
        ASSERT_EQ(text, Printf("%.3f", level)) << level;
    }
}

TEST(SpectrumLineText, TheExampleLine) {
    // 6000/16384 = 0.3662109375, which prints as 0.366211 with six decimals. Only the first level
    // is preceded by a space, right after the count.
    const TNewestLine line = LineOfLevels(1000, 6000.0 / 16384, {-95.125, -96.5, -140});
    EXPECT_EQ(Text(ExampleTime, line),
              "07/03/2026 ,14:05:09:250,1000.000,0.366211,3, -95.125,-96.500,-140.000\r\n");
}

TEST(SpectrumLineText, NumbersIgnoreTheLocale) {
    LocaleGuard guard;
    // The test skips where the locale is missing, and the guard restores the previous locale in
    // either case.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale installed";
    // This checks that the locale really changes printf, so the expected text below proves the
    // line ignores it.
    ASSERT_EQ(Printf("%.3f", 1.5), "1,500"); // the locale really writes a decimal comma
    const TNewestLine line = LineOfLevels(1000, 6000.0 / 16384, {-95.125, -96.5, -140});
    EXPECT_EQ(Text(ExampleTime, line),
              "07/03/2026 ,14:05:09:250,1000.000,0.366211,3, -95.125,-96.500,-140.000\r\n");
}

TEST(SpectrumLineText, EdgeLines) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        SYSTEMTIME time;
        double start, binWidth, reference;
        std::vector<double> power;
        std::string text;
    };
    // Each level is 20·log10(power/reference), floored at -160. A quotient of 1e-9 would give -180
    // and is floored, 1e-8 gives exactly -160, and 20/10 = 2 gives 6.021.
    const Case cases[] = {
        {"no points: the line ends with the count and a comma",
         ExampleTime,
         1000,
         0.5,
         1,
         {},
         "07/03/2026 ,14:05:09:250,1000.000,0.500000,0,\r\n"},
        {"the floor: zero, a tiny quotient, a negative power, not a number",
         ExampleTime,
         0,
         1,
         1,
         {0, 1e-9, -5, nan},
         "07/03/2026 ,14:05:09:250,0.000,1.000000,4, -160.000,-160.000,-160.000,-160.000\r\n"},
        {"a quotient of 1 e-8 is the floor itself",
         ExampleTime,
         0,
         1,
         1000,
         {1e-5},
         "07/03/2026 ,14:05:09:250,0.000,1.000000,1, -160.000\r\n"},
        {"levels above 0 dB have no limit",
         ExampleTime,
         0,
         1,
         10,
         {20, 10, 1e7},
         "07/03/2026 ,14:05:09:250,0.000,1.000000,3, 6.021,0.000,120.000\r\n"},
        {"fields padded with zeros",
         At(999, 1, 2, 0, 0, 0, 5),
         -12.5,
         0.0000004,
         1,
         {1},
         "02/01/0999 ,00:00:00:005,-12.500,0.000000,1, 0.000\r\n"},
        {"the last moment of a year; exact halves round to even",
         At(2026, 12, 31, 23, 59, 59, 999),
         47999.0625,
         2.9296875,
         1,
         {0.5},
         "31/12/2026 ,23:59:59:999,47999.062,2.929688,1, -6.021\r\n"},
    };
    // Each line is built field by field because the reference and the raw power values differ per
    // case, which LineOfLevels cannot express.
    for (const Case& c : cases) {
        TNewestLine line;
        line.Made = true;
        line.DisplayStart = c.start;
        line.BinWidth = c.binWidth;
        line.FullScaleRef = c.reference;
        line.Power = c.power;
        EXPECT_EQ(Text(c.time, line), c.text) << c.name;
    }
}

TEST(SpectrumLineText, LevelsAreHeldAsFloats) {
    // 20 log10(3) = 9.542425094..., as a float 9.54242516
    EXPECT_EQ(LineLevel(3, 1), 9.54242516f);
    EXPECT_EQ(LineLevel(0, 1), -160.0f);
    EXPECT_EQ(LineLevel(std::numeric_limits<double>::quiet_NaN(), 1), -160.0f);
    // A zero reference makes the quotient 1/0, so the result is +infinity rather than the -160
    // floor.
    EXPECT_EQ(LineLevel(1, 0), std::numeric_limits<float>::infinity()); // no reference yet
}

// Build(line, time, out) returns true and writes the text only when the time or some level differs
// from the remembered line. Otherwise it returns false and leaves out alone. A line with another
// point count replaces the memory, so the three-point line after the four-point one is given
// again.
TEST(SpectrumLineBuilder, EachLineIsGivenOnceAndAPointCountChangeForgetsTheLast) {
    TSpectrumLineBuilder builder;
    const TNewestLine three = LineOfLevels(1000, 0.5, {-95, -96, -97});
    const TNewestLine threeOther = LineOfLevels(1000, 0.5, {-95, -96, -98});
    const TNewestLine four = LineOfLevels(1000, 0.5, {-95, -96, -97, -98});
    const SYSTEMTIME later = At(2026, 3, 7, 14, 5, 9, 251);
    // Each step holds a reference to a line; the referenced lines are locals that outlive the
    // steps array.
    struct Step {
        const char* name;
        const TNewestLine& line;
        SYSTEMTIME time;
        bool given;
    };
    const Step steps[] = {
        {"the first line", three, ExampleTime, true},
        {"equal to the millisecond and in every level", three, ExampleTime, false},
        {"still equal", three, ExampleTime, false},
        {"only the time differs", three, later, true},
        {"only a level differs", threeOther, later, true},
        {"back to the line before", three, later, true},
        {"another point count", four, later, true},
        {"the three-point line again: the memory was made anew", three, later, true},
    };
    for (const Step& s : steps) {
        // The sentinel text shows whether Build wrote to out when it returned false.
        std::string out = "untouched";
        const bool given = builder.Build(s.line, s.time, out);
        EXPECT_EQ(given, s.given) << s.name;
        EXPECT_EQ(out, given ? Text(s.time, s.line) : "untouched") << s.name;
    }
}

TEST(SpectrumLineBuilder, NoLineBeforeTheFirstSpectrum) {
    TRecordingMainForm form;
    {
        // NewestLine is shared state, so it is reset under the same lock the form uses for
        // spectra. A default TNewestLine stands for "no spectrum yet".
        std::lock_guard lock(form.SpectrumLock);
        NewestLine = TNewestLine{};
    }
    // The builder takes a clock that receives the UTC flag and returns the time to print.
    TSpectrumLineBuilder builder([](bool) { return ExampleTime; });
    std::string out;
    EXPECT_FALSE(builder.Build(form, out));
    EXPECT_TRUE(out.empty());
}

TEST(SpectrumLineBuilder, TheClockIsUtcOrLocalAsUtimeSays) {
    TRecordingMainForm form;
    {
        std::lock_guard lock(form.SpectrumLock);
        NewestLine = LineOfLevels(0, 1, {-50});
    }
    const SYSTEMTIME utc = At(2026, 1, 1, 1, 0, 0, 0), local = At(2026, 1, 1, 2, 0, 0, 0);
    TSpectrumLineBuilder builder([&](bool inUtc) { return inUtc ? utc : local; });
    for (const bool useUtc : {true, false}) {
        form.Utime = useUtc;
        std::string out;
        ASSERT_TRUE(builder.Build(form, out));
        // The first 24 characters are the date and time fields, for example "01/01/2026
        // ,01:00:00:000" (10 + 2 + 12 characters).
        EXPECT_EQ(out.substr(0, 24),
                  useUtc ? "01/01/2026 ,01:00:00:000" : "01/01/2026 ,02:00:00:000");
    }
}

TEST(SpectrumLineBuilder, TheLineClockReadsUtcAndTheLocalZone) {
    const char* savedZone = std::getenv("TZ");
    const std::string saved = savedZone ? savedZone : "";
    // In POSIX TZ syntax the offset is negated, so "-5:30" means local time is UTC plus 5:30.
    setenv("TZ", "<+0530>-5:30", 1); // India: five and a half hours east of UTC
    tzset();
    int difference = 0;
    for (int attempt = 0; attempt < 5; ++attempt) { // a second may turn between the readings
        const SYSTEMTIME utc = ReadLineClock(true);
        const SYSTEMTIME local = ReadLineClock(false);
        // If the two readings straddle a second, the hour and minute could straddle too, so the
        // pair is read again. After five failed attempts difference stays 0 and the test fails.
        if (utc.wSecond != local.wSecond) continue;
        // The difference is in minutes, modulo a day. For UTC 20:00 and local 01:30, (90 - 1200 +
        // 1440) % 1440 = 330.
        difference =
            ((local.wHour * 60 + local.wMinute) - (utc.wHour * 60 + utc.wMinute) + 1440) % 1440;
        break;
    }
    // The zone is restored before the expectation, so a failure does not leak the test's zone into
    // later tests.
    if (savedZone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    EXPECT_EQ(difference, 5 * 60 + 30);
}

// The lines take the start frequency, bin width and reference that the step used for their
// levels, also when a mode, view or size change has altered the form's values since.
class SpectrumLineOfTheStep : public SpectrumStep {};

TEST_F(SpectrumLineOfTheStep, ALineKeepsTheValuesOfItsStepAfterAViewChange) {
    TSpectrumLineBuilder builder([](bool) { return ExampleTime; });
    // With ProcessedRate 6000 and N 2048, one bin is 2.9296875 Hz, which prints as 2.929688.
    const double binWidth = 6000.0 / N;
    // The sine sits at FFT bin 10, and DisplayStart is 0, so its peak lands at line point 10.
    Step(10);
    std::string before;
    ASSERT_TRUE(builder.Build(form, before));
    const auto fields = Fields(before);
    ASSERT_EQ(fields.size(), 5u + Points);
    EXPECT_EQ(fields[2], "0.000");
    EXPECT_EQ(fields[3], Printf("%.6f", binWidth));
    EXPECT_EQ(fields[4], std::to_string(Points));
    // The tone's level at its point, from the step's own power values.
    EXPECT_EQ(fields[5 + 10], Printf("%.3f", LineLevel(form.PowerV[10], form.FullScaleRef)));
    EXPECT_GT(std::stod(fields[5 + 10]), -60.0);

    // A view and layout change, a new size and reference, before the next step.
    form.DisplayStart = 900;
    form.BinWidth = 0.125;
    form.HVStyle = 'H';
    form.FullScaleRef *= 4;
    form.PowerV.assign(Points * 8, 0);
    form.PowerH.assign(Points * 8, 0);
    form.Utime = true;
    TSpectrumLineBuilder again([](bool) { return ExampleTime; });
    std::string after;
    ASSERT_TRUE(again.Build(form, after));
    EXPECT_EQ(after, before);

    // The next step makes a line with the new values: five points up, the tone at point 5.
    form.DisplayStart = 5 * 6000.0 / N;
    form.BinWidth = binWidth;
    form.FullScaleRef /= 4;
    Step(10);
    ASSERT_TRUE(again.Build(form, after));
    const auto moved = Fields(after);
    EXPECT_EQ(moved[2], Printf("%.3f", 5 * binWidth));
    EXPECT_EQ(moved[5 + 5], fields[5 + 10]);
}

} // namespace
