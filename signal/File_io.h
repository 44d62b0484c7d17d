#pragma once
// WAV files: the recording of the processed stream (16-bit mono PCM under a 44-byte header
// stating 6000 S/s; whole, split into numbered files, or in step with the captures) and the
// replay of 6000 S/s files through the replay thread TGetBuffer.

#include "Classes.h"
#include "ipps.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file) std::fclose(file);
    }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

constexpr int ReplayBlockSamples = 512;
constexpr int WavRecordRate = 6000;

// ---- recording ----
extern FileHandle RecordFile;
// Bytes of samples written to the open recording; the header states RiffSize with 36 added.
// Unsigned, so that a recording past 2 GiB wraps as the 32-bit header fields do instead of
// overflowing. The header of an open recording is kept up to date as it grows (after each second
// of audio and each second of time), so that a file left by a crash states all but its end.
extern std::uint32_t RiffSize, DataSize;
extern std::atomic<bool> RecordingOpen; // read by the window grab
extern std::atomic<bool> SplitRecording;
extern std::uint32_t SplitLimit; // bytes of one split file
extern std::uint32_t SplitBytes; // bytes written to the current split file
extern int SplitNumber;
// The most sample bytes one file takes: its RIFF size (36 more) must fit the header's 32 bits. A
// recording that would pass it goes on in the next numbered file (RecordBase + "%05d" + ".wav"),
// a synchronised one ends with a warning. Tests lower it.
constexpr std::uint32_t MaxWavDataBytes = 0xFFFFFFFFu - 36u - 1u;
extern std::uint32_t WavDataLimit;

// Creates RecordPath with the header; false when it cannot be created (a named pipe, a device
// or anything else that is not a regular file is refused at once) or the header not written (a
// file begun on a full disk is removed again). Only the name chosen in the save dialog replaces
// a file of that name; any other recording file (split, synchronised) is a new file, and where
// its name is taken it is written as "<name>-1.wav" (else -2, -3 ...: the first free name),
// which RecordPath then holds.
bool OpenRecordFile();
// Appends one block of samples (when WavState is 2); false on a write error, after which the
// file is cut back to the whole blocks its header states at the close. Opens the first file when
// none is open, except that a synchronised recording waits for the capture that names its file
// (WaitFirstCapture); moves on to the next numbered file when a split file is full.
bool WriteRecordBlock(const void* data, std::int16_t size);
// Ends the recording; `force` also returns the record controls to their idle look when a split
// or synchronised recording is on. Waits for the lock that a write in progress holds, and then
// writes into the file: for a worker thread.
void CloseRecordFile(bool force);

// How a close given a deadline ended.
enum class TRecordClose {
    Closed,
    WriterStuck, // the processing thread's write into the file had not returned by the deadline
    CloseStuck,  // the close's own write of the header, or of the file's end, had not returned
};
// CloseRecordFile for the GUI thread, which may not wait without bound for a file that no longer
// answers (a hung network folder): the close runs on a thread of its own, waited for until the
// deadline. A close that has not ended by then goes on by itself, for as long as the file
// takes; nothing else may use the recording meanwhile (the program ends).
TRecordClose CloseRecordFileWithin(bool force, std::chrono::steady_clock::time_point deadline);
// Whether a close run by CloseRecordFileWithin is still going on (one that its caller stopped
// waiting for ends once the file answers again).
bool RecordClosesUnderway();

// ---- replay ----
extern FileHandle ReplayFile;
extern std::atomic<bool> Replaying;
extern bool ReplayEightBit;
extern int ReplaySampleCount;
extern Ipp16s ReplayBlock[ReplayBlockSamples]; // the block last read
extern std::atomic<int> ReplayBlockCount;      // blocks read since the last start (replay thread)

// 0: the file is open for replay; 1: refused, after a warning box. A refused file stays closed
// and Replaying keeps its value.
int OpenReplayFile(const std::string& path);
void CloseReplayFile();

// The hand-over of ReplayBlock to the processing thread. The replay thread reads the next block
// only after the previous one has been taken, so no block is overwritten unseen, also when the
// processing step asks for the next block at once (full replay speed). Takes a copy of the
// block read last and returns true, or false when no new block is waiting.
bool TakeReplayBlock(Ipp16s* destination);

class TGetBuffer : public TThread {
public:
    // Resets WavReadEvent and GetBufferQuitEvent; a block that the previous replay thread
    // handed over but nobody took is dropped.
    explicit TGetBuffer(bool CreateSuspended);
    ~TGetBuffer() override;

protected:
    void Execute() override;
};
