#include "HalfBandDecimator.h"

#include <cstdio>
#include <cstring>
#include <emmintrin.h>

// How a stage is computed. Every output is, for the real and the imaginary parts separately,
//   out[j] = sum_i c_i (W[p - 2i] + W[p - H + 2i]) + 0.5 W[p - H/2],   p = H + 2j,
// with the sum rounded to single precision after each term (terms in double), i = 0 first and
// the centre last: the stage's results must not depend on how the work is vectorised.
//
// Only the even outputs are wanted and the odd-distance taps are the only non-zero ones, so the
// stage keeps its window W split by parity: E holds the even-indexed samples, O the odd ones.
// Since H is even and H/2 odd, the pairs read only E and the centre only O:
//   W[p - 2i] = E[H/2 + j - i],  W[p - H + 2i] = E[j + i],  W[p - H/2] = O[j + P - 1].
// Both halves are interleaved complex doubles (the exact values of the single-precision
// samples), so the real and imaginary parts of one output are one SSE2 register throughout.

namespace {

// Largest input of one pass through the cascade, in complex samples; a multiple of every
// factor, so that chunking a long call keeps each stage's input even.
constexpr int ChunkSamples = 8192;

// Where a stage's outputs go: the next stage's split window, or the caller's floats.
struct Sink {
    double* even = nullptr; // next stage: E at its first input slot
    double* odd = nullptr;  // next stage: O at its first input slot
    float* out = nullptr;   // last stage: the destination
};

// A sum rounded to single precision and held widened again: exactly the float sum.
inline __m128d roundToFloat(__m128d v) {
    return _mm_cvtps_pd(_mm_cvtpd_ps(v));
}

// N neighbouring outputs from j on, each one complex sample (re, im) in one register. Several
// outputs at a time, because the rounding after every term makes each sum a serial chain.
template <int P, int N>
inline void computeOutputs(const double* E, const double* O, const double* c, int j, __m128d* acc) {
    constexpr int H2 = 2 * P - 1; // H / 2
#pragma GCC unroll 8
    for (int n = 0; n < N; ++n)
        acc[n] = _mm_setzero_pd();
    for (int i = 0; i < P; ++i) {
        const __m128d ci = _mm_set1_pd(c[i]);
        const double* newer = E + 2 * (H2 + j - i);
        const double* older = E + 2 * (j + i);
#pragma GCC unroll 8
        for (int n = 0; n < N; ++n) {
            const __m128d pair =
                _mm_add_pd(_mm_loadu_pd(newer + 2 * n), _mm_loadu_pd(older + 2 * n));
            acc[n] = roundToFloat(_mm_add_pd(acc[n], _mm_mul_pd(ci, pair)));
        }
    }
    const __m128d half = _mm_set1_pd(0.5);
    const double* centre = O + 2 * (j + P - 1);
#pragma GCC unroll 8
    for (int n = 0; n < N; ++n)
        acc[n] = roundToFloat(_mm_add_pd(acc[n], _mm_mul_pd(half, _mm_loadu_pd(centre + 2 * n))));
}

template <int N> inline void storeOutputs(const __m128d* acc, const Sink& sink, int j) {
#pragma GCC unroll 8
    for (int n = 0; n < N; ++n) {
        const int k = j + n;
        if (sink.out)
            _mm_storel_pi(reinterpret_cast<__m64*>(sink.out + 2 * k), _mm_cvtpd_ps(acc[n]));
        else if (k % 2 == 0) // output k is the next stage's sample k: even or odd
            _mm_storeu_pd(sink.even + k, acc[n]);
        else
            _mm_storeu_pd(sink.odd + k - 1, acc[n]);
    }
}

template <int P>
void filterStage(const double* E, const double* O, const double* c, int outputs, const Sink& sink) {
    constexpr int Block = 8;
    __m128d acc[Block];
    int j = 0;
    for (; j + Block <= outputs; j += Block) {
        computeOutputs<P, Block>(E, O, c, j, acc);
        storeOutputs<Block>(acc, sink, j);
    }
    for (; j < outputs; ++j) {
        computeOutputs<P, 1>(E, O, c, j, acc);
        storeOutputs<1>(acc, sink, j);
    }
}

} // namespace

