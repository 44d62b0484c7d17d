/*
 * Single-precision values, gap 1, eight-digit labels, redraw on range changes.
 */
#include "VexScale.h"

VexHScale::VexHScale(TComponent* AOwner)
    : TRulerControl(AOwner, {false, 1.0, 0.001, 60, 8, true, true}, 1000) {}
