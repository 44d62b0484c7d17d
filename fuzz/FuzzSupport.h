#pragma once
// What the fuzz targets share: a private folder for the files a reader must open by name, and
// the program state that the readers report to, with every message box answered at once.

#include "Dialogs.h"
#include "MainState.h"

#include "support/RecordingMainForm.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

// A folder of its own for the whole run, removed at exit (libFuzzer ends with exit()). Its name
// lives in a plain array, which no destructor takes away before the removal runs.
inline const char* FuzzFolder() {
    static char folder[4096];
    if (!folder[0]) {
        const char* tmp = std::getenv("TMPDIR");
        const std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tovi-fuzz-XXXXXX";
        if (pattern.size() >= sizeof folder) std::abort();
        pattern.copy(folder, pattern.size());
        if (!::mkdtemp(folder)) std::abort();
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(folder, error);
        });
    }
    return folder;
}

// Writes the bytes to the file (replacing it); aborts when it cannot, since a run that cannot
// write its input tests nothing.
inline void WriteFuzzFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size && std::fwrite(data, 1, size, file) != size) std::abort();
    if (std::fclose(file) != 0) std::abort();
}

// The GUI thread is this one, MainForm a recording state, and every box is answered "OK" as a
// user would; a target clears the recorded actions after each input so memory stays flat.
inline TRecordingMainForm& FuzzMainForm() {
    static TRecordingMainForm* form = [] {
        SetMainThread();
        static TRecordingMainForm state;
        MainForm = &state;
        MsgOwner = FakeMainWindow();
        SetMessageBoxHandler([](const MessageBoxRequest&) { return IDOK; });
        return &state;
    }();
    return *form;
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}
