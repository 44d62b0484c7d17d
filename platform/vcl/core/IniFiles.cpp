#include "IniFiles.h"

#include "Components.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---- lines ----

enum class LineKind { Other, Section, Key };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::string_view name;
    std::string_view value;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

bool HasOuterQuotes(std::string_view s) {
    return s.size() >= 2 && IsQuote(s.front()) && s.back() == s.front();
}

ParsedLine Parse(std::string_view line) {
    const std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';') return {};
    if (t.front() == '[') {
        const std::size_t close = t.find(']');
        if (close == std::string_view::npos) return {};
        return {LineKind::Section, Trim(t.substr(1, close - 1)), {}};
    }
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) return {};
    const std::string_view name = Trim(t.substr(0, eq));
    if (name.empty()) return {};
    std::string_view value = Trim(t.substr(eq + 1));
    if (HasOuterQuotes(value)) value = value.substr(1, value.size() - 2);
    return {LineKind::Key, name, value};
}

// ASCII only: the C library's case rules follow the locale, which must not change lookups.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// CR, LF and NUL would end the line (or the text) early and let a value forge keys of its own.
std::string Sanitised(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    return s;
}

// Cut to at most `bytes` bytes without splitting a UTF-8 sequence.
void CutUtf8(std::string& s, std::size_t bytes) {
    if (s.size() <= bytes) return;
    std::size_t n = bytes;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    s.resize(n);
}

// The key name is the program's own and short (WriteString makes sure of it).
std::string EncodedValue(const std::string& ident, const std::string& value) {
    std::string v = Sanitised(value);
    const std::size_t room = TIniFile::MaxLineLength - ident.size() - 1;
    if (v.size() > room) CutUtf8(v, room - 2); // two left for the quotes it may then need
    const bool readChanges =
        !v.empty() && (IsBlank(v.front()) || IsBlank(v.back()) || HasOuterQuotes(v));
    return readChanges ? '"' + v + '"' : v;
}

// ---- the safe replacement ----

std::mutex faultMutex;
TFileWriteFault writeFault;

int Fault(TFileWriteStep step) {
    std::lock_guard lock(faultMutex);
    return writeFault ? writeFault(step) : 0;
}

[[noreturn]] void Fail(const std::string& fileName, const char* what, int error) {
    throw EIniFileException(fileName + ": " + what + " failed: " + std::strerror(error));
}

std::string FolderOf(const std::string& fileName) {
    const std::size_t slash = fileName.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : fileName.substr(0, slash);
}

