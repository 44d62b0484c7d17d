#pragma once
// The frequency rulers: THScale along a horizontal edge (start value at the left) and TVScale
// along an upright edge (start value at the bottom). The owner sets StartVal and StopVal and
// then calls Refresh; Bias and Reverse redraw at once.

#include "RulerScale.h"

enum THZPosition { posBottom, posTop };
enum TVTPosition { posRight, posLeft };

// The double-precision value properties of both rulers.
class TScaleRuler : public TRulerControl {
public:
    double GetBias() const { return fBias; }
    void SetBias(double Value) { StoreBias(Value); }
    double GetStartVal() const { return fStart; }
    void SetStartVal(double Value) { StoreStart(Value); }
    double GetStopVal() const { return fStop; }
    void SetStopVal(double Value) { StoreStop(Value); }
    double GetFactor() const { return fFactor; }
    void SetFactor(double Value) { fFactor = Value; }

    Property<TUnitOfMeasure, &TScaleRuler::GetUnitOfMeasure, &TScaleRuler::SetUnitOfMeasure>
        UnitOfMeasure{this};
    Property<double, &TScaleRuler::GetBias, &TScaleRuler::SetBias> Bias{this};
    Property<bool, &TScaleRuler::GetReverse, &TScaleRuler::SetReverse> Reverse{this};
    Property<double, &TScaleRuler::GetStartVal, &TScaleRuler::SetStartVal> StartVal{this};
    Property<double, &TScaleRuler::GetStopVal, &TScaleRuler::SetStopVal> StopVal{this};
    Property<double, &TScaleRuler::GetFactor, &TScaleRuler::SetFactor> Factor{this};

protected:
    using TRulerControl::TRulerControl;
};

class THScale : public TScaleRuler {
public:
    explicit THScale(TComponent* AOwner);

    TAlign GetAlignHRuler() const { return fRulerAlign; }
    void SetAlignHRuler(TAlign Value) { StoreAlign(Value, alTop, alBottom); }
    THZPosition GetPosition() const { return THZPosition(fPosition); }
    void SetPosition(THZPosition Value) { StorePosition(Value); }

    Property<TAlign, &THScale::GetAlignHRuler, &THScale::SetAlignHRuler> AlignHRuler{this};
    Property<THZPosition, &THScale::GetPosition, &THScale::SetPosition> Position{this};
};

class TVScale : public TScaleRuler {
public:
    explicit TVScale(TComponent* AOwner);

    TAlign GetAlignVRuler() const { return fRulerAlign; }
    void SetAlignVRuler(TAlign Value) { StoreAlign(Value, alLeft, alRight); }
    TVTPosition GetPosition() const { return TVTPosition(fPosition); }
    void SetPosition(TVTPosition Value) { StorePosition(Value); }

    Property<TAlign, &TVScale::GetAlignVRuler, &TVScale::SetAlignVRuler> AlignVRuler{this};
    Property<TVTPosition, &TVScale::GetPosition, &TVScale::SetPosition> Position{this};
};
