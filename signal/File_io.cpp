#include "File_io.h"

#include "MainState.h"
#include "SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

FileHandle RecordFile;
std::uint32_t RiffSize = 0, DataSize = 0;
std::atomic<bool> RecordingOpen{false};
std::atomic<bool> SplitRecording{false};
std::uint32_t SplitLimit = 0;
std::uint32_t SplitBytes = 0;
int SplitNumber = 0;
std::uint32_t WavDataLimit = MaxWavDataBytes;

FileHandle ReplayFile;
std::atomic<bool> Replaying{false};
bool ReplayEightBit = false;
int ReplaySampleCount = 0;
Ipp16s ReplayBlock[ReplayBlockSamples] = {};
std::atomic<int> ReplayBlockCount{0};

namespace {

constexpr const char* CaptionStart = "Tovi V2 - build 056, Input Source = ";

// The recording is written by the processing thread while the record controls (GUI thread) and
// the capture thread may close it; the file and its counters change hands under this lock. It
// is held across the writes to the file, which may not return (a network folder that no longer
// answers), so the GUI thread never takes it itself: its closes run on a thread of their own
// that it waits for within a bound (CloseRecordFileWithin). It is never held while waiting for
// the GUI thread.
std::recursive_mutex recordMutex;
// Closes handed to a thread of their own that have not ended yet.
std::atomic<int> closesUnderway{0};

// The sizes the open recording's header states on disk, and when they were written.
std::uint32_t statedDataSize = 0;
std::chrono::steady_clock::time_point statedAt;
// The header of a growing recording is brought up to date after each second of audio written,
// and each second of time (a slow stream: the Res modes), so that a file whose program was
// killed, or whose machine lost its power, states all but its last second.
constexpr auto HeaderRefreshInterval = std::chrono::seconds(1);
constexpr std::uint32_t HeaderRefreshBytes = WavRecordRate * 2;

// The replay file is read by the replay thread and closed by the GUI thread.
std::mutex replayFileMutex;
// Bytes of the data chunk not yet read: chunks after the samples are not replayed as samples.
std::uint64_t replayBytesLeft = 0;

// Hand-over of ReplayBlock to the processing thread.
std::mutex replayBlockMutex;
bool replayBlockPending = false;
EventHandle replayTakenEvent = CreateEvent(false, false);

constexpr off_t WavHeaderBytes = 44;

void putLE16(unsigned char* p, unsigned value) {
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
}

void putLE32(unsigned char* p, std::uint32_t value) {
    putLE16(p, value & 0xFFFF);
    putLE16(p + 2, value >> 16);
}

bool writeAll(std::FILE* file, const void* data, std::size_t size) {
    return std::fwrite(data, 1, size, file) == size;
}

// The 44-byte header of a recording that states `dataSize` bytes of samples: the RIFF chunk's
// 12 bytes, the fmt chunk's 24 and the data chunk's 8.
using WavHeader = unsigned char[WavHeaderBytes];
void makeHeader(WavHeader& header, std::uint32_t riffSize, std::uint32_t dataSize) {
    std::memcpy(header, "RIFF", 4);
    putLE32(header + 4, riffSize);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    putLE32(header + 16, 16);
    putLE16(header + 20, 1); // PCM
    putLE16(header + 22, 1); // mono
    putLE32(header + 24, WavRecordRate);
    putLE32(header + 28, WavRecordRate * 2);
    putLE16(header + 32, 2);
    putLE16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    putLE32(header + 40, dataSize);
}

// With recordMutex held: the header's two sizes (and what lies between them) written in place,
// in one write, so that no end of the program can leave one without the other. pwrite leaves
// the position where the samples go on where it is.
void writeStatedSizes() {
    WavHeader header;
    makeHeader(header, RiffSize + 36, DataSize);
    // A header that could not be brought up to date is tried again later, and at the close.
    if (pwrite(fileno(RecordFile.get()), header + 4, WavHeaderBytes - 4, 4) == WavHeaderBytes - 4)
        statedDataSize = DataSize;
    statedAt = std::chrono::steady_clock::now();
}

// With recordMutex held, after samples were written: the header states them once enough has
// been written or enough time has passed since it last did.
void keepHeaderCurrent() {
    if (DataSize - statedDataSize >= HeaderRefreshBytes ||
        std::chrono::steady_clock::now() - statedAt >= HeaderRefreshInterval)
        writeStatedSizes();
}

// With recordMutex held: patches the two sizes and closes the file; RecordPath is emptied
// unless the caller is about to reuse it.
void finishRecordFile(bool emptyPath = true) {
    if (!RecordFile) return;
    writeStatedSizes();
    RecordFile.reset();
    if (emptyPath) MainForm->RecordPath.clear();
}

std::string settingsName() {
    const std::string& name = MainForm->SetName;
    return !name.empty() && name[0] == '*' ? "Last Used" : name;
}

std::uint32_t readLE32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

int refuse(const std::string& text) {
    WarnBox(text);
    return 1;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Recording

namespace {

// A recording never begins a file over one that is already on disk: a name that is taken is
// written as "<name>-1.wav", else "<name>-2.wav" and so on, the first that is free.
constexpr int MaxDerivedRecordNames = 9999;

std::string derivedRecordName(const std::string& path, int k) {
    const bool wav = path.size() >= 4 && path.compare(path.size() - 4, 4, ".wav") == 0;
    return (wav ? path.substr(0, path.size() - 4) : path) + "-" + std::to_string(k) + ".wav";
}

// Opens a recording file for writing: a new file only (O_EXCL), so that nothing on disk is ever
// truncated, unless `replace` is set for the name the user chose in the save dialog. Only a
// regular file is written: the open never waits for a reader of a named pipe while it holds the
// lock that the Stop button waits for. -1 (errno set by the open) when it cannot be opened.
int openRecordDescriptor(const std::string& path, bool replace) {
    const int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | (replace ? 0 : O_EXCL);
    const int descriptor = open(path.c_str(), flags, 0666);
    if (descriptor < 0 || !KeepRegularFile(descriptor)) return -1;
    if (replace && ftruncate(descriptor, 0) != 0) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

// A file whose header could not be written (a full disk) is no WAV file: it is removed again,
// as long as the name still holds the file that was opened.
void removeHeaderless(int descriptor, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    if (fstat(descriptor, &opened) == 0 && stat(path.c_str(), &named) == 0 &&
        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
        unlink(path.c_str());
}

// The recording's first file is the name chosen in the save dialog, the user's to replace; the
// names made by the program (split files, synchronised files) never replace anything.
bool userChosenName() {
    return !MainForm->SyncWavSave && !SplitRecording;
}

// With recordMutex held: creates RecordPath with the header (under a derived name when it is
// taken and may not be replaced) and leaves the name used in RecordPath.
bool createRecordFile(bool replace) {
    finishRecordFile(false); // an open recording is finished, never dropped unpatched
    std::string path = MainForm->RecordPath;
    int descriptor = openRecordDescriptor(path, replace);
    for (int k = 1; descriptor < 0 && !replace && errno == EEXIST && k <= MaxDerivedRecordNames;
         ++k) {
        path = derivedRecordName(MainForm->RecordPath, k);
        descriptor = openRecordDescriptor(path, false);
    }
    if (descriptor < 0) return false;
    FileHandle file(fdopen(descriptor, "wb"));
    if (!file) {
        removeHeaderless(descriptor, path);
        close(descriptor);
        return false;
    }
    // Unbuffered, so that a full disk shows at the block that did not fit, not a few later.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    RiffSize = 0;
    DataSize = 0;
    statedDataSize = 0;
    statedAt = std::chrono::steady_clock::now();

    WavHeader header;
    makeHeader(header, 0, 0);
    if (!writeAll(file.get(), header, sizeof header)) {
        removeHeaderless(fileno(file.get()), path);
        return false;
    }

    RecordFile = std::move(file);
    MainForm->RecordPath = path;
    MainForm->WavState = 2;
    RecordingOpen = true;
    return true;
}

// With recordMutex held, after a block was written short (a full disk): the file is cut back to
// the samples its header will state, so that it stays a whole WAV file whatever the disk took.
void cutToStatedSize() {
    std::clearerr(RecordFile.get());
    // Should the cut fail, the header patched at the close still states only the whole blocks.
    [[maybe_unused]] const int cut =
        ftruncate(fileno(RecordFile.get()), WavHeaderBytes + off_t{DataSize});
}

} // namespace

bool OpenRecordFile() {
    std::lock_guard lock(recordMutex);
    return createRecordFile(userChosenName());
}

bool WriteRecordBlock(const void* data, std::int16_t size) {
    if (size < 0) return false;
    bool open;
    {
        std::lock_guard lock(recordMutex);
        open = RecordFile != nullptr;
    }
    // A recording stopped by the record controls since the caller looked has nothing to open;
    // a synchronised file is opened only after the capture that begins and names it. Looked at
    // again under the lock, which keeps a Stop from slipping in before the file is created.
    auto nothingToOpen = [] {
        return MainForm->WavState == 0 || (MainForm->SyncWavSave && WaitFirstCapture);
    };
    if (!open && nothingToOpen()) return true;

    std::unique_lock lock(recordMutex);
    if (!open) {
        if (nothingToOpen()) return true;
        if (!RecordFile && !createRecordFile(userChosenName())) return false;
    }
    if (!RecordFile) return true; // closed by the record controls meanwhile
    if (MainForm->WavState == 2 && std::uint64_t{DataSize} + size > WavDataLimit) {
        // The header's sizes would wrap past 4 GiB.
        if (MainForm->SyncWavSave) {
            const std::string path = MainForm->RecordPath;
            CloseRecordFile(true);
            lock.unlock();
            TThread::Queue(nullptr, [path] {
                WarnBox(SPrintf("%s has reached the largest size of a WAV file (4 GB): "
                                "WAV saving stopped",
                                path.c_str()));
            });
            // The synchronised saving ends as after a write error, so that a later "Rec" is a
            // recording of its own instead of one more file named like a capture.
            TThread::Synchronize(nullptr, [] { MainForm->BStopClick(nullptr); });
            return true;
        }
        MainForm->RecordPath = MainForm->RecordBase + SPrintf("%05d", ++SplitNumber) + ".wav";
        SplitBytes = 0;
        if (!createRecordFile(false)) return false;
    }
    if (MainForm->WavState == 2) {
        if (!writeAll(RecordFile.get(), data, static_cast<std::size_t>(size))) {
            cutToStatedSize();
            return false;
        }
        DataSize += size;
        RiffSize += size;
        SplitBytes += size;
        keepHeaderCurrent();
    }
    if (!SplitRecording || SplitBytes < SplitLimit) return true;

    // The split file is full: on to the next number.
    CloseRecordFile(false);
    MainForm->RecordPath = MainForm->RecordBase + SPrintf("%05d", ++SplitNumber) + ".wav";
    SplitBytes = 0;
    // Opened under the same hold of the lock, so that a Stop cannot fall between the two files.
    return createRecordFile(false);
}

namespace {

// With recordMutex held: ends the recording; true when the record controls go back to their
// idle look. The state changes only under the lock: the processing thread sets it to recording
// when it creates a file under the same lock, so a Stop given during a creation would otherwise
// be undone by it, leaving "recording" without a file.
bool endRecording(bool force) {
    MainForm->WavState = 0;
    RecordingOpen = false;
    const bool idle = force || (!MainForm->SyncWavSave && !SplitRecording);
    finishRecordFile();
    return idle;
}

void showRecordControlsIdle() {
    TThread::Queue(nullptr, [] { MainForm->ShowRecordControlsIdle(); });
}

} // namespace

void CloseRecordFile(bool force) {
    std::lock_guard lock(recordMutex);
    if (endRecording(force)) showRecordControlsIdle();
}

TRecordClose CloseRecordFileWithin(bool force, std::chrono::steady_clock::time_point deadline) {
    struct Close {
        std::mutex mutex;
        std::condition_variable ended;
        bool locked = false, done = false, idle = false;
    };
    auto close = std::make_shared<Close>();
    ++closesUnderway;
    // A thread of its own, so that the caller can stop waiting for it: it may wait for the lock
    // as long as the processing thread's write takes, and then write into the file itself.
    auto run = [close, force] {
        bool idle;
        {
            std::lock_guard record(recordMutex);
            {
                std::lock_guard lock(close->mutex);
                close->locked = true;
            }
            idle = endRecording(force);
        }
        {
            std::lock_guard lock(close->mutex);
            close->done = true;
            close->idle = idle;
        }
        close->ended.notify_all();
        --closesUnderway;
    };
    try {
        std::thread(std::move(run)).detach();
    } catch (...) {
        --closesUnderway;
        throw;
    }
    std::unique_lock lock(close->mutex);
    if (!close->ended.wait_until(lock, deadline, [&] { return close->done; }))
        return close->locked ? TRecordClose::CloseStuck : TRecordClose::WriterStuck;
    const bool idle = close->idle;
    lock.unlock();
    // In the caller's thread, as CloseRecordFile would have asked for them there: a close left
    // behind asks for nothing.
    if (idle) showRecordControlsIdle();
    return TRecordClose::Closed;
}

bool RecordClosesUnderway() {
    return closesUnderway > 0;
}

// ---------------------------------------------------------------------------------------------
// Replay

int OpenReplayFile(const std::string& path) {
    const char* name = path.c_str();
    // Only a regular file is replayed.
    const int descriptor = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return refuse(SPrintf("%s : File not found", name));
    const std::string unsupported = SPrintf("%s : File in unsupported format", name);
    struct stat info {};
    if (!KeepRegularFile(descriptor, &info)) return refuse(unsupported);
    FileHandle file(fdopen(descriptor, "rb"));
    if (!file) {
        close(descriptor);
        return refuse(unsupported);
    }
    // Every chunk size is checked against the file's length, so no size in the file can send
    // the search past its end or round in circles.
    const long long fileSize = info.st_size;

    unsigned char header[36];
    if (std::fread(header, 1, sizeof header, file.get()) != sizeof header)
        return refuse(unsupported);
    auto word = [&](int i) {
        return static_cast<unsigned>(header[2 * i] | (header[2 * i + 1] << 8));
    };
    if (word(0) != 0x4952) return refuse(unsupported); // "RI"

    const long long rate = word(13) * 65536LL + word(12);
    if (rate != WavRecordRate)
        return refuse(
            SPrintf("%s : %lld unsupported sample rate (must be %d)", name, rate, WavRecordRate));

    // The fmt chunk starts at byte 12; its fields up to byte 36 have been read. A chunk of an
    // odd size is followed by a pad byte.
    const long long fmtSize = readLE32(header + 16);
    if (fmtSize < 16) return refuse(unsupported);
    long long position = 20 + fmtSize + (fmtSize & 1);

    long long dataSize = -1;
    while (position + 8 <= fileSize) {
        unsigned char chunk[8];
        if (std::fseek(file.get(), static_cast<long>(position), SEEK_SET) != 0 ||
            std::fread(chunk, 1, sizeof chunk, file.get()) != sizeof chunk)
            break;
        const long long size = readLE32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            dataSize = size;
            break;
        }
        position += 8 + size + (size & 1);
    }
    if (dataSize < 0)
        return refuse(SPrintf("%s : No data chunk found, file in unsupported format", name));

    const unsigned blockAlign = word(16);
    long long samples;
    if (blockAlign == 1)
        samples = dataSize;
    else if (blockAlign == 2)
        samples = dataSize / 2;
    else
        return refuse(SPrintf("%s : Unsupported sample format", name));

    {
        std::lock_guard lock(replayFileMutex);
        ReplayFile = std::move(file); // the file read on from the data chunk's first sample
        // A recording that was never closed states 0: its samples run to the file's end.
        replayBytesLeft = dataSize == 0 ? UINT64_MAX : static_cast<std::uint64_t>(dataSize);
    }
    ReplayEightBit = blockAlign == 1;
    ReplaySampleCount = static_cast<int>(std::min<long long>(samples, INT_MAX));
    const std::string caption =
        SPrintf("%s - Reading from %s, %d samples", CaptionStart, name, ReplaySampleCount) +
        "         Settings Loaded = " + settingsName();
    TThread::Synchronize(nullptr, [&] {
        MainForm->SetMainCaption(caption);
        // The 12000 S/s mode cannot take a 6000 S/s file.
        MainForm->SetFastCWEnabled(false);
    });
    Replaying = true;
    return 0;
}

void CloseReplayFile() {
    const std::string caption = std::string(CaptionStart) + "  Settings Loaded = " + settingsName();
    TThread::Synchronize(nullptr, [&] { MainForm->SetMainCaption(caption); });
    {
        std::lock_guard lock(replayFileMutex);
        ReplayFile.reset();
    }
    Replaying = false;
    MainForm->ReplayPath.clear();
    TThread::Synchronize(nullptr, [] { MainForm->SetFastCWEnabled(true); });
}

bool TakeReplayBlock(Ipp16s* destination) {
    {
        std::lock_guard lock(replayBlockMutex);
        if (!replayBlockPending) return false;
        std::copy(ReplayBlock, ReplayBlock + ReplayBlockSamples, destination);
        replayBlockPending = false;
    }
    SetEvent(replayTakenEvent);
    return true;
}

namespace {

bool blockPending() {
    std::lock_guard lock(replayBlockMutex);
    return replayBlockPending;
}

// Reads the next 512 samples as 16-bit values; returns how many whole samples were read.
int readReplayBlock(Ipp16s* block) {
    std::lock_guard lock(replayFileMutex);
    if (!ReplayFile) return 0;
    auto read = [](unsigned char* bytes, std::size_t size) {
        const auto got =
            std::fread(bytes, 1, std::min<std::uint64_t>(size, replayBytesLeft), ReplayFile.get());
        replayBytesLeft -= got;
        return got;
    };
    if (ReplayEightBit) {
        unsigned char bytes[ReplayBlockSamples];
        const auto got = read(bytes, sizeof bytes);
        for (std::size_t k = 0; k < got; ++k)
            block[k] = static_cast<Ipp16s>(bytes[k] * 255 - 32640);
        return static_cast<int>(got);
    }
    unsigned char bytes[2 * ReplayBlockSamples];
    const auto got = read(bytes, sizeof bytes) / 2;
    for (std::size_t k = 0; k < got; ++k)
        block[k] = static_cast<Ipp16s>(bytes[2 * k] | (bytes[2 * k + 1] << 8));
    return static_cast<int>(got);
}

} // namespace

TGetBuffer::TGetBuffer(bool CreateSuspended) : TThread(CreateSuspended) {
    ResetEvent(MainForm->WavReadEvent);
    ResetEvent(MainForm->GetBufferQuitEvent);
    std::lock_guard lock(replayBlockMutex);
    replayBlockPending = false;
    ResetEvent(replayTakenEvent);
}

TGetBuffer::~TGetBuffer() = default;

void TGetBuffer::Execute() {
    const HANDLE wakeUps[2] = {MainForm->GetBufferQuitEvent, MainForm->WavReadEvent};
    const HANDLE takenWait[2] = {MainForm->GetBufferQuitEvent, replayTakenEvent};
    for (;;) {
        if (WaitForMultipleObjects(2, wakeUps, false, INFINITE) != WAIT_OBJECT_0 + 1) return;
        if (Exiting) return;
        if (ModeChanging || !Replaying) continue;

        // The processing thread must have taken the previous block before it is overwritten.
        while (blockPending()) {
            const DWORD woke = WaitForMultipleObjects(2, takenWait, false, 100);
            if (woke == WAIT_OBJECT_0 || Exiting) return;
        }

        Ipp16s block[ReplayBlockSamples];
        if (readReplayBlock(block) < ReplayBlockSamples) {
            // The end of the file (a short last block is dropped): the replay ends quietly.
            Synchronize([] {
                MainForm->SetFFT_TimerEnabled(false);
                MainForm->SetWavReadTimerEnabled(false);
                CloseReplayFile();
                MainForm->FullSpeedReplay = 0;
                MainForm->SetBNormalDown(true);
                MainForm->SetBFullDown(false);
            });
            return;
        }
        {
            std::lock_guard lock(replayBlockMutex);
            std::copy(block, block + ReplayBlockSamples, ReplayBlock);
            replayBlockPending = true;
        }
        const int blocks = ++ReplayBlockCount;
        // A file of more than 2^31 samples holds the count at its largest instead of wrapping.
        ReplayedSamples = static_cast<int>(
            std::min<long long>(static_cast<long long>(blocks) * ReplayBlockSamples, INT_MAX));
        SetEvent(MainForm->SamplesReadyEvent);

        if (MainForm->FullSpeedReplay == 1) {
            // At full speed the replay thread paces the processing step itself.
            Synchronize([] {
                MainForm->LineTime.Hour = MainForm->Clock.Hour;
                MainForm->LineTime.Minute = MainForm->Clock.Minute;
                MainForm->LineTime.Second = MainForm->Clock.Second;
                if (!ModeChanging) MainForm->DoProcess();
            });
        }
    }
}
