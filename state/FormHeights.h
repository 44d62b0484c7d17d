#pragma once
// The main window's height keys: "+" makes the form (and the waterfall with it) VertIncStep
// pixels taller while the form is lower than FormHeightMax and not taller than the desktop; "-"
// makes it that much lower while it is higher than FormHeightMin. VerticalInc counts the
// pixels added to the form's base height. The keys and the settings reader share these limits,
// so that no settings file can ask for a height the keys could not reach.

constexpr int VertIncStep = 50;
constexpr int FormHeightMin = 600;  // "-" does nothing at or below it
constexpr int FormHeightMax = 1050; // "+" does nothing at or above it

// The change of VerticalInc that the key ('+' or '-') makes at this form height: +VertIncStep,
// -VertIncStep or 0 (also for any other key).
int VertIncKeyStep(char key, int formHeight, int desktopHeight);

// The lowest and the highest VerticalInc the keys reach from the form's base height (the
// desktop left aside: a set may come from a larger screen).
int MinVerticalInc(int baseFormHeight);
int MaxVerticalInc(int baseFormHeight);
// The increment brought into that range; values in it are kept as they are.
int ClampVerticalInc(int inc, int baseFormHeight);
