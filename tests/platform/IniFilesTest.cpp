/*
 * Tests the number-to-text conversions and the settings-file class against real files in temporary
 * folders. A TIniFile reads its file when it is constructed and answers reads from memory. Writes,
 * deletions and KeepWithin trimming also stay in memory until UpdateFile replaces the file. A
 * refused file (oversized, with an overlong line, not a regular file, or a link loop) reads as
 * empty and is not replaced until Clear is called, and a named pipe or a link loop is not replaced
 * even then. SetFileWriteFault makes one step of a replacement fail so the tests can check that
 * the old file survives, and KeepFileAside moves a bad file to a name not yet taken.
 */
#include "IniFiles.h"
#include "Components.h"
#include "SysUtils.h"

#include "support/CommaLocale.h"
#include "support/NamedPipe.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

std::vector<std::string> Entries(const std::filesystem::path& folder) {
    // Collects only the names of direct entries, in the iterator's unspecified order, so tests
    // compare them only when one entry is expected, or compare the count.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    return names;
}

std::vector<std::string> Entries(const TempFolder& folder) {
    return Entries(folder.path());
}

// Makes one step of the next file replacements fail (as ENOSPC) while it lives.
class FailStep {
public:
    explicit FailStep(TFileWriteStep step)
        : previous_(
              SetFileWriteFault([step](TFileWriteStep s) { return s == step ? ENOSPC : 0; })) {}
    ~FailStep() { SetFileWriteFault(previous_); }
    FailStep(const FailStep&) = delete;
    FailStep& operator=(const FailStep&) = delete;

private:
    TFileWriteFault previous_;
};

// ---------------------------------------------------------------------------------------------
// Numbers as text

