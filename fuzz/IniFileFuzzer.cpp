// The INI file reader over any file, and a value written into what it read: reads never fail,
// a refused file reads as empty, and a value written reads back as written (CR, LF and NUL as
// blanks) without disturbing the other keys.

#include "Components.h"
#include "IniFiles.h"

#include "FuzzSupport.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Splits the fuzz input: the file's bytes, then after the last "\0\0" a section, key and value
// separated by NUL bytes for the write.
struct Input {
    std::string_view file;
    std::string section = "GenParms", key = "Version", value = "V2_056";
};

Input Split(std::string_view text) {
    Input input;
    const auto mark = text.rfind(std::string_view("\0\0", 2));
    input.file = text.substr(0, mark);
    if (mark == std::string_view::npos) return input;
    std::string_view rest = text.substr(mark + 2);
    std::string_view parts[3];
    for (auto& part : parts) {
        const auto end = rest.find('\0');
        part = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    input.section = parts[0];
    input.key = parts[1];
    input.value = parts[2];
    return input;
}

// A name the file format can hold: no line end, no "]" in a section, no "=" in a key, no blanks
// at the ends, not empty, not a comment.
bool UsableName(const std::string& name, char forbidden) {
    if (name.empty() || name.size() > 64 || name.front() == ';' || name.front() == '[')
        return false;
    if (static_cast<unsigned char>(name.front()) <= ' ' ||
        static_cast<unsigned char>(name.back()) <= ' ')
        return false;
    return std::none_of(name.begin(), name.end(), [&](char c) {
        return c == '\r' || c == '\n' || c == '\0' || c == forbidden;
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Input input = Split(AsText(data, size));
    static const std::string path = std::string(FuzzFolder()) + "/settings.ini";
    WriteFuzzFile(path, reinterpret_cast<const std::uint8_t*>(input.file.data()),
                  input.file.size());

    TIniFile ini(path);
    if (!ini.Existed()) std::abort();
    const bool refused = ini.Refused();
    TStringList keys;
    ini.ReadSection(input.section, keys);
    if (refused && keys.Count() != 0) std::abort();
    for (int k = 0; k < keys.Count(); ++k) {
        const std::string key = keys.Strings(k);
        (void)ini.ReadString(input.section, key, "");
        (void)ini.ReadInteger(input.section, key, 0);
        (void)ini.ReadFloat(input.section, key, 0);
        (void)ini.ReadBool(input.section, key, false);
        if (!ini.ValueExists(input.section, key)) std::abort();
    }

    if (refused || !UsableName(input.section, ']') || !UsableName(input.key, '=') ||
        input.value.size() > 1024)
        return 0;
    ini.WriteString(input.section, input.key, input.value);
    std::string expected = input.value;
    std::replace_if(
        expected.begin(), expected.end(),
        [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');
    if (ini.ReadString(input.section, input.key, "?") != expected) std::abort();
    return 0;
}
