#pragma once
// Moves a 512-sample analytic block down in frequency by `shift` Hz: a component at f0 comes
// out at f0 - shift, scaled by the oscillator's amplitude (sqrt(0.5) once settled).

#include "ipps.h"

constexpr int DownshiftBlock = 512;

void DoDownshift(const Ipp32fc* source, Ipp64fc* destination, double rate, double shift);
