#pragma once
// The WAV files a run of the program left in a folder, with what their headers state: each must
// state its data exactly (a header written at the close, after the last sample).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

struct TWavFile {
    std::string name;
    std::uintmax_t size = 0;
    std::uint32_t riff = 0, data = 0;
    std::string bytes;
};

inline std::uint32_t LE32(const std::string& b, std::size_t at) {
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(b[at + 2])) << 16 |
           std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

// The WAV files in the folder, by name.
inline std::map<std::string, TWavFile> WavFiles(const std::filesystem::path& folder) {
    std::map<std::string, TWavFile> files;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        if (entry.path().extension() != ".wav") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        TWavFile file{entry.path().filename().string(), bytes.size(), 0, 0, bytes};
        if (bytes.size() >= 44) {
            file.riff = LE32(bytes, 4);
            file.data = LE32(bytes, 40);
        }
        files[file.name] = file;
    }
    return files;
}

inline void ExpectHeaderStatesItsData(const TWavFile& file) {
    SCOPED_TRACE(file.name);
    EXPECT_EQ(file.riff, file.data + 36);
    EXPECT_EQ(file.size, file.data + 44u);
}