TEST(FloatToStr, GeneralFormOfFifteenSignificantDigits) {
    // FloatToStr rounds to 15 significant digits and drops trailing zeros, so 0.1 + 0.2 gives
    // "0.3". Fixed form runs from 0.00001 up to 15 digits before the point. Outside that range it
    // uses an exponent with a capital E, a sign only when negative and no leading zeros: 0.0000099
    // is "9.9E-6". 999999999999999.9 rounds up to sixteen digits, so it becomes "1E15".
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {600, "600"},
        {47999.5, "47999.5"},
        {-1, "-1"},
        {16, "16"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.3"}, // rounded to 15 digits, not 0.30000000000000004
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {66666.6667, "66666.6667"},
        {-47999.7, "-47999.7"},
        {1234567.125, "1234567.125"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"}, // the smallest magnitude in fixed form
        {-0.00001, "-0.00001"},
        {0.0000099, "9.9E-6"},
        {1.5e-7, "1.5E-7"},
        {-1.5e-7, "-1.5E-7"},
        {1e-5 * 0.999999999999999999, "0.00001"}, // rounds up into fixed form
        {1.23e-300, "1.23E-300"},
        {999999999999999, "999999999999999"}, // 15 digits before the point: still fixed
        {999999999999999.9, "1E15"},          // rounding carries into a 16th digit
        {1e15, "1E15"},
        {123456789012345678.0, "1.23456789012346E17"},
        {1e308, "1E308"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
        {std::nan(""), "NAN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStr(c.value), c.text) << "value " << c.value;
}

TEST(FloatToStr, ReadsBackToTheSameFifteenDigits) {
    // Only 15 significant digits are written, so the value read back may differ beyond them; the
    // tolerance is 1e-14 of the magnitude.
    for (double v : {47999.6903098039, 1.0000064516129, -3.14159265358979, 6.02214076e23, 1e-9}) {
        double back = 0;
        ASSERT_TRUE(TryStrToFloat(FloatToStr(v), back)) << FloatToStr(v);
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << FloatToStr(v);
    }
}

TEST(TryStrToFloat, TakesDecimalTextOnly) {
    // Blanks around the number are accepted (" 3 "). A comma, hexadecimal, inf or nan in any case,
    // an incomplete exponent and the overflowing "1e999" are refused.
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1.5", true, 1.5},       {"-1", true, -1},    {"+2", true, 2},     {" 3 ", true, 3},
        {"1.5E-7", true, 1.5e-7}, {"1e3", true, 1000}, {"1E+2", true, 100}, {"1.", true, 1},
        {".5", true, 0.5},        {"600", true, 600},  {"", false, 0},      {" ", false, 0},
        {"abc", false, 0},        {"1,5", false, 0},   {"inf", false, 0},   {"nan", false, 0},
        {"INF", false, 0},        {"0x10", false, 0},  {"1e", false, 0},    {"1e+", false, 0},
        {"1.5.2", false, 0},      {"--1", false, 0},   {"1e999", false, 0}, {"1 2", false, 0},
        {".", false, 0},          {"e5", false, 0},    {"12abc", false, 0},
    };
    for (const auto& c : cases) {
        // -12345 is the value a refused text must leave untouched; StrToFloatDef returns its
        // default 42 in the same cases.
        double value = -12345;
        EXPECT_EQ(TryStrToFloat(c.text, value), c.ok) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(value, c.ok ? c.value : -12345)
            << '"' << c.text << "\" (a refused text leaves the value)";
        EXPECT_EQ(StrToFloatDef(c.text, 42), c.ok ? c.value : 42);
    }
}

TEST(TryStrToInt, DecimalAndHexadecimalWithinThirtyTwoBits) {
    // Unlike TryStrToFloat, blanks around the digits are refused. Hexadecimal takes up to eight
    // digits as a 32-bit pattern, so 0xFFFFFFFF is -1 and 0x80000000 is the lowest int. Decimal
    // text must fit the int range, so 2147483648 is refused.
    const struct {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"10", true, 10},
        {"-5", true, -5},
        {"+7", true, 7},
        {"0", true, 0},
        {"0x1", true, 1},
        {"0X1F", true, 31},
        {"0xff", true, 255},
        {"-0x10", true, -16},
        {"0x7FFFFFFF", true, 2147483647},
        {"0xFFFFFFFF", true, -1}, // the 32-bit pattern
        {"0x80000000", true, -2147483647 - 1},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"1.0", false, 0},
        {"abc", false, 0},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"0x", false, 0},
        {"0x123456789", false, 0},
        {"0xG", false, 0},
        {"1e3", false, 0},
        {"-", false, 0},
    };
    for (const auto& c : cases) {
        int value = -12345;
        EXPECT_EQ(TryStrToInt(c.text, value), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(value, c.ok ? c.value : -12345) << '"' << c.text << '"';
        EXPECT_EQ(StrToIntDef(c.text, 42), c.ok ? c.value : 42) << '"' << c.text << '"';
    }
}

// ---------------------------------------------------------------------------------------------
// Reading

TEST(TIniFile, LookupRulesOfTheWindowsProfileCalls) {
    TempFolder folder;
    const std::string path = folder / "rules.ini";
    // The file starts with a UTF-8 byte-order mark and mixes CRLF and LF endings. A line before
    // any section, a ';' comment line and a second section with an existing name are never found
    // by lookups.
    WriteText(path, "\xEF\xBB\xBF"
                    "Orphan=before any section\r\n"
                    "[GenParms]\r\n"
                    "  Trimmed  =   value with inner  blanks   \r\n"
                    "Quoted=\"  kept blanks  \"\r\n"
                    "Single=' single '\r\n"
                    "Unmatched=\"open\r\n"
                    "Twice=\"\"inner\"\"\r\n"
                    "Empty=\r\n"
                    "Blank=   \r\n"
                    "MixedCase=first\r\n"
                    "MIXEDCASE=second\r\n"
                    "; Comment=not a key\r\n"
                    "Hex=0x1F\r\n"
                    "Two=2\r\n"
                    "MinusOne=-1\r\n"
                    "Zero=0\r\n"
                    "Word=abc\r\n"
                    "Tiny=1.5E-7\r\n"
                    "Comma=1,5\r\n"
                    "Equals=a=b\r\n"
                    "LastLineWithoutEnding=1\n"
                    "[other]\n"
                    "Key=other section\n"
                    "[genparms]\n"
                    "Late=a second section of the same name is never read\n"
                    "Trimmed=shadowed\n");
    const TIniFile ini(path);
    ASSERT_TRUE(ini.Existed());
    ASSERT_FALSE(ini.Refused()) << ini.RefusalReason();

    // ReadString gives "" for a present but empty value, not the default. A value is trimmed
    // unless it is enclosed in one pair of matching quotes, which are then removed, and a lone
    // opening quote stays.
    const struct {
        const char* section;
        const char* key;
        const char* text; // ReadString with the default "dflt"
    } strings[] = {
        {"GenParms", "Trimmed", "value with inner  blanks"},
        {"genparms", "TRIMMED", "value with inner  blanks"}, // case ignored
        {"GenParms", "Quoted", "  kept blanks  "},           // one pair of quotes stripped
        {"GenParms", "Single", " single "},
        {"GenParms", "Unmatched", "\"open"},
        {"GenParms", "Twice", "\"inner\""},
        {"GenParms", "Empty", ""}, // present and empty: not the default
        {"GenParms", "Blank", ""},
        {"GenParms", "MixedCase", "first"}, // the first match wins
        {"GenParms", "Equals", "a=b"},
        {"GenParms", "Missing", "dflt"},
        {"GenParms", "; Comment", "dflt"},
        {"GenParms", "Late", "dflt"},
        {"GenParms", "Orphan", "dflt"},
        {"GenParms", "LastLineWithoutEnding", "1"},
        {"Other", "key", "other section"},
        {"NoSuchSection", "Key", "dflt"},
    };
    for (const auto& s : strings)
        EXPECT_EQ(ini.ReadString(s.section, s.key, "dflt"), s.text) << s.section << "/" << s.key;

    // ReadInteger takes decimal and 0x text. ReadBool reads 0 as false and any other integer as
    // true, and it falls back to its default for text that is no integer.
    const struct {
        const char* key;
        int integer;  // ReadInteger with the default 77
        bool boolean; // ReadBool with the default true
    } numbers[] = {
        {"Hex", 31, true},     {"Two", 2, true},   {"MinusOne", -1, true},
        {"Zero", 0, false},    {"Word", 77, true}, {"Empty", 77, true},
        {"Missing", 77, true}, {"Tiny", 77, true}, {"Comma", 77, true},
    };
    for (const auto& n : numbers) {
        EXPECT_EQ(ini.ReadInteger("GenParms", n.key, 77), n.integer) << n.key;
        EXPECT_EQ(ini.ReadBool("GenParms", n.key, true), n.boolean) << n.key;
    }
    // With default false the unreadable "abc" gives false, so the true above was the default and
    // not a parse.
    EXPECT_FALSE(ini.ReadBool("GenParms", "Word", false)) << "unreadable: the default";
    EXPECT_DOUBLE_EQ(ini.ReadFloat("GenParms", "Tiny", 9), 1.5e-7);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("GenParms", "Two", 9), 2);
    // ReadFloat follows TryStrToFloat's rules: comma or hexadecimal text gives the default, and so
    // does an empty value.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("GenParms", "Comma", 9), 9) << "the separator is always '.'";
    EXPECT_DOUBLE_EQ(ini.ReadFloat("GenParms", "Empty", 9), 9);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("GenParms", "Hex", 9), 9);

    EXPECT_TRUE(ini.SectionExists("GENPARMS"));
    EXPECT_FALSE(ini.SectionExists("Missing"));
    EXPECT_TRUE(ini.ValueExists("GenParms", "empty"));
    EXPECT_FALSE(ini.ValueExists("GenParms", "Late"));
    TStringList keys;
    // Lists the keys of the first [GenParms] only, in file order, each name once whatever its
    // case. Its 18 key lines minus the MIXEDCASE duplicate give 17, so index 7 is MixedCase and
    // index 8 is Hex.
    ini.ReadSection("GenParms", keys);
    ASSERT_EQ(keys.Count(), 17);
    EXPECT_EQ(keys[0], "Trimmed");
    EXPECT_EQ(keys[7], "MixedCase");
    EXPECT_EQ(keys[8], "Hex") << "each name once";
    EXPECT_EQ(keys[16], "LastLineWithoutEnding");
}

