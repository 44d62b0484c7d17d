#pragma once
// Capture file names and the count of the capture files that already exist. No GUI library.
//
// A prefix is a folder and a base name in one text ("/home/op/grabs/qrss"); its folder ends at
// the last "/". Names:
//   time stamp   prefix_2026-03-07_140509.jpg
//   locked       prefix.jpg
//   numbered     prefix0007.jpg (at least four digits: 12345 stays 12345; the first is 0000)
// The remote name is the prefix's base name plus the extension (qrss.jpg), whatever the local
// name, so that every upload replaces the previous one on the server.

#include <string>
#include <string_view>

// Numbers read from file names never exceed this, so that the next number (one more) still fits.
inline constexpr int MaxCaptureNumber = 2147483646;

// ".jpg" for 0, ".bmp" for 1, ".png" for 2, ".gif" for 3; any other value saves BMP.
std::string CaptureExtension(int ImgType);

// The prefix after its last "/" (all of it when it holds none).
std::string CapturePrefixBaseName(const std::string& prefix);

// The local path of a capture without its extension, as the grab names it: the time-stamp name,
// else the locked name, else the numbered one.
std::string CaptureFileName(const std::string& prefix, bool UseTimeStamp, bool SeqLocked,
                            const std::string& TimeStamp, int CaptureNumber);

// The name the upload stores the capture under: base name plus extension, never a folder.
std::string RemoteCaptureName(const std::string& prefix, int ImgType);

// The leading number of a text as the C library's atol reads it (blanks, an optional sign, then
// decimal digits; 0 when there are none), saturated at -MaxCaptureNumber and MaxCaptureNumber
// instead of overflowing.
int ParseCaptureNumber(std::string_view text);

// The next capture's number after the highest found (-1: none): one more, or the highest itself
// when the number is locked; never past MaxCaptureNumber.
int NextCaptureNumber(int HighestCaptureNumber, bool SeqLocked);

struct TCaptureCount {
    int Files = 0;                 // entries found
    int HighestCaptureNumber = -1; // -1 when none
};

// The directory entries (of any kind) whose names begin with the prefix's base name and end with
// the format's extension, in the prefix's folder, and the highest number read after the base name
// in each (the name cut at its last "."). A time-stamp name or the locked name counts with the
// number 0. Names are compared as the file system holds them (case matters). A missing folder
// counts nothing.
TCaptureCount CountCaptureFiles(const std::string& prefix, int ImgType);
