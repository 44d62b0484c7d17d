/*
 * Gives the step a height key makes, and the VerticalInc range those steps can reach, counted in
 * whole 50-pixel steps.
 */
#include "FormHeights.h"

#include <algorithm>

int VertIncKeyStep(char key, int formHeight, int desktopHeight) {
    if (key == '+')
        return formHeight >= FormHeightMax || formHeight > desktopHeight ? 0 : VertIncStep;
    if (key == '-') return formHeight <= FormHeightMin ? 0 : -VertIncStep;
    return 0;
}

namespace {

// Whole steps, as the keys take them: the last one may pass the limit.
int StepsFor(int pixels) {
    // 120 pixels round up to 150.
    return (pixels + VertIncStep - 1) / VertIncStep * VertIncStep;
}

} // namespace

int MinVerticalInc(int baseFormHeight) {
    if (baseFormHeight <= FormHeightMin) return 0;
    // A base of 725 lies 125 pixels above the minimum, which gives -150. The cap at 1 << 20 keeps
    // StepsFor's rounding from overflowing.
    return -StepsFor(std::min(baseFormHeight, 1 << 20) - FormHeightMin);
}

int MaxVerticalInc(int baseFormHeight) {
    if (baseFormHeight >= FormHeightMax) return 0;
    return StepsFor(FormHeightMax - std::max(baseFormHeight, 0));
}

int ClampVerticalInc(int inc, int baseFormHeight) {
    // The minimum is at most 0 and the maximum at least 0, so clamp's bounds never cross.
    return std::clamp(inc, MinVerticalInc(baseFormHeight), MaxVerticalInc(baseFormHeight));
}