TEST(TIniFile, AMissingFileReadsAsEmpty) {
    TempFolder folder;
    const TIniFile ini(folder / "none.ini");
    // A missing file is neither existing nor refused, and every read gives its default.
    EXPECT_FALSE(ini.Existed());
    EXPECT_FALSE(ini.Refused());
    EXPECT_EQ(ini.ReadString("S", "K", "d"), "d");
    EXPECT_FALSE(ini.SectionExists("S"));
}

// Comment lines of exactly `bytes` bytes in all.
std::string Filler(std::size_t bytes) {
    std::string text;
    // Adds whole 64-byte lines (';', 62 dashes, '\n') while more than 64 bytes remain, then one
    // ';' line fills the rest exactly. For 130 bytes that is two 64-byte lines and ";\n". bytes
    // must be at least 1.
    while (bytes - text.size() > 64)
        text += ";" + std::string(62, '-') + "\n";
    text += std::string(bytes - text.size() - 1, ';') + "\n";
    return text;
}

// A file that is not what a settings file can be is refused as a whole; nothing of it is read,
// and it is not replaced until the caller has said so.
TEST(TIniFile, OversizedOrUnreadableFilesAreRefusedWhole) {
    TempFolder folder;
    const std::string head = "[S]\nK=first\n";
    // A file of exactly MaxFileSize bytes is read, and one byte more is refused. A line of
    // MaxLineLength bytes is read even with "\r\n" after it, while MaxLineLength + 1 bytes before
    // "\n" is refused, so the line ending is not counted.
    const struct {
        const char* name;
        std::string content; // empty: a folder of that name
        bool refused;
    } cases[] = {
        {"at-limit.ini", head + Filler(TIniFile::MaxFileSize - head.size()), false},
        {"too-large.ini", head + Filler(TIniFile::MaxFileSize - head.size() + 1), true},
        {"longest-line.ini", head + "X=" + std::string(TIniFile::MaxLineLength - 2, 'x'), false},
        {"long-line.ini", head + "X=" + std::string(TIniFile::MaxLineLength - 1, 'x') + "\n", true},
        {"long-crlf-line.ini", head + "X=" + std::string(TIniFile::MaxLineLength - 2, 'x') + "\r\n",
         false},
        {"folder.ini", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / c.name;
        // Empty content stands for a folder that bears the file's name.
        if (c.content.empty()) {
            std::filesystem::create_directory(path);
        } else {
            WriteText(path, c.content);
        }
        TIniFile ini(path);
        EXPECT_TRUE(ini.Existed());
        EXPECT_EQ(ini.Refused(), c.refused) << ini.RefusalReason();
        EXPECT_EQ(ini.ReadString("S", "K", "d"), c.refused ? "d" : "first");
        // The folder case stops here, and UpdateFile is not tried on it.
        if (!c.refused || c.content.empty()) continue;

        // A write to a refused file stays in memory, but UpdateFile throws and leaves the file
        // byte for byte. After Clear the same write replaces the file with only the new content.
        ini.WriteString("S", "K", "second");
        EXPECT_THROW(ini.UpdateFile(), EIniFileException);
        EXPECT_EQ(ReadText(path), c.content) << "a file nobody could read is not replaced";
        ini.Clear();
        ini.WriteString("S", "K", "second");
        ini.UpdateFile();
        EXPECT_EQ(ReadText(path), "[S]\nK=second\n") << "replaced once the caller cleared it";
    }
}

// A named pipe where a settings file should be would make a reader wait for a writer for good:
// it is refused at once, and neither a save nor a keep replaces or moves it.
TEST(TIniFile, ANamedPipeIsRefusedWithoutWaitingAndLeftWhereItIs) {
    TempFolder folder;
    const std::string pipe = folder / "pipe.ini";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::unique_ptr<TIniFile> ini;
    // The construction runs under ReturnsWithoutAWriter, which fails if opening the pipe blocks
    // for a writer.
    EXPECT_TRUE(ReturnsWithoutAWriter(pipe, [&] { ini = std::make_unique<TIniFile>(pipe); }))
        << "opening waited for a writer";
    ASSERT_TRUE(ini);
    EXPECT_TRUE(ini->Existed());
    EXPECT_TRUE(ini->Refused());
    EXPECT_EQ(ini->RefusalReason(), "not a regular file");

    // Unlike an oversized file, the pipe is not replaced even after Clear, and KeepFileAside
    // refuses to move it too.
    ini->Clear();
    ini->WriteString("S", "K", "v");
    EXPECT_THROW(ini->UpdateFile(), EIniFileException);
    EXPECT_THROW(KeepFileAside(pipe, ".invalid"), EIniFileException);
    struct stat st {};
    // lstat, not stat, so the check sees the directory entry itself.
    ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"pipe.ini"});
}

