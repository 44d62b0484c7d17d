#include "MainState.h"
#include "Ranges.h"
#include "Wasapi.h"

bool TMainFormState::CheckSamplingRate(double value) {
    int rate = 0;
    if (FRange == UserRange)
        rate = CardRateForFrequency(value);      // the card samples at more than twice it
    else if (value >= 1 && value < 2147483648.0) // truncated; NaN and out-of-range values fail
        rate = static_cast<int>(value);
    if (rate == 0) return false;
    const PaStreamParameters input = InputStreamParameters(CardChoice.ChosenDevice);
    if (Pa_IsFormatSupported(&input, nullptr, rate) != paFormatIsSupported) return false;
    SampleRate = rate;
    return true;
}
