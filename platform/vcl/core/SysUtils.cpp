/*
 * Implements the number conversions and the file check declared beside it. FloatToStr formats with
 * std::to_chars in scientific form, then rebuilds plain or exponent text from the digit string and
 * the exponent. TryStrToFloat checks the decimal shape by hand before passing the text to
 * std::from_chars, and TryStrToInt parses sign, decimal or hexadecimal itself with 64-bit
 * headroom. Neither to_chars nor from_chars reads the C locale, which keeps "." as the separator.
 * SPrintf measures in a first vsnprintf pass and formats in a second.
 */
#include "SysUtils.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Significant digits kept by FloatToStr; to_chars is given Precision - 1 because scientific
// precision counts only the digits after the point.
constexpr int Precision = 15;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Only space and tab count as blanks here; TryStrToFloat trims with it, TryStrToInt does not.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::string FloatToStr(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    // Both 0.0 and -0.0 compare equal to 0, so either gives "0" without a sign.
    if (value == 0) return "0";

    // Rounded to 15 significant digits first: the rounding may carry into a new digit before
    // the point (999999999999999.9 becomes 1E15), and the form is chosen from the result.
    char sci[64];
    // Example: 47999.5 gives "4.79995000000000e+04", so the digits are "479995" once trailing
    // zeros go, the exponent is 4, and whole is 5, which yields "47999.5".
    const auto [end, ec] =
        std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, Precision - 1);
    if (ec != std::errc()) return "0";
    const std::string_view text(sci, static_cast<std::size_t>(end - sci));
    const bool negative = text.front() == '-';
    const std::size_t first = negative ? 1 : 0;
    const std::size_t e = text.find('e');
    std::string digits;
    // Skipping the sign and the point leaves only the mantissa digits; scientific form always has
    // an 'e', so e is found.
    for (std::size_t i = first; i < e; ++i)
        if (IsDigit(text[i])) digits += text[i];
    // At least one digit stays, so 600 ("6.00000000000000e+02") keeps the digits "6".
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());

    std::string result = negative ? "-" : "";
    // 1.5e-7 has exponent -7 and gives "1.5E-7"; 1E15 has exponent 15 and takes this form too.
    if (exponent < -5 || exponent >= Precision) {
        result += digits[0];
        if (digits.size() > 1) result += "." + digits.substr(1);
        result += "E" + std::to_string(exponent);
    } else if (exponent < 0) {
        // 0.0125 has the digits "125" and exponent -2, so one zero follows "0.", which gives
        // "0.0125".
        result += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        // When every digit lies before the point, zeros pad the rest: 600 has the digits "6" and
        // whole 3, which gives "600".
        if (digits.size() <= whole) {
            result += digits + std::string(whole - digits.size(), '0');
        } else {
            result += digits.substr(0, whole) + "." + digits.substr(whole);
        }
    }
    return result;
}

bool TryStrToFloat(const std::string& text, double& value) {
    std::string_view s = TrimBlanks(text);
    // The shape is checked here: from_chars alone would also take "inf", "nan" and hexadecimal.
    std::size_t i = 0;
    // A digit on either side of the point is enough, so "1." and ".5" pass and a lone "." does
    // not.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t mantissaDigits = 0;
    while (i < s.size() && IsDigit(s[i]))
        ++i, ++mantissaDigits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i]))
            ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < s.size() && IsDigit(s[i]))
            ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    if (i != s.size()) return false;

    if (s.front() == '+') s.remove_prefix(1); // from_chars takes no plus sign
    double parsed = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), parsed);
    // Text beyond the double range makes from_chars report an error, and isfinite refuses any
    // infinite result as well.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(parsed)) return false;
    // value is written only on success; a refused text leaves the caller's variable as it was.
    value = parsed;
    return true;
}

double StrToFloatDef(const std::string& text, double Default) {
    double value = 0;
    return TryStrToFloat(text, value) ? value : Default;
}

// Unlike TryStrToFloat, nothing is trimmed: " 5" is refused.
bool TryStrToInt(const std::string& text, int& value) {
    std::string_view s = text;
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return false;
    std::int64_t magnitude = 0;
    // "0x" alone is only two characters, so it falls through to the decimal loop and fails at 'x'.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        // Leading zeros count towards the eight digits, so "0x000000001" is refused.
        if (s.size() > 8) return false;
        std::uint32_t pattern = 0;
        for (char c : s) {
            const int d = HexDigit(c);
            if (d < 0) return false;
            pattern = pattern << 4 | static_cast<std::uint32_t>(d);
        }
        // The digits are taken as a bit pattern: 0xFFFFFFFF becomes -1, and "-0x1" also gives -1.
        const auto bits = static_cast<std::int32_t>(pattern);
        value = negative ? static_cast<int>(-static_cast<std::int64_t>(bits)) : bits;
        return !(negative && bits == INT32_MIN);
    }
    for (char c : s) {
        if (!IsDigit(c)) return false;
        magnitude = magnitude * 10 + (c - '0');
        // The magnitude may reach 2147483648 so that "-2147483648" fits; stopping just past it
        // keeps a long run of digits from overflowing the 64-bit value.
        if (magnitude > std::int64_t{INT32_MAX} + 1) return false;
    }
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    // "2147483648" without a minus sign is refused here.
    if (signedValue > INT32_MAX || signedValue < INT32_MIN) return false;
    value = static_cast<int>(signedValue);
    return true;
}

int StrToIntDef(const std::string& text, int Default) {
    int value = 0;
    return TryStrToInt(text, value) ? value : Default;
}

std::string SPrintf(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    va_list measure;
    va_copy(measure, args);
    // The null buffer only measures. The copy is needed because args cannot be walked twice.
    const int length = std::vsnprintf(nullptr, 0, pattern, measure);
    va_end(measure);
    std::string text;
    // A negative length (an encoding error) or zero gives an empty string.
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        // The string's own terminator slot takes vsnprintf's closing zero.
        std::vsnprintf(text.data(), text.size() + 1, pattern, args);
    }
    va_end(args);
    return text;
}

// True only for a regular file whose O_NONBLOCK flag has been cleared. On false (fstat failed,
// another file type, or fcntl failed) the descriptor is already closed, so the caller still owns
// it only on true.
bool KeepRegularFile(int descriptor, struct stat* info) {
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) == 0) {
        if (info) *info = status;
        return true;
    }
    ::close(descriptor);
    return false;
}