// ---------------------------------------------------------------------------------------------
// Writing

TEST(TIniFile, WritesReplaceInPlaceAndKeepEveryOtherLine) {
    TempFolder folder;
    const std::string path = folder / "keep.ini";
    WriteText(path, "; written by hand\n"
                    "[GenParms]\n"
                    "Speed = 2\n"
                    "Unknown=kept\n"
                    "\n"
                    "[Mine]\n"
                    "Note=mine\n");
    TIniFile ini(path);
    // A write to an existing key, found whatever its case, replaces that line in place with the
    // name as written and no blanks around '='. A new key goes after the section's last key line,
    // before the blank line, and a new section goes at the end of the file. WriteBool stores 1 or
    // 0, and WriteFloat uses FloatToStr's form.
    ini.WriteInteger("genparms", "SPEED", 4);    // replaces the line where it stands
    ini.WriteString("GenParms", "Added", "new"); // at the section's end, before the blank line
    ini.WriteBool("Fresh", "Flag", true);        // a new section at the end of the file
    ini.WriteFloat("Fresh", "Rate", 47999.5);
    ini.UpdateFile();
    EXPECT_EQ(ReadText(path), "; written by hand\n"
                              "[GenParms]\n"
                              "SPEED=4\n"
                              "Unknown=kept\n"
                              "Added=new\n"
                              "\n"
                              "[Mine]\n"
                              "Note=mine\n"
                              "[Fresh]\n"
                              "Flag=1\n"
                              "Rate=47999.5\n");

    TIniFile again(path);
    // DeleteKey and EraseSection also ignore case, and EraseSection removes the header together
    // with all its lines.
    again.DeleteKey("GenParms", "unknown");
    again.EraseSection("mine");
    again.WriteBool("Fresh", "Flag", false);
    again.UpdateFile();
    EXPECT_EQ(ReadText(path), "; written by hand\n"
                              "[GenParms]\n"
                              "SPEED=4\n"
                              "Added=new\n"
                              "\n"
                              "[Fresh]\n"
                              "Flag=0\n"
                              "Rate=47999.5\n");
}

