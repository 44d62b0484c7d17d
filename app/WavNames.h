#pragma once
// The names the WAV controls and the spectrum window's picture work with, and the split size
// typed at the prompt. No GUI library.
//
// Extensions are looked for in the last component of a path only: a dot in a folder name
// ("/home/op/radio.v2/night") is part of the folder, not an extension.

#include <cstdint>
#include <string>

// The path without the extension of its last component (from that component's last "."); the
// path as it is when the last component has no ".".
std::string WithoutExtension(const std::string& path);

// The WAV file a chosen replay file stands for: a name whose extension is ".wav" in any case is
// kept as it is (night.WAV and night.wav are different files); any other extension is replaced
// by ".wav", and ".wav" is appended to a name without one.
std::string ReplayWavName(const std::string& path);

// The folder part of a path, up to and including its last "/" (empty when it has none).
std::string FolderPart(const std::string& path);

// The decimal number at the start of a split-size answer (blanks and a sign allowed before the
// digits, as atol reads it); 0 when there is none. Held at SplitKBytesCeiling instead of
// overflowing, so a long digit string reads as too large, never as a small or negative value.
constexpr long long SplitKBytesCeiling = 1'000'000'000'000LL;
long long ParseSplitKBytes(const std::string& text);

constexpr long long MinSplitKBytes = 100, MaxSplitKBytes = 4'000'000;
