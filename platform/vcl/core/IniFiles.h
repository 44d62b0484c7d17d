#pragma once
// TIniFile: the class library's INI file, with the lookup rules of the Windows profile calls
// that settings code relies on, and a whole-file, crash-safe save.
//
// Reading: sections and keys are matched ignoring (ASCII) case and the first match wins; keys
// before any section and lines beginning with ";" are not keys. A value is trimmed of blanks
// and loses one pair of matching outer quotes ("..." or '...'). Lines end in LF, CRLF or a lone
// CR; a UTF-8 byte-order mark is skipped. A file larger than MaxFileSize or with a line longer
// than MaxLineLength is refused as a whole (Refused()), never read in part, and so is anything
// that is not a regular file (a named pipe is not waited on).
//
// Writing changes the text held in memory; UpdateFile writes it to disk: to a temporary file in
// the same folder (mode 0600, since settings files hold a password), flushed to the disk and
// renamed over the old file, so that a crash or a full disk leaves the old file whole. A name
// that is a symbolic link is written through: the file it stands for is replaced so, in that
// file's folder, and the link stays. Lines that are not touched (other sections, comments,
// unknown keys) are kept as they were.
// Numbers are written and read with "." as decimal separator whatever the locale.

#include "SysUtils.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class TStrings;

class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

class TIniFile {
public:
    static constexpr std::size_t MaxFileSize = 1 << 20;
    static constexpr std::size_t MaxLineLength = 4096;

    // Reads the file when it exists; never throws for its content (see Refused).
    explicit TIniFile(const std::string& FileName);

    const std::string& FileName() const { return fileName_; }
    // The file was there when this object was made (readable or not).
    bool Existed() const { return existed_; }
    // The file was there but was not read: too large, a line too long, not a regular file or
    // not readable. Every read then gives its default, and UpdateFile refuses to replace the
    // file until Clear() has been called, so that content nobody has seen is never lost (and
    // what is not a regular file, not even then).
    bool Refused() const { return refused_; }
    const std::string& RefusalReason() const { return refusal_; }

    // A key that is present with an empty value reads as "", not as the default.
    std::string ReadString(const std::string& Section, const std::string& Ident,
                           const std::string& Default) const;
    // Decimal or "0x" hexadecimal; an empty value or one that is no integer gives the default.
    int ReadInteger(const std::string& Section, const std::string& Ident, int Default) const;
    double ReadFloat(const std::string& Section, const std::string& Ident, double Default) const;
    // Read as an integer: any value other than 0 is true.
    bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) const;

    // Replaces the first matching key's line, or adds the key at the end of its section (the
    // section at the end of the file when it has none). CR, LF and NUL in the value become
    // blanks, so a value can never start a line of its own; a value that reading would change
    // (blanks at its ends, matching outer quotes) is written in quotes. A value that would make
    // the line longer than MaxLineLength is cut at a character boundary.
    void WriteString(const std::string& Section, const std::string& Ident,
                     const std::string& Value);
    void WriteInteger(const std::string& Section, const std::string& Ident, int Value);
    void WriteFloat(const std::string& Section, const std::string& Ident, double Value);
    void WriteBool(const std::string& Section, const std::string& Ident, bool Value);

    bool SectionExists(const std::string& Section) const;
    bool ValueExists(const std::string& Section, const std::string& Ident) const;
    // The key names of the section, each once, in file order.
    void ReadSection(const std::string& Section, TStrings& Strings) const;
    // Removes every section of that name with all its lines.
    void EraseSection(const std::string& Section);
    // Removes the key from the section (every line of it, so that no older duplicate shows).
    void DeleteKey(const std::string& Section, const std::string& Ident);
    // Forgets the whole content, also of a refused file, which UpdateFile may then replace.
    void Clear();
    // Drops lines, the last first, until the text to be written is at most `bytes` long; the
    // section's header and these keys of it (the lines the reads find) always stay.
    void KeepWithin(std::size_t bytes, const std::string& Section,
                    const std::vector<std::string>& Idents);

    // Writes the content to the file safely (see above); raises EIniFileException naming the
    // file, the step and the system's reason when it cannot, and the old file then stays. The
    // text is at most MaxFileSize bytes (see KeepWithin), or it is not written.
    void UpdateFile();

private:
    int FindSection(const std::string& Section) const;       // line index of the header, or -1
    int SectionEnd(int header) const;                        // index after the section's lines
    int FindKey(int header, const std::string& Ident) const; // line index, or -1
    std::string Content() const;

    std::string fileName_;
    std::vector<std::string> lines_;
    bool existed_ = false;
    bool refused_ = false;
    std::string refusal_;
    bool bom_ = false;
    std::string eol_ = "\n"; // the file's first line ending, which a save keeps
};

// The steps of a safe file replacement, for tests that make one of them fail.
enum class TFileWriteStep { Create, Write, Sync, Close, Rename, Keep };

// Asked before each step; a non-zero errno value makes the step fail as if the system had
// refused it (a failed Write has written part of the data first). Returns the previous function;
// an empty function removes it.
using TFileWriteFault = std::function<int(TFileWriteStep)>;
TFileWriteFault SetFileWriteFault(TFileWriteFault fault);

// How many copies of one file KeepFileAside keeps.
constexpr int MaxKeptCopies = 1000;

// Moves the file FileName (through its links: the file they stand for) aside before a new file
// takes its name: to its name followed by Ending, or, while that is taken by an earlier copy, by
// ".2", ".3" ... and Ending, so that no copy is ever replaced. Returns the name it was kept
// under. Raises EIniFileException when it cannot, or when FileName is no regular file; the file
// is then untouched.
std::string KeepFileAside(const std::string& FileName, const std::string& Ending);