// What does not fit goes, the last line first; the section's header and the named keys (the
// lines the reads find, not an older duplicate) always stay.
TEST(TIniFile, KeepWithinDropsTheLastOtherLinesFirst) {
    TempFolder folder;
    const std::string path = folder / "fit.ini";
    WriteText(path, "; mine\n[S]\nA=1\nX=foreign\nB=2\na=old\n[T]\nY=other\n");
    // A, B and C are the keys that must stay. The comment, X, [T] and Y may go, and so may
    // "a=old", a duplicate of A that reads never find.
    const std::vector<std::string> keys = {"A", "B", "C"};
    const std::string whole = "; mine\n[S]\nA=1\nX=foreign\nB=2\na=old\nC=3\n[T]\nY=other\n";
    // Lines are dropped from the end. A budget of size-1 drops "Y=other\n" (8 bytes), and size-9
    // also drops "[T]\n" (12 bytes in all). Size-15 also drops "a=old\n" (18 bytes), passing over
    // C=3 because C is named. With 0 only the header and the named keys are left, and the leading
    // comment goes too.
    const struct {
        std::size_t bytes;
        std::string kept;
    } cases[] = {
        {whole.size(), whole},
        {whole.size() - 1, "; mine\n[S]\nA=1\nX=foreign\nB=2\na=old\nC=3\n[T]\n"},
        {whole.size() - 9, "; mine\n[S]\nA=1\nX=foreign\nB=2\na=old\nC=3\n"},
        {whole.size() - 15, "; mine\n[S]\nA=1\nX=foreign\nB=2\nC=3\n"},
        {0, "[S]\nA=1\nB=2\nC=3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        TIniFile ini(path);
        ini.WriteString("S", "C", "3");
        ini.KeepWithin(c.bytes, "S", keys);
        ini.UpdateFile();
        EXPECT_EQ(ReadText(path), c.kept);
        // Restores the original file, so each case starts from the same content.
        WriteText(path, "; mine\n[S]\nA=1\nX=foreign\nB=2\na=old\n[T]\nY=other\n");
    }
}

TEST(TIniFile, DeletingRemovesEveryDuplicateSoNoOlderValueShows) {
    TempFolder folder;
    const std::string path = folder / "dup.ini";
    WriteText(path, "[A]\nK=1\nk=2\n[B]\nX=1\n[a]\nK=3\n");
    TIniFile ini(path);
    // The key goes from every section named A or a, as both K and k, so the K=3 of the second
    // section does not show afterwards.
    ini.DeleteKey("A", "K");
    EXPECT_FALSE(ini.ValueExists("A", "K"));
    EXPECT_TRUE(ini.SectionExists("A"));
    // EraseSection removes both sections with that name, so the saved file keeps only [B].
    ini.EraseSection("A");
    EXPECT_FALSE(ini.SectionExists("A")) << "both sections of the name are gone";
    EXPECT_EQ(ini.ReadString("B", "X", ""), "1");
    ini.UpdateFile();
    EXPECT_EQ(ReadText(path), "[B]\nX=1\n");
}

// LF, CRLF and the lone CR of old Macintosh editors all end a line; a save keeps the file's own
// ending (its first one) and its byte-order mark.
TEST(TIniFile, ReadsEveryLineEndingAndKeepsTheFilesOwn) {
    TempFolder folder;
    const std::string path = folder / "endings.ini";
    // A save ends every line with the first ending the file used: "mixed" starts with CR, so all
    // its lines end in CR. In "CR before CRLF", the CR and then the CRLF after [S] are two endings
    // with an empty line between them, saved as two CRs. A last line without an ending gains one.
    const struct {
        const char* name;
        std::string file;
        std::string saved; // after B=2 is added
    } cases[] = {
        {"LF", "[S]\nA=1\nC=x\n", "[S]\nA=1\nC=x\nB=2\n"},
        {"CRLF and BOM", "\xEF\xBB\xBF[S]\r\nA=1\r\nC=x\r\n",
         "\xEF\xBB\xBF[S]\r\nA=1\r\nC=x\r\nB=2\r\n"},
        {"CR", "[S]\rA=1\rC=x\r", "[S]\rA=1\rC=x\rB=2\r"},
        {"CR, no last ending", "[S]\rA=1\rC=x", "[S]\rA=1\rC=x\rB=2\r"},
        {"mixed", "[S]\rA=1\r\nC=x\n", "[S]\rA=1\rC=x\rB=2\r"},
        {"CR before CRLF", "[S]\r\r\nA=1\rC=x\n", "[S]\r\rA=1\rC=x\rB=2\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(path, c.file);
        TIniFile ini(path);
        ASSERT_FALSE(ini.Refused()) << ini.RefusalReason();
        EXPECT_EQ(ini.ReadString("S", "A", ""), "1");
        EXPECT_EQ(ini.ReadString("S", "C", ""), "x");
        ini.WriteString("S", "B", "2");
        ini.UpdateFile();
        EXPECT_EQ(ReadText(path), c.saved);
    }
}

// A value typed by a user (a password, a call sign) can neither add keys of its own nor come
// back changed.
TEST(TIniFile, ValuesAreWrittenSoTheyReadBackAndForgeNothing) {
    TempFolder folder;
    const std::string path = folder / "values.ini";
    // CR, LF and NUL each become a blank, so "\r\n" turns into two blanks. Blanks, tabs, quotes
    // and brackets come back unchanged, even though a read trims blanks and strips one pair of
    // quotes, so what is written must preserve them.
    const struct {
        const char* key;
        std::string written;
        std::string readBack;
    } cases[] = {
        {"Forged", "secret\r\nSanity_Level=5\nAutoRun=1", "secret  Sanity_Level=5 AutoRun=1"},
        {"Nul", std::string("cut\0here", 8), "cut here"},
        {"Blanks", "  two blanks each side  ", "  two blanks each side  "},
        {"Tab", "\tx", "\tx"},
        {"Quotes", "\"quoted\"", "\"quoted\""},
        {"Single", "'a'", "'a'"},
        {"OneQuote", "\"", "\""},
        {"Inner", "a \"b\" c", "a \"b\" c"},
        {"Section", "[Evil]", "[Evil]"},
        {"Empty", "", ""},
        {"Utf8", "Grüße µ", "Grüße µ"},
    };
    {
        TIniFile ini(path);
        for (const auto& c : cases)
            ini.WriteString("S", c.key, c.written);
        ini.UpdateFile();
    }
    const TIniFile ini(path);
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString("S", c.key, "missing"), c.readBack) << c.key;
    TStringList keys;
    ini.ReadSection("S", keys);
    // One key per row, so no line break in a value started a key of its own, and "[Evil]" started
    // no section.
    EXPECT_EQ(keys.Count(), static_cast<int>(std::size(cases))) << "no forged keys";
    EXPECT_FALSE(ini.SectionExists("Evil"));
}

TEST(TIniFile, AValueTooLongForALineIsCutAtACharacterAndTheFileStaysReadable) {
    TempFolder folder;
    const std::string path = folder / "long.ini";
    // "a" plus 3000 two-byte characters is 6001 bytes, far over MaxLineLength.
    std::string value = "a";
    for (int i = 0; i < 3000; ++i)
        value += "\xC3\xBC"; // ü, two bytes each, after one of one byte
    {
        TIniFile ini(path);
        ini.WriteString("S", "Key", value);
        ini.UpdateFile();
    }
    const TIniFile ini(path);
    ASSERT_FALSE(ini.Refused()) << ini.RefusalReason();
    const std::string back = ini.ReadString("S", "Key", "");
    // "Key=" takes 4 bytes, so the cut value keeps the whole line within MaxLineLength, and the
    // cut lands no more than 10 bytes short of it.
    EXPECT_LE(back.size() + 4, TIniFile::MaxLineLength);
    EXPECT_GT(back.size(), TIniFile::MaxLineLength - 10);
    // After the one-byte "a" every character is two bytes, so an even count of the remaining bytes
    // means no character was split.
    EXPECT_EQ((back.size() - 1) % 2, 0u) << "no character split in two";
    EXPECT_EQ(back, value.substr(0, back.size()));
}

TEST(TIniFile, AKeyNameTooLongForALineIsRefused) {
    TempFolder folder;
    TIniFile ini(folder / "names.ini");
    // A name of MaxLineLength bytes cannot fit with '=' and a value, so WriteString throws at
    // once. A name 10 bytes shorter is accepted, and the file it makes reads back unrefused.
    EXPECT_THROW(ini.WriteString("S", std::string(TIniFile::MaxLineLength, 'k'), "v"),
                 EIniFileException);
    ini.WriteString("S", std::string(TIniFile::MaxLineLength - 10, 'k'), "value");
    ini.UpdateFile();
    EXPECT_FALSE(TIniFile(folder / "names.ini").Refused());
}

// ---------------------------------------------------------------------------------------------
// The safe replacement

TEST(TIniFile, TheFileIsOwnerOnlyWhateverTheUmaskOrTheOldMode) {
    TempFolder folder;
    const std::string path = folder / "mode.ini";
    WriteText(path, "[S]\nK=1\n");
    ::chmod(path.c_str(), 0644);
    // With umask 0 and an old mode of 0644, the saved file must still come out 0600. The umask is
    // restored right after the save.
    const mode_t oldMask = ::umask(0);
    TIniFile ini(path);
    ini.WriteString("S", "Password", "kumbelot");
    ini.UpdateFile();
    ::umask(oldMask);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    const std::string fresh = folder / "fresh.ini";
    // A file created by the save is 0600 as well.
    TIniFile created(fresh);
    created.WriteString("S", "K", "v");
    created.UpdateFile();
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Whichever step fails (a full disk while writing, a failed flush, close or rename), the old
// file is there, whole, and no temporary file is left beside it; the caller hears of it.
TEST(TIniFile, AFailedSaveAtAnyStepLeavesTheOldFileWhole) {
    TempFolder folder;
    const std::string path = folder / "ToviV2_Set.ini";
    const std::string old = "[GenParms]\nVersion=V2_056\nPassword=old\n";
    // Each step of the replacement fails in turn, while the 200 extra keys make the new content
    // much larger than the old.
    for (TFileWriteStep step : {TFileWriteStep::Create, TFileWriteStep::Write, TFileWriteStep::Sync,
                                TFileWriteStep::Close, TFileWriteStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        WriteText(path, old);
        TIniFile ini(path);
        ini.WriteString("GenParms", "Password", "new");
        for (int i = 0; i < 200; ++i)
            ini.WriteInteger("GenParms", "Key" + std::to_string(i), i);
        {
            // The fault is active only within this scope, so the retry below runs without it.
            FailStep fail(step);
            try {
                ini.UpdateFile();
                ADD_FAILURE() << "the failure was not reported";
            } catch (const EIniFileException& e) {
                // The message names the file's path and the system's text for ENOSPC.
                EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find(std::strerror(ENOSPC)), std::string::npos)
                    << e.what();
            }
        }
        EXPECT_EQ(ReadText(path), old);
        // Only the settings file remains, so the failed save left no temporary file beside it.
        EXPECT_EQ(Entries(folder), std::vector<std::string>{"ToviV2_Set.ini"});

        // The TIniFile still holds its unsaved changes after the failure, so a plain retry writes
        // them.
        ini.UpdateFile(); // the same content, once nothing fails
        EXPECT_EQ(TIniFile(path).ReadString("GenParms", "Password", ""), "new");
        EXPECT_EQ(TIniFile(path).ReadInteger("GenParms", "Key199", -1), 199);
        EXPECT_EQ(Entries(folder), std::vector<std::string>{"ToviV2_Set.ini"});
    }
}

// A settings file kept elsewhere and linked beside the program stays linked: the save replaces
// the file the links stand for, safely, in that file's own folder.
TEST(TIniFile, ASaveThroughSymbolicLinksReplacesTheirTargetAndKeepsThem) {
    namespace fs = std::filesystem;
    TempFolder folder;
    fs::create_directories(folder / "program");
    fs::create_directories(folder / "shared/sets");
    const std::string target = folder / "shared/sets/tovi.ini";
    // Each pair gives a link's path under the folder and the text it holds. A relative link is
    // resolved from the link's own folder, so program/a.ini holding ../shared/sets/tovi.ini
    // reaches the target.
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links; // link, what it holds
        bool targetExists;
    } cases[] = {
        {"relative", {{"program/a.ini", "../shared/sets/tovi.ini"}}, true},
        {"absolute", {{"program/a.ini", target}}, true},
        {"a chain",
         {{"program/a.ini", "../shared/b.ini"}, {"shared/b.ini", "sets/tovi.ini"}},
         true},
        {"dangling", {{"program/a.ini", "../shared/sets/tovi.ini"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's files and links but keeps the folders.
        for (const char* f : {"program", "shared"})
            for (const auto& e : fs::recursive_directory_iterator(folder / f))
                if (!e.is_directory()) fs::remove(e.path());
        for (const auto& [link, to] : c.links)
            fs::create_symlink(to, folder / link);
        if (c.targetExists) WriteText(target, "[S]\nK=old\nMine=kept\n");

        const std::string path = folder / "program/a.ini";
        TIniFile ini(path);
        // A dangling link reads as an empty file, and the save then creates the target with only
        // the new key.
        EXPECT_EQ(ini.ReadString("S", "Mine", ""), c.targetExists ? "kept" : "");
        ini.WriteString("S", "K", "new");
        ini.UpdateFile();

        for (const auto& [link, to] : c.links) {
            // The links stay links with the same text, so the save wrote through them to the file
            // they lead to.
            ASSERT_TRUE(fs::is_symlink(folder / link)) << link << " was replaced";
            EXPECT_EQ(fs::read_symlink(folder / link), to);
        }
        EXPECT_EQ(ReadText(target), c.targetExists ? "[S]\nK=new\nMine=kept\n" : "[S]\nK=new\n");
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        // The mode and the folder checked are the target's, since the replacement happens in the
        // target's own folder.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(Entries(folder / "shared/sets"), std::vector<std::string>{"tovi.ini"})
            << "no temporary file left beside the target";
    }
}

// A link that leads nowhere it can be followed to is not replaced either.
TEST(TIniFile, ALinkLoopIsReportedAndLeftAsItIs) {
    namespace fs = std::filesystem;
    TempFolder folder;
    // a.ini and b.ini point at each other, so neither can be followed to a file.
    fs::create_symlink("b.ini", folder / "a.ini");
    fs::create_symlink("a.ini", folder / "b.ini");
    TIniFile ini(folder / "a.ini");
    // The loop is refused when read, and even after Clear it is neither saved over nor moved
    // aside.
    EXPECT_TRUE(ini.Refused());
    ini.Clear();
    ini.WriteString("S", "K", "v");
    EXPECT_THROW(ini.UpdateFile(), EIniFileException);
    EXPECT_THROW(KeepFileAside(folder / "a.ini", ".invalid"), EIniFileException);
    EXPECT_TRUE(fs::is_symlink(folder / "a.ini"));
    EXPECT_TRUE(fs::is_symlink(folder / "b.ini"));
    EXPECT_EQ(Entries(folder).size(), 2u);
}

TEST(TIniFile, ASaveIntoAMissingFolderIsReported) {
    TempFolder folder;
    // The folder to write into does not exist, so UpdateFile throws.
    TIniFile ini(folder / "no-such-folder/x.ini");
    ini.WriteString("S", "K", "v");
    EXPECT_THROW(ini.UpdateFile(), EIniFileException);
}

// Each file judged bad is kept: an earlier copy is never replaced, a further one takes the next
// number.
TEST(KeepFileAside, MovesTheFileToANameNotTakenYet) {
    TempFolder folder;
    const std::string path = folder / "a.ini";
    // The first kept name adds the suffix, and each further one puts the next number from 2 before
    // it, so no earlier copy is replaced.
    const std::vector<std::string> kept = {folder / "a.ini.invalid", folder / "a.ini.2.invalid",
                                           folder / "a.ini.3.invalid"};
    for (std::size_t i = 0; i < kept.size(); ++i) {
        WriteText(path, "bad " + std::to_string(i));
        // KeepFileAside returns the name it used, and the original path is gone.
        EXPECT_EQ(KeepFileAside(path, ".invalid"), kept[i]);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(ReadText(kept[i]), "bad " + std::to_string(i));

    WriteText(path, "worse");
    {
        // With the Keep step failing, the move throws and the file stays where it was.
        FailStep fail(TFileWriteStep::Keep);
        EXPECT_THROW(KeepFileAside(path, ".invalid"), EIniFileException);
    }
    EXPECT_EQ(ReadText(path), "worse") << "untouched when it cannot be moved";
    // The three kept files and a.ini.
    EXPECT_EQ(Entries(folder).size(), 4u);
    // A missing file cannot be kept aside, and the folder stays as it was.
    EXPECT_THROW(KeepFileAside(folder / "none.ini", ".invalid"), EIniFileException);
    EXPECT_EQ(Entries(folder).size(), 4u);
}

// ---------------------------------------------------------------------------------------------
// Locale

// Qt sets the C library's locale from the environment; a German user's comma must not reach the
// file, and a file must read the same under any locale.
TEST(TIniFile, NumbersUseAPointUnderACommaLocale) {
    // CommaLocale switches to a locale with a decimal comma when one exists; the snprintf probe
    // below confirms it is in force before anything else is checked.
    CommaLocale comma;
    if (!comma.Available())
        GTEST_SKIP() << "no locale with a decimal comma is installed or can be generated "
                        "(Debian package locales-all, listed in scripts/packages.txt)";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the comma locale " << comma.Name() << " is in force";

    // The conversions keep the point under that locale and refuse "1,5".
    EXPECT_EQ(FloatToStr(47999.5), "47999.5");
    EXPECT_EQ(FloatToStr(1.5e-7), "1.5E-7");
    double value = 0;
    EXPECT_TRUE(TryStrToFloat("1.5", value));
    EXPECT_DOUBLE_EQ(value, 1.5);
    EXPECT_FALSE(TryStrToFloat("1,5", value));

    TempFolder folder;
    const std::string path = folder / "locale.ini";
    {
        TIniFile ini(path);
        ini.WriteFloat("S", "Rate", 47999.6903);
        ini.WriteFloat("S", "Tiny", -2.5e-9);
        ini.WriteInteger("S", "Big", 1234567);
        ini.UpdateFile();
    }
    // The file text shows the point, and the capital-E form for -2.5E-9.
    EXPECT_EQ(ReadText(path), "[S]\nRate=47999.6903\nTiny=-2.5E-9\nBig=1234567\n");
    const TIniFile ini(path);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Rate", 0), 47999.6903);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "Tiny", 0), -2.5e-9);
    EXPECT_EQ(ini.ReadInteger("S", "Big", 0), 1234567);
}

} // namespace
