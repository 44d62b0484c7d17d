#pragma once
// Measured FFT plans, kept as FFTW wisdom in a file of the user's. Measuring the plan of a
// transform of millions of points takes minutes on all the cores, so it is done once, by a
// helper program in the background, and kept; the estimated plan serves until it is ready. A
// missing, stale or damaged wisdom file, or a helper that cannot run, is never an error: the
// transforms then keep their estimated plans.

#include <chrono>
#include <string>
#include <vector>

// The long real forward transforms (`minimumSize` points and more) from now on take their plans
// from the wisdom in `file`; one the file has no wisdom for is measured by running `measurer`
// (the helper program, whose work is MeasureFftWisdom) at a lower priority, and its measured
// plan replaces the estimated one as soon as the helper is done. Empty paths: no wisdom, the
// default. Meant to be called once, at start; a later call stops what runs and starts over.
void UseFftWisdom(const std::string& file, const std::string& measurer, int minimumSize = 1 << 18);

// The wisdom file of the program `folder` in the user's cache folder: $XDG_CACHE_HOME when it
// is set to an absolute path, else ~/.cache; empty when neither is known.
std::string UserFftWisdomFile(const std::string& folder);

// Waits until no measurement is asked for or running and the measured plans are in their
// slots; false when `limit` passed first.
bool WaitForFftMeasurements(std::chrono::milliseconds limit);

// Whether the real forward transform of n points runs a measured plan now.
bool MeasuredFftPlanInUse(int n);

// The helper's work: measures the real forward transform of each size (split over the cores
// as the transforms are), adds the result to the wisdom already in `file` when that is this
// machine's, and writes the whole of it back, the folder made when missing. Waits while another
// helper measures into the same file. Returns 0 on success, else 1 with the reason in `error`.
int MeasureFftWisdom(const std::string& file, const std::vector<int>& sizes, std::string& error);

// The first line of a wisdom file made on this machine: wisdom made by another FFTW or on
// another processor is stale and not used.
std::string FftWisdomStamp();
