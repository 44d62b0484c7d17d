#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// from_chars takes a leading "-" but no "+"; a "+" followed by another sign is no number.
std::string_view WithoutPlus(std::string_view text) {
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+')
        return text.substr(1);
    return text;
}

} // namespace

std::optional<double> ParseFloat(std::string_view text) {
    const std::string_view t = WithoutPlus(Trimmed(text));
    if (t.empty()) return std::nullopt;
    // from_chars would take "inf" and "nan"; a typed frequency is never one.
    for (char c : t)
        if (!(c >= '0' && c <= '9') && c != '.' && c != '-' && c != 'e' && c != 'E' && c != '+')
            return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (error != std::errc() || end != t.data() + t.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> ParseInt(std::string_view text) {
    const std::string_view t = WithoutPlus(Trimmed(text));
    if (t.empty()) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (error != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return value;
}

namespace {

std::string Written(double value, std::chars_format format, int precision) {
    char text[400]; // "%.2f" of the largest double needs 312 characters
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, format, precision);
    if (error != std::errc()) return {};
    std::string result(text, end);
    // printf writes the exponent with an upper-case E in "%G".
    for (char& c : result)
        if (c == 'e') c = 'E';
    return result;
}

} // namespace

std::string FixedText(double value, int decimals) {
    return Written(value, std::chars_format::fixed, decimals);
}

std::string GeneralText(double value, int digits) {
    return Written(value, std::chars_format::general, digits);
}
