#include "identificationdata.h"

bool isTypedByHand(const IdentificationData &identification)
{
    const QString &name = identification.mineral_final_identification;
    return !name.isEmpty() && name != identification.mineral_suggested_auto
           && name != identification.mineral_suggested_manual;
}

bool hasScore(const IdentificationData &identification)
{
    return identification.auto_korrelation != -1.0 && !isTypedByHand(identification);
}
