/*
 * Builds the local and remote names of capture files from a prefix, and reads back the numbers of
 * the captures already in the prefix's folder. CountCaptureFiles matches names using
 * CaptureExtension and CapturePrefixBaseName, and reads each one's number with ParseCaptureNumber.
 * NextCaptureNumber turns the highest of those into the number that CaptureFileName puts in the
 * next name.
 */
#include "CaptureFiles.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

std::string CaptureExtension(int ImgType) {
    switch (ImgType) {
    case 0:
        return ".jpg";
    case 2:
        return ".png";
    case 3:
        return ".gif";
    default:
        return ".bmp";
    }
}

std::string CapturePrefixBaseName(const std::string& prefix) {
    const auto slash = prefix.rfind('/');
    return slash == std::string::npos ? prefix : prefix.substr(slash + 1);
}

std::string CaptureFileName(const std::string& prefix, bool UseTimeStamp, bool SeqLocked,
                            const std::string& TimeStamp, int CaptureNumber) {
    if (UseTimeStamp) return prefix + "_" + TimeStamp;
    if (SeqLocked) return prefix;
    char digits[16];
    // Precision 4 pads with zeros to at least four digits: 7 gives "0007", and 12345 stays
    // "12345".
    std::snprintf(digits, sizeof digits, "%4.4d", CaptureNumber);
    return prefix + digits;
}

std::string RemoteCaptureName(const std::string& prefix, int ImgType) {
    return CapturePrefixBaseName(prefix) + CaptureExtension(ImgType);
}

int ParseCaptureNumber(std::string_view text) {
    std::size_t i = 0;
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < text.size() && blank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (text[i] - '0'), MaxCaptureNumber);
    return static_cast<int>(negative ? -value : value);
}

int NextCaptureNumber(int HighestCaptureNumber, bool SeqLocked) {
    if (SeqLocked) return HighestCaptureNumber;
    // Example: 41 gives 42, while MaxCaptureNumber stays as it is, so the + 1 cannot overflow an
    // int.
    return HighestCaptureNumber >= MaxCaptureNumber ? MaxCaptureNumber : HighestCaptureNumber + 1;
}

TCaptureCount CountCaptureFiles(const std::string& prefix, int ImgType) {
    namespace fs = std::filesystem;
    TCaptureCount count;
    const std::string ext = CaptureExtension(ImgType);
    const std::string base = CapturePrefixBaseName(prefix);
    const auto slash = prefix.rfind('/');
    // Example: "qrss" lists ".", "/qrss" lists "/", and "/home/op/qrss" lists "/home/op".
    const fs::path folder = slash == std::string::npos ? fs::path(".")
                            : slash == 0               ? fs::path("/")
                                                       : fs::path(prefix.substr(0, slash));
    std::error_code error;
    fs::directory_iterator entries(folder, error), end;
    // Because of the error_code forms, a missing or unreadable folder does not throw; the loop
    // ends and returns the count so far.
    for (; !error && entries != end; entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        // prefix + "*" + ext: the star may match nothing, but the two ends may not overlap.
        if (name.size() < base.size() + ext.size() || name.compare(0, base.size(), base) != 0 ||
            name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
            continue;
        std::string_view stem(name);
        // Example: "qrss0007.jpg" with base "qrss" leaves the stem "0007", which reads as 7.
        // "qrss_x.jpg" reads as 0, because '_' is not a digit.
        stem = stem.substr(0, name.rfind('.'));
        stem.remove_prefix(std::min(base.size(), stem.size()));
        count.HighestCaptureNumber = std::max(count.HighestCaptureNumber, ParseCaptureNumber(stem));
        ++count.Files;
    }
    return count;
}
