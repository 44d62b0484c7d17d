#pragma once
// The analytic signal of a block of real samples: real part the input, imaginary part its
// Hilbert transform. Each block is transformed by itself; nothing carries over.

#include "ipps.h"

void DoHilbert(const Ipp32f* source, Ipp32fc* destination, int n);
