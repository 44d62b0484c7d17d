#include "HalfBandDecimator.h"

#include <cstdio>
#include <cstring>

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
// samples), so two neighbouring outputs are four neighbouring doubles: one vector.

namespace {

using v4d = double __attribute__((vector_size(32)));
using v4f = float __attribute__((vector_size(16)));
using v2d = double __attribute__((vector_size(16)));
using v2f = float __attribute__((vector_size(8)));

// Largest input of one pass through the cascade, in complex samples; a multiple of every
// factor, so that chunking a long call keeps each stage's input even.
constexpr int ChunkSamples = 8192;

inline v4d load4(const double* p) {
    v4d v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline v2d load2(const double* p) {
    v2d v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The sum is rounded to single precision after every term.
inline v4f accumulate(v4f acc, v4d term) {
    return __builtin_convertvector(__builtin_convertvector(acc, v4d) + term, v4f);
}

inline v2f accumulate(v2f acc, v2d term) {
    return __builtin_convertvector(__builtin_convertvector(acc, v2d) + term, v2f);
}

// Where a stage's outputs go: the next stage's split window, or the caller's floats.
struct Sink {
    double* even = nullptr; // next stage: E at its first input slot
    double* odd = nullptr;  // next stage: O at its first input slot
    float* out = nullptr;   // last stage: the destination
};

// Outputs j0 .. j0 + 1 (lanes re, im, re, im).
template <int P> inline v4f pairOutputs(const double* E, const double* O, const double* c, int j0) {
    constexpr int H2 = 2 * P - 1; // H / 2
    v4f acc = {0, 0, 0, 0};
    for (int i = 0; i < P; ++i) {
        const v4d sum = load4(E + 2 * (H2 + j0 - i)) + load4(E + 2 * (j0 + i));
        acc = accumulate(acc, c[i] * sum);
    }
    return accumulate(acc, 0.5 * load4(O + 2 * (j0 + P - 1)));
}

template <int P> inline void storePair(v4f v, const Sink& sink, int j0) {
    if (sink.out) {
        std::memcpy(sink.out + 2 * j0, &v, sizeof v);
    } else {
        // j0 is even: output j0 is the next stage's even sample j0 / 2, output j0 + 1 its odd one.
        const v4d d = __builtin_convertvector(v, v4d);
        sink.even[j0] = d[0];
        sink.even[j0 + 1] = d[1];
        sink.odd[j0] = d[2];
        sink.odd[j0 + 1] = d[3];
    }
}

template <int P>
void filterStage(const double* E, const double* O, const double* c, int outputs, const Sink& sink) {
    int j = 0;
    // Four independent pairs at a time: the rounding after every term makes each sum a serial
    // chain, so several chains run side by side.
    for (; j + 8 <= outputs; j += 8) {
        v4f a0 = {0, 0, 0, 0}, a1 = a0, a2 = a0, a3 = a0;
        constexpr int H2 = 2 * P - 1;
        for (int i = 0; i < P; ++i) {
            const double* newer = E + 2 * (H2 + j - i);
            const double* older = E + 2 * (j + i);
            a0 = accumulate(a0, c[i] * (load4(newer) + load4(older)));
            a1 = accumulate(a1, c[i] * (load4(newer + 4) + load4(older + 4)));
            a2 = accumulate(a2, c[i] * (load4(newer + 8) + load4(older + 8)));
            a3 = accumulate(a3, c[i] * (load4(newer + 12) + load4(older + 12)));
        }
        const double* centre = O + 2 * (j + P - 1);
        storePair<P>(accumulate(a0, 0.5 * load4(centre)), sink, j);
        storePair<P>(accumulate(a1, 0.5 * load4(centre + 4)), sink, j + 2);
        storePair<P>(accumulate(a2, 0.5 * load4(centre + 8)), sink, j + 4);
        storePair<P>(accumulate(a3, 0.5 * load4(centre + 12)), sink, j + 6);
    }
    for (; j + 2 <= outputs; j += 2)
        storePair<P>(pairOutputs<P>(E, O, c, j), sink, j);
    if (j < outputs) {
        // A single last output happens only in the last stage (an odd output count).
        constexpr int H2 = 2 * P - 1;
        v2f acc = {0, 0};
        for (int i = 0; i < P; ++i)
            acc = accumulate(acc, c[i] * (load2(E + 2 * (H2 + j - i)) + load2(E + 2 * (j + i))));
        acc = accumulate(acc, 0.5 * load2(O + 2 * (j + P - 1)));
        std::memcpy(sink.out + 2 * j, &acc, sizeof acc);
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
