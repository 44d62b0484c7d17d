// Capture file names, remote names and the count of the capture files on disk.

#include "CaptureFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// One naming case: the flags and number given to CaptureFileName, the format index given to
// CaptureExtension, and the path expected from the two joined.
struct NameCase {
    const char* what;
    bool useTimeStamp, seqLocked;
    int number, imgType;
    std::string expected;
};

// The cases fix the order of choice. A time stamp follows "_" and wins over the lock; a locked
// name is the bare prefix; otherwise the number is zero-padded to four digits and simply grows
// past 9999. Format 0 is .jpg, 1 .bmp, 2 .png and 3 .gif, and an unknown 9 falls back to .bmp.
TEST(CaptureNames, LocalNamesByTheNamingChoice) {
    const std::string prefix = "/home/op/grabs/qrss";
    const std::string stamp = "2026-03-07_140509";
    const std::vector<NameCase> cases = {
        {"time stamp", true, false, 7, 0, "/home/op/grabs/qrss_2026-03-07_140509.jpg"},
        {"time stamp wins over the lock", true, true, 7, 2,
         "/home/op/grabs/qrss_2026-03-07_140509.png"},
        {"locked", false, true, 7, 0, "/home/op/grabs/qrss.jpg"},
        {"numbered", false, false, 7, 0, "/home/op/grabs/qrss0007.jpg"},
        {"the first number", false, false, 0, 3, "/home/op/grabs/qrss0000.gif"},
        {"four digits", false, false, 9999, 1, "/home/op/grabs/qrss9999.bmp"},
        {"five digits past 9999", false, false, 12345, 0, "/home/op/grabs/qrss12345.jpg"},
        {"an unknown format saves BMP", false, false, 3, 9, "/home/op/grabs/qrss0003.bmp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaptureFileName(prefix, c.useTimeStamp, c.seqLocked, stamp, c.number) +
                      CaptureExtension(c.imgType),
                  c.expected)
            << c.what;
}

// Only the text after the last "/" of the prefix is kept. The last case shows that ":" is not
// taken as a separator.
TEST(CaptureNames, TheRemoteNameIsThePrefixsBaseNameAndNeverAFolder) {
    const std::vector<std::tuple<std::string, int, std::string>> cases = {
        {"/home/op/grabs/qrss", 0, "qrss.jpg"},
        {"/home/op/grabs/qrss", 2, "qrss.png"},
        {"qrss", 3, "qrss.gif"},
        {"/qrss", 1, "qrss.bmp"},
        {"C:stays:one:name", 0, "C:stays:one:name.jpg"}, // ":" is a plain character here
    };
    for (const auto& [prefix, type, expected] : cases)
        EXPECT_EQ(RemoteCaptureName(prefix, type), expected) << prefix;
}

// As with atol, leading spaces and a sign are taken and reading stops at the first non-digit, so "
// 42abc" gives 42 and "_2026..." gives 0. Unlike atol, 2147483646 and anything larger give
// MaxCaptureNumber, and a huge negative gives its negation.
TEST(CaptureNames, NumbersAreReadAsAtolReadsThemButSaturate) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"0007", 7},
        {"12345", 12345},
        {"", 0},
        {"_2026-03-07_140509", 0},
        {"  42abc", 42},
        {"+5", 5},
        {"-3", -3},
        {"2147483646", MaxCaptureNumber},
        {"2147483647", MaxCaptureNumber},
        {"99999999999999999999999", MaxCaptureNumber},
        {"-99999999999999999999999", -MaxCaptureNumber},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ParseCaptureNumber(text), expected) << '"' << text << '"';
}

// -1 means no file yet, so the next number is 0. With the lock set the number stays as it is, even
// at -1. At MaxCaptureNumber it stays put, and the last check shows that cap lies below INT_MAX.
TEST(CaptureNames, TheNextNumberNeverOverflows) {
    EXPECT_EQ(NextCaptureNumber(-1, false), 0);
    EXPECT_EQ(NextCaptureNumber(10, false), 11);
    EXPECT_EQ(NextCaptureNumber(10, true), 10);
    EXPECT_EQ(NextCaptureNumber(-1, true), -1);
    EXPECT_EQ(NextCaptureNumber(MaxCaptureNumber, false), MaxCaptureNumber);
    EXPECT_LT(MaxCaptureNumber, INT_MAX);
}

// files are written into a fresh folder; files_found and highest are the expected Files and
// HighestCaptureNumber, with highest at -1 when nothing matches.
struct CountCase {
    const char* what;
    std::vector<std::string> files;
    int imgType;
    int files_found, highest;
};

// Only names that begin with the exact prefix (case counts) and end in the format's extension are
// counted. A name without a number counts as 0. "qrss0012.old.bmp" is cut at its last dot, so its
// extension is .bmp and "0012.old" reads as 12.
TEST(CountCaptureFiles, CountsTheFilesOfThePrefixAndFormat) {
    const std::vector<CountCase> cases = {
        {"none yet", {}, 0, 0, -1},
        {"two numbered", {"qrss0003.jpg", "qrss0010.jpg"}, 0, 2, 10},
        {"another format counts nothing", {"qrss0003.jpg", "qrss0010.jpg"}, 2, 0, -1},
        {"five digits", {"qrss9999.png", "qrss10000.png"}, 2, 2, 10000},
        {"locked and time-stamp names count as 0",
         {"qrss.gif", "qrss_2026-03-07_140509.gif"},
         3,
         2,
         0},
        {"other prefixes and files are left out",
         {"qrs0005.jpg", "other0009.jpg", "qrss0004.jpg.txt", "QRSS0008.jpg", "qrss0002.jpg"},
         0,
         1,
         2},
        {"an overflowing number saturates",
         {"qrss99999999999999999999.bmp"},
         1,
         1,
         MaxCaptureNumber},
        {"the name is cut at its last dot", {"qrss0012.old.bmp"}, 1, 1, 12},
    };
    // A fresh TempFolder for each case, so files from one case never count in the next.
    for (const auto& c : cases) {
        TempFolder folder("tovi-count");
        for (const auto& f : c.files)
            WriteText(folder / f, "x");
        const TCaptureCount count = CountCaptureFiles(folder / "qrss", c.imgType);
        EXPECT_EQ(count.Files, c.files_found) << c.what;
        EXPECT_EQ(count.HighestCaptureNumber, c.highest) << c.what;
    }
}

// Links the count to NextCaptureNumber: a highest number of 10 gives 11, or stays 10 when locked.
TEST(CountCaptureFiles, TheNextNumberAfterTheFilesFound) {
    TempFolder folder("tovi-count");
    WriteText(folder / "qrss0003.jpg", "x");
    WriteText(folder / "qrss0010.jpg", "x");
    const TCaptureCount count = CountCaptureFiles(folder / "qrss", 0);
    EXPECT_EQ(count.Files, 2);
    EXPECT_EQ(NextCaptureNumber(count.HighestCaptureNumber, false), 11);
    EXPECT_EQ(NextCaptureNumber(count.HighestCaptureNumber, true), 10);
}

// A folder that does not exist is not an error: it counts as an empty one, zero files and -1.
TEST(CountCaptureFiles, AMissingFolderCountsNothing) {
    TempFolder folder("tovi-count");
    const TCaptureCount count = CountCaptureFiles(folder / "missing/qrss", 0);
    EXPECT_EQ(count.Files, 0);
    EXPECT_EQ(count.HighestCaptureNumber, -1);
}

} // namespace
