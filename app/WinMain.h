#pragma once
// The program's entry: the application, the forms in their order, the message loop.

#include <functional>

// Runs the program with the process's arguments; returns its exit status.
int WinMain(int argc, char** argv);

// The entry's frame: makes the application, then runs `body` in it. An exception that leaves
// the body is shown ("Unexpected error.. please restart Tovi", then its own message) while the
// application still exists, so in the platform's real boxes. Returns the body's result, or 1
// after an exception.
int RunApplication(int& argc, char** argv, const std::function<int()>& body);
