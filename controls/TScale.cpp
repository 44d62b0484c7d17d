/*
 * Both frequency rulers' constructors, differing only in orientation, label spacing and initial
 * stop.
 */
#include "TScale.h"

THScale::THScale(TComponent* AOwner)
    : TScaleRuler(AOwner, {false, 0.1, 0.01, 60, 12, false, false}, 1000) {}

TVScale::TVScale(TComponent* AOwner)
    : TScaleRuler(AOwner, {true, 0.1, 0.01, 20, 12, false, false}, 333) {}
