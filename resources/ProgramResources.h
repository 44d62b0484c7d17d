#pragma once
// The program's named pictures (as the class library loads bitmaps by resource name) and its
// cursor. Names are compared without regard to case, as Windows compares resource names.

#include <QImage>

#include <string>
#include <vector>

// The picture of that name as an RGB32 image, or a null image when the program has none.
QImage FindProgramPicture(const std::string& name);

struct ProgramCursor {
    QImage image; // ARGB32: transparent where the desktop shows through
    int hotX = 0;
    int hotY = 0;
};

// The cursor of that name; its image is null when the program has none.
ProgramCursor FindProgramCursor(const std::string& name);

// Every picture name, for tools that write the pictures out.
std::vector<std::string> ProgramPictureNames();
