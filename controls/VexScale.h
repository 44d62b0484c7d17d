/*
 * Derives straight from TRulerControl rather than TScaleRuler, so it declares no Bias property.
 * Its value properties are float views of the base's double fields, and TScale.h is included for
 * THZPosition.
 */
#pragma once
// A lighter horizontal ruler: single-precision values, no bias, and a redraw at every change
// of StartVal or StopVal.

#include "RulerScale.h"
#include "TScale.h"

class VexHScale : public TRulerControl {
public:
    explicit VexHScale(TComponent* AOwner);

    TAlign GetAlignHRuler() const { return fRulerAlign; }
    void SetAlignHRuler(TAlign Value) { StoreAlign(Value, alTop, alBottom); }
    THZPosition GetPosition() const { return THZPosition(fPosition); }
    void SetPosition(THZPosition Value) { StorePosition(Value); }
    float GetStartVal() const { return float(fStart); }
    // The float widens to double on its way to StoreStart, whose gap and redraw rules apply.
    void SetStartVal(float Value) { StoreStart(Value); }
    float GetStopVal() const { return float(fStop); }
    void SetStopVal(float Value) { StoreStop(Value); }
    float GetFactor() const { return float(fFactor); }
    // Stored as is, with no redraw of its own.
    void SetFactor(float Value) { fFactor = Value; }

    Property<TAlign, &VexHScale::GetAlignHRuler, &VexHScale::SetAlignHRuler> AlignHRuler{this};
    Property<THZPosition, &VexHScale::GetPosition, &VexHScale::SetPosition> Position{this};
    Property<TUnitOfMeasure, &VexHScale::GetUnitOfMeasure, &VexHScale::SetUnitOfMeasure>
        UnitOfMeasure{this};
    Property<bool, &VexHScale::GetReverse, &VexHScale::SetReverse> Reverse{this};
    Property<float, &VexHScale::GetStartVal, &VexHScale::SetStartVal> StartVal{this};
    Property<float, &VexHScale::GetStopVal, &VexHScale::SetStopVal> StopVal{this};
    Property<float, &VexHScale::GetFactor, &VexHScale::SetFactor> Factor{this};
};
