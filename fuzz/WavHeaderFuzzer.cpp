// The WAV replay's header reader over any file: a file is opened for replay or refused with a
// box, never read past its end, and an opened file states a sample count that is not negative.

#include "File_io.h"

#include "FuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TRecordingMainForm& form = FuzzMainForm();
    static const std::string path = std::string(FuzzFolder()) + "/replay.wav";
    WriteFuzzFile(path, data, size);
    if (OpenReplayFile(path) == 0) {
        if (!Replaying || !ReplayFile || ReplaySampleCount < 0) std::abort();
        CloseReplayFile();
    }
    form.ClearActions();
    return 0;
}
