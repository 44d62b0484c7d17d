// Handlers of the parts still to come, one block per file that will hold them. Each does
// nothing yet; its own part moves it out of here.

#include "Main.h"

// ---- MainOptions.cpp ----

// ---- MainView.cpp ----

// ---- MainLog.cpp ----

// ---- MainCapture.cpp ----
