#pragma once
// The desktop's sound control panel (a mixer program such as pavucontrol), started as a
// process of its own that the program neither waits for nor owns.

#include <optional>
#include <string>
#include <vector>

// The mixer programs looked for, in order of preference.
const std::vector<std::string>& SoundPanelPrograms();

// The full path of the first of `programs` found as an executable file in one of the folders
// of `searchPath` (a PATH value, ":"-separated; an empty entry is the current folder and is
// skipped, so a program in whatever folder the user started from is never run by accident).
std::optional<std::string> FindSoundPanel(const std::string& searchPath,
                                          const std::vector<std::string>& programs);

// Starts `path` with no arguments, without a shell, in a session of its own, and returns at
// once; the child is reaped in the background. False when it could not be started.
bool StartDetached(const std::string& path);
