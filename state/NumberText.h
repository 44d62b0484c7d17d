#pragma once
// Numbers the user types, and numbers the program shows, in one notation whatever the C
// library's locale: "." separates the decimals. Qt sets the C locale from the environment, so
// strtod and printf would read and write "1000,5" under a German desktop; every dialog and
// handler that reads or writes a number goes through these instead.

#include <optional>
#include <string>
#include <string_view>

// A decimal number: optional blanks around it, an optional sign, digits with at most one ".",
// an optional exponent ("1e3"). Empty text, any other character, infinities, NaN and values
// out of the double range give nothing.
std::optional<double> ParseFloat(std::string_view text);

// A whole number in the int range: optional blanks around it and an optional sign.
std::optional<int> ParseInt(std::string_view text);

// The value with the given number of decimals, as "%.*f" writes it in the C locale.
std::string FixedText(double value, int decimals);

// The shortest text of at most `digits` significant digits, as "%.*G" writes it in the C
// locale: 48000, 47995.2004799520, 66666.6667.
std::string GeneralText(double value, int digits = 15);