const std::array<double, 92> HalfBandDecimator::Coefficients = {
    // 256
    -0.03125227, 0.28125226, 0.28125226, -0.03125227,
    // 128
    -0.03125904, 0.28125904, 0.28125904, -0.03125904,
    // 64
    -0.03128617, 0.28128614, 0.28128614, -0.03128617,
    // 32
    -0.03139497, 0.28139452, 0.28139452, -0.03139497,
    // 16
    0.00604213, -0.04936972, 0.29332762, 0.29332762, -0.04936972, 0.00604213,
    // 8
    0.00033367, -0.0035331, 0.018523, -0.068957, 0.30363343, 0.30363343, -0.068957, 0.018523,
    -0.0035331, 0.00033367,
    // 4
    -1.19e-06, 1.703e-05, -0.00012284, 0.00059672, -0.00219528, 0.00654876, -0.01668443, 0.03841126,
    -0.08858638, 0.31201636, 0.31201636, -0.08858638, 0.03841126, -0.01668443, 0.00654876,
    -0.00219528, 0.00059672, -0.00012284, 1.703e-05, -1.19e-06,
    // 2
    -2.05e-06, 9.01e-06, -2.767e-05, 6.975e-05, -0.00015431, 0.00031011, -0.00057815, 0.00101415,
    -0.00169102, 0.00270165, -0.00416307, 0.00622415, -0.00908172, 0.01301539, -0.01846651,
    0.02622987, -0.03798313, 0.05809515, -0.10267273, 0.31715091, 0.31715091, -0.10267273,
    0.05809515, -0.03798313, 0.02622987, -0.01846651, 0.01301539, -0.00908172, 0.00622415,
    -0.00416307, 0.00270165, -0.00169102, 0.00101415, -0.00057815, 0.00031011, -0.00015431,
    6.975e-05, -2.767e-05, 9.01e-06, -2.05e-06};

struct HalfBandDecimator::Stage {
    int taps = 0;
    int halfHistory = 0;       // H / 2, in complex samples of each parity
    int pairs = 0;             // P
    const double* c = nullptr; // the stage's first P coefficients in the object's table
    std::vector<double> even;  // (H / 2 + capacity / 2) complex doubles
    std::vector<double> odd;

    double* evenInput() { return even.data() + 2 * halfHistory; }
    double* oddInput() { return odd.data() + 2 * halfHistory; }

    void run(int inputs, const Sink& sink) {
        const int outputs = inputs / 2;
        switch (pairs) {
        case 2:
            filterStage<2>(even.data(), odd.data(), c, outputs, sink);
            break;
        case 3:
            filterStage<3>(even.data(), odd.data(), c, outputs, sink);
            break;
        case 5:
            filterStage<5>(even.data(), odd.data(), c, outputs, sink);
            break;
        case 10:
            filterStage<10>(even.data(), odd.data(), c, outputs, sink);
            break;
        case 20:
            filterStage<20>(even.data(), odd.data(), c, outputs, sink);
            break;
        default:
            break;
        }
        // The newest H input samples become the history of the next call.
        const int keep = 2 * halfHistory;
        std::memmove(even.data(), even.data() + inputs, keep * sizeof(double));
        std::memmove(odd.data(), odd.data() + inputs, keep * sizeof(double));
    }
};

HalfBandDecimator::HalfBandDecimator() = default;
HalfBandDecimator::~HalfBandDecimator() = default;

void HalfBandDecimator::MakeStages() {
    int offset = 0;
    for (int s = 0; s < StageCount; ++s) {
        auto stage = std::make_unique<Stage>();
        stage->taps = StageTaps[s];
        stage->halfHistory = (stage->taps - 1) / 2;
        stage->pairs = (stage->taps + 1) / 4;
        const int capacity = ChunkSamples; // any stage input of one chunk fits
        stage->even.assign(2 * (stage->halfHistory + capacity / 2), 0.0);
        stage->odd.assign(2 * (stage->halfHistory + capacity / 2), 0.0);
        stage->c = coefficients_.data() + offset;
        offset += 2 * stage->pairs;
        stages_.push_back(std::move(stage));
    }
}

int HalfBandDecimator::RunChunk(const float* source, float* destination, int complexCount,
                                int firstStage) {
    // The first stage takes the caller's samples, split by parity and widened.
    Stage& first = *stages_[firstStage];
    double* even = first.evenInput();
    double* odd = first.oddInput();
    for (int k = 0; k < complexCount / 2; ++k) {
        even[2 * k] = source[4 * k];
        even[2 * k + 1] = source[4 * k + 1];
        odd[2 * k] = source[4 * k + 2];
        odd[2 * k + 1] = source[4 * k + 3];
    }
    int inputs = complexCount;
    for (int s = firstStage; s < StageCount; ++s) {
        Sink sink;
        if (s + 1 < StageCount) {
            sink.even = stages_[s + 1]->evenInput();
            sink.odd = stages_[s + 1]->oddInput();
        } else {
            sink.out = destination;
        }
        stages_[s]->run(inputs, sink);
        inputs /= 2;
    }
    return inputs;
}

int HalfBandDecimator::operator()(const float* source, float* destination, int count, int factor) {
    int firstStage = -1;
    for (int s = 0; s < StageCount; ++s)
        if (StageFactors[s] == factor) firstStage = s;
    if (firstStage < 0) {
        std::fputs("----------- ORRORE ! -----------------------\n", stderr);
        return 0;
    }
    if (stages_.empty()) MakeStages();

    const int usable = count > 0 ? (count / 2) / factor * factor : 0;
    int written = 0;
    for (int done = 0; done < usable; done += ChunkSamples) {
        const int chunk = usable - done < ChunkSamples ? usable - done : ChunkSamples;
        written += RunChunk(source + 2 * done, destination + 2 * written, chunk, firstStage);
    }
    return 2 * written;
}