std::string BaseName(const std::string& fileName) {
    const std::size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

// Writes all of data; on failure returns the errno value. A fault injected at this step writes
// half of the data first, as a disk that fills up would.
int WriteAll(int fd, const std::string& data) {
    std::size_t length = data.size();
    const int injected = Fault(TFileWriteStep::Write);
    if (injected != 0) length /= 2;
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, data.data() + done, length - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return injected;
}

// Runs one step unless a fault is injected there; the errno value of the failure, or 0.
template <class Call> int Step(TFileWriteStep step, Call call) {
    if (const int injected = Fault(step)) return injected;
    return call() ? 0 : errno;
}

// The file a name stands for: symbolic links are followed to the last one's target, so that a
// save replaces that file in its own folder and the links stay. A relative target counts from
// its link's folder.
std::string LinkTarget(const std::string& fileName) {
    std::string name = fileName;
    for (int links = 0; links < 40; ++links) { // as many as the system follows itself
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(name.c_str(), target.data(), target.size());
        if (n < 0) Fail(fileName, "reading the link", errno);
        if (static_cast<std::size_t>(n) >= target.size())
            Fail(fileName, "reading the link", ENAMETOOLONG);
        target.resize(static_cast<std::size_t>(n));
        name = target.front() == '/' ? target : FolderOf(name) + "/" + target;
    }
    Fail(fileName, "following its links", ELOOP);
}

// A name that holds something other than a regular file (a folder, a named pipe, a device) is
// neither replaced nor moved aside: it is no settings file, and whoever put it there meant it.
void RefuseUnlessRegular(const std::string& fileName) {
    struct stat st {};
    if (::lstat(fileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw EIniFileException(fileName + ": left as it is, since it is not a regular file");
}

// Renames, unless the new name is taken: an earlier copy kept there is never replaced.
bool MoveUnlessTaken(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: the name is looked at first, which leaves a moment in
    // which another program could take it.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

void ReplaceFile(const std::string& fileName, const std::string& content) {
    RefuseUnlessRegular(fileName);
    const std::string folder = FolderOf(fileName);
    std::string temp = folder + "/." + BaseName(fileName) + ".XXXXXX";
    int fd = -1;
    int error = Step(TFileWriteStep::Create, [&] { return (fd = ::mkstemp(temp.data())) >= 0; });
    if (error != 0) Fail(fileName, "creating a temporary file", error);

    // From here on the temporary file goes again whatever fails.
    const char* what = nullptr;
    if ((error = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 ? 0 : errno) != 0) {
        what = "setting the permissions";
    } else if ((error = WriteAll(fd, content)) != 0) {
        what = "writing";
    } else if ((error = Step(TFileWriteStep::Sync, [&] { return ::fsync(fd) == 0; })) != 0) {
        what = "flushing to disk";
    }
    // The descriptor is closed in any case; an injected fault only changes the outcome.
    int closeError = ::close(fd) == 0 ? 0 : errno;
    if (const int injected = Fault(TFileWriteStep::Close)) closeError = injected;
    if (what == nullptr && closeError != 0) {
        what = "closing";
        error = closeError;
    }
    if (what == nullptr) {
        error = Step(TFileWriteStep::Rename,
                     [&] { return ::rename(temp.c_str(), fileName.c_str()) == 0; });
        if (error != 0) what = "replacing the file";
    }
    if (what != nullptr) {
        ::unlink(temp.c_str());
        Fail(fileName, what, error);
    }
    // The rename itself reaches the disk with the folder; a folder that cannot be flushed
    // (some file systems refuse) still holds the new file, so this is best effort.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

TIniFile::TIniFile(const std::string& FileName) : fileName_(FileName) {
    // Opened without blocking: opening a named pipe (or a device) for reading may wait for good
    // for a writer. Only a regular file is read, blocking as usual.
    const int fd = ::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        existed_ = errno != ENOENT && errno != ENOTDIR;
        if (existed_) {
            refused_ = true;
            refusal_ = std::string("cannot be opened: ") + std::strerror(errno);
        }
        return;
    }
    existed_ = true;
    std::string data;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        refusal_ = "not a regular file";
    } else if (static_cast<unsigned long long>(st.st_size) > MaxFileSize) {
        refusal_ = "larger than " + std::to_string(MaxFileSize) + " bytes";
    } else {
        // Read one byte past the limit, so that a file grown since fstat is refused as well.
        char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                refusal_ = std::string("cannot be read: ") + std::strerror(errno);
                break;
            }
            if (n == 0) break;
            data.append(buffer, static_cast<std::size_t>(n));
            if (data.size() > MaxFileSize) {
                refusal_ = "larger than " + std::to_string(MaxFileSize) + " bytes";
                break;
            }
        }
    }
    ::close(fd);
    if (refusal_.empty()) {
        std::string_view text = data;
        if (text.substr(0, 3) == "\xEF\xBB\xBF") {
            bom_ = true;
            text.remove_prefix(3);
        }
        bool firstEnding = true;
        while (!text.empty()) {
            // A line ends at LF, at CRLF or at a lone CR (files from old Macintosh editors).
            const std::size_t end = text.find_first_of("\r\n");
            const std::string_view line = text.substr(0, end);
            std::size_t ending = 0;
            if (end != std::string_view::npos) ending = text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
            if (ending != 0 && firstEnding) {
                eol_ = std::string(text.substr(end, ending));
                firstEnding = false;
            }
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + ending);
            if (line.size() > MaxLineLength) {
                refusal_ = "a line is longer than " + std::to_string(MaxLineLength) + " bytes";
                break;
            }
            lines_.emplace_back(line);
        }
    }
    if (!refusal_.empty()) {
        refused_ = true;
        lines_.clear();
    }
}

int TIniFile::FindSection(const std::string& Section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const ParsedLine p = Parse(lines_[i]);
        if (p.kind == LineKind::Section && SameName(p.name, Section)) return static_cast<int>(i);
    }
    return -1;
}

int TIniFile::SectionEnd(int header) const {
    std::size_t i = static_cast<std::size_t>(header) + 1;
    while (i < lines_.size() && Parse(lines_[i]).kind != LineKind::Section)
        ++i;
    return static_cast<int>(i);
}

int TIniFile::FindKey(int header, const std::string& Ident) const {
    const int end = SectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const ParsedLine p = Parse(lines_[static_cast<std::size_t>(i)]);
        if (p.kind == LineKind::Key && SameName(p.name, Ident)) return i;
    }
    return -1;
}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) const {
    const int header = FindSection(Section);
    if (header < 0) return Default;
    const int key = FindKey(header, Ident);
    if (key < 0) return Default;
    return std::string(Parse(lines_[static_cast<std::size_t>(key)]).value);
}

int TIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int Default) const {
    return StrToIntDef(ReadString(Section, Ident, ""), Default);
}

double TIniFile::ReadFloat(const std::string& Section, const std::string& Ident,
                           double Default) const {
    return StrToFloatDef(ReadString(Section, Ident, ""), Default);
}

