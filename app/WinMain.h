#pragma once
// The program's entry: the application, the forms in their order, the message loop.

// Runs the program with the process's arguments; returns its exit status.
int WinMain(int argc, char** argv);
