/*
 * Strips, swaps and finds path parts by looking at the last path component only, and reads the
 * typed split size. ExtensionDot is shared by WithoutExtension and ReplayWavName; FolderPart and
 * ParseSplitKBytes stand on their own.
 */
#include "WavNames.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

namespace {

// Where the extension's "." is, or npos.
std::string::size_type ExtensionDot(const std::string& path) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // A dot before the last slash belongs to a folder name, so "/a.b/c" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string::npos;
    return dot;
}

} // namespace

std::string WithoutExtension(const std::string& path) {
    const auto dot = ExtensionDot(path);
    return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string ReplayWavName(const std::string& path) {
    const auto dot = ExtensionDot(path);
    // The comparison starts at the dot, so "night.WAV" is kept as it is, while "night.txt" becomes
    // "night.wav".
    if (dot != std::string::npos && strcasecmp(path.c_str() + dot, ".wav") == 0) return path;
    return WithoutExtension(path) + ".wav";
}

std::string FolderPart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

long long ParseSplitKBytes(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        value = std::min(SplitKBytesCeiling, value * 10 + (text[i] - '0'));
    return negative ? -value : value;
}