bool TIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) const {
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident,
                           const std::string& Value) {
    const std::string ident = Sanitised(Ident);
    // Names are the program's own; one that leaves no room for a value is a mistake, and a line
    // too long would make the whole file unreadable.
    if (ident.size() + Section.size() + 8 > MaxLineLength)
        throw EIniFileException(fileName_ + ": the key name " + ident.substr(0, 40) +
                                "... is too long");
    const std::string line = ident + "=" + EncodedValue(ident, Value);
    const int header = FindSection(Section);
    if (header < 0) {
        lines_.push_back("[" + Sanitised(Section) + "]");
        lines_.push_back(line);
        return;
    }
    const int key = FindKey(header, Ident);
    if (key >= 0) {
        lines_[static_cast<std::size_t>(key)] = line;
        return;
    }
    // After the section's last line that is not blank, so that blank lines between sections stay
    // between them.
    int at = SectionEnd(header);
    while (at > header + 1 && Trim(lines_[static_cast<std::size_t>(at - 1)]).empty())
        --at;
    lines_.insert(lines_.begin() + at, line);
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int Value) {
    WriteString(Section, Ident, std::to_string(Value));
}

void TIniFile::WriteFloat(const std::string& Section, const std::string& Ident, double Value) {
    WriteString(Section, Ident, FloatToStr(Value));
}

void TIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
    WriteString(Section, Ident, Value ? "1" : "0");
}

bool TIniFile::SectionExists(const std::string& Section) const {
    return FindSection(Section) >= 0;
}

bool TIniFile::ValueExists(const std::string& Section, const std::string& Ident) const {
    const int header = FindSection(Section);
    return header >= 0 && FindKey(header, Ident) >= 0;
}

void TIniFile::ReadSection(const std::string& Section, TStrings& Strings) const {
    Strings.Clear();
    const int header = FindSection(Section);
    if (header < 0) return;
    const int end = SectionEnd(header);
    std::vector<std::string> names;
    for (int i = header + 1; i < end; ++i) {
        const ParsedLine p = Parse(lines_[static_cast<std::size_t>(i)]);
        if (p.kind != LineKind::Key) continue;
        bool seen = false;
        for (const auto& n : names)
            seen = seen || SameName(n, p.name);
        if (!seen) {
            names.emplace_back(p.name);
            Strings.Add(names.back());
        }
    }
}

void TIniFile::EraseSection(const std::string& Section) {
    for (int header = FindSection(Section); header >= 0; header = FindSection(Section))
        lines_.erase(lines_.begin() + header, lines_.begin() + SectionEnd(header));
}

void TIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
    const int header = FindSection(Section);
    if (header < 0) return;
    for (int key = FindKey(header, Ident); key >= 0; key = FindKey(header, Ident))
        lines_.erase(lines_.begin() + key);
}

void TIniFile::Clear() {
    lines_.clear();
    refused_ = false;
    refusal_.clear();
}

std::string TIniFile::Content() const {
    std::string text = bom_ ? "\xEF\xBB\xBF" : "";
    for (const auto& line : lines_)
        text += line + eol_;
    return text;
}

void TIniFile::KeepWithin(std::size_t bytes, const std::string& Section,
                          const std::vector<std::string>& Idents) {
    std::vector<bool> kept(lines_.size(), false);
    if (const int header = FindSection(Section); header >= 0) {
        kept[static_cast<std::size_t>(header)] = true;
        for (const std::string& ident : Idents)
            if (const int key = FindKey(header, ident); key >= 0)
                kept[static_cast<std::size_t>(key)] = true;
    }
    std::size_t size = Content().size();
    for (std::size_t i = lines_.size(); i-- > 0 && size > bytes;) {
        if (kept[i]) continue;
        size -= lines_[i].size() + eol_.size();
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void TIniFile::UpdateFile() {
    if (refused_)
        throw EIniFileException(fileName_ + ": not replaced, since it could not be read (" +
                                refusal_ + ")");
    const std::string content = Content();
    if (content.size() > MaxFileSize)
        throw EIniFileException(fileName_ + ": not written, since it would be larger than " +
                                std::to_string(MaxFileSize) + " bytes");
    ReplaceFile(LinkTarget(fileName_), content);
}

TFileWriteFault SetFileWriteFault(TFileWriteFault fault) {
    std::lock_guard lock(faultMutex);
    std::swap(writeFault, fault);
    return fault;
}

std::string KeepFileAside(const std::string& FileName, const std::string& Ending) {
    const std::string file = LinkTarget(FileName);
    RefuseUnlessRegular(file);
    for (int n = 1; n <= MaxKeptCopies; ++n) {
        const std::string kept = file + (n == 1 ? "" : "." + std::to_string(n)) + Ending;
        const int error = Step(TFileWriteStep::Keep, [&] { return MoveUnlessTaken(file, kept); });
        if (error == EEXIST) continue;
        if (error != 0) Fail(FileName, ("moving it to " + kept).c_str(), error);
        return kept;
    }
    Fail(FileName, "keeping it aside", EEXIST);
}
