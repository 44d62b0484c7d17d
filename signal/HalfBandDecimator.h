#pragma once
// Decimation of a complex (analytic) stream by a power of two, 2 to 256, through a cascade of
// half-band FIR filters. Each object is one independent cascade with its own filter histories,
// so that the two decimation steps of the processing thread never disturb each other.

#include <array>
#include <memory>
#include <vector>

class HalfBandDecimator {
public:
    // Stage names, highest first: a call with factor F runs the stages F, F/2, ... 2.
    static constexpr int StageCount = 8;
    static constexpr std::array<int, StageCount> StageFactors = {256, 128, 64, 32, 16, 8, 4, 2};
    static constexpr std::array<int, StageCount> StageTaps = {7, 7, 7, 7, 11, 19, 39, 79};
    // Non-zero off-centre taps, stage by stage, from the oldest end towards the centre and then
    // mirrored; the centre tap of every stage is 0.5 and not stored.
    static const std::array<double, 92> Coefficients;

    HalfBandDecimator();
    ~HalfBandDecimator();
    HalfBandDecimator(const HalfBandDecimator&) = delete;
    HalfBandDecimator& operator=(const HalfBandDecimator&) = delete;

    // Decimates `count` floats (count / 2 interleaved complex samples) of `source` by `factor`
    // into `destination` and returns the number of floats written (count / factor). The
    // filter histories run on from the previous call, so a stream cut into blocks gives the
    // same output as one long block. A factor that is not a power of two from 2 to 256 writes
    // a message to the standard error stream, writes nothing and returns 0. Input samples past
    // the last whole multiple of `factor` are not used.
    int operator()(const float* source, float* destination, int count, int factor);

private:
    struct Stage;
    void MakeStages();
    int RunChunk(const float* source, float* destination, int complexCount, int firstStage);

    std::array<double, 92> coefficients_ = Coefficients; // each cascade has its own copy
    std::vector<std::unique_ptr<Stage>> stages_;         // made at the first call
};
