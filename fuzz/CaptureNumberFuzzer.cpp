// The capture numbers read from file names: ParseCaptureNumber agrees with the C library's
// strtoll, saturated, on any text; CountCaptureFiles over a folder of any names counts exactly
// the names that begin with the base name and end with the extension, and its highest number
// never leaves the range that the next number still fits.

#include "CaptureFiles.h"

#include "FuzzSupport.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

int ReferenceNumber(std::string_view text) {
    const std::string nul(text.substr(0, text.find('\0')));
    errno = 0;
    const long long value = std::strtoll(nul.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(value, -MaxCaptureNumber, MaxCaptureNumber));
}

// A name a directory can hold.
bool UsableFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.size() <= 255 &&
           name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = AsText(data, size);
    if (ParseCaptureNumber(text) != ReferenceNumber(text)) std::abort();
    if (size < 2) return 0;

    // The first byte chooses the format; then the prefix's base name and the names, one a line.
    namespace fs = std::filesystem;
    const int imgType = static_cast<int>(data[0] % 5) - 1;
    std::vector<std::string> lines;
    for (std::string_view rest = text.substr(1); !rest.empty();) {
        const auto end = rest.find('\n');
        lines.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    if (lines.empty() || lines.size() > 64) return 0;
    const std::string base = lines[0];
    if (base.find('/') != std::string::npos || base.find('\0') != std::string::npos) return 0;

    static const fs::path folder = fs::path(FuzzFolder()) / "captures";
    fs::remove_all(folder);
    fs::create_directory(folder);
    std::vector<std::string> names;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        if (!UsableFileName(lines[k]) ||
            std::find(names.begin(), names.end(), lines[k]) != names.end())
            continue;
        std::FILE* file = std::fopen((folder / lines[k]).c_str(), "wb");
        if (!file) continue; // a name the file system refuses
        std::fclose(file);
        names.push_back(lines[k]);
    }

    const std::string ext = CaptureExtension(imgType);
    int expected = 0;
    for (const std::string& name : names)
        expected += name.size() >= base.size() + ext.size() && name.rfind(base, 0) == 0 &&
                    name.compare(name.size() - ext.size(), ext.size(), ext) == 0;
    const TCaptureCount count = CountCaptureFiles((folder / base).string(), imgType);
    if (count.Files != expected) std::abort();
    if (count.HighestCaptureNumber < -1 || count.HighestCaptureNumber > MaxCaptureNumber)
        std::abort();
    if (count.Files == 0 && count.HighestCaptureNumber != -1) std::abort();
    (void)NextCaptureNumber(count.HighestCaptureNumber, false);
    return 0;
}
