#include "MainState.h"
#include "Wasapi.h"

namespace {

// The user range (FRange 9) gives the frequency to be received: the card must sample at more
// than twice it. 0 when no card rate covers it.
int CardRateFor(double frequency) {
    if (frequency < 24000) return 48000;
    if (frequency < 48000) return 96000;
    if (frequency < 96000) return 192000;
    return 0;
}

constexpr int UserRange = 9;

} // namespace

bool TMainFormState::CheckSamplingRate(double value) {
    int rate = 0;
    if (FRange == UserRange)
        rate = CardRateFor(value);
    else if (value >= 1 && value < 2147483648.0) // truncated; NaN and out-of-range values fail
        rate = static_cast<int>(value);
    if (rate == 0) return false;
    const PaStreamParameters input = InputStreamParameters(CardChoice.ChosenDevice);
    if (Pa_IsFormatSupported(&input, nullptr, rate) != paFormatIsSupported) return false;
    SampleRate = rate;
    return true;
}
