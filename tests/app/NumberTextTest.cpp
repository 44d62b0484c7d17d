/*
 * Checks the program's text-to-number and number-to-text helpers. ParseFloat and ParseInt return
 * an empty optional unless the whole trimmed text is one finite number in range. FixedText and
 * GeneralText always write a decimal point. All four keep this behaviour after the C library's
 * locale is switched to one with a decimal comma.
 */
#include "NumberText.h"
#include "Modes.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Blanks around the number are allowed. A comma, trailing letters, hex, inf, nan, a bare exponent
// and a value that overflows a double all give nullopt, so a caller can tell a bad entry from a
// real zero.
TEST(ParseFloat, ReadsDecimalNumbers) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"1000", 1000},
        {"1000.5", 1000.5},
        {"  66666.6667 ", 66666.6667},
        {"-150.5", -150.5},
        {"+20", 20},
        {"0.", 0},
        {".5", 0.5},
        {"1e3", 1000},
        {"2.5E-3", 0.0025},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"1000,5", std::nullopt},
        {"12abc", std::nullopt},
        {"1.2.3", std::nullopt},
        {"--5", std::nullopt},
        {"+-5", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e999", std::nullopt},
        {"0x10", std::nullopt},
        {"1e", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ParseFloat(text), value) << '"' << text << '"';
}

// An integer field takes no point or exponent, so 48000.0 and 4.8e4 are refused. 2147483648, one
// past INT_MAX, is refused rather than wrapped.
TEST(ParseInt, ReadsWholeNumbersInTheIntRange) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"48000", 48000},
        {" 96000 ", 96000},
        {"-7", -7},
        {"+12", 12},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"48000.0", std::nullopt},
        {"4.8e4", std::nullopt},
        {"", std::nullopt},
        {"x1", std::nullopt},
        {"1 2", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ParseInt(text), value) << '"' << text << '"';
}

// FixedText rounds half up at the given places (0.005 gives 0.01). GeneralText drops trailing
// zeros and uses exponent form for large values such as 1e20.
TEST(NumberText, WritesFixedAndGeneralForms) {
    EXPECT_EQ(FixedText(366.2109375, 2), "366.21");
    EXPECT_EQ(FixedText(1000, 2), "1000.00");
    EXPECT_EQ(FixedText(0.005, 2), "0.01");
    EXPECT_EQ(GeneralText(48000), "48000");
    EXPECT_EQ(GeneralText(66666.6667), "66666.6667");
    EXPECT_EQ(GeneralText(48000 / 1.0001), "47995.200479952");
    EXPECT_EQ(GeneralText(1e20), "1E+20");
}

// Under a desktop locale with a decimal comma (Qt sets the C library's locale from the
// environment) typed numbers are still read, and shown, with the point.
TEST(NumberText, IgnoresACommaLocale) {
    // The locale in force is saved here and put back at the end, so later tests in the binary do
    // not run under the comma locale.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const char* comma = nullptr;
    // The first of these names that the system has installed is taken; setlocale returns null for
    // a name it lacks.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "it_IT.UTF-8"})
        if (std::setlocale(LC_ALL, name)) {
            comma = name;
            break;
        }
    // Without such a locale the test fails rather than passing with nothing checked.
    ASSERT_NE(comma, nullptr) << "a locale with a decimal comma (package locales-all)";
    // The locale really is in force: the C library stops at the point.
    EXPECT_EQ(std::strtod("1000.5", nullptr), 1000);

    // Under the comma locale the helpers still read the point as the decimal sign and still reject
    // the comma.
    EXPECT_EQ(ParseFloat("1000.5"), 1000.5);
    EXPECT_EQ(ParseFloat("1000,5"), std::nullopt);
    EXPECT_EQ(ParseFloat("66666.6667"), 66666.6667);
    EXPECT_EQ(ParseInt("96000"), 96000);
    EXPECT_EQ(FixedText(366.2109375, 2), "366.21");
    EXPECT_EQ(GeneralText(47999.5), "47999.5");
    EXPECT_EQ(BinSizeLabel(6000, 16384), "FFT bin size = 366.21 mHz");
    std::setlocale(LC_ALL, saved.c_str());
}

} // namespace
